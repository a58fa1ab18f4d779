/*
 * Makes, stores and reads back the Ed25519 seed that signs feeds, and derives its public half.
 * Creating a key first tries to load one from the same path, and only then generates, encodes and
 * writes a new one. Temporary copies of a new or loaded key are overwritten once they are no
 * longer needed.
 */
#include "Update/UpdateKey.h"

#include "Platform/Files.h"
#include "Update/Crypto.h"

#include <sodium.h>

#include <cerrno>
#include <cstring>

namespace UpdateKey {

namespace {

std::string missingKey(const std::string& path) {
    return "No update key in " + path + " (run: tarrow-release keygen).";
}

std::string saveFailed(const std::string& path, std::string_view reason) {
    return "Couldn’t save the key to " + path + " (" + std::string(reason) + ").";
}
std::string saveFailed(const std::string& path, int error) { return saveFailed(path, std::strerror(error)); }

} // namespace

UpdateFeed::PrivateKey generate() {
    Crypto::initialize();
    UpdateFeed::PrivateKey key;
    randombytes_buf(key.data(), key.size());
    return key;
}

std::string publicKey(const UpdateFeed::PrivateKey& privateKey) {
    Crypto::initialize();
    unsigned char publicHalf[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    // The seed alone determines both halves, so the public key can be derived again at any time
    // and need not be stored.
    crypto_sign_seed_keypair(publicHalf, secret, privateKey.data());
    sodium_memzero(secret, sizeof secret);
    return Crypto::base64(std::string_view(reinterpret_cast<char*>(publicHalf), sizeof publicHalf));
}

UpdateFeed::PrivateKey load(const std::string& path) {
    std::optional<std::string> contents = Files::read(path);
    // Falls back to ENOENT when errno is 0, so the error code is never 0.
    if (!contents) throw Error(errno ? errno : ENOENT, missingKey(path));
    std::string_view text = *contents;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    std::optional<std::string> raw = Crypto::fromBase64(text);
    // `text` is a view into these bytes, so the wipe has to come after decoding and the view is of
    // no use afterwards.
    sodium_memzero(contents->data(), contents->size());
    // Text that is not Base64 and a key of the wrong length end alike, with EINVAL. The length
    // check also keeps the memcpy below within bounds.
    if (!raw || raw->size() != UpdateFeed::PrivateKey().size()) {
        if (raw) sodium_memzero(raw->data(), raw->size());
        throw Error(EINVAL, missingKey(path));
    }
    UpdateFeed::PrivateKey key;
    std::memcpy(key.data(), raw->data(), key.size());
    sodium_memzero(raw->data(), raw->size());
    return key;
}

std::string create(const std::string& path) {
    std::optional<UpdateFeed::PrivateKey> existing;
    try {
        existing = load(path);
    } catch (const Error&) {
    }
    // Code 1 tells this case from the errno values, and the message gives the public half of the
    // key already there.
    if (existing) throw Error(1, "An update key already exists. Its public half is " + publicKey(*existing));

    std::string folder = Files::parent(path);
    if (!Files::makeDirectories(folder, 0700)) throw Error(errno, saveFailed(path, errno));

    UpdateFeed::PrivateKey key = generate();
    std::string text = Crypto::base64(std::string_view(reinterpret_cast<char*>(key.data()), key.size())) + "\n";
    // Whatever is already at the path, a stray file or a link, is never replaced.
    std::optional<std::string> failure = Files::writeNew(path, text, 0600);
    // Both the text and the key are wiped before a failed write is reported, so the throw skips
    // neither.
    sodium_memzero(text.data(), text.size());
    std::string publicHalf = publicKey(key);
    sodium_memzero(key.data(), key.size());
    if (failure) throw Error(EIO, saveFailed(path, *failure));
    return publicHalf;
}

} // namespace UpdateKey

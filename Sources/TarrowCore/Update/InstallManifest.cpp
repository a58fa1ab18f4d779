/*
 * Turns an install folder into a signed list of its contents and later checks a folder against
 * that list. On the release side, entries go through `describe` to JSON and through `sign` to a
 * signed copy. On the checking side, `verified` runs `read` on the manifest text first and `scan`
 * on the tree after it, then compares the two lists in step. That comparison relies on both lists
 * being sorted by path and on fields that don't apply to a type keeping their default values.
 */
#include "Update/InstallManifest.h"

#include "Platform/Files.h"
#include "Support/JsonNesting.h"
#include "Update/Crypto.h"

#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace InstallManifest {

namespace {

namespace fs = std::filesystem;

const char* typeName(Entry::Type type) {
    switch (type) {
    case Entry::Type::file: return "file";
    case Entry::Type::folder: return "folder";
    case Entry::Type::link: return "link";
    }
    return "file";
}

// The inverse of `typeName`. A name it doesn't know makes `entryOf` refuse the entry, and `read`
// then refuses the whole manifest.
std::optional<Entry::Type> typeNamed(const std::string& name) {
    if (name == "file") return Entry::Type::file;
    if (name == "folder") return Entry::Type::folder;
    if (name == "link") return Entry::Type::link;
    return std::nullopt;
}

// The exact size matters: the signature check is given bare pointers and reads a fixed number of
// bytes from the key and the signature, so a shorter value would be read past its end.
std::optional<std::string> decoded(const nlohmann::json& object, const char* key, size_t size) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    std::optional<std::string> bytes = Crypto::fromBase64(found->get<std::string>());
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}

// Builds one entry from its JSON, or none when a field its type needs is absent or of the wrong
// kind. Fields that the type doesn't use are ignored and stay at their defaults, as in `scan`, so
// `matches` can compare them all alike.
std::optional<Entry> entryOf(const nlohmann::json& item) {
    if (!item.is_object()) return std::nullopt;
    Entry entry;
    auto path = item.find("path");
    auto type = item.find("type");
    if (path == item.end() || !path->is_string() || type == item.end() || !type->is_string()) return std::nullopt;
    entry.path = path->get<std::string>();
    std::optional<Entry::Type> kind = typeNamed(type->get<std::string>());
    if (!kind) return std::nullopt;
    entry.type = *kind;
    auto number = [&](const char* key) -> std::optional<int64_t> {
        auto found = item.find(key);
        if (found == item.end() || !found->is_number_integer()) return std::nullopt;
        return found->get<int64_t>();
    };
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = item.find(key);
        if (found == item.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    if (entry.type == Entry::Type::link) {
        auto target = text("target");
        if (!target) return std::nullopt;
        entry.target = *target;
        return entry;
    }
    auto mode = number("mode");
    // The range is checked before the cast narrows the number: 4294967716 is 2^32 + 420 and would
    // otherwise become 420, which is 0644 and allowed.
    if (!mode || *mode < 0 || *mode > 07777 || !modeAllowed(static_cast<unsigned>(*mode))) return std::nullopt;
    entry.mode = static_cast<unsigned>(*mode);
    if (entry.type == Entry::Type::file) {
        auto size = number("size");
        auto digest = text("sha256");
        if (!size || !digest) return std::nullopt;
        entry.size = *size;
        entry.sha256 = *digest;
    }
    return entry;
}

} // namespace

// Tests for bits outside 0755: 0644 leaves none, while 0775 leaves 0020, the group's write bit,
// and is refused.
bool modeAllowed(unsigned mode) { return (mode & ~0755u) == 0; }

// Folder modes are not compared at all. For a file, 0700 found matches 0755 signed, but 0644
// doesn't, as the owner's execute bit is gone.
bool matches(const Entry& found, const Entry& signedEntry) {
    return found.path == signedEntry.path && found.type == signedEntry.type && found.size == signedEntry.size &&
           found.sha256 == signedEntry.sha256 && found.target == signedEntry.target &&
           (found.type != Entry::Type::file || (found.mode & S_IXUSR) == (signedEntry.mode & S_IXUSR));
}

// Works on the text alone and never looks at the disk. For the link `lib/a/x` the depth starts at
// 2, so `../../bin/y` brings it to 0 and passes, while a third `..` would make it -1 and fail. A
// `..` after a name is refused because that name may itself be a link, and going up from its
// target can end somewhere else than the text suggests.
bool linkStaysInside(std::string_view linkPath, std::string_view target) {
    if (target.empty() || target.front() == '/') return false;
    // The depth of the link's own folder below the install folder.
    int depth = static_cast<int>(std::count(linkPath.begin(), linkPath.end(), '/'));
    bool pastLeadingUps = false;
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            // The depth is only lowered here. Names don't raise it, which is enough because no
            // `..` may follow one.
            if (pastLeadingUps || --depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            pastLeadingUps = true;
        }
        start = end + 1;
    }
    return true;
}

// The walk doesn't descend into folders reached through links, and `lstat` describes the link
// itself, so a link is recorded by its target text and never by what it points at.
std::optional<std::vector<Entry>> scan(const std::string& folder) {
    std::vector<Entry> entries;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    if (error) return std::nullopt;
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        const fs::path& full = it->path();
        Entry entry;
        entry.path = full.lexically_relative(folder).generic_string();
        // The manifest can't list its own digest. The whole relative path is compared, so a file
        // of the same name in a subfolder is still recorded.
        if (entry.path == fileName) continue;
        struct stat status {};
        if (::lstat(full.c_str(), &status) != 0) return std::nullopt;
        if (S_ISLNK(status.st_mode)) {
            entry.type = Entry::Type::link;
            entry.target = fs::read_symlink(full, error).string();
            if (error || !linkStaysInside(entry.path, entry.target)) return std::nullopt;
        } else if (S_ISDIR(status.st_mode)) {
            entry.type = Entry::Type::folder;
            entry.mode = status.st_mode & 07777;
        } else if (S_ISREG(status.st_mode)) {
            entry.type = Entry::Type::file;
            entry.mode = status.st_mode & 07777;
            entry.size = status.st_size;
            try {
                entry.sha256 = UpdateFeed::sha256(full.string());
            } catch (const std::exception&) {
                return std::nullopt;
            }
        } else {
            return std::nullopt; // devices, pipes and sockets belong in no release
        }
        entries.push_back(std::move(entry));
    }
    // Directory order is unspecified; `firstDifference` needs the same order that `read` gives the
    // signed entries.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

// Writes for each type just the fields that `entryOf` asks for when reading it back.
nlohmann::json describe(const std::string& version, const std::vector<Entry>& entries) {
    nlohmann::json files = nlohmann::json::array();
    for (const Entry& entry : entries) {
        nlohmann::json item = {{"path", entry.path}, {"type", typeName(entry.type)}};
        if (entry.type == Entry::Type::link) {
            item["target"] = entry.target;
        } else {
            item["mode"] = entry.mode;
            if (entry.type == Entry::Type::file) {
                item["size"] = entry.size;
                item["sha256"] = entry.sha256;
            }
        }
        files.push_back(std::move(item));
    }
    return {{"version", version}, {"files", std::move(files)}};
}

nlohmann::json sign(const nlohmann::json& manifest, const UpdateFeed::PrivateKey& privateKey) {
    Crypto::initialize();
    unsigned char publicHalf[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    // The private key serves as the seed from which the pair is derived. Just the public half is
    // wanted here, so the expanded secret is wiped at once.
    crypto_sign_seed_keypair(publicHalf, secret, privateKey.data());
    sodium_memzero(secret, sizeof secret);
    nlohmann::json named = manifest;
    named["publicKey"] = Crypto::base64(std::string_view(reinterpret_cast<char*>(publicHalf), sizeof publicHalf));
    return UpdateFeed::sign(named, privateKey);
}

std::optional<Manifest> read(std::string_view text) {
    Crypto::initialize();
    // Parsing, copying and freeing recurse once per level.
    if (JsonNesting::deeperThan(text)) return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value, which isn't an object and so
    // is refused by the next test.
    nlohmann::json object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    std::optional<std::string> key = decoded(object, "publicKey", crypto_sign_PUBLICKEYBYTES);
    std::optional<std::string> signature = decoded(object, "signature", crypto_sign_BYTES);
    if (!key || !signature) return std::nullopt;
    // Nothing else is read before the signature is checked.
    const std::string bytes = UpdateFeed::canonical(object);
    // The key comes from the manifest itself, so success shows that the holder of that key signed
    // these bytes, not whose key it is. Callers can judge that by `publicKey` or by `signer`.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0)
        return std::nullopt;
    Manifest manifest;
    manifest.publicKey = object["publicKey"].get<std::string>();
    auto version = object.find("version");
    auto files = object.find("files");
    if (version == object.end() || !version->is_string() || files == object.end() || !files->is_array())
        return std::nullopt;
    manifest.version = version->get<std::string>();
    for (const nlohmann::json& item : *files) {
        std::optional<Entry> entry = entryOf(item);
        if (!entry) return std::nullopt;
        manifest.entries.push_back(std::move(*entry));
    }
    // A path listed twice stays twice. The tree holds it once, so `firstDifference` reports the
    // second one as missing.
    std::sort(manifest.entries.begin(), manifest.entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return manifest;
}

std::string keyId(std::string_view publicKeyBase64) {
    Crypto::initialize();
    std::optional<std::string> raw = Crypto::fromBase64(publicKeyBase64);
    // Text that isn't valid Base64 is hashed as it stands, so an id always comes back.
    const std::string bytes = raw.value_or(std::string(publicKeyBase64));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    // Eight bytes give sixteen digits, high half first: 0xa7 adds `a`, then `7`.
    for (size_t i = 0; i < 8; ++i) {
        id += digits[digest[i] >> 4];
        id += digits[digest[i] & 0xf];
    }
    return id;
}

namespace {

// The first difference between the tree found and the signed one, both sorted by path.
std::string firstDifference(const std::vector<Entry>& found, const std::vector<Entry>& signedEntries) {
    // Steps through both lists while they agree, then lets the smaller path decide. With `bin`,
    // `x` found and `bin`, `lib` signed, it stops at `x` against `lib` and reports `lib` as
    // missing. Equal paths mean the entry itself differs. An empty result means the tree matches.
    auto a = found.begin();
    auto b = signedEntries.begin();
    while (a != found.end() && b != signedEntries.end() && matches(*a, *b)) ++a, ++b;
    if (a == found.end() && b == signedEntries.end()) return {};
    if (b == signedEntries.end() || (a != found.end() && a->path < b->path))
        return a->path + " isn\u2019t part of the release";
    if (a == found.end() || b->path < a->path) return b->path + " is missing";
    return a->path + " differs from the release";
}

} // namespace

std::optional<Manifest> verified(const std::string& folder, std::string* difference) {
    // Asking for one byte over the limit tells a file of exactly the maximum size from a longer
    // one.
    std::optional<std::string> text = Files::read(Files::join(folder, fileName), maximumBytes + 1);
    if (!text || text->size() > maximumBytes) return std::nullopt;
    std::optional<Manifest> manifest = read(*text);
    if (!manifest) return std::nullopt;
    // The tree is hashed only once the manifest has verified. The earlier returns leave
    // `difference` untouched, so a caller can tell the two kinds of failure apart by clearing it
    // first.
    std::optional<std::vector<Entry>> tree = scan(folder);
    const std::string found = tree ? firstDifference(*tree, manifest->entries)
                                   : "the folder holds a link leaving it, a device or a pipe, or can\u2019t be read";
    if (found.empty()) return manifest;
    if (difference) *difference = found;
    return std::nullopt;
}

std::optional<std::string> signer(const std::string& folder) {
    std::optional<Manifest> manifest = verified(folder);
    if (!manifest) return std::nullopt;
    return keyId(manifest->publicKey);
}

} // namespace InstallManifest

/*
 * Checks a signed JSON feed and turns it into a release; it also makes such signatures, hashes
 * files and compares version texts. Checking goes from raw bytes through a nesting limit and a
 * parse that refuses repeated keys to the signature, and the release fields are read only after
 * the signature holds. Signing and checking both take their bytes from the same canonical form, so
 * a change to that form invalidates signatures made earlier. Nothing is remembered between calls:
 * the caller passes in the time of the last accepted feed.
 */
#include "Update/UpdateFeed.h"

#include "Update/Crypto.h"
#include "Support/JsonFields.h"
#include "Support/JsonNesting.h"
#include "Support/Text.h"

#include <sodium.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <set>
#include <system_error>
#include <cstring>

#ifndef TARROW_UPDATE_FEED_URL
#error "TARROW_UPDATE_FEED_URL must be set by the build"
#endif
#ifndef TARROW_UPDATE_PUBLIC_KEY
#error "TARROW_UPDATE_PUBLIC_KEY must be set by the build"
#endif

namespace UpdateFeed {

const std::string_view feedURL = TARROW_UPDATE_FEED_URL;
// verify takes its key as a parameter and never reads this constant, so the caller has to pass it.
const std::string_view publicKey = TARROW_UPDATE_PUBLIC_KEY;

namespace {

using Kind = Failure::Kind;
using JsonFields::member;
using JsonFields::text;

// Plain ASCII ranges do not depend on the locale and accept any char value, including the negative
// ones that std::isalpha must not be given.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A URL text as a URL parser takes it: not empty, only the characters URLs may carry, every
// "%" followed by two hexadecimal digits.
bool isValidUrl(std::string_view text) {
    if (text.empty()) return false;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // The length test comes first so that neither digit is read past the end: "%2" has
            // size 2, and 0 + 2 >= 2 refuses it, while "%2F" has size 3 and passes.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
        } else if (!isAlpha(c) && !isDigit(c) && allowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The scheme before the first ":", or empty when the text has none.
std::string_view urlScheme(std::string_view url) {
    // A scheme has to begin with a letter, so ":x" and "//host" have none.
    if (url.empty() || !isAlpha(url.front())) return {};
    for (size_t i = 1; i < url.size(); ++i) {
        char c = url[i];
        if (c == ':') return url.substr(0, i);
        // A character that no scheme may hold ends the search, so a later colon is not mistaken
        // for the scheme's end: "a/b:c" has no scheme.
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

// A JSON number as a signed 64-bit integer, a fraction cut off; none when it does not fit.
std::optional<int64_t> wholeNumber(const nlohmann::json& value) {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // too, so this branch is left with the signed ones, such as -5.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value.is_number_float()) {
        // Truncation goes toward zero: 12.7 gives 12 and -12.7 gives -12. The range test below is
        // written as a negation so that NaN, for which both comparisons are false, is refused
        // before the cast, which would be undefined for it.
        double number = std::trunc(value.get<double>());
        // 2^63 itself does not fit; every double below it and at or above -2^63 does.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    return std::nullopt;
}

// Parses the feed; none when it is not JSON or an object holds a key twice. Parsers differ on
// which of two equal keys counts, so such a feed could be verified as one thing and read as
// another: the bytes verified must be the bytes used.
std::optional<nlohmann::json> parseWithoutDuplicateKeys(std::string_view data) {
    std::vector<std::set<std::string>> keysByLevel;
    bool duplicate = false;
    auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        if (event == Event::object_start) keysByLevel.emplace_back();
        else if (event == Event::object_end && !keysByLevel.empty()) keysByLevel.pop_back();
        else if (event == Event::key && !keysByLevel.empty() &&
                 !keysByLevel.back().insert(parsed.get<std::string>()).second)
            duplicate = true;
        // Returning false would make the parser drop the value, so a duplicate is only noted here
        // and the whole result is refused after parsing.
        return true;
    };
    try {
        nlohmann::json feed = nlohmann::json::parse(data, watch);
        if (duplicate) return std::nullopt;
        return feed;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// An internet date-time in whole seconds ("2026-12-14T08:22:14Z", or with an offset).
std::optional<Instant> signingTime(std::string_view text) {
    // Fractional seconds are refused here, before the text reaches the date parser.
    if (text.find('.') != std::string_view::npos) return std::nullopt;
    return Instant::fromIso8601(text);
}

} // namespace

Failure::Failure(Kind kind) : UserError(std::string(description(kind))), kind_(kind) {}

std::string_view Failure::description(Kind kind) {
    switch (kind) {
    case Kind::unreadable: return "The update information couldn’t be read.";
    case Kind::unsignedFeed: return "The update information isn’t signed.";
    case Kind::badSignature: return "The update information isn’t signed by Quenby, so it was ignored.";
    case Kind::stale: return "The update information is older than one already seen, so it was ignored.";
    case Kind::notHTTPS: return "The update’s download isn’t over a secure connection, so it was ignored.";
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return "The update information couldn’t be read.";
}

std::string canonical(const nlohmann::json& object) {
    // Works on a copy, so the caller's object keeps its signature. Only the outermost "signature"
    // is removed; one inside a nested object stays and is part of the signed bytes.
    nlohmann::json copy = object;
    if (copy.is_object()) copy.erase("signature");
    // The default object type keeps keys sorted by their bytes; dump() writes compact text,
    // never escapes "/", keeps non-ASCII as UTF-8 and throws on text that is not UTF-8.
    return copy.dump();
}

Release verify(std::string_view data, std::string_view publicKeyText, std::optional<Instant> lastSignedAt) {
    Crypto::initialize();

    // An absurdly nested download could exhaust the stack before its signature is checked.
    if (JsonNesting::deeperThan(data)) throw Failure(Kind::unreadable);
    std::optional<nlohmann::json> parsed = parseWithoutDuplicateKeys(data);
    if (!parsed || !parsed->is_object()) throw Failure(Kind::unreadable);
    const nlohmann::json& feed = *parsed;

    std::optional<std::string> signatureText = text(feed, "signature");
    // An empty object counts as unsigned rather than unreadable, and so does a signature that is
    // missing or is not valid Base64.
    if (feed.empty() || !signatureText) throw Failure(Kind::unsignedFeed);
    std::optional<std::string> signature = Crypto::fromBase64(*signatureText);
    if (!signature) throw Failure(Kind::unsignedFeed);

    std::optional<std::string> key = Crypto::fromBase64(publicKeyText);
    // The verifying function takes a bare pointer and reads a fixed number of bytes, so the key's
    // length has to be proved first. An unusable key is reported as a bad signature.
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) throw Failure(Kind::badSignature);

    // The signature covers this rebuilt text, not the download as it came, so different spacing or
    // key order in the file does not break it.
    std::string bytes = canonical(feed);
    if (signature->size() != crypto_sign_BYTES ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                    reinterpret_cast<const unsigned char*>(key->data())) != 0)
        throw Failure(Kind::badSignature);

    // From here on the values are covered by the signature. A failure now means a signed feed that
    // lacks something or holds it in the wrong form.
    const nlohmann::json* app = member(feed, "app");
    if (!app || !app->is_object()) throw Failure(Kind::unreadable);
    std::optional<std::string> version = text(*app, "version");
    std::optional<std::string> url = text(*app, "url");
    std::optional<std::string> sha256 = text(*app, "sha256");
    const nlohmann::json* sizeValue = member(*app, "size");
    std::optional<int64_t> size = sizeValue ? wholeNumber(*sizeValue) : std::nullopt;
    std::optional<std::string> signedAtText = text(feed, "signedAt");
    std::optional<Instant> signedAt = signedAtText ? signingTime(*signedAtText) : std::nullopt;
    // These six fields are required together; "notes", "page" and "minimumSystem" may be missing
    // without failing the feed.
    if (!version || !url || !isValidUrl(*url) || !sha256 || !size || !signedAt) throw Failure(Kind::unreadable);

    // The comparison is exact, so a scheme in capitals is refused as well.
    if (urlScheme(*url) != "https") throw Failure(Kind::notHTTPS);
    // An equal time passes, so the feed accepted last time can be read again: after 08:22:14, a
    // feed signed at 08:22:14 is accepted and one signed at 08:22:13 is stale.
    if (lastSignedAt && *signedAt < *lastSignedAt) throw Failure(Kind::stale);

    Release release;
    release.version = std::move(*version);
    release.notes = text(*app, "notes").value_or("");
    release.url = std::move(*url);
    // Lower case matches what sha256() below returns, so the two can be compared as plain text.
    release.sha256 = Text::asciiLower(*sha256);
    release.size = *size;
    // A page that is no valid URL is left out instead of failing the release.
    if (auto page = text(*app, "page"); page && isValidUrl(*page)) release.page = std::move(*page);
    release.minimumSystem = text(*app, "minimumSystem");
    release.signedAt = *signedAt;
    return release;
}

std::string sha256(const std::string& path) {
    Crypto::initialize();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw UserError::because("Couldn’t read " + path, std::strerror(errno));
    // Closes the descriptor on every way out, including the throw inside the read loop.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); } // a failure to close changes nothing that was read
    } closer{fd};

    // The 1 MiB buffer is on the heap so that it does not weigh on a thread's stack.
    std::unique_ptr<unsigned char[]> piece(new unsigned char[hashPieceSize]);
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    for (;;) {
        ssize_t count = ::read(fd, piece.get(), hashPieceSize);
        if (count < 0) {
            // A signal interrupted the read before any data came; nothing was lost, so it is tried
            // again.
            if (errno == EINTR) continue;
            throw UserError::because("Couldn’t read " + path, std::strerror(errno));
        }
        if (count == 0) break;
        crypto_hash_sha256_update(&state, piece.get(), static_cast<unsigned long long>(count));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // Two digits for each of the 32 bytes plus the terminating zero that sodium_bin2hex writes, 65
    // in all; the returned string takes the first 64.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

// Equal versions give false, so a release is not newer than itself.
bool isNewer(std::string_view a, std::string_view b) { return Text::numericCompare(a, b) > 0; }

nlohmann::json sign(const nlohmann::json& feed, const PrivateKey& privateKey) {
    Crypto::initialize();
    if (!feed.is_object()) throw UserError("The update information must be a JSON object.");
    // An existing signature is left out of these bytes, so signing an already signed feed covers
    // the same content and replaces the old signature.
    std::string bytes = canonical(feed);

    unsigned char publicHalf[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_seed_keypair(publicHalf, secret, privateKey.data());
    int status = crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                                      bytes.size(), secret);
    // Wiped before the status is looked at, so that the throw below does not leave the secret on
    // the stack.
    sodium_memzero(secret, sizeof secret);
    if (status != 0) throw UserError("The update information couldn’t be signed.");

    nlohmann::json signedFeed = feed;
    signedFeed["signature"] = Crypto::base64(std::string_view(reinterpret_cast<char*>(signature), sizeof signature));
    return signedFeed;
}

} // namespace UpdateFeed

#pragma once
// The signed update feed: `updates.json`, published with each release. Turns the downloaded
// bytes into a verified release or a failure the user can read, hashes downloads, compares
// version texts, and signs feeds for the release side. No network access, no state, no files
// written.

#include "Support/Instant.h"
#include "Support/UserError.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace UpdateFeed {

// The HTTPS address of the latest release's feed and the Base64 (44 characters) raw Ed25519
// public key that signs it. Both are fixed when the program is built.
extern const std::string_view feedURL;
extern const std::string_view publicKey;

// A verified release.
struct Release {
    std::string version;
    std::string notes;  // empty when the feed has none
    std::string url;    // https
    std::string sha256; // lower-case hexadecimal
    int64_t size = 0;
    std::optional<std::string> page;
    std::optional<std::string> minimumSystem;
    Instant signedAt;

    bool operator==(const Release&) const = default;
};

class Failure : public UserError {
public:
    // In the order the checks run. `unsigned` is a keyword, hence `unsignedFeed`.
    enum class Kind { unreadable, unsignedFeed, badSignature, stale, notHTTPS };

    explicit Failure(Kind kind);
    Kind kind() const { return kind_; }
    // The sentence shown to the user, the same as what().
    static std::string_view description(Kind kind);

private:
    Kind kind_;
};

// Checks the feed's signature against `publicKey` (Base64) and reads the release. A feed signed
// before `lastSignedAt` is refused as stale; the caller stores the release's `signedAt` after a
// success. Throws Failure.
Release verify(std::string_view data, std::string_view publicKey, std::optional<Instant> lastSignedAt);

// The signed bytes: the object without "signature", compact, keys sorted at every level, "/"
// not escaped, non-ASCII as UTF-8.
std::string canonical(const nlohmann::json& object);

// SHA-256 of a file as 64 lower-case hexadecimal digits, read in pieces of at most 1 MiB so
// memory stays small whatever the file's size. Throws std::system_error when the file cannot
// be opened or read.
std::string sha256(const std::string& path);
inline constexpr size_t hashPieceSize = 1 << 20;

// True when `a` orders after `b`, runs of digits compared by value ("1.10" after "1.9").
bool isNewer(std::string_view a, std::string_view b);

// Release side. The raw Ed25519 private key (its 32-byte seed).
using PrivateKey = std::array<unsigned char, 32>;

// A copy of `feed` with "signature" set to the Base64 signature of its canonical bytes.
nlohmann::json sign(const nlohmann::json& feed, const PrivateKey& privateKey);

} // namespace UpdateFeed

#pragma once
// The self-contained install folder's manifest, MANIFEST.json: every file, folder and link
// below the folder with its relative path, size, mode and SHA-256 (a link: its target, which
// must stay inside the folder), signed with the release key over the same canonical bytes as
// the update feed. It stands for an application's code signature: a folder is signed when
// its manifest's signature verifies under the key the manifest names and the tree matches the
// manifest; its signer is that key's id. The tree matches when it holds the same entries with
// the same types, contents, link targets and owner's execute bit: the other mode bits are the
// user's (a umask of 077 or a chmod in the folder changes no release). No state, nothing written.

#include "Update/UpdateFeed.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace InstallManifest {

inline constexpr std::string_view fileName = "MANIFEST.json";
// No manifest is this large; a longer file is not read.
inline constexpr size_t maximumBytes = 16 << 20;

struct Entry {
    enum class Type { file, folder, link };
    std::string path; // relative, "/"-separated
    Type type = Type::file;
    int64_t size = 0;   // files
    unsigned mode = 0;  // permission bits (files and folders)
    std::string sha256; // files
    std::string target; // links

    bool operator==(const Entry&) const = default;
};

struct Manifest {
    std::string version;
    std::string publicKey;      // Base64, the key that signed it
    std::vector<Entry> entries; // sorted by path
};

// Whether a release may carry these permission bits: nothing beyond 0755 (0644 for a file that
// isn't a program follows), so no setuid, setgid or sticky bit and nothing others can write.
bool modeAllowed(unsigned mode);

// Whether the entry found in a folder stands for the signed one.
bool matches(const Entry& found, const Entry& signedEntry);

// Whether a link at `linkPath` (relative to the folder, its parents real folders) pointing at
// `target` stays inside the folder: a relative target, any ".." only at its start, never above
// the folder. Also the rule for links in a release archive.
bool linkStaysInside(std::string_view linkPath, std::string_view target);

// The tree below `folder`, the manifest file itself left out, sorted by path; none when it
// holds anything else than files, folders and links that stay inside, or cannot be read.
std::optional<std::vector<Entry>> scan(const std::string& folder);

// The unsigned manifest of `entries` for `version`.
nlohmann::json describe(const std::string& version, const std::vector<Entry>& entries);
// A copy with "publicKey" and "signature" set for `privateKey`.
nlohmann::json sign(const nlohmann::json& manifest, const UpdateFeed::PrivateKey& privateKey);
// The manifest when its signature verifies under the key it names and every mode is allowed;
// none otherwise (a manifest nested absurdly deep included).
std::optional<Manifest> read(std::string_view text);

// The first 16 hexadecimal digits of the SHA-256 of the raw public key.
std::string keyId(std::string_view publicKeyBase64);

// The folder's manifest when it verifies and the tree matches it; none otherwise (no manifest,
// a bad signature, any file added, removed or changed). When the manifest verifies but the tree
// doesn't match, `difference` (when given) names the first path that differs, in a few words.
std::optional<Manifest> verified(const std::string& folder, std::string* difference = nullptr);

// The key id of the folder's signer when it is verified; none otherwise.
std::optional<std::string> signer(const std::string& folder);

} // namespace InstallManifest

#pragma once
// Thin wrappers over libsodium shared by the update feed and the signing key, so that no
// libsodium type reaches a public header.

#include <optional>
#include <string>
#include <string_view>

namespace Crypto {

// Initialises libsodium once per process; throws a UserError when it cannot.
void initialize();

// Standard Base64 with padding, no line breaks.
std::string base64(std::string_view bytes);
// Strict standard Base64 with padding: no white space, no other alphabet, nothing after.
std::optional<std::string> fromBase64(std::string_view text);

} // namespace Crypto

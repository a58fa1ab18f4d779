#pragma once
// The release side's update-signing key. There is no login keychain on Linux: the key is kept
// as the Base64 text of its 32 raw bytes in a file that only its owner can read. Neither the
// app nor tarrow-hook uses this; the release tool does.

#include "Update/UpdateFeed.h"

#include <string>

namespace UpdateKey {

class Error : public UserError {
public:
    Error(int code, const std::string& description) : UserError(description), code_(code) {}
    int code() const { return code_; } // an errno value, or 1 when a key already exists

private:
    int code_;
};

UpdateFeed::PrivateKey generate();
// Base64 of the 32-byte public half: the value to build in as the feed's public key.
std::string publicKey(const UpdateFeed::PrivateKey& privateKey);

// Reads the key file. Throws Error when it is missing or does not hold a key.
UpdateFeed::PrivateKey load(const std::string& path);
// Makes a new key and saves it to a new file with mode 0600 (its folder made 0700 when
// missing). Never replaces what is already at `path`. Returns the public key. Throws Error.
std::string create(const std::string& path);

} // namespace UpdateKey

#pragma once
// Unpacks a release archive (a .tar.gz holding one install folder) with libarchive, refusing
// whatever could write outside the destination or fill the disk: an entry with a ".." part or
// an absolute path, a link whose target leaves the folder, a hard link, a device, pipe or
// socket, a mode beyond 0755 (setuid, setgid, sticky, writable by others), more bytes in all
// than `maximumBytes`, and any archive whose top level is not exactly one folder. Nothing is
// followed through a link while writing, and every write is checked: a full disk is told as
// such, never left as a truncated file.

#include "Support/UserError.h"

#include <cstdint>
#include <string>

namespace ReleaseArchive {

class Refused : public UserError {
public:
    using UserError::UserError; // the reason, for the log; the user sees one sentence
};

// Writing the unpacked folder failed (a full disk, no access): the system's error number.
class WriteFailed : public UserError {
public:
    WriteFailed(int error, const std::string& what) : UserError(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

// The unpacked size no release comes near.
inline constexpr int64_t defaultMaximumBytes = int64_t(2) << 30;

// Unpacks `archive` into `destination`, an empty folder that exists, and returns the path of
// the one top-level folder. Throws Refused; what was written stays for the caller to remove.
std::string unpack(const std::string& archive, const std::string& destination,
                   int64_t maximumBytes = defaultMaximumBytes);

} // namespace ReleaseArchive

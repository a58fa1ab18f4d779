#pragma once
// Removing files without ever following a symbolic link. A removal works inside a folder
// that was opened one path component at a time with O_NOFOLLOW, so the place checked is the
// place changed, even if a folder on the way is swapped for a link in between.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Removal {

// An open folder (O_PATH-free, readable), closed when the object goes away.
class Folder {
public:
    // Opens the folder at `path`, which must be absolute and canonical: every component is
    // opened with O_NOFOLLOW, so a link anywhere on the way fails with ELOOP or ENOTDIR.
    // Invalid (fd() < 0, error() set) on failure.
    explicit Folder(const std::string& path);
    // Opens the folder at `relative` (names joined by "/") inside `base` the same way, link
    // by link refused; with `createMissing`, a missing folder on the way is made (0777 less the
    // umask, as mkdir -p makes it) and opened without ever resolving a path again.
    Folder(const Folder& base, const std::string& relative, bool createMissing);
    Folder(Folder&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }
    Folder& operator=(Folder&&) = delete;
    Folder(const Folder&) = delete;
    ~Folder();

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; } // errno of the failed open, 0 when open
    // A path to the entry `name` of this folder ("/proc/self/fd/N/name") for as long as the
    // folder is held, whatever the folders on its old path are swapped for meanwhile: for
    // writers that take a path.
    std::string entryPath(const std::string& name) const;

private:
    void openBelow(int startFd, const std::string& relative, bool createMissing);

    int fd_ = -1;
    int error_ = 0;
};

// Whether the entry `name` of `folder` is missing: only an lstat relative to the held folder
// that fails with ENOENT proves it; any other failure (a name too long, no access) does not.
bool isMissing(const Folder& folder, const std::string& name);

// Told of each folder being removed (by its path below the entry removed, "" for the entry
// itself) once the entries listed in it are gone, just before it goes itself.
using Emptied = std::function<void(const std::string& below)>;

// Removes the entry `name` (one component, not "." or "..") of `folder` for good: a file,
// link, FIFO or socket is unlinked; a folder is emptied depth-first and removed. A link is
// removed as a link; a folder on another filesystem (a mount inside the tree) is not entered
// and fails with EXDEV. Only what a folder listed is removed: what appears in it meanwhile stays,
// and so does the folder, with ENOTEMPTY. Returns 0 or the errno of the first failure (ENOTEMPTY
// only when nothing else failed); on failure what could be removed is gone.
int removeEntry(const Folder& folder, const std::string& name, const Emptied& emptied = {});

struct Entry {
    std::string name;
    bool isDirectory = false; // a real folder, links not followed
    bool isFile = false;      // a regular file, links not followed
};

// The entries of the held folder (without "." and ".."); none when it cannot be listed.
std::optional<std::vector<Entry>> entries(const Folder& folder);

// Removes the entry `name` of `folder` only when it is an empty folder (rmdir): 0 or errno
// (ENOTEMPTY when something is in it, ENOTDIR when it is no folder).
int removeEmptyFolder(const Folder& folder, const std::string& name);

} // namespace Removal

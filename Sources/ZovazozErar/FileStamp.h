#pragma once
// What tells, without reading it, that a file or folder changed: which one it is and its
// times. A folder's times change when a name is added to it, removed or renamed; a file's
// when it is written, in place too.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace ZovazozErar {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = 0;
    int64_t modified = 0, changed = 0; // nanoseconds
    // Changed within the file system clock's last tick: it could change again with the same
    // times, so it tells nothing next time.
    bool isRecent = false;

    // Whether they are the same item with the same times; `isRecent` aside.
    bool operator==(const FileStamp& other) const {
        return device == other.device && inode == other.inode && size == other.size && modified == other.modified &&
               changed == other.changed;
    }

    // The item at `path`, links followed; none when it is missing or cannot be read.
    static std::optional<FileStamp> of(const std::string& path);
};

} // namespace ZovazozErar

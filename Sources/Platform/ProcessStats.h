#pragma once
// Per-process counters read from the kernel: storage bytes, thread processor times and
// open file descriptors. Each reader gives none when the process is gone or belongs to
// another user; the parsers take the files' text, for tests.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProcessStats {

// Bytes the process caused to be read from and written to storage since it started.
struct IoBytes {
    uint64_t read = 0;
    uint64_t written = 0;
    bool operator==(const IoBytes&) const = default;
};
std::optional<IoBytes> ioBytes(pid_t pid);
std::optional<IoBytes> parseIo(std::string_view text);

// One thread: its id, its name and its user + system time so far.
struct ThreadTime {
    pid_t tid = 0;
    std::string name;
    uint64_t nanoseconds = 0;
};
// None when the process cannot be read.
std::optional<std::vector<ThreadTime>> threadTimes(pid_t pid);

// One open file descriptor and what it refers to ("socket:[1234]", "/dev/dri/renderD128").
struct Descriptor {
    int fd = 0;
    std::string target;
};
// In fd order; none when the folder or where its descriptors lead cannot be read (another
// user's process, or one that made itself non-dumpable).
std::optional<std::vector<Descriptor>> descriptors(pid_t pid);

// The socket inode of a descriptor target "socket:[1234]", none for anything else.
std::optional<uint64_t> socketInode(std::string_view target);

// The text of /proc/<pid>/fdinfo/<fd>; none when unreadable.
std::optional<std::string> descriptorInfo(pid_t pid, int fd);

} // namespace ProcessStats

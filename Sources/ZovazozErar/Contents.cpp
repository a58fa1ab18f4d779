/*
 * Boils a file or folder down to one 64-bit digest and the latest change time found. look checks
 * the path's own status and hands a folder to lookInto, which recurses with one open descriptor
 * per level. Each level sums its own digest from entry and ofFile, while newest is one variable
 * shared by the whole walk. An entry that cannot be read fails its level and those above, and look
 * then returns nothing rather than a partial digest.
 */
#include "ZovazozErar/Contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

namespace ZovazozErar::Contents {

namespace {

// splitmix64's finaliser: every bit of the input moves about half of the output's.
uint64_t mix(uint64_t value) {
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

Instant instantOf(const struct timespec& at) {
    return Instant{static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9};
}

// Adds what the folder open at `fd` (closed here) holds to `digest` and `newest`; false when
// anything in it could not be read.
bool lookInto(int fd, uint64_t& digest, Instant& newest, Instant now) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    bool whole = true;
    while (dirent* child = ::readdir(dir)) {
        std::string_view name = child->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), child->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            whole = false;
            break;
        }
        if (S_ISREG(st.st_mode)) {
            // Adding makes the order in which readdir returns names irrelevant, and unlike xor it
            // does not let two equal terms cancel. The unsigned sum may wrap.
            digest += entry(name, ofFile(st));
            newest = std::max(newest, changedAt(st, now));
        } else if (S_ISDIR(st.st_mode)) {
            // A folder's own time reaches newest but not the digest, which depends on names and
            // contents alone.
            newest = std::max(newest, changedAt(st, now));
            // O_NOFOLLOW makes this fail if the name became a link since fstatat.
            int inner = ::openat(::dirfd(dir), child->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            uint64_t contents = emptyFolder;
            if (inner < 0 || !lookInto(inner, contents, newest, now)) {
                whole = false;
                break;
            }
            digest += entry(name, contents);
        }
    }
    ::closedir(dir);
    return whole;
}

} // namespace

Instant changedAt(const struct stat& st, Instant now) {
    const Instant modified = instantOf(st.st_mtim);
    if (modified <= now) return modified;
    return std::min(instantOf(st.st_ctim), now);
}

uint64_t ofFile(const struct stat& st) {
    return mix(mix(mix(static_cast<uint64_t>(st.st_size)) ^ static_cast<uint64_t>(st.st_mtim.tv_sec)) ^
               static_cast<uint64_t>(st.st_mtim.tv_nsec));
}

uint64_t entry(std::string_view name, uint64_t contents) {
    return mix(std::hash<std::string_view>{}(name) ^ mix(contents));
}

std::optional<Look> look(const std::string& path, Instant now) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    Look out{.newest = changedAt(st, now)};
    if (S_ISREG(st.st_mode)) {
        out.digest = ofFile(st);
        return out;
    }
    // A link, socket or device keeps digest 0 and its own change time, and still counts as read.
    if (!S_ISDIR(st.st_mode)) return out;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    out.digest = emptyFolder;
    if (fd < 0 || !lookInto(fd, out.digest, out.newest, now)) return std::nullopt;
    return out;
}

} // namespace ZovazozErar::Contents

#include "Platform/Removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace Removal {

namespace {

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// Removes `name` in the folder `dirFd`, whose filesystem is `device`; `below` is its path below
// the entry removeEntry was asked for. `type` is readdir's hint: an entry it names as no folder
// is unlinked without a look first (unlinkat refuses a folder, so a hint gone stale fails safely).
int removeAt(int dirFd, const char* name, dev_t device, const Emptied& emptied, const std::string& below,
             unsigned char type = DT_UNKNOWN) {
    if (type != DT_UNKNOWN && type != DT_DIR) {
        if (::unlinkat(dirFd, name, 0) == 0) return 0;
        if (errno != EISDIR && errno != EPERM) return errno;
    }
    struct stat st {};
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirFd, name, 0) == 0 ? 0 : errno;
    if (st.st_dev != device) return EXDEV; // a mount inside the tree is not ours to empty
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        return EAGAIN; // swapped between the look and the open
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        ::close(fd);
        return error;
    }
    std::vector<std::pair<std::string, unsigned char>> children;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view child = entry->d_name;
        if (child != "." && child != "..") children.emplace_back(child, entry->d_type);
    }
    int firstError = 0;
    for (const auto& [child, type] : children) {
        const std::string childBelow = !emptied ? std::string() : below.empty() ? child : below + "/" + child;
        int error = removeAt(::dirfd(dir), child.c_str(), st.st_dev, emptied, childBelow, type);
        // Something new in a folder is no failure to remove what was there; a real one says more.
        if (error != 0 && error != ENOENT && (firstError == 0 || firstError == ENOTEMPTY)) firstError = error;
    }
    ::closedir(dir);
    if (firstError != 0) return firstError;
    if (emptied) emptied(below);
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0) return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

} // namespace

Folder::Folder(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        error_ = EINVAL;
        return;
    }
    int root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        error_ = errno;
        return;
    }
    openBelow(root, path.substr(1), false);
}

Folder::Folder(const Folder& base, const std::string& relative, bool createMissing) {
    if (!base.isOpen()) {
        error_ = base.error() ? base.error() : EBADF;
        return;
    }
    int start = ::fcntl(base.fd(), F_DUPFD_CLOEXEC, 0);
    if (start < 0) {
        error_ = errno;
        return;
    }
    openBelow(start, relative, createMissing);
}

// Walks `relative` from `startFd` (which it takes over) one component at a time: each step
// is relative to the folder held before it, so a path of any length can be opened.
void Folder::openBelow(int startFd, const std::string& relative, bool createMissing) {
    int fd = startFd;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (!isPlainName(component)) {
            ::close(fd);
            error_ = EINVAL;
            return;
        }
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(fd, component.c_str(), flags);
        if (next < 0 && errno == ENOENT && createMissing &&
            (::mkdirat(fd, component.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, component.c_str(), flags);
        int error = errno;
        ::close(fd);
        if (next < 0) {
            error_ = error;
            return;
        }
        fd = next;
    }
    fd_ = fd;
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

std::string Folder::entryPath(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
}

int removeEntry(const Folder& folder, const std::string& name, const Emptied& emptied) {
    if (!folder.isOpen()) return folder.error() ? folder.error() : EBADF;
    if (!isPlainName(name)) return EINVAL;
    struct stat self {};
    if (::fstat(folder.fd(), &self) != 0) return errno;
    return removeAt(folder.fd(), name.c_str(), self.st_dev, emptied, "");
}

std::optional<std::vector<Entry>> entries(const Folder& folder) {
    if (!folder.isOpen()) return std::nullopt;
    int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<Entry> out;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        bool known = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        out.push_back({std::string(name), known && S_ISDIR(st.st_mode), known && S_ISREG(st.st_mode)});
    }
    ::closedir(dir);
    return out;
}

int removeEmptyFolder(const Folder& folder, const std::string& name) {
    if (!folder.isOpen()) return folder.error() ? folder.error() : EBADF;
    if (!isPlainName(name)) return EINVAL;
    if (::unlinkat(folder.fd(), name.c_str(), AT_REMOVEDIR) == 0) return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

bool isMissing(const Folder& folder, const std::string& name) {
    struct stat st {};
    return folder.isOpen() && ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

} // namespace Removal

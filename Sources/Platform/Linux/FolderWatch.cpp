#include "Platform/FolderWatch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t told = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

FolderWatch::FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FolderWatch::FolderWatch(FolderWatch&& other) noexcept : fd_(other.fd_), folders_(std::move(other.folders_)) {
    other.fd_ = -1;
    other.folders_.clear();
}

FolderWatch::~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool FolderWatch::watch(const std::string& folder) {
    if (fd_ < 0) return false;
    if (folders_.contains(folder)) return true;
    const int descriptor = ::inotify_add_watch(fd_, folder.c_str(), told);
    if (descriptor < 0) return false;
    // The folder as watched, to tell when its path leads elsewhere: a parent renamed or
    // replaced moves nothing the watch sees.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        ::inotify_rm_watch(fd_, descriptor);
        return false;
    }
    // Two paths leading to one folder share its watch: each is told of its events.
    folders_[folder] = Watched{descriptor, st.st_dev, st.st_ino};
    return true;
}

FolderWatch::Changes FolderWatch::changes(Check check) {
    Changes out;
    if (fd_ < 0 || folders_.empty()) return out;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // EAGAIN: nothing more to tell
        for (ssize_t at = 0; at < n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
                out.lost = true;
                continue;
            }
            if (event.len == 0) continue;
            for (const auto& [folder, watched] : folders_)
                if (watched.descriptor == event.wd) out.named.emplace_back(folder, std::string(name));
        }
    }
    if (check == Check::paths) {
        for (const auto& [folder, watched] : folders_) {
            struct stat st {};
            if (::stat(folder.c_str(), &st) != 0 || st.st_dev != watched.device || st.st_ino != watched.inode)
                out.lost = true;
        }
    }
    if (out.lost) forgetAll();
    return out;
}

void FolderWatch::forgetAll() {
    for (const auto& [folder, watched] : folders_) ::inotify_rm_watch(fd_, watched.descriptor);
    folders_.clear();
    // What the removed watches still had to tell (their IN_IGNORED among it) is of no use now.
    alignas(inotify_event) char buffer[16384];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

#include "Setup/SetupLock.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The folders this thread holds the lock of: taking one again must not wait on itself.
thread_local std::vector<std::string> held;

} // namespace

SetupLock::SetupLock(const ClaudePaths& paths) : folder_(Files::parent(paths.supportDir)) {
    if (std::find(held.begin(), held.end(), folder_) != held.end()) return;
    Files::makeDirectories(folder_);
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) held.push_back(folder_);
}

SetupLock::~SetupLock() {
    if (fd_ < 0) return;
    held.erase(std::find(held.begin(), held.end(), folder_));
    ::close(fd_);
}

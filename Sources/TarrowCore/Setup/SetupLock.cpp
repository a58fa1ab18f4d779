#include "Setup/SetupLock.h"

#include "Platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// The folders this thread holds the lock of: taking one again must not wait on itself.
thread_local std::vector<std::string> held;

// Another holder can remove the folder only as often as it is made again; a lock still taken on
// a removed folder after this many rounds goes on with that one.
constexpr int lockRounds = 10;

// `folder` and the folders above it that are missing, the deepest first.
std::vector<std::string> missingFrom(const std::string& folder) {
    std::vector<std::string> missing;
    for (std::string at = folder; at.size() > 1 && at != "." && !Files::linkInfo(at); at = Files::parent(at))
        missing.push_back(at);
    return missing;
}

// Whether the open folder `fd` is still the one at `path`.
bool stillAt(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

SetupLock::SetupLock(const ClaudePaths& paths) : folder_(Files::parent(paths.supportDir)) {
    if (std::find(held.begin(), held.end(), folder_) != held.end()) return;
    for (int round = 0; round < lockRounds; ++round) {
        made_ = missingFrom(folder_);
        Files::makeDirectories(folder_);
        fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0 || stillAt(fd_, folder_) || round + 1 == lockRounds) break;
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) held.push_back(folder_);
}

SetupLock::~SetupLock() {
    if (fd_ < 0) return;
    // Removed while the lock is still held, so that a process waiting for it finds its folder
    // gone and locks the one made anew. A folder something was put in stays, and the ones
    // above it with it.
    for (const std::string& folder : made_)
        if (::rmdir(folder.c_str()) != 0) break;
    held.erase(std::find(held.begin(), held.end(), folder_));
    ::close(fd_);
}

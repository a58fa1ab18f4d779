/*
 * Looks at the path first, then makes one non-blocking connection attempt and turns its errno into
 * an answer.
 */
#include "Platform/UnixSockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace UnixSockets {

Answer connect(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno == EACCES ? Answer::denied : Answer::absent;
    if (!S_ISSOCK(info.st_mode)) return Answer::notSocket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit as well: with a 108-byte sun_path, a path of 107 bytes passes
    // and one of 108 does not.
    if (path.size() >= sizeof address.sun_path) return Answer::absent;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Answer::absent;
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // Kept before close, which may overwrite errno.
    int error = result == 0 ? 0 : errno;
    ::close(fd);
    switch (error) {
    case 0:
    // A full queue still means that somebody listens.
    case EAGAIN: return Answer::accepts;
    case EACCES:
    case EPERM: return Answer::denied;
    case ENOENT: return Answer::absent;
    default: return Answer::refused;
    }
}

} // namespace UnixSockets

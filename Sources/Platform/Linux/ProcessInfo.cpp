#include "Platform/ProcessInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace ProcessInfo {

namespace {

// A small /proc file, read with one call; /proc files of one process are generated whole.
std::optional<std::string> readProcFile(pid_t pid, const char* name) {
    if (pid <= 0) return std::nullopt;
    std::string path = "/proc/" + std::to_string(pid) + "/" + name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[4096];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace

std::optional<pid_t> parentProcessId(pid_t pid) {
    auto stat = readProcFile(pid, "stat");
    if (!stat) return std::nullopt;
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so the fields
    // after it are found from the last ')'.
    size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest(*stat);
    rest.remove_prefix(close + 1);
    // " S 1234 ..."
    size_t stateAt = rest.find_first_not_of(' ');
    if (stateAt == std::string_view::npos) return std::nullopt;
    size_t ppidAt = rest.find_first_not_of(' ', stateAt + 1);
    if (ppidAt == std::string_view::npos) return std::nullopt;
    pid_t ppid = 0;
    auto [end, ec] = std::from_chars(rest.data() + ppidAt, rest.data() + rest.size(), ppid);
    if (ec != std::errc() || end == rest.data() + ppidAt) return std::nullopt;
    return ppid;
}

std::optional<std::string> commandName(pid_t pid) {
    auto comm = readProcFile(pid, "comm");
    if (!comm) return std::nullopt;
    if (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return comm;
}

std::optional<std::string> executablePath(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[4096];
    ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string path(buffer, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

} // namespace ProcessInfo

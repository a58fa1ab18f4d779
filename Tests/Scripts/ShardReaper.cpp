// Runs a command for the shard runner (run-shard.sh) and, once it has ended, ends every process
// it left behind. The reaper is the command's sub-reaper (PR_SET_CHILD_SUBREAPER): whatever the
// command starts that outlives its parent becomes the reaper's child, however it left: a child
// left in the command's process group, a daemon in a session of its own with its standard
// descriptors at /dev/null (a double fork, setsid(), dbus-daemon --fork), a process that holds
// the output. Each is ended, and a line naming it is added to REPORT: how it was left, a tab, its
// command line.
//   group    in the command's process group (the command's own process id: the command is
//            started as the leader of a group, which timeout keeps)
//   output   out of that group, holding the reaper's standard output open for writing
//   detached out of that group, not holding that output
// The reaper's exit status is the command's (128 + the signal that ended it).
//   ShardReaper REPORT COMMAND [ARGUMENT…]

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file of /proc, whole; what could be read of it when its process ends meanwhile.
std::string fileText(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return text;
}

struct Process {
    pid_t pid = 0;
    pid_t group = 0;
};

// The living processes whose parent is this one (a zombie runs no more: it is reaped below).
std::vector<Process> children() {
    std::vector<Process> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return found;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (command) state ppid pgrp …": the command may hold spaces and parentheses.
        const std::string stat = fileText("/proc/" + name + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0, group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3) continue;
        if (parent == self && state != 'Z') found.push_back({std::stoi(name), group});
    }
    ::closedir(proc);
    return found;
}

std::string commandLine(pid_t pid) {
    std::string text = fileText("/proc/" + std::to_string(pid) + "/cmdline");
    while (!text.empty() && text.back() == '\0') text.pop_back();
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (!text.empty()) return text;
    std::string name = fileText("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return "[" + name + "]";
}

// Whether `pid` holds the file `output` is open for writing.
bool holds(pid_t pid, const struct stat& output) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* fds = ::opendir(folder.c_str());
    if (fds == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (entry->d_name[0] == '.') continue;
        struct stat held {};
        if (::stat((folder + "/" + entry->d_name).c_str(), &held) != 0) continue;
        if (held.st_dev != output.st_dev || held.st_ino != output.st_ino) continue;
        int flags = 0;
        const std::string info = fileText("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        const size_t at = info.find("flags:");
        if (at != std::string::npos) flags = static_cast<int>(std::strtol(info.c_str() + at + 6, nullptr, 8));
        if ((flags & O_ACCMODE) != O_RDONLY) found = true;
    }
    ::closedir(fds);
    return found;
}

int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ShardReaper REPORT COMMAND [ARGUMENT…]\n");
        return 2;
    }
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("ShardReaper: prctl(PR_SET_CHILD_SUBREAPER)");
        return 2;
    }
    const pid_t command = ::fork();
    if (command < 0) {
        std::perror("ShardReaper: fork");
        return 2;
    }
    if (command == 0) {
        ::setpgid(0, 0);
        ::execvp(argv[2], argv + 2);
        std::fprintf(stderr, "ShardReaper: %s: %s\n", argv[2], std::strerror(errno));
        ::_exit(127);
    }
    // What outlives its parent meanwhile is reaped as it ends, and what ends the command ends it.
    int status = 0;
    for (;;) {
        int each = 0;
        const pid_t ended = ::waitpid(-1, &each, 0);
        if (ended == command) {
            status = each;
            break;
        }
        if (ended < 0 && errno != EINTR) return 2;
    }

    struct stat output {};
    const bool hasOutput = ::fstat(STDOUT_FILENO, &output) == 0;
    std::FILE* report = std::fopen(argv[1], "a");
    // Each process ended here hands its own children to the reaper: they are named in turn, until
    // none is left but those it may not signal (another user's), which it leaves to run.
    std::set<pid_t> named, unending;
    for (;;) {
        bool waiting = false;
        for (const Process& left : children()) {
            if (unending.count(left.pid) != 0) continue;
            waiting = true;
            if (!named.insert(left.pid).second) continue;
            const char* how = left.group == command                  ? "group"
                              : hasOutput && holds(left.pid, output) ? "output"
                                                                     : "detached";
            const std::string line = std::string(how) + "\t" + commandLine(left.pid) + "\n";
            if (::kill(left.pid, SIGKILL) != 0 && errno == EPERM) unending.insert(left.pid);
            if (report != nullptr) std::fputs(line.c_str(), report);
        }
        const pid_t reaped = ::waitpid(-1, nullptr, WNOHANG);
        if (reaped > 0) {
            named.erase(reaped);
            unending.erase(reaped);
            continue;
        }
        if (!waiting) break;
        ::usleep(10000);
    }
    if (report != nullptr) std::fclose(report);
    return exitStatus(status);
}

#pragma once
// A chain of live processes for tests that walk the process tree: the first process is a
// child of the test, each further one a child of the one before. Each process takes the
// command name given for it; the last one can instead run an executable (which then gives
// its own name). The chain works in the folder given, else where the test works. The whole
// chain is killed and reaped when the object goes away.

#include "TestSupport/Patience.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// A copy of sleep at `path`, for a chain's last process to run under another name.
inline std::string sleepCopy(const std::string& path) {
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// Waits until `pid` runs `executable`, its environment laid out: the kernel names the new
// executable in /proc/<pid>/exe before it lays out the new arguments and environment, and
// until then /proc/<pid>/environ reads as empty.
inline void waitForExec(pid_t pid, const std::string& executable) {
    if (pid <= 0) return;
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience::milliseconds);
    while (std::chrono::steady_clock::now() < until) {
        char buffer[4096];
        ssize_t n = ::readlink((proc + "/exe").c_str(), buffer, sizeof buffer);
        if (n > 0 && std::string(buffer, static_cast<size_t>(n)) == executable) {
            int environment = ::open((proc + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
            bool laidOut = environment >= 0 && ::read(environment, buffer, 1) == 1;
            if (environment >= 0) ::close(environment);
            if (laidOut) return;
        }
        ::usleep(1000);
    }
}

class ProcessChain {
public:
    // `names` from the top of the chain down; `executable`, when given, is run by the last
    // process with the single argument "60" (meant for a copy of sleep). A chain with a process
    // named as Claude Code is one of the account's Claude Code processes to every reader of the
    // account's processes, which name a session that tells none by its working folder: such a
    // chain works in a `workingFolder` of its test's own.
    explicit ProcessChain(const std::vector<std::string>& names, const std::string& executable = {},
                          const std::string& workingFolder = {}) {
        if (names.empty()) return;
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        std::vector<const char*> cNames;
        for (const auto& name : names) cNames.push_back(name.c_str());
        const char* exec = executable.empty() ? nullptr : executable.c_str();
        const char* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();

        top_ = ::fork();
        if (top_ == 0) {
            // Only async-signal-safe calls from here on.
            if (folder && ::chdir(folder) != 0) ::_exit(127);
            for (size_t level = 0;; ++level) {
                ::prctl(PR_SET_NAME, cNames[level], 0, 0, 0);
                if (level + 1 == cNames.size()) {
                    pid_t self = ::getpid();
                    (void)!::write(ready[1], &self, sizeof self);
                    if (exec) {
                        ::execl(exec, exec, "60", static_cast<char*>(nullptr));
                        ::_exit(127);
                    }
                    while (true) ::pause();
                }
                pid_t child = ::fork();
                if (child != 0) {
                    if (child > 0) ::waitpid(child, nullptr, 0);
                    ::_exit(0);
                }
            }
        }
        ::close(ready[1]);
        if (top_ > 0 && ::read(ready[0], &bottom_, sizeof bottom_) != sizeof bottom_) bottom_ = -1;
        ::close(ready[0]);
        if (exec && bottom_ > 0) waitForExec(bottom_, executable);
    }
    ~ProcessChain() {
        if (bottom_ > 0) ::kill(bottom_, SIGKILL); // each parent then ends in turn
        if (top_ > 0) ::waitpid(top_, nullptr, 0);
    }
    ProcessChain(const ProcessChain&) = delete;
    ProcessChain& operator=(const ProcessChain&) = delete;

    pid_t top() const { return top_; }
    pid_t bottom() const { return bottom_; }

private:
    pid_t top_ = -1;
    pid_t bottom_ = -1;
};

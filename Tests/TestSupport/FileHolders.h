#pragma once
// Live processes of this account that hold a file open, for tests of what a clean-up leaves
// alone: one already running that opens a file only when told (an editor or viewer opening a
// task's output, a shell that execs `tail -f` into it), and one that hides its open files
// (made non-dumpable, as agents and set-id programs do), started by a shell working in a
// project, and a child that ended and was never reaped. And root's view of such a process
// narrowed to an ordinary account's.

#include "TestSupport/Patience.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

// Leaves out root's ptrace capability (CAP_SYS_PTRACE) on the calling thread: from what it
// may use now, and with `forGood` from what it may take up again too. Async-signal-safe.
inline void withoutPtrace(bool forGood) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    auto& set = data[CAP_TO_INDEX(CAP_SYS_PTRACE)];
    set.effective &= ~CAP_TO_MASK(CAP_SYS_PTRACE);
    if (forGood) set.permitted &= ~CAP_TO_MASK(CAP_SYS_PTRACE), set.inheritable &= ~CAP_TO_MASK(CAP_SYS_PTRACE);
    ::syscall(SYS_capset, &header, data);
}

// Started now; comes to use `path` once `openNow` is called, as `How` says, and keeps using it
// until it is killed.
class LateOpener {
public:
    enum class How {
        opens,     // opens it itself, as an editor or a viewer does
        execsTail, // becomes `tail -f path`, as a shell that execs it does
        // closes an unrelated file it held from the start and opens `path` under the same
        // descriptor, as a log reopened on SIGHUP or a viewer moving to its next file does
        reopens,
        // runs another program (sleep) that holds `path` under every number it had closed on
        // the way: as many descriptors as before, under the same numbers
        execsAsMany,
        movesIn, // works in the folder of `path` from then on, as a shell that `cd`s there
    };

    LateOpener(const std::string& path, How how) : path_(path), how_(how) {
        int go[2], done[2];
        if (::pipe2(go, O_CLOEXEC) != 0) return;
        if (::pipe2(done, O_CLOEXEC) != 0) {
            ::close(go[0]);
            ::close(go[1]);
            return;
        }
        const char* file = path_.c_str();
        const std::string folder = path_.substr(0, path_.rfind('/'));
        const char* into = folder.c_str();
        const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Held from the start, so that the count of its descriptors never changes.
        const int unrelated = how == How::reopens ? ::open("/dev/null", O_RDONLY) : -1;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on.
            char signal = 0;
            if (::read(go[0], &signal, 1) != 1) ::_exit(1);
            int told = -1;
            switch (how) {
            case How::execsTail:
                if (quiet >= 0) ::dup2(quiet, 1);
                ::execl("/usr/bin/tail", "tail", "-f", file, static_cast<char*>(nullptr));
                ::_exit(127);
            case How::execsAsMany: {
                const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
                if (fd < 0) ::_exit(1);
                for (int each = 0; each < 1024; ++each) {
                    const int flags = ::fcntl(each, F_GETFD);
                    if (each != fd && flags >= 0 && (flags & FD_CLOEXEC) != 0) ::dup2(fd, each);
                }
                ::execl("/bin/sleep", "sleep", "infinity", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            case How::reopens: {
                const int fd = ::open(file, O_RDONLY);
                if (fd >= 0 && ::dup2(fd, unrelated) == unrelated) told = unrelated;
                if (fd >= 0) ::close(fd);
                break;
            }
            case How::movesIn: told = ::chdir(into) == 0 ? 0 : -1; break;
            case How::opens: told = ::open(file, O_RDONLY); break;
            }
            (void)!::write(done[1], &told, sizeof told);
            while (true) ::pause();
        }
        if (quiet >= 0) ::close(quiet);
        if (unrelated >= 0) ::close(unrelated);
        ::close(go[0]);
        ::close(done[1]);
        go_ = go[1];
        done_ = done[0];
    }

    ~LateOpener() {
        if (go_ >= 0) ::close(go_);
        if (done_ >= 0) ::close(done_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    LateOpener(const LateOpener&) = delete;
    LateOpener& operator=(const LateOpener&) = delete;

    pid_t pid() const { return pid_; }

    // Tells it to use the file; returns once it does (false if it never did).
    bool openNow() {
        if (pid_ <= 0 || ::write(go_, "o", 1) != 1) return false;
        if (how_ != How::execsTail && how_ != How::execsAsMany) {
            int told = -1;
            return ::read(done_, &told, sizeof told) == sizeof told && told >= 0;
        }
        // Once the other program runs and holds it.
        const std::string process = "/proc/" + std::to_string(pid_);
        const std::string name = how_ == How::execsTail ? "tail\n" : "sleep\n";
        for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Patience::milliseconds);
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
            std::array<char, 64> command{};
            const int fd = ::open((process + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t read = fd >= 0 ? ::read(fd, command.data(), command.size()) : -1;
            if (fd >= 0) ::close(fd);
            if (read <= 0 || std::string(command.data(), static_cast<size_t>(read)) != name) continue;
            for (int fd = 0; fd < 16; ++fd) {
                std::array<char, 4096> target{};
                const ssize_t n =
                    ::readlink((process + "/fd/" + std::to_string(fd)).c_str(), target.data(), target.size());
                if (n > 0 && std::string(target.data(), static_cast<size_t>(n)) == path_) return true;
            }
        }
        return false;
    }

private:
    std::string path_;
    How how_;
    pid_t pid_ = -1;
    int go_ = -1;
    int done_ = -1;
};

// A process that made itself non-dumpable and holds `path` open, the child of a shell that
// works in `folder` (the shell stays, a copy of this program waiting for it). Started by root,
// both do without the ptrace capability: what a process holding it shows only to one holding
// it too, so without it the shell shows where it works to `WithoutPtraceCapability`.
class HiddenHolder {
public:
    HiddenHolder(const std::string& folder, const std::string& path) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        const char* where = folder.c_str();
        const char* file = path.c_str();
        shell_ = ::fork();
        if (shell_ == 0) {
            // Only async-signal-safe calls from here on.
            withoutPtrace(true);
            if (::chdir(where) != 0) ::_exit(1);
            const pid_t holder = ::fork();
            if (holder == 0) {
                ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
                if (::open(file, O_WRONLY | O_APPEND) < 0) ::_exit(1);
                const pid_t self = ::getpid();
                (void)!::write(ready[1], &self, sizeof self);
                while (true) ::pause();
            }
            ::close(ready[1]);
            if (holder > 0) ::waitpid(holder, nullptr, 0);
            ::_exit(0);
        }
        ::close(ready[1]);
        if (shell_ > 0 && ::read(ready[0], &holder_, sizeof holder_) != sizeof holder_) holder_ = -1;
        ::close(ready[0]);
    }

    ~HiddenHolder() {
        // The shell reaps its child, then ends.
        if (holder_ > 0) ::kill(holder_, SIGKILL);
        if (shell_ > 0) {
            if (holder_ <= 0) ::kill(shell_, SIGKILL);
            ::waitpid(shell_, nullptr, 0);
        }
    }
    HiddenHolder(const HiddenHolder&) = delete;
    HiddenHolder& operator=(const HiddenHolder&) = delete;

    pid_t pid() const { return holder_; }

private:
    pid_t shell_ = -1;
    pid_t holder_ = -1;
};

// Root reads what any process hides from its own account (CAP_SYS_PTRACE). While this lives,
// the calling thread does without it, as an ordinary account does; nothing changes for one.
class WithoutPtraceCapability {
public:
    WithoutPtraceCapability() {
        changed_ = ::syscall(SYS_capget, &header_, saved_.data()) == 0;
        withoutPtrace(false);
    }
    ~WithoutPtraceCapability() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_.data());
    }
    WithoutPtraceCapability(const WithoutPtraceCapability&) = delete;
    WithoutPtraceCapability& operator=(const WithoutPtraceCapability&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> saved_{};
    bool changed_ = false;
};

// A child of the test that has ended and is not reaped until this goes: a zombie.
class UnreapedChild {
public:
    UnreapedChild() {
        pid_ = ::fork();
        if (pid_ == 0) ::_exit(0);
        siginfo_t info{};
        if (pid_ > 0 && ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) pid_ = -1;
    }
    ~UnreapedChild() {
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    UnreapedChild(const UnreapedChild&) = delete;
    UnreapedChild& operator=(const UnreapedChild&) = delete;

    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// What /proc keeps of a process without memory of its own (a zombie) is root's: root opens
// it as its owner, where its own account can't. While this lives, the calling thread and the
// threads it starts meet files as an account /etc/passwd doesn't list (their filesystem user
// and group), as an ordinary account meets them; nothing changes for one.
class FilesSeenAsAnAccount {
public:
    FilesSeenAsAnAccount() {
        if (::geteuid() != 0) return;
        ::syscall(SYS_setfsgid, account);
        ::syscall(SYS_setfsuid, account);
        changed_ = true;
    }
    ~FilesSeenAsAnAccount() {
        if (!changed_) return;
        ::syscall(SYS_setfsuid, 0);
        ::syscall(SYS_setfsgid, 0);
    }
    FilesSeenAsAnAccount(const FilesSeenAsAnAccount&) = delete;
    FilesSeenAsAnAccount& operator=(const FilesSeenAsAnAccount&) = delete;

private:
    static constexpr uid_t account = 54'321;
    bool changed_ = false;
};

// For a failure's message: each other process of this account that works in `folder` or holds
// a file under it, or that hides what it holds, as /proc shows it now, one line each.
inline std::string processesUsing(const std::string& folder) {
    const auto under = [&folder](const std::string& path) {
        return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
    };
    const auto link = [](const std::string& path) {
        std::array<char, 4096> target{};
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        return n > 0 ? std::string(target.data(), static_cast<size_t>(n)) : std::string();
    };
    std::string said;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string process = "/proc/" + pid;
        // Its real user, from its status: a process that hides its files shows its folder as root's.
        std::array<char, 4096> status{};
        const int statusFd = ::open((process + "/status").c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t statusRead = statusFd >= 0 ? ::read(statusFd, status.data(), status.size() - 1) : 0;
        if (statusFd >= 0) ::close(statusFd);
        const std::string_view fields(status.data(), statusRead > 0 ? static_cast<size_t>(statusRead) : 0);
        const size_t uid = fields.find("\nUid:\t");
        if (pid == std::to_string(::getpid()) || uid == std::string_view::npos ||
            std::strtoul(fields.data() + uid + 6, nullptr, 10) != ::getuid())
            continue;
        std::array<char, 64> command{};
        const int fd = ::open((process + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        const ssize_t read = fd >= 0 ? ::read(fd, command.data(), command.size() - 1) : 0;
        if (fd >= 0) ::close(fd);
        const std::string name = pid + " " + std::string(command.data(), read > 0 ? static_cast<size_t>(read - 1) : 0);
        if (const std::string cwd = link(process + "/cwd"); under(cwd)) said += name + ": works in " + cwd + "\n";
        std::error_code unread;
        std::filesystem::directory_iterator descriptors(process + "/fd", unread);
        if (unread) {
            said += name + ": its descriptors can't be read (" + unread.message() + ")\n";
            continue;
        }
        for (const auto& descriptor : descriptors)
            if (const std::string target = link(descriptor.path()); under(target))
                said += name + ": " + descriptor.path().filename().string() + " -> " + target + "\n";
    }
    return said;
}

#include "System/Shell.h"

#include "Platform/UserAccount.h"
#include "Support/Text.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

extern char** environ;

namespace Shell {
namespace {

using Clock = std::chrono::steady_clock;

// The search path and the tool cache: created on first use, kept for the life of the process.
struct State {
    std::mutex lock;
    std::optional<std::vector<std::string>> paths;
    std::map<std::string, std::string> tools;  // name → full path, "" for not found
};

State& state() {
    static State instance;
    return instance;
}

std::vector<std::string> standardSearchPaths() {
    std::vector<std::string> folders = {"/usr/local/bin", "/usr/bin", "/bin", "/usr/sbin", "/sbin"};
    std::string home = UserAccount::homeDirectory();
    if (!home.empty()) {
        folders.push_back(home + "/.local/bin");
        folders.push_back(home + "/.docker/bin");  // Docker Desktop's own CLI copies
        folders.push_back(home + "/.rd/bin");      // Rancher Desktop
    }
    folders.push_back("/snap/bin");
    folders.push_back("/home/linuxbrew/.linuxbrew/bin");
    return folders;
}

std::vector<std::string> currentSearchPaths() {
    State& s = state();
    std::lock_guard guard(s.lock);
    if (!s.paths) s.paths = standardSearchPaths();
    return *s.paths;
}

std::string joined(const std::vector<std::string>& folders) {
    std::string text;
    for (const auto& folder : folders) {
        if (!text.empty()) text += ':';
        text += folder;
    }
    return text;
}

// This process's environment with PATH replaced by the search path.
std::vector<std::string> childEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) != 0) variables.emplace_back(*entry);
    }
    variables.push_back("PATH=" + joined(currentSearchPaths()));
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (auto& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// One output stream of the child: the read end of its pipe and what came through it.
struct Stream {
    int fd = -1;
    std::string bytes;
    bool finished = false;  // end of file seen

    void readAvailable() {
        std::array<char, 65536> chunk;
        ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n > 0) {
            bytes.append(chunk.data(), static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            finished = true;
        }
    }
};

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

int pidDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

int milliseconds(Clock::duration duration) {
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

Result launchFailure(const std::string& path, int error) {
    Result result;
    result.status = -1;
    result.err = path + ": " + std::strerror(error);
    return result;
}

} // namespace

std::vector<std::string> searchPaths() { return currentSearchPaths(); }

Result run(const std::string& path, const std::vector<std::string>& arguments, double timeout) {
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return launchFailure(path, errno);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        int error = errno;
        closeQuietly(outPipe[0]);
        closeQuietly(outPipe[1]);
        return launchFailure(path, error);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors other threads opened without close-on-exec must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif

    // The child starts with no blocked signals and every handler at its default, whatever
    // this process has set up (an ignored SIGPIPE would otherwise be inherited).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(path);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = childEnvironment();
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<char*> envp = pointers(environmentTexts);

    pid_t pid = -1;
    int spawnError = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    closeQuietly(outPipe[1]);
    closeQuietly(errPipe[1]);
    if (spawnError != 0) {
        closeQuietly(outPipe[0]);
        closeQuietly(errPipe[0]);
        return launchFailure(path, spawnError);
    }

    Result result;
    std::array<Stream, 2> streams;
    streams[0].fd = outPipe[0];
    streams[1].fd = errPipe[0];
    int pidfd = pidDescriptor(pid);

    // One loop drains both pipes while it waits for the child: first until the time-out,
    // then one second after SIGTERM, and once the child has been reaped, at most one more
    // second for the pipes to reach end of file (a grandchild may hold them open).
    enum class Phase { running, terminating, draining };
    Phase phase = Phase::running;
    auto limit = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(std::isfinite(timeout) ? std::max(0.0, timeout) : 0.0));
    int waitStatus = 0;
    bool reaped = false;
    bool statusKnown = false;

    auto tryReap = [&] {
        pid_t done = ::waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid) statusKnown = reaped = true;
        if (done < 0 && errno == ECHILD) reaped = true;  // reaped elsewhere (SIGCHLD ignored)
    };
    auto startDraining = [&] {
        phase = Phase::draining;
        limit = Clock::now() + std::chrono::seconds(1);
        closeQuietly(pidfd);
    };

    while (true) {
        if (phase == Phase::draining && streams[0].finished && streams[1].finished) break;
        auto now = Clock::now();
        if (now >= limit) {
            if (phase == Phase::running) {
                result.timedOut = true;
                ::kill(pid, SIGTERM);
                phase = Phase::terminating;
                limit = now + std::chrono::seconds(1);
            } else if (phase == Phase::terminating) {
                ::kill(pid, SIGKILL);
                pid_t done;
                while ((done = ::waitpid(pid, &waitStatus, 0)) < 0 && errno == EINTR) {}
                statusKnown = done == pid;
                reaped = true;
                startDraining();
            } else {
                break;
            }
            continue;
        }

        std::array<pollfd, 3> watched{};
        std::array<Stream*, 3> owners{};
        nfds_t count = 0;
        for (auto& stream : streams) {
            if (stream.finished) continue;
            watched[count] = {stream.fd, POLLIN, 0};
            owners[count++] = &stream;
        }
        bool watchingChild = phase != Phase::draining && pidfd >= 0;
        if (watchingChild) watched[count++] = {pidfd, POLLIN, 0};

        int wait = milliseconds(limit - now);
        if (phase != Phase::draining && pidfd < 0) wait = std::min(wait, 10);  // no pidfd: poll for the end
        int ready = ::poll(watched.data(), count, wait);
        if (ready < 0 && errno != EINTR) break;

        for (nfds_t i = 0; i < count; ++i) {
            if (owners[i] != nullptr && watched[i].revents != 0) owners[i]->readAvailable();
        }
        if (phase != Phase::draining && (pidfd < 0 || (watchingChild && watched[count - 1].revents != 0))) {
            tryReap();
            if (reaped) startDraining();
        }
    }

    closeQuietly(pidfd);
    closeQuietly(streams[0].fd);
    closeQuietly(streams[1].fd);

    if (!statusKnown) {
        result.status = -1;
    } else if (WIFEXITED(waitStatus)) {
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.status = WTERMSIG(waitStatus);
    }
    if (streams[0].finished) result.out = Text::validUtf8(streams[0].bytes);
    if (streams[1].finished) result.err = Text::validUtf8(streams[1].bytes);
    return result;
}

bool isExecutableFile(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> find(const std::string& name, const ExecutableTest& isExecutable) {
    State& s = state();
    {
        std::lock_guard guard(s.lock);
        auto cached = s.tools.find(name);
        if (cached != s.tools.end()) {
            if (cached->second.empty()) return std::nullopt;
            return cached->second;
        }
    }
    // The search runs outside the lock; two threads missing at once both search and agree.
    std::string found;
    if (!name.empty() && name.find('/') == std::string::npos) {
        for (const auto& folder : currentSearchPaths()) {
            std::string candidate = folder + "/" + name;
            if (isExecutable(candidate)) {
                found = std::move(candidate);
                break;
            }
        }
    }
    {
        std::lock_guard guard(s.lock);
        s.tools[name] = found;
    }
    if (found.empty()) return std::nullopt;
    return found;
}

std::optional<Result> tool(const std::string& name, const std::vector<std::string>& arguments, double timeout) {
    auto path = find(name);
    if (!path) return std::nullopt;
    return run(*path, arguments, timeout);
}

SearchPathOverride::SearchPathOverride(std::vector<std::string> folders) {
    State& s = state();
    std::lock_guard guard(s.lock);
    savedPaths_ = s.paths ? *s.paths : standardSearchPaths();
    savedCache_ = std::move(s.tools);
    s.tools.clear();
    s.paths = std::move(folders);
}

SearchPathOverride::~SearchPathOverride() {
    State& s = state();
    std::lock_guard guard(s.lock);
    s.paths = std::move(savedPaths_);
    s.tools = std::move(savedCache_);
}

} // namespace Shell

#include "Platform/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

namespace Spawn {
namespace {

using Clock = std::chrono::steady_clock;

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
    bool finished = false; // end of file seen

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

// Time-outs beyond about 31 years (an infinite one included) wait that long: the deadline must
// stay within the clock's range. A time-out that is not a number counts as none at all.
double boundedTimeout(double seconds) {
    constexpr double longest = 1e9;
    if (std::isnan(seconds)) return 0;
    return std::clamp(seconds, 0.0, longest);
}

Outcome launchFailure(const std::string& path, int error) {
    Outcome result;
    result.status = -1;
    result.err = path + ": " + std::strerror(error);
    return result;
}

} // namespace

Outcome run(const std::string& path, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, double timeout) {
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
    // A process group of its own, so a time-out ends everything the tool started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(path);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts = environment;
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

    Outcome result;
    std::array<Stream, 2> streams;
    streams[0].fd = outPipe[0];
    streams[1].fd = errPipe[0];
    int pidfd = pidDescriptor(pid);

    // One loop drains both pipes while it waits for the child: first until the time-out,
    // then up to one second after SIGTERM, and once the child has been reaped, at most one
    // more second for the pipes to reach end of file (a grandchild may hold them open).
    // Signals go to the child's whole process group, so what the tool started ends with it.
    // The child is reaped only after the group's SIGKILL: while it is unreaped its pid, which
    // is the group's id, cannot be given to another process.
    enum class Phase { running, terminating, draining };
    Phase phase = Phase::running;
    auto limit = Clock::now() +
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(boundedTimeout(timeout)));
    bool ended = false; // the child has exited or been killed (and may not be reaped yet)
    bool reaped = false;
    int waitStatus = 0;
    bool statusKnown = false;

    auto checkEnded = [&] {
        siginfo_t info{};
        int checked = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((checked == 0 && info.si_pid == pid) || (checked < 0 && errno == ECHILD)) ended = true;
    };
    auto reapAndDrain = [&] {
        pid_t done;
        while ((done = ::waitpid(pid, &waitStatus, 0)) < 0 && errno == EINTR) {
        }
        statusKnown = done == pid;
        ended = reaped = true;
        phase = Phase::draining;
        limit = Clock::now() + std::chrono::seconds(1);
        closeQuietly(pidfd);
    };
    auto pipesClosed = [&] { return streams[0].finished && streams[1].finished; };

    while (true) {
        if (phase == Phase::draining && pipesClosed()) break;
        if (phase == Phase::terminating && ended && pipesClosed()) {
            // The tool is gone and nothing holds its output: end what is left of its group
            // (a process that ignored SIGTERM and let go of the pipes) without waiting.
            ::kill(-pid, SIGKILL);
            reapAndDrain();
            continue;
        }
        auto now = Clock::now();
        if (now >= limit) {
            if (phase == Phase::running) {
                result.timedOut = true;
                ::kill(-pid, SIGTERM);
                phase = Phase::terminating;
                limit = now + std::chrono::seconds(1);
            } else if (phase == Phase::terminating) {
                ::kill(-pid, SIGKILL);
                reapAndDrain();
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
        bool watchingChild = phase != Phase::draining && !ended && pidfd >= 0;
        if (watchingChild) watched[count++] = {pidfd, POLLIN, 0};

        int wait = milliseconds(limit - now);
        if (phase != Phase::draining && !ended && pidfd < 0) wait = std::min(wait, 10); // no pidfd: poll for the end
        int ready = ::poll(watched.data(), count, wait);
        if (ready < 0 && errno != EINTR) break;

        for (nfds_t i = 0; i < count; ++i) {
            if (owners[i] != nullptr && watched[i].revents != 0) owners[i]->readAvailable();
        }
        if (phase != Phase::draining && !ended && (pidfd < 0 || (watchingChild && watched[count - 1].revents != 0))) {
            checkEnded();
        }
        if (phase == Phase::running && ended) reapAndDrain();
    }
    if (!reaped) {
        // The loop ended early (poll failed): the child must not be left behind unreaped.
        ::kill(-pid, SIGKILL);
        reapAndDrain();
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
    if (streams[0].finished) result.out = std::move(streams[0].bytes);
    if (streams[1].finished) result.err = std::move(streams[1].bytes);
    return result;
}

} // namespace Spawn

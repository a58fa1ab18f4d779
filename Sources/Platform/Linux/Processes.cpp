#include "Platform/Processes.h"

#include "Platform/ProcessInfo.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>

namespace Processes {

namespace {

// Within one clock tick: the same process always reads the same start.
constexpr double sameStart = 0.01;

bool startedThen(pid_t pid, double started) {
    auto now = ProcessInfo::startedAt(pid);
    return now && std::fabs(*now - started) < sameStart;
}

int processDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

Signalled outcome(int result) {
    if (result == 0) return Signalled::sent;
    return errno == ESRCH ? Signalled::gone : Signalled::refused;
}

} // namespace

bool isAlive(pid_t pid) {
    if (!ProcessInfo::couldExist(pid)) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

Signalled signalIfStarted(pid_t pid, double started, int signal) {
    if (!ProcessInfo::couldExist(pid)) return Signalled::gone;
    int fd = processDescriptor(pid);
    if (fd < 0) {
        if (errno == ESRCH) return Signalled::gone;
        // A kernel without process descriptors: the check and the signal follow each other
        // as closely as they can.
        if (!startedThen(pid, started)) return Signalled::gone;
        return outcome(::kill(pid, signal));
    }
    // The descriptor holds the process that had the pid when it was opened; when the pid
    // still names the same start now, that is the chosen process, and the signal goes to it
    // even if the pid were handed on in between.
    Signalled result = Signalled::gone;
    if (startedThen(pid, started))
        result = outcome(static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0)));
    ::close(fd);
    return result;
}

std::vector<bool> waitForEnds(const std::vector<Started>& processes, std::chrono::milliseconds bound) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + bound;
    std::vector<bool> ended(processes.size(), false);
    // A descriptor each where the kernel gives one: it becomes readable when the process ends.
    std::vector<pollfd> watched;
    std::vector<size_t> watchedIndex;
    // Without one (a kernel before 5.3, no descriptor left) the start is looked at now and then.
    std::vector<size_t> looked;
    for (size_t index = 0; index < processes.size(); ++index) {
        const auto [pid, started] = processes[index];
        const int fd = ProcessInfo::couldExist(pid) ? processDescriptor(pid) : -1;
        // Pinned first, then compared: what the descriptor holds is the process that started then.
        if (!ProcessInfo::couldExist(pid) || (fd < 0 && errno == ESRCH) || !startedThen(pid, started)) {
            if (fd >= 0) ::close(fd);
            ended[index] = true;
        } else if (fd >= 0) {
            watched.push_back({fd, POLLIN, 0});
            watchedIndex.push_back(index);
        } else {
            looked.push_back(index);
        }
    }
    constexpr std::chrono::milliseconds lookEvery{10};
    size_t running = watched.size() + looked.size();
    while (running > 0) {
        for (const size_t index : looked)
            if (!ended[index] && !startedThen(processes[index].pid, processes[index].started)) {
                ended[index] = true;
                --running;
            }
        const Clock::time_point now = Clock::now();
        if (running == 0 || now >= until) break;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (std::any_of(looked.begin(), looked.end(), [&](size_t index) { return !ended[index]; }))
            wait = std::min(wait, lookEvery);
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) break;
        for (size_t at = 0; ready > 0 && at < watched.size(); ++at) {
            if (watched[at].fd < 0 || watched[at].revents == 0) continue;
            ::close(watched[at].fd);
            watched[at].fd = -1; // poll passes over it from now on
            ended[watchedIndex[at]] = true;
            --running;
        }
    }
    for (size_t at = 0; at < watched.size(); ++at) {
        if (watched[at].fd < 0) continue;
        ::close(watched[at].fd);
        // One that ended as the wait ran out is not counted as running.
        const Started& process = processes[watchedIndex[at]];
        ended[watchedIndex[at]] = !startedThen(process.pid, process.started);
    }
    return ended;
}

} // namespace Processes

#include "Platform/Processes.h"

#include "Platform/ProcessInfo.h"

#include <sys/syscall.h>
#include <unistd.h>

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
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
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

} // namespace Processes

#pragma once
// Process liveness, shared by every reader that asks whether a recorded process still runs,
// and signalling a process the user chose without hitting another that took its pid.

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace Processes {

// True when the process exists: kill(pid, 0) succeeds or fails with EPERM.
bool isAlive(pid_t pid);

enum class Signalled {
    sent,
    gone,    // no process with that pid started at that moment (ended, or the pid is another's now)
    refused, // the process is there but the signal was not allowed
};
// Sends `signal` to `pid` only while it is the process that started at `started` (seconds
// since 1970, the clock of ProcessInfo::Record::started; within 10 ms). The pid is pinned
// with a process descriptor before its start is compared, so a process that is given the
// pid after the check is never signalled. A zombie counts as gone.
Signalled signalIfStarted(pid_t pid, double started, int signal);

// A process as `signalIfStarted` names it: its pid and when it started.
struct Started {
    pid_t pid = 0;
    double started = 0;
};
// Waits until every one of `processes` has ended or `bound` has passed, whichever comes
// first: all are watched at once, so the wait lasts the bound at most however many there
// are. For each, whether it ended: it is gone, a zombie (its parent hasn't collected it
// yet), or its pid names another process now. Each is held by a process descriptor while
// it is watched, so a pid handed on meanwhile is never taken for it.
std::vector<bool> waitForEnds(const std::vector<Started>& processes, std::chrono::milliseconds bound);

} // namespace Processes

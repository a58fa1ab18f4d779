#pragma once
// Real processes for the tests of a stop: one that ends on the termination signal and one that
// ignores it, and the system's stop tools with the wait made independent of the machine's
// speed (a stand-in that ends has ended before the wait begins).

#include "Model/StopWork.h"

#include "Platform/ProcessInfo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <set>

class TermStandIn {
public:
    enum class Takes { ends, ignores };

    explicit TermStandIn(Takes takes) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls from here on.
            if (takes == Takes::ignores) ::signal(SIGTERM, SIG_IGN);
            (void)!::write(ready[1], "r", 1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char told = 0;
        if (pid_ > 0 && ::read(ready[0], &told, 1) != 1) pid_ = -1;
        ::close(ready[0]);
        if (pid_ > 0)
            if (auto started = ProcessInfo::startedAt(pid_)) started_ = Instant{*started};
    }
    ~TermStandIn() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    TermStandIn(const TermStandIn&) = delete;
    TermStandIn& operator=(const TermStandIn&) = delete;

    pid_t pid() const { return pid_; }
    Instant started() const { return started_; }
    // Still running: neither gone nor a zombie (never reaped before its end).
    bool runs() const { return pid_ > 0 && ProcessInfo::startedAt(pid_).has_value(); }
    // Returns once it has ended, leaving it unreaped: a zombie of the test's.
    void waitForItsEnd() const {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
    }

private:
    pid_t pid_ = -1;
    Instant started_{0};
};

// The system's tools, with `wait` for the processes to end; the signal sent to one of `ends`
// returns once it has ended, so that only one that never ends meets the bound of the wait.
inline StopWork::Tools standInTools(std::chrono::milliseconds wait, const std::set<const TermStandIn*>& ends) {
    StopWork::Tools tools = StopWork::Tools::system();
    tools.endWait = wait;
    tools.terminate = [terminate = tools.terminate, ends](int32_t pid, Instant started) {
        const Processes::Signalled sent = terminate(pid, started);
        for (const TermStandIn* each : ends)
            if (each->pid() == pid && sent == Processes::Signalled::sent) each->waitForItsEnd();
        return sent;
    };
    return tools;
}

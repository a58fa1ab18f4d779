#include "Platform/ProcessInfo.h"
#include "Platform/Processes.h"
#include "TestSupport/Patience.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A child that pauses until a signal ends it (with `ignoresTerm`, one other than SIGTERM);
// reaped by `ended`.
class Child {
public:
    explicit Child(bool ignoresTerm = false) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (ignoresTerm) ::signal(SIGTERM, SIG_IGN);
            (void)!::write(ready[1], "r", 1);
            while (true) ::pause();
        }
        ::close(ready[1]);
        char told = 0;
        if (pid_ > 0 && ::read(ready[0], &told, 1) != 1) pid_ = -1;
        ::close(ready[0]);
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // The signal that ended it; 0 while it still runs.
    int ended() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return 0;
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

} // namespace

TEST(Processes, StartMatchesTheOnePassReading) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    auto started = ProcessInfo::startedAt(child.pid());
    ASSERT_TRUE(started);
    bool seen = false;
    for (const auto& record : ProcessInfo::all()) {
        if (record.pid != child.pid()) continue;
        seen = true;
        EXPECT_EQ(record.started, *started);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ProcessInfo::startedAt(0x3fffffff));
}

TEST(Processes, SignalsOnlyTheProcessThatStartedThen) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    auto started = ProcessInfo::startedAt(child.pid());
    ASSERT_TRUE(started);

    // The pid now names a process that started at another moment: nothing is sent.
    EXPECT_EQ(Processes::signalIfStarted(child.pid(), *started - 5, SIGTERM), Processes::Signalled::gone);
    EXPECT_EQ(Processes::signalIfStarted(child.pid(), *started + 1, SIGTERM), Processes::Signalled::gone);
    EXPECT_EQ(child.ended(), 0);

    EXPECT_EQ(Processes::signalIfStarted(child.pid(), *started, SIGTERM), Processes::Signalled::sent);
    EXPECT_EQ(child.wait(), SIGTERM);
}

TEST(Processes, EndedAndMissingProcessesAreGone) {
    Child child;
    ASSERT_GT(child.pid(), 0);
    auto started = ProcessInfo::startedAt(child.pid());
    ASSERT_TRUE(started);
    ::kill(child.pid(), SIGKILL);
    // Ended, not yet reaped: a zombie is not signalled.
    for (int i = 0; i < 2000 && ProcessInfo::startedAt(child.pid()); ++i) ::usleep(1000);
    EXPECT_EQ(Processes::signalIfStarted(child.pid(), *started, SIGTERM), Processes::Signalled::gone);
    EXPECT_EQ(child.wait(), SIGKILL);
    EXPECT_EQ(Processes::signalIfStarted(child.pid(), *started, SIGTERM), Processes::Signalled::gone);
    EXPECT_EQ(Processes::signalIfStarted(0, 0, SIGTERM), Processes::Signalled::gone);
}

TEST(Processes, AnotherUsersProcessRefusesTheSignal) {
    if (::getuid() == 0) GTEST_SKIP() << "root may signal every process";
    auto started = ProcessInfo::startedAt(1);
    if (!started) GTEST_SKIP() << "process 1 is not visible here";
    EXPECT_EQ(Processes::signalIfStarted(1, *started, 0), Processes::Signalled::refused);
}

// Sending the signal is not the end: the wait tells which of the processes signalled ended,
// all watched at once. One that ignores the signal never ends within the bound, however long.
TEST(Processes, TheWaitTellsWhichProcessesEnded) {
    Child ends, ignores(true), zombie, reaped, reused;
    for (const Child* each : {&ends, &ignores, &zombie, &reaped, &reused}) ASSERT_GT(each->pid(), 0);
    const auto startOf = [](const Child& child) { return ProcessInfo::startedAt(child.pid()).value_or(0); };
    const std::vector<Processes::Started> processes = {
        {ignores.pid(), startOf(ignores)},
        {zombie.pid(), startOf(zombie)},
        {reaped.pid(), startOf(reaped)},
        {reused.pid(), startOf(reused) - 5}, // its pid names another process now
        {0, 0},                              // no process can have it
    };
    for (const Child* each : {&ignores, &zombie})
        ASSERT_EQ(Processes::signalIfStarted(each->pid(), startOf(*each), SIGTERM), Processes::Signalled::sent);
    ::kill(reaped.pid(), SIGKILL);
    EXPECT_EQ(reaped.wait(), SIGKILL);
    // Ended, not collected by its parent: a zombie has ended.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(Processes::waitForEnds(processes, std::chrono::milliseconds(50)),
              (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(ignores.ended(), 0) << "still running, sent nothing else";
    // With time enough, one that ends on the signal is seen to, whenever that is.
    const Processes::Started ending{ends.pid(), startOf(ends)};
    ASSERT_EQ(Processes::signalIfStarted(ending.pid, ending.started, SIGTERM), Processes::Signalled::sent);
    EXPECT_EQ(Processes::waitForEnds({ending}, std::chrono::milliseconds(Patience::milliseconds)),
              std::vector<bool>{true});
    EXPECT_EQ(ends.wait(), SIGTERM);
}

// A process that ends while the wait runs ends it, before the bound.
TEST(Processes, TheWaitEndsWhenTheLastProcessEnds) {
    Child first, second;
    ASSERT_GT(first.pid(), 0);
    ASSERT_GT(second.pid(), 0);
    const std::vector<Processes::Started> processes = {
        {first.pid(), ProcessInfo::startedAt(first.pid()).value_or(0)},
        {second.pid(), ProcessInfo::startedAt(second.pid()).value_or(0)}};
    std::thread ender([&] {
        ::kill(first.pid(), SIGTERM);
        ::kill(second.pid(), SIGTERM);
    });
    EXPECT_EQ(Processes::waitForEnds(processes, std::chrono::milliseconds(Patience::milliseconds)),
              (std::vector<bool>{true, true}));
    ender.join();
}

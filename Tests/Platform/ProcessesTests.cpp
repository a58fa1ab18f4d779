#include "Platform/ProcessInfo.h"
#include "Platform/Processes.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A child that pauses until a signal ends it; reaped by `ended`.
class Child {
public:
    Child() {
        pid_ = ::fork();
        if (pid_ == 0) {
            while (true) ::pause();
        }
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

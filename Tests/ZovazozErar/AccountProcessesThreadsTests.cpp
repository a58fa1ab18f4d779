#include "ZovazozErar/AccountProcesses.h"

#include "Platform/Files.h"
#include "TestSupport/FileHolders.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace ZovazozErar;

namespace {

// Processes of this account, each working in a folder of its own and holding a file of its
// own open there, until they are ended.
class Holders {
public:
    Holders(const TempDir& dir, int count) {
        for (int i = 0; i < count; ++i) {
            const std::string folder = dir / ("work-" + std::to_string(i));
            const std::string file = dir.write("held-" + std::to_string(i) + "/output", "held\n");
            Files::makeDirectories(folder);
            int ready[2];
            if (::pipe2(ready, O_CLOEXEC) != 0) return;
            const pid_t pid = ::fork();
            if (pid == 0) {
                // Only async-signal-safe calls from here on.
                if (::chdir(folder.c_str()) != 0 || ::open(file.c_str(), O_RDONLY) < 0) ::_exit(1);
                (void)!::write(ready[1], "r", 1);
                while (true) ::pause();
            }
            ::close(ready[1]);
            char signal = 0;
            if (pid > 0 && ::read(ready[0], &signal, 1) == 1) pids_.push_back(pid);
            ::close(ready[0]);
        }
    }
    ~Holders() { end(); }
    Holders(const Holders&) = delete;
    Holders& operator=(const Holders&) = delete;

    size_t count() const { return pids_.size(); }

    void end() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
        pids_.clear();
    }

private:
    std::vector<pid_t> pids_;
};

} // namespace

// The account's processes are read on several threads at once when there are many: each one's
// file and working folder are held, none lost or given to another, and once they end, nothing.
TEST(AccountProcessesThreads, ManyProcessesReadAtOnceHoldWhatEachHolds) {
    TempDir dir;
    constexpr int count = 64;
    Holders holders(dir, count);
    ASSERT_EQ(holders.count(), size_t{count});

    AccountProcesses account = AccountProcesses::read();
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(account.holds(dir / ("held-" + std::to_string(i)))) << i;
        EXPECT_TRUE(account.holds(dir / ("work-" + std::to_string(i)))) << i;
    }
    EXPECT_FALSE(account.holds(dir / "held-64"));

    holders.end();
    account.update();
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(account.holds(dir / ("held-" + std::to_string(i)))) << i;
        EXPECT_FALSE(account.holds(dir / ("work-" + std::to_string(i)))) << i;
    }
}

// Processes already known that come to use a file, each its own way, are seen once all are read
// again, many on several threads at once: what a count of descriptors would not tell (a file
// reopened under an unrelated one's number, another program holding it among as many, a move
// into its folder) as well as what it would.
TEST(AccountProcessesThreads, ReadAgainEveryProcessHoldsWhatItUsesNow) {
    TempDir dir;
    constexpr int count = 64;
    const LateOpener::How hows[] = {LateOpener::How::opens, LateOpener::How::execsTail, LateOpener::How::reopens,
                                    LateOpener::How::execsAsMany, LateOpener::How::movesIn};
    std::vector<std::unique_ptr<LateOpener>> openers;
    for (int i = 0; i < count; ++i) {
        const std::string file = dir.write("used-" + std::to_string(i) + "/output", "held\n");
        openers.push_back(std::make_unique<LateOpener>(std::filesystem::canonical(file).string(), hows[i % 5]));
    }

    AccountProcesses account = AccountProcesses::follow();
    for (int i = 0; i < count; ++i) EXPECT_FALSE(account.holds(dir / ("used-" + std::to_string(i)))) << i;
    for (auto& opener : openers) ASSERT_TRUE(opener->openNow());
    EXPECT_TRUE(account.readAgain());
    for (int i = 0; i < count; ++i) EXPECT_TRUE(account.holds(dir / ("used-" + std::to_string(i)))) << i;

    openers.clear();
    account.update();
    for (int i = 0; i < count; ++i) EXPECT_FALSE(account.holds(dir / ("used-" + std::to_string(i)))) << i;
}

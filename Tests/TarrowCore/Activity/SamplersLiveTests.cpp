// The samplers against real processes: a child that writes to disk, one that receives over
// a loopback TCP connection, and one that keeps a core busy.

#include "Activity/MetricsSampler.h"
#include "System/ProcessSampler.h"
#include "TestSupport/CpuShareBounds.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

// A child process that waits for "go", runs `work`, reports back and then waits to be
// ended, so that it is still there to be measured after its work.
class Child {
public:
    explicit Child(const std::function<void()>& work) {
        if (::pipe(go_) != 0 || ::pipe(done_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test that failed or was killed
            char byte;
            if (::read(go_[0], &byte, 1) == 1) work();
            (void)!::write(done_[1], "x", 1);
            while (true) ::pause();
        }
        ::close(go_[0]);
        ::close(done_[1]);
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(go_[1]);
        ::close(done_[0]);
    }
    pid_t pid() const { return pid_; }
    void start() { (void)!::write(go_[1], "x", 1); }
    bool waitDone() {
        char byte;
        return ::read(done_[0], &byte, 1) == 1;
    }

private:
    int go_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t pid_ = -1;
};

TEST(SamplersLive, DiskWritesOfAChild) {
    TempDir temp;
    std::string path = temp / "written";
    Child child([&] {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 50; ++i) (void)!::write(fd, block.data(), block.size());
        ::fsync(fd);
        ::close(fd);
    });
    ASSERT_GT(child.pid(), 0);
    NetworkSampler network(std::chrono::hours(1));
    MetricsSampler sampler(network);
    sampler.sample({child.pid()}, 0, 0, Instant{0});
    child.start();
    ASSERT_TRUE(child.waitDone());
    auto sample = sampler.sample({child.pid()}, 0, 0, Instant{1});
    EXPECT_GE(sample.diskWrite, 50.0 * (1 << 20));
    EXPECT_LT(sample.diskWrite, 60.0 * (1 << 20));
}

TEST(SamplersLive, NetworkReceivedByAChild) {
    // A connected loopback pair made before the fork: the child keeps the receiving end.
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    int receiving = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(receiving, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int sending = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(sending, 0);
    ::close(listener);

    constexpr size_t total = 20 << 20;
    Child child([&] {
        std::vector<char> buffer(1 << 16);
        size_t received = 0;
        while (received < total) {
            ssize_t n = ::read(receiving, buffer.data(), buffer.size());
            if (n <= 0) break;
            received += static_cast<size_t>(n);
        }
    });
    ASSERT_GT(child.pid(), 0);
    ::close(receiving);

    NetworkSampler network(std::chrono::hours(1));
    network.watch({child.pid()});
    network.pass(0);
    child.start();
    std::vector<char> block(1 << 20, 'y');
    for (size_t sent = 0; sent < total;) {
        ssize_t n = ::write(sending, block.data(), block.size());
        ASSERT_GT(n, 0);
        sent += static_cast<size_t>(n);
    }
    ASSERT_TRUE(child.waitDone());
    network.pass(1);
    auto rates = network.latest();
    ASSERT_TRUE(rates.contains(child.pid()));
    EXPECT_GE(rates[child.pid()].in, static_cast<double>(total));
    EXPECT_LT(rates[child.pid()].in, 1.1 * total);
    ::close(sending);
}

// A busy loop shows its share of one core since the previous table, not its lifetime
// average. On a crowded machine the child may get any part of the core, so the figure is
// checked against what the kernel's clocks say it got between the two readings. Before them it
// was busy a while and then stopped for twice as long: its lifetime average comes out near half
// its share between the readings, whatever share the machine gives it.
TEST(SamplersLive, BusyLoopUsesOneCore) {
    Child child([] {
        volatile unsigned long spin = 0;
        while (true) spin = spin + 1;
    });
    ASSERT_GT(child.pid(), 0);

    ProcessSampler sampler;
    sampler.setShown({child.pid()}); // read on every sample, as the screens' processes are
    // The first sample reads every process and takes long; the measured ones read only the
    // child and the processes new since, so that each is over in a moment.
    sampler.sample(Instant::now());
    const double busySince = CpuShareBounds::seconds(CLOCK_BOOTTIME);
    child.start();
    CpuShareBounds::waitUntilUsed(child.pid(), 0, std::chrono::milliseconds(500));
    const std::chrono::duration<double> busyFor(CpuShareBounds::seconds(CLOCK_BOOTTIME) - busySince);
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::min<std::chrono::duration<double>>(2 * busyFor, std::chrono::minutes(1)));
    ASSERT_EQ(::kill(child.pid(), SIGCONT), 0);
    ProcessTable table;
    const auto bounds = CpuShareBounds::around(
        child.pid(), [&] { sampler.sample(Instant::now()); }, std::chrono::milliseconds(500),
        [&] { table = sampler.sample(Instant::now()); });

    ASSERT_TRUE(table.byPID.contains(child.pid()));
    ASSERT_GT(bounds.least, 0) << "the child was given no processor time to measure";
    double cpu = table.byPID.at(child.pid()).cpu;
    EXPECT_GE(cpu, bounds.least);
    EXPECT_LE(cpu, bounds.most);
    EXPECT_LT(cpu, 110);
}

} // namespace

// What the samplers cost on each 2-second refresh: one machine sample; the assistant
// metrics of 50 processes, 10 of which hold 500 open descriptors; and one pass of the
// network sampler over the same processes. Beside it, ten connected TCP sockets asked for
// by identity against listing every TCP socket (the baseline: what every pass did before).

#include "Activity/MetricsSampler.h"
#include "Activity/SystemSampler.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

// 50 sleeping children; every fifth opens 500 descriptors (half of them sockets) first.
class Children {
public:
    Children() {
        for (int i = 0; i < 50; ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (i % 5 == 0) {
                    for (int fd = 0; fd < 250; ++fd) {
                        ::open("/dev/null", O_RDONLY);
                        ::socket(AF_INET, SOCK_STREAM, 0);
                    }
                }
                while (true) ::pause();
            }
            if (pid > 0) pids.insert(pid);
        }
        ::usleep(200'000); // let the children open their descriptors
    }
    ~Children() {
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
        for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    }
    std::unordered_set<int32_t> pids;
};

// Five connected loopback pairs: ten TCP sockets, by inode.
class ConnectedSockets {
public:
    ConnectedSockets() {
        int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        for (int i = 0; i < 5; ++i) {
            int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) continue;
            fds_.push_back(client);
            fds_.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        }
        ::close(listener);
        for (int fd : fds_) {
            struct stat info {};
            if (::fstat(fd, &info) == 0) inodes.push_back(info.st_ino);
        }
    }
    ~ConnectedSockets() {
        for (int fd : fds_) ::close(fd);
    }
    std::vector<uint64_t> inodes;

private:
    std::vector<int> fds_;
};

void tcpListing(benchmark::State& state) {
    ConnectedSockets sockets;
    for (auto _ : state) benchmark::DoNotOptimize(NetworkSockets::tcpSockets());
}
BENCHMARK(tcpListing)->Unit(benchmark::kMicrosecond);

void tcpByIdentity(benchmark::State& state) {
    ConnectedSockets sockets;
    auto all = NetworkSockets::tcpSockets();
    std::unordered_map<uint64_t, NetworkSockets::TcpSocketId> wanted;
    for (uint64_t inode : sockets.inodes)
        if (all && all->contains(inode)) wanted.emplace(inode, all->at(inode).id);
    if (wanted.size() != sockets.inodes.size()) state.SkipWithError("the sockets were not listed");
    for (auto _ : state) benchmark::DoNotOptimize(NetworkSockets::tcpCounters(wanted));
}
BENCHMARK(tcpByIdentity)->Unit(benchmark::kMicrosecond);

void machineSample(benchmark::State& state) {
    SystemSampler sampler;
    double t = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(std::nullopt, Instant{t += 2}));
}
BENCHMARK(machineSample)->Unit(benchmark::kMillisecond);

void assistantMetrics(benchmark::State& state) {
    Children children;
    NetworkSampler network(std::chrono::hours(1));
    MetricsSampler sampler(network);
    double t = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(children.pids, 0, 0, Instant{t += 2}));
}
BENCHMARK(assistantMetrics)->Unit(benchmark::kMillisecond);

void networkPass(benchmark::State& state) {
    Children children;
    NetworkSampler network(std::chrono::hours(1));
    network.watch(children.pids);
    double t = 0;
    for (auto _ : state) network.pass(t += 2);
}
BENCHMARK(networkPass)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

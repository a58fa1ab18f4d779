// What the samplers cost on each 2-second refresh: one machine sample; the assistant
// metrics of 50 processes, 10 of which hold 500 open descriptors; and one pass of the
// network sampler over the same processes.

#include "Activity/MetricsSampler.h"
#include "Activity/SystemSampler.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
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

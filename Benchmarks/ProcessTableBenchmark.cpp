// The process table is taken on every activity refresh and before every environment scan:
// reading /proc in one pass against running ps and parsing its output, with a crowded
// machine (at least 1,000 extra processes started here).

#include "System/ProcessSampler.h"
#include "System/Shell.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int extraProcesses = 1000;

std::vector<pid_t> startSleepers(int count) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            while (true) ::pause();
        }
        if (pid > 0) children.push_back(pid);
    }
    return children;
}

void stopSleepers(const std::vector<pid_t>& children) {
    for (pid_t pid : children) ::kill(pid, SIGKILL);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
}

void sampleFromProc(benchmark::State& state) {
    size_t count = 0;
    ProcessSampler sampler;
    for (auto _ : state) count = sampler.sample(Instant::now()).byPID.size();
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(sampleFromProc)->Unit(benchmark::kMillisecond);

void runPsAndParse(benchmark::State& state) {
    size_t count = 0;
    for (auto _ : state) {
        auto result = Shell::run("/bin/ps", {"-axww", "-o", "pid=,ppid=,uid=,pcpu=,rss=,lstart=,args="}, 5);
        count = ProcessTable(Instant::now(), ProcessTable::parse(result.out)).byPID.size();
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(runPsAndParse)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perIteration;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.iterations > 0) perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<pid_t> children = startSleepers(extraProcesses);
    std::printf("started %zu extra processes\n", children.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    stopSleepers(children);
    auto sample = reporter.perIteration.find("sampleFromProc");
    auto ps = reporter.perIteration.find("runPsAndParse");
    if (sample != reporter.perIteration.end() && ps != reporter.perIteration.end() && sample->second > 0) {
        std::printf("ps and parse / sample from /proc: %.1f× (target: at least 3×)\n", ps->second / sample->second);
    }
    benchmark::Shutdown();
    return 0;
}

// The process table is taken on every activity refresh and before every environment scan:
// reading /proc in one pass against running ps and parsing its output, with a crowded
// machine (2,000 extra processes started here). The sampler reads only each process's stat
// file once it knows the process, and between its readings of every process only the listing
// and the stat files of the processes shown (here 100 of them); beside it, in the same run,
// the plain walk over every stat file (the least htop reads), the bare listing, and the full
// read of every process's files that each pass once made.

#include "Platform/ProcessInfo.h"
#include "System/ProcessSampler.h"
#include "System/CommandRunner.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int extraProcesses = 2000;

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
    sampler.setEveryProcessShown(true);
    for (auto _ : state) count = sampler.sample(Instant::now()).byPID.size();
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(sampleFromProc)->Unit(benchmark::kMillisecond);

std::vector<pid_t> sleepers;

void sampleBetweenReadingsOfEvery(benchmark::State& state) {
    size_t count = 0;
    ProcessSampler sampler;
    const Instant start = Instant::now();
    sampler.sample(start);
    sampler.setShown(
        std::unordered_set<int32_t>(sleepers.begin(), sleepers.begin() + std::min<size_t>(100, sleepers.size())));
    for (auto _ : state) count = sampler.sample(start + 1).byPID.size();
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(sampleBetweenReadingsOfEvery)->Unit(benchmark::kMillisecond);

void listProcesses(benchmark::State& state) {
    size_t count = 0;
    for (auto _ : state) count = ProcessInfo::processIds().size();
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(listProcesses)->Unit(benchmark::kMillisecond);

// Every process's stat file, read and dropped.
void walkStatFiles(benchmark::State& state) {
    size_t count = 0;
    char buffer[4096];
    for (auto _ : state) {
        count = 0;
        DIR* proc = ::opendir("/proc");
        while (dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            std::string path = std::string("/proc/") + entry->d_name + "/stat";
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            if (::read(fd, buffer, sizeof buffer) > 0) ++count;
            ::close(fd);
        }
        ::closedir(proc);
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(walkStatFiles)->Unit(benchmark::kMillisecond);

// Owner, command line and exact memory of every process on every pass.
void readEverythingFromProc(benchmark::State& state) {
    size_t count = 0;
    for (auto _ : state) count = ProcessInfo::all().size();
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(readEverythingFromProc)->Unit(benchmark::kMillisecond);

void runPsAndParse(benchmark::State& state) {
    size_t count = 0;
    for (auto _ : state) {
        auto result = CommandRunner::run("/bin/ps", {"-axww", "-o", "pid=,ppid=,uid=,pcpu=,rss=,lstart=,args="}, 5);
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
    sleepers = children;
    std::printf("started %zu extra processes\n", children.size());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    stopSleepers(children);
    auto time = [&](const char* name) {
        auto found = reporter.perIteration.find(name);
        return found == reporter.perIteration.end() ? 0.0 : found->second;
    };
    double sample = time("sampleFromProc");
    if (sample > 0) {
        std::printf("ps and parse / sample from /proc: %.1f× (target: at least 3×)\n", time("runPsAndParse") / sample);
        std::printf("sample / plain walk of the stat files: %.2f×\n", sample / time("walkStatFiles"));
        std::printf("full read of every process / sample: %.1f×\n", time("readEverythingFromProc") / sample);
        std::printf("sample between readings of every process / sample: %.2f× (listing alone: %.2f×)\n",
                    time("sampleBetweenReadingsOfEvery") / sample, time("listProcesses") / sample);
    }
    benchmark::Shutdown();
    return 0;
}

#include "Activity/MetricsSampler.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A sampler reading made-up per-process counters, with no network.
struct FakeProcesses {
    std::map<int32_t, ProcessStats::IoBytes> io;
    std::map<int32_t, uint64_t> gpu;
    std::optional<double> busy;
    int gpuAsked = 0;
    NetworkSampler network{
        std::chrono::hours(1),
        {[] { return std::nullopt; }, [](const auto&) { return std::nullopt; }, [](int32_t) { return std::nullopt; }}};

    MetricsSampler sampler() {
        MetricsSampler::Sources sources;
        sources.io = [this](int32_t pid) -> std::optional<ProcessStats::IoBytes> {
            auto found = io.find(pid);
            return found == io.end() ? std::nullopt : std::optional(found->second);
        };
        sources.gpuTime = [this](int32_t pid) -> std::optional<uint64_t> {
            ++gpuAsked;
            auto found = gpu.find(pid);
            return found == gpu.end() ? std::nullopt : std::optional(found->second);
        };
        sources.gpuBusy = [this] { return busy; };
        return MetricsSampler(network, sources);
    }
};

TEST(MetricsSampler, DiskRatesAgainstTheLastSample) {
    FakeProcesses processes;
    processes.io = {{1, {100, 1000}}, {2, {0, 0}}};
    auto sampler = processes.sampler();
    auto first = sampler.sample({1, 2}, 77, 3.5, Instant{0});
    EXPECT_EQ(first.diskRead, 0);
    EXPECT_EQ(first.memory, 77);
    EXPECT_EQ(first.machineCpu, 3.5);
    EXPECT_FALSE(first.gpu); // no GPU at all: both GPU figures absent
    EXPECT_FALSE(first.gpuSystem);

    processes.io = {{1, {300, 1000}}, {2, {0, 4000}}, {3, {999, 999}}}; // 3 is new: counts nothing
    auto second = sampler.sample({1, 2, 3}, 0, 0, Instant{2});
    EXPECT_EQ(second.diskRead, 100);
    EXPECT_EQ(second.diskWrite, 2000);

    processes.io[1] = {400, 1000};
    EXPECT_EQ(sampler.sample({1, 2, 3}, 0, 0, Instant{2.1}).diskRead, 0); // 0.1 s: a new baseline only
    processes.io[1] = {600, 1000};
    EXPECT_EQ(sampler.sample({1, 2, 3}, 0, 0, Instant{3.1}).diskRead, 200);
}

// A process whose reading failed once must not report its lifetime of I/O as one interval.
TEST(MetricsSampler, FailedReadingsLeaveTheBaseline) {
    FakeProcesses processes;
    processes.io = {{1, {1000, 0}}};
    auto sampler = processes.sampler();
    sampler.sample({1}, 0, 0, Instant{0});
    processes.io.clear();
    EXPECT_EQ(sampler.sample({1}, 0, 0, Instant{1}).diskRead, 0);
    processes.io = {{1, {50'000'000, 0}}};
    EXPECT_EQ(sampler.sample({1}, 0, 0, Instant{2}).diskRead, 0);
    processes.io = {{1, {50'000'100, 0}}};
    EXPECT_EQ(sampler.sample({1}, 0, 0, Instant{3}).diskRead, 100);
    processes.io = {{1, {10, 0}}}; // a reused pid: the counter fell
    EXPECT_EQ(sampler.sample({1}, 0, 0, Instant{4}).diskRead, 0);
}

TEST(MetricsSampler, GpuShareAndMachineUtilisation) {
    FakeProcesses processes;
    processes.busy = 12;
    processes.gpu = {{1, 0}};
    auto sampler = processes.sampler();
    auto first = sampler.sample({1}, 0, 0, Instant{0});
    EXPECT_EQ(first.gpu, 0);
    EXPECT_EQ(first.gpuSystem, 12);
    processes.gpu = {{1, 600'000'000}}; // 0.6 s of GPU time in 2 s
    auto second = sampler.sample({1}, 0, 0, Instant{2});
    EXPECT_DOUBLE_EQ(*second.gpu, 30);
    EXPECT_DOUBLE_EQ(*second.gpuSystem, 30); // never below the assistants' share
    processes.gpu = {{1, 10'600'000'000}};
    EXPECT_EQ(sampler.sample({1}, 0, 0, Instant{3}).gpu, 100); // capped
}

// GPU clients on a machine that gives no overall GPU load: neither figure, rather than the
// assistants' share passed off as the machine's.
TEST(MetricsSampler, ClientsWithoutTheMachinesLoadGiveNoGpuFigure) {
    FakeProcesses processes;
    processes.gpu = {{1, 0}};
    auto sampler = processes.sampler();
    sampler.sample({1}, 0, 0, Instant{0});
    processes.gpu = {{1, 600'000'000}};
    const MetricsSample second = sampler.sample({1}, 0, 0, Instant{2});
    EXPECT_FALSE(second.gpu);
    EXPECT_FALSE(second.gpuSystem);
    EXPECT_EQ(processes.gpuAsked, 0); // nor are the processes asked for their GPU time
}

} // namespace

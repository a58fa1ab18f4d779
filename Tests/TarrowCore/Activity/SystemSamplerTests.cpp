#include "Activity/Readings.h"
#include "Activity/SystemSampler.h"

#include <gtest/gtest.h>

namespace {

using Devices = std::vector<MachineStats::DeviceCounters>;

// A sampler whose network and disk counters the test sets before each sample.
struct FakeMachine {
    Devices network;
    Devices disks;
    std::vector<MachineStats::CoreTicks> cores = {{0, 50, 50}, {1, 0, 100}};

    SystemSampler sampler() {
        SystemSampler::Sources sources;
        sources.cores = [this] { return cores; };
        sources.memory = [] { return MachineStats::Memory{1000, 400, 300, 100}; };
        sources.pressure = [] { return 2; };
        sources.network = [this] { return network; };
        sources.disks = [this] { return disks; };
        sources.load = [] { return std::optional(1.5); };
        return SystemSampler(sources);
    }
};

TEST(SystemSampler, FiguresAndBaselines) {
    FakeMachine machine;
    machine.network = {{"eth0", 1000, 2000}};
    auto sampler = machine.sampler();
    Instant t{1000};
    auto first = sampler.sample(12.0, t);
    EXPECT_EQ(first.sample.netIn, 0);                       // no baseline yet
    EXPECT_EQ(first.perCore, (std::vector<double>{50, 0})); // since boot
    EXPECT_EQ(first.sample.cpu, 25);
    EXPECT_EQ(first.sample.memUsed, 600);
    EXPECT_EQ(first.sample.memTotal, 1000);
    EXPECT_EQ(first.sample.swapUsed, 200);
    EXPECT_EQ(first.sample.pressure, 2);
    EXPECT_EQ(first.sample.load, 1.5);
    EXPECT_EQ(first.sample.gpu, 12.0);

    machine.network = {{"eth0", 1500, 2000}};
    machine.cores = {{0, 150, 50}, {1, 0, 200}};
    EXPECT_EQ(sampler.sample(std::nullopt, t + 0.1).sample.netIn, 0); // too close: a new baseline only
    machine.network = {{"eth0", 2500, 2400}};
    auto later = sampler.sample(std::nullopt, t + 2.1);
    EXPECT_DOUBLE_EQ(later.sample.netIn, 500);
    EXPECT_DOUBLE_EQ(later.sample.netOut, 200);
    EXPECT_EQ(later.perCore, (std::vector<double>{0, 0})); // no ticks since the last reading
}

// A counter that falls, and devices that appear or vanish, add nothing: the rates stay
// those of the devices measured on both sides.
TEST(SystemSampler, FallenCountersAndVanishedDevicesAddNothing) {
    FakeMachine machine;
    machine.network = {{"eth0", 4'294'967'000, 100}, {"wlan0", 5000, 5000}};
    machine.disks = {{"nvme0n1", 1'000'000, 1'000'000}, {"sda", 10, 10}};
    auto sampler = machine.sampler();
    sampler.sample(std::nullopt, Instant{0});
    machine.network = {{"eth0", 200, 300}, {"usb0", 9'000'000, 9'000'000}}; // reset; wlan0 gone; usb0 new
    machine.disks = {{"nvme0n1", 1'000'400, 1'000'800}};                    // sda removed
    auto sample = sampler.sample(std::nullopt, Instant{2}).sample;
    EXPECT_EQ(sample.netIn, 0);
    EXPECT_EQ(sample.netOut, 100);
    EXPECT_EQ(sample.diskRead, 200);
    EXPECT_EQ(sample.diskWrite, 400);
}

TEST(SystemSampler, TopProcesses) {
    Instant t{0};
    ProcessTable table(t, {{1, 0, 0, 5, 100, t, "a"}, {2, 0, 0, 50, 10, t, "b"}, {3, 0, 0, 1, 1000, t, "c"}});
    auto top = SystemSampler::top(table, 8);
    ASSERT_EQ(top.cpu.size(), 3u);
    EXPECT_EQ(top.cpu[0].pid, 2);
    EXPECT_EQ(top.memory[0].pid, 3);
    EXPECT_EQ(SystemSampler::top(table, 1).cpu.size(), 1u);
}

TEST(SystemSampler, ReadsThisMachine) {
    SystemSampler sampler;
    auto first = sampler.sample(std::nullopt, Instant{0});
    EXPECT_GT(first.sample.memTotal, 0);
    EXPECT_GE(first.sample.memUsed, 0);
    EXPECT_FALSE(first.perCore.empty());
    EXPECT_GE(first.sample.pressure, 1);
}

TEST(Cores, MachineTicksBetweenReadings) {
    Cores::Machine cores;
    EXPECT_EQ(cores.read({{0, 30, 70}}), (std::vector<double>{30}));
    EXPECT_EQ(cores.read({{0, 30, 70}}), (std::vector<double>{0})); // no tick in between
    // A new core is measured from zero; a counter that fell counts nothing.
    EXPECT_EQ(cores.read({{0, 80, 120}, {1, 10, 10}}), (std::vector<double>{50, 50}));
    EXPECT_EQ(cores.read({{0, 10, 220}, {1, 10, 10}}), (std::vector<double>{0, 0}));
    EXPECT_TRUE(cores.read({}).empty());
}

TEST(Cores, VirtualProcessorsFromThreadTimes) {
    Cores::VirtualMachines vms;
    using Threads = std::vector<ProcessStats::ThreadTime>;
    Threads first = {{10, "qemu-system-x86", 5'000'000'000},
                     {11, "CPU 0/KVM", 1'000'000'000},
                     {12, "CPU 1/KVM", 2'000'000'000},
                     {13, "CPU 2/KVM", 0}};
    EXPECT_EQ(vms.read(7, 2, Instant{0}, first), (std::vector<double>{0, 0})); // first reading: nothing to difference
    Threads second = {{10, "qemu-system-x86", 9'000'000'000},
                      {11, "CPU 0/KVM", 1'500'000'000},
                      {12, "CPU 1/KVM", 5'000'000'000},
                      {13, "CPU 2/KVM", 900'000'000}};
    // The vCPU threads with the most time (1 and 0), not the main thread; capped at 100.
    EXPECT_EQ(vms.read(7, 2, Instant{1}, second), (std::vector<double>{100, 50}));
    EXPECT_EQ(vms.read(7, 5, Instant{2}, second)->size(), 3u);
    EXPECT_TRUE(vms.read(7, 0, Instant{3}, second)->empty());
    EXPECT_FALSE(vms.read(8, 2, Instant{3}, std::nullopt));
    // Without vCPU threads, the busiest threads stand for the processors.
    Threads plain = {{20, "VBoxHeadless", 1}, {21, "EMT-0", 8}};
    vms.read(9, 1, Instant{0}, plain);
    EXPECT_EQ(vms.read(9, 1, Instant{1}, Threads{{20, "VBoxHeadless", 1}, {21, "EMT-0", 250'000'008}}),
              (std::vector<double>{25}));
}

TEST(Readings, Thin) {
    auto readings = [](int count, double step) {
        std::vector<MetricsSample> out;
        for (int i = 0; i < count; ++i)
            out.push_back({Instant{i * step}, i, 0, 0, 0, 0, 0, std::nullopt, std::nullopt});
        return out;
    };
    auto timeOf = [](const MetricsSample& s) { return s.t; };
    auto thin = [&](const std::vector<MetricsSample>& list) {
        return Readings::thin(list, 360, timeOf, MetricsSample::average);
    };
    EXPECT_EQ(thin(readings(300, 1)).size(), 300u);
    auto halves = thin(readings(400, 0.5)); // the 1-second minimum step: two readings a point
    ASSERT_EQ(halves.size(), 200u);
    EXPECT_EQ(halves[0].t, Instant{0.5});
    auto wide = thin(readings(500, 1)); // buckets 499 / 360 s wide, the last reading alone
    EXPECT_EQ(wide.size(), 361u);
    EXPECT_EQ(wide.back().t, Instant{499});
}

} // namespace

#pragma once
// Measures the whole machine once per activity refresh: processor load overall and per
// core, memory, pressure, swap, network and disk throughput, and the load average.

#include "Activity/Cores.h"
#include "Activity/Samples.h"
#include "Platform/MachineStats.h"
#include "System/ProcessTable.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One machine reading with the per-core loads it was computed from.
struct SystemReading {
    SystemSample sample;
    std::vector<double> perCore;
};

class SystemSampler {
public:
    // Where the readings come from; the kernel's by default, made-up ones in tests.
    struct Sources {
        std::function<std::vector<MachineStats::CoreTicks>()> cores = MachineStats::coreTicks;
        std::function<std::optional<MachineStats::Memory>()> memory = MachineStats::memory;
        std::function<int()> pressure = MachineStats::pressureLevel;
        std::function<std::vector<MachineStats::DeviceCounters>()> network = MachineStats::networkCounters;
        std::function<std::vector<MachineStats::DeviceCounters>()> disks = MachineStats::diskCounters;
        std::function<std::optional<double>()> load = MachineStats::loadAverage;
    };

    SystemSampler() = default;
    explicit SystemSampler(Sources sources) : sources_(std::move(sources)) {}

    // Throughput is measured against the previous sample; the first sample, and one taken
    // 0.2 s or less after the previous, report none and become the new baseline.
    SystemReading sample(std::optional<double> gpu, Instant now);

    struct Top {
        std::vector<ProcessEntry> cpu;
        std::vector<ProcessEntry> memory;
    };
    // The `count` busiest processes by CPU and by memory.
    static Top top(const ProcessTable& table, size_t count);

private:
    using Totals = std::map<std::string, std::pair<uint64_t, uint64_t>>; // by device name
    static Totals totals(const std::vector<MachineStats::DeviceCounters>& devices);
    // Bytes per second in and out since `before`. Each device is differenced with itself; a
    // counter that fell (device reset) and a device new or gone add 0.
    static std::pair<double, double> rates(const Totals& now, const Totals& before, double interval);

    Sources sources_;
    std::mutex lock_;
    Cores::Machine cores_;
    std::optional<Instant> lastAt_;
    Totals lastNetwork_;
    Totals lastDisks_;
};

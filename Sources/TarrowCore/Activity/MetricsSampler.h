#pragma once
// What the assistants' own processes cost the machine besides memory and processor: disk
// bytes, GPU time and network traffic, as rates between two consecutive samples.

#include "Activity/NetworkSampler.h"
#include "Activity/Samples.h"
#include "Platform/GpuClients.h"
#include "Platform/MachineStats.h"
#include "Platform/ProcessStats.h"

#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

class MetricsSampler {
public:
    // Where the readings come from; the kernel's by default, made-up ones in tests.
    struct Sources {
        std::function<std::optional<ProcessStats::IoBytes>(int32_t pid)> io = ProcessStats::ioBytes;
        std::function<std::optional<uint64_t>(int32_t pid)> gpuTime = GpuClients::engineNanoseconds;
        std::function<std::optional<double>()> gpuBusy = MachineStats::gpuBusyPercent;
    };

    explicit MetricsSampler(NetworkSampler& network) : network_(network) {}
    MetricsSampler(NetworkSampler& network, Sources sources) : network_(network), sources_(std::move(sources)) {}

    // One sample of `pids`; `memory` and `machineCpu` are passed through. Only the given
    // processes count, not their children.
    MetricsSample sample(const std::unordered_set<int32_t>& pids, int64_t memory, double machineCpu, Instant now);

private:
    NetworkSampler& network_;
    Sources sources_;
    std::mutex lock_;
    std::optional<Instant> lastAt_;
    // Processes whose reading failed are left out, so that their next good reading is not
    // taken for one interval's worth.
    std::unordered_map<int32_t, ProcessStats::IoBytes> lastDisk_;
    std::unordered_map<int32_t, uint64_t> lastGpu_;
};

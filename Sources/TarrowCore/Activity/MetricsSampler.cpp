#include "Activity/MetricsSampler.h"

#include <algorithm>

namespace {

uint64_t growth(uint64_t now, uint64_t before) { return now >= before ? now - before : 0; }

} // namespace

MetricsSample MetricsSampler::sample(const std::unordered_set<int32_t>& pids, int64_t memory, double machineCpu,
                                     Instant now) {
    network_.watch(pids);
    auto rates = network_.latest();
    MetricsSample sample{now, memory, machineCpu, 0, 0, 0, 0, std::nullopt, std::nullopt};
    for (int32_t pid : pids) {
        if (auto found = rates.find(pid); found != rates.end()) {
            sample.netIn += found->second.in;
            sample.netOut += found->second.out;
        }
    }

    // Without the machine's own GPU load there is no GPU figure at all (below), so the
    // processes' GPU time, a walk over each one's descriptors, is read only with it.
    auto busy = sources_.gpuBusy();
    std::unordered_map<int32_t, ProcessStats::IoBytes> disk;
    std::unordered_map<int32_t, uint64_t> gpu;
    for (int32_t pid : pids) {
        if (auto bytes = sources_.io(pid)) disk[pid] = *bytes;
        if (!busy) continue;
        if (auto time = sources_.gpuTime(pid)) gpu[pid] = *time;
    }

    std::lock_guard guard(lock_);
    double interval = lastAt_ ? now - *lastAt_ : 0;
    uint64_t read = 0;
    uint64_t written = 0;
    uint64_t gpuTime = 0;
    if (interval > 0.2) {
        for (const auto& [pid, bytes] : disk) {
            auto before = lastDisk_.find(pid);
            if (before == lastDisk_.end()) continue;
            read += growth(bytes.read, before->second.read);
            written += growth(bytes.written, before->second.written);
        }
        for (const auto& [pid, time] : gpu) {
            if (auto before = lastGpu_.find(pid); before != lastGpu_.end()) gpuTime += growth(time, before->second);
        }
        sample.diskRead = static_cast<double>(read) / interval;
        sample.diskWrite = static_cast<double>(written) / interval;
    }
    // Without the machine's own GPU load there is no GPU figure at all: the assistants' share
    // alone would pass for the machine's.
    if (busy) {
        double share = interval > 0.2 ? std::min(100.0, static_cast<double>(gpuTime) / interval / 1e9 * 100) : 0;
        sample.gpu = share;
        sample.gpuSystem = std::max(*busy, share);
    }
    lastAt_ = now;
    lastDisk_ = std::move(disk);
    lastGpu_ = std::move(gpu);
    return sample;
}

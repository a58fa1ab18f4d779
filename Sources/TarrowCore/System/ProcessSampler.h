#pragma once
// Takes process tables from the system. CPU use is the share of one core each process used
// since this sampler last saw it (same pid and start); a process seen for the first time
// gets its average over its life so far. The activity monitor holds one sampler for the run.

#include "System/ProcessTable.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ProcessSampler {
public:
    // Every process now, read in one pass; `now` becomes the table's date.
    ProcessTable sample(Instant now);

    struct Reading {
        int32_t pid = 0;
        uint64_t startTicks = 0; // with the pid, tells a process from a later one with its pid
        double cpuSeconds = 0;   // CPU time used so far
        double sinceBoot = 0;    // the process's start, on the clock of `now`
    };

    // Readings of every process at `now` (seconds since boot) to CPU percentages, in order.
    // Readings closer than `minimumInterval` to the last one of a process repeat its last
    // figure, so two quick samples do not give a coarse, jumpy value.
    std::vector<double> percentages(const std::vector<Reading>& readings, double now);

    static constexpr double minimumInterval = 0.25;

    // A raw argument list (arguments joined with spaces) as ps shows it: line feeds as spaces,
    // other control characters as "?", bytes that are not UTF-8 as U+FFFD. Stored texts are
    // written as JSON, which needs valid UTF-8.
    static std::string printableCommand(std::string_view raw);

private:
    struct Key {
        int32_t pid;
        uint64_t startTicks;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept {
            return std::hash<uint64_t>()(key.startTicks * 1000003u ^ static_cast<uint32_t>(key.pid));
        }
    };
    struct Baseline {
        double cpuSeconds;
        double at;
        double percent;
    };

    std::mutex lock_;
    std::unordered_map<Key, Baseline, KeyHash> baselines_;
};

#pragma once
// One snapshot of every process, indexed by process id and by parent. The table is a plain
// value: once built it never changes and may be handed to any thread. Facts that the
// snapshot does not hold (executable, current folder) are read from the system on demand.

#include "Support/Instant.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct ProcessEntry {
    int32_t pid = 0;
    int32_t ppid = 0;
    int32_t uid = 0;
    double cpu = 0;       // percent of one core (100 = one busy core)
    int64_t memory = 0;   // resident bytes
    Instant started;
    std::string command;  // the full command line, inner spaces kept

    int32_t id() const { return pid; }
    // Each of these asks the system again on every call; nothing is cached.
    std::optional<std::string> executablePath() const;
    // The executable's file name; without one, that of the command's first word.
    std::string name() const;
    // `name()` from an executable path already read.
    static std::string nameFrom(const std::optional<std::string>& executablePath, std::string_view command);
    std::optional<std::string> workingDirectory() const;

    bool operator==(const ProcessEntry&) const = default;
};

template <>
struct std::hash<ProcessEntry> {
    size_t operator()(const ProcessEntry& entry) const noexcept;
};

struct ProcessTable {
    Instant date;
    std::unordered_map<int32_t, ProcessEntry> byPID;  // the first entry given for a pid
    // For each parent pid, its children in the order given; parents without an entry of
    // their own (0, an exited parent) included.
    std::unordered_map<int32_t, std::vector<int32_t>> children;

    ProcessTable() = default;
    ProcessTable(Instant date, const std::vector<ProcessEntry>& entries);

    // Every process now, read in one pass. `cpu` is the share of one core used since the
    // previous sample of the same process (same pid and start); a process seen for the
    // first time gets its average over its life so far.
    static ProcessTable sample();
    // `ps -axww -o pid=,ppid=,uid=,pcpu=,rss=,lstart=,args=` output to entries, in line
    // order; malformed lines are skipped.
    static std::vector<ProcessEntry> parse(std::string_view text);

    // Everything below `pid`, depth first, the last-listed child first. `pid` itself need
    // not have an entry.
    std::vector<ProcessEntry> descendants(int32_t pid) const;
    // The first pid of `set` met walking up from `pid` (itself included), at most 64 steps.
    std::optional<int32_t> ancestor(int32_t pid, const std::unordered_set<int32_t>& set) const;
    // Every entry, in no particular order.
    std::vector<ProcessEntry> all() const;
};

// Turns the total CPU time of each process into its share of one core since it was last
// seen. One process-wide instance serves `ProcessTable::sample`; tests make their own.
class ProcessCpuTracker {
public:
    struct Reading {
        int32_t pid = 0;
        uint64_t startTicks = 0;  // with the pid, tells a process from a later one with its pid
        double cpuSeconds = 0;    // CPU time used so far
        double sinceBoot = 0;     // the process's start, on the clock of `now`
    };

    // Readings of every process at `now` (seconds since boot) to CPU percentages, in order.
    // Readings closer than `minimumInterval` to the last one of a process repeat its last
    // figure, so two quick samples do not give a coarse, jumpy value.
    std::vector<double> percentages(const std::vector<Reading>& readings, double now);

    static constexpr double minimumInterval = 0.25;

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

#pragma once
// One snapshot of every process, indexed by process id and by parent. The table is a plain
// value: once built it never changes and may be handed to any thread. Facts that the
// snapshot does not hold (executable, current folder) are read from the system on demand.

#include "Support/Instant.h"

#include <cstdint>
#include <functional>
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
    double cpu = 0;     // percent of one core (100 = one busy core)
    int64_t memory = 0; // resident bytes
    Instant started;
    std::string command; // the full command line, inner spaces kept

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

struct ProcessTable {
    Instant date;
    std::unordered_map<int32_t, ProcessEntry> byPID; // the first entry given for a pid
    // For each parent pid, its children in the order given; parents without an entry of
    // their own (0, an exited parent) included.
    std::unordered_map<int32_t, std::vector<int32_t>> children;

    ProcessTable() = default;
    ProcessTable(Instant date, const std::vector<ProcessEntry>& entries);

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

#pragma once
// Takes process tables from the system. CPU use is the share of one core each process used
// since this sampler last saw it (same pid and start); a process seen for the first time
// gets its average over its life so far. The activity monitor holds one sampler for the run.
//
// A sample lists the processes (the last list stands while the kernel's task counter says no
// process started or ended) and reads only what changes, and only where it is looked at:
// the stat file (CPU, parent, start) of each process that is new, shown, or whose parent
// ended (it has a new parent now); the others keep their last reading. Every process's stat
// file is read at least every `everyProcessEvery` seconds, and on every sample while every
// process is shown. What stays with a process (owner, command line, executable, current
// folder) is read once per pid and start, again only when the process runs another program.
// Memory is counted exactly (statm) for the processes shown and the few with the most memory;
// the rest carry the kernel's quick estimate. The kernel's own threads are left out.
//
// A pid that ends and is given to a new process between two samples keeps the old process's
// reading until the next reading of every process; pids are handed out in turn, so that takes
// a whole round of pid numbers (tens of thousands of new processes and threads) in between.

#include "Platform/ProcessInfo.h"
#include "System/ProcessTable.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ProcessSampler {
public:
    // What the sampler reads of the system; tests replace some.
    struct System {
        std::function<std::vector<pid_t>()> processIds = ProcessInfo::processIds;
        std::function<std::optional<ProcessInfo::TaskCounter>()> taskCounter = ProcessInfo::taskCounter;
        std::function<std::optional<ProcessInfo::Moment>(pid_t)> moment = ProcessInfo::moment;
        std::function<std::optional<ProcessInfo::Lasting>(const ProcessInfo::Moment&)> lasting = ProcessInfo::lasting;
        std::function<std::optional<int64_t>(pid_t)> residentBytes = ProcessInfo::residentBytes;
        std::function<std::optional<std::string>(pid_t)> executablePath = ProcessInfo::executablePath;
        std::function<std::optional<std::string>(pid_t)> workingDirectory = ProcessInfo::workingDirectory;
        // The clock CPU intervals are measured on: seconds since boot.
        std::function<double()> secondsSinceBoot = ProcessInfo::secondsSinceBoot;
    };

    ProcessSampler() = default;
    explicit ProcessSampler(System system) : system_(std::move(system)) {}

    // Every process now; `now` becomes the table's date and is the clock of the reading of
    // every process. Two samples at once take turns.
    ProcessTable sample(Instant now);

    // The processes shown: read on every sample, their memory counted exactly, from the next
    // sample on.
    void setShown(std::unordered_set<int32_t> pids);
    // Whether every process is shown (a list of the busiest): then every sample reads every process.
    void setEveryProcessShown(bool shown);
    // Memory is counted exactly for this many processes with the most estimated memory.
    static constexpr size_t exactLargest = 16;
    // Every process is read at least this often, in seconds.
    static constexpr double everyProcessEvery = 30;

    // The executable and the current folder of a process the last sample saw, read once for
    // it; of another pid, asked of the system. An empty folder is none.
    std::optional<std::string> executablePath(int32_t pid);
    std::optional<std::string> workingDirectory(int32_t pid);

    struct Reading {
        int32_t pid = 0;
        uint64_t startTicks = 0; // with the pid, tells a process from a later one with its pid
        double cpuSeconds = 0;   // CPU time used so far
        double sinceBoot = 0;    // the process's start, on the clock of `now`
        bool fresh = true;       // false: not read this time, its last figure stands
        // When it was read, in seconds since boot; none: at the `now` of the whole reading. A
        // sample that reads every process takes a while, and a process read late in one sample
        // and early in the next would otherwise seem to have used its time in a shorter interval.
        std::optional<double> readAt;
    };

    // Readings of every process at `now` (seconds since boot; or each at its own `readAt`) to CPU
    // percentages, in order.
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

    // One process of the last sample: its last reading and what stays with it, each link
    // read when first asked for. Kernel threads are known by their pid alone.
    struct Known {
        uint64_t pass = 0; // the last sample that listed the pid
        bool isKernelThread = false;
        ProcessInfo::Moment moment;
        int32_t uid = 0;
        std::string command;
        std::optional<std::optional<std::string>> executable;
        std::optional<std::optional<std::string>> folder;
    };
    std::optional<std::string> link(int32_t pid, std::optional<std::optional<std::string>> Known::*field,
                                    const std::function<std::optional<std::string>(pid_t)>& read);
    // The known processes whose parent ended since the last sample: orphans have a new parent.
    // Forgets the ended ones; marks the listed ones as seen in this pass.
    std::unordered_set<int32_t> forgetEnded(const std::vector<pid_t>& pids);
    std::vector<double> percentagesLocked(const std::vector<Reading>& readings, double now);

    // The process list; the last one while the task counter stays as it was then.
    std::vector<pid_t> processIds();

    System system_;
    std::mutex sampling_; // held through a whole sample; guards the last list
    std::vector<pid_t> listed_;
    std::optional<ProcessInfo::TaskCounter> listedAt_;
    std::mutex lock_; // guards the fields below
    std::unordered_map<Key, Baseline, KeyHash> baselines_;
    std::unordered_map<int32_t, Known> known_; // by pid: the processes of the last sample
    uint64_t pass_ = 0;
    std::unordered_set<int32_t> shown_;
    bool everyProcessShown_ = false;
    std::optional<Instant> everyProcessRead_; // when every process was last read
};

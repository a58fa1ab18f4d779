#pragma once
// Everything known about Codex sessions: the sessions, their titles, 15 days of token
// buckets, 3 days of tool calls and 9 days of rate-limit readings. Loaded from the index
// store at creation, kept current by `refresh`, which reads Codex's own files
// incrementally within a byte budget and writes the changes back.

#include "Codex/CodexLimits.h"
#include "Codex/CodexPaths.h"
#include "Codex/CodexRolloutReader.h"
#include "Codex/CodexSession.h"
#include "Hooks/ToolEvent.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageSummary.h"
#include "Usage/UsageTables.h"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class IndexStore;

class CodexIndex {
public:
    using Reader = CodexRolloutReader;

    static constexpr int keepDays = 15;
    static constexpr double bucketSpan = 1'296'000;  // 15 days: rollouts listed, buckets kept
    static constexpr double commandSpan = 259'200;   // 3 days of tool calls
    static constexpr double readingSpan = 777'600;   // 9 days of rate-limit readings
    static constexpr size_t chunkBytes = 33'554'432; // the largest piece of a file read at once
    static constexpr const char* limitsKind = "codexLimits";
    static constexpr const char* eventOrigin = "codex";

    // `store` may be null: the index then keeps everything in memory only.
    CodexIndex(std::shared_ptr<IndexStore> store, Instant now);
    CodexIndex(const CodexIndex&) = delete;
    CodexIndex& operator=(const CodexIndex&) = delete;

    // Queries: each copies under the lock.
    std::vector<CodexSession> allSessions() const; // sub-agent sessions left out
    std::optional<std::string> title(const std::string& sessionId) const;
    std::vector<ToolEvent> allCommands() const;
    std::optional<CodexLimits> limits() const;  // the newest reading
    std::vector<PlanReading> snapshots() const; // oldest first
    UsageTables::Buckets buckets() const;
    // False when none of the five newest sessions holds anything the reader understands:
    // this version of Codex writes its files in a form not recognised yet.
    bool isRecognised() const;
    // The summary of the Codex buckets; `isScanning` until a refresh has read every rollout.
    Aggregate summarize(Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                        const LocalCalendar& calendar) const;
    // True once a refresh has read every listed rollout to its end.
    bool hasRead() const { return hasRead_.load(); }

    // What one refresh did.
    struct RefreshResult {
        bool ran = false; // false when turned away by the interval
        uint64_t bytesRead = 0;
        bool finished = false; // every listed rollout read to its end
        bool wroteStore = false;
    };
    // Reads what Codex wrote since the last call. A call less than `every` seconds after
    // the start of the last one that ran does nothing; the interval is measured on the
    // monotonic `tick`, so a wall clock set back does not stall reading. `now` dates the
    // keep windows. At most `budget` bytes (give or take one chunk) are read per call.
    RefreshResult refresh(const CodexPaths& paths, Instant now, double every, int64_t budget,
                          std::chrono::steady_clock::time_point tick = std::chrono::steady_clock::now());

    // The session id a rollout file names ("rollout-<time>-<uuid>.jsonl" → the uuid).
    static std::optional<std::string> sessionId(std::string_view rolloutPath);

    // Which Codex session each process holds open: session id → pid, from the lock files
    // below `paths.locksDir()` the processes have open. Later pids win.
    static std::map<std::string, pid_t> openSessions(const std::vector<pid_t>& pids, const CodexPaths& paths);

private:
    struct Rollout {
        std::string path;
        std::string id;
        uint64_t size = 0;
        Instant modified;
    };
    struct Listing {
        std::vector<Rollout> rollouts; // newest first
        bool complete = true;          // every folder could be listed
    };
    static Listing listRollouts(const CodexPaths& paths, Instant cutoff);
    void readTitles(const CodexPaths& paths);

    std::shared_ptr<IndexStore> store_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, CodexSession> sessions_;
    std::unordered_map<std::string, std::string> titles_;
    std::optional<double> titlesModified_;
    UsageTables::Buckets buckets_;
    std::unordered_map<std::string, ToolEvent> commands_;
    std::vector<PlanReading> readings_;
    std::optional<CodexLimits> latest_;
    std::optional<std::chrono::steady_clock::time_point> lastScan_;
    std::atomic<bool> hasRead_{false};
};

#pragma once
// The SQLite database every incremental reader persists into (index.sqlite in the data
// folder), so a restart does not read every transcript, rollout and hook log again.
//
// One connection, one lock held for the whole of every operation. Reads never fail
// loudly: a statement that cannot run gives an empty result. Writes run as one
// BEGIN IMMEDIATE transaction each and are all-or-nothing: a statement that fails rolls
// the whole transaction back, so a reader's saved state never mixes two refreshes.

#include "Support/ClaudePaths.h"
#include "Codex/CodexSession.h"
#include "Claude/HistorySession.h"
#include "Support/Instant.h"
#include "Usage/PlanReading.h"
#include "Hooks/ToolEvent.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class IndexStore {
public:
    static constexpr int32_t schemaVersion = 2;

    // Opens (creating the folder and the file) and brings the schema to the current
    // version. None when the file cannot be opened or its schema version cannot be read:
    // the owners then run without persistence. A file another connection holds locked is
    // waited for up to `busyTimeout` on every statement.
    static std::shared_ptr<IndexStore> open(const std::string& path,
                                            std::chrono::milliseconds busyTimeout = std::chrono::seconds(5));
    // The store in the data folder: supportDir + "/index.sqlite".
    static std::shared_ptr<IndexStore> standard(const ClaudePaths& paths);

    ~IndexStore();
    IndexStore(const IndexStore&) = delete;
    IndexStore& operator=(const IndexStore&) = delete;

    // Bytes stored as a BLOB (as opposed to text).
    struct Blob {
        std::string bytes;
    };
    // A value bound to a statement parameter.
    using Value = std::variant<int64_t, double, std::string, Blob>;

    // The key of one token bucket.
    struct Bucket {
        int64_t t = 0;  // the bucket's start, seconds since 1970
        std::string sid;
        std::string cwd;
        std::string model;
        std::string entry;
        bool operator==(const Bucket&) const = default;
    };
    struct BucketHash {
        size_t operator()(const Bucket& bucket) const;
    };
    // Input, output, cache-write, cache-read tokens and messages, in that order. A list
    // shorter than five stores the missing counts as 0.
    using Counts = std::vector<int64_t>;
    using Buckets = std::unordered_map<Bucket, Counts, BucketHash>;

    // How far one file has been read, with the usage scanner's remembered message ids.
    struct FileOffset {
        uint64_t offset = 0;
        std::vector<std::string> ids;
        bool operator==(const FileOffset&) const = default;
    };

    // Reads.
    std::map<std::string, FileOffset> offsets(const std::string& kind);
    Buckets usageBuckets(int64_t since);
    Buckets codexBuckets(int64_t since);
    std::map<std::string, std::string> projectNames();
    std::vector<ToolEvent> toolEvents(const std::string& origin, Instant since);
    // The readings of a kind from `since` on, oldest first, as their owners encoded them.
    std::vector<std::string> readings(const std::string& kind, Instant since);
    std::vector<CodexSession> codexSessions();
    std::map<std::string, Instant> volumesSeen();
    std::vector<Snapshot> planReadings();  // oldest first
    std::vector<HistorySession> historySessions();

    // Writes: each one transaction; true when it was committed whole.
    bool saveUsage(const std::map<std::string, FileOffset>& files, const Buckets& buckets,
                   const std::map<std::string, std::string>& names, const std::vector<std::string>& forgetFiles,
                   int64_t oldest);
    bool saveCodex(const std::vector<CodexSession>& sessions, const std::vector<std::string>& forget,
                   const Buckets& buckets, int64_t oldest);
    // Replaces every event and file offset of one origin ("history", "codex").
    bool saveToolEvents(const std::string& origin, const std::vector<ToolEvent>& events,
                        const std::map<std::string, uint64_t>& offsets);
    // Keeps one reading and drops the kind's readings older than `keepFrom`.
    bool addReading(const std::string& kind, Instant t, const std::string& data, Instant keepFrom);
    // Marks the volumes in use as seen at `at`, and forgets every volume not in `keep`.
    bool saveVolumesSeen(const std::vector<std::string>& inUse, Instant at, const std::set<std::string>& keep);
    // Replaces the whole list.
    bool savePlanReadings(const std::vector<Snapshot>& readings);
    // Writes the changed past sessions and deletes the forgotten ones.
    bool saveHistorySessions(const std::vector<HistorySession>& sessions, const std::vector<std::string>& forget);

private:
    IndexStore() = default;

    // The statements of one transaction. `run` returns false on failure; after a failure
    // nothing more runs. A statement text run again is reused, not prepared again; all are
    // finalized when the transaction ends.
    class Writer {
    public:
        bool run(const char* sql, const std::vector<Value>& values = {});
        ~Writer();
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

    private:
        friend class IndexStore;
        explicit Writer(sqlite3* db) : db_(db) {}
        sqlite3* db_;
        bool failed_ = false;
        std::vector<std::pair<const char*, sqlite3_stmt*>> prepared_;
    };
    using Row = std::function<void(sqlite3_stmt*)>;

    std::optional<int32_t> version();
    int exec(const char* sql);
    void query(const char* sql, const std::vector<Value>& values, const Row& row);
    // Runs `body` between BEGIN IMMEDIATE and COMMIT; rolls back when BEGIN fails, when a
    // statement of the body fails or when COMMIT fails.
    bool transaction(const std::function<void(Writer&)>& body);
    Buckets buckets(const char* sql, int64_t since);
    static void bind(sqlite3_stmt* statement, const std::vector<Value>& values);
    static void migrate(IndexStore& store, int32_t found);

    sqlite3* db_ = nullptr;
    std::mutex lock_;
};

#pragma once
// The index of Claude Code's past sessions: one HistorySession per transcript changed in
// the last 14 days. Transcripts are read incrementally (only what was appended since the
// last read) and the index is kept in the index store, so a restart reads nothing again.

#include "Support/ClaudePaths.h"
#include "Claude/HistorySession.h"
#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class SessionHistory {
public:
    static constexpr double keepDays = 14;
    // Transcripts are read in pieces of at most this many bytes.
    static constexpr size_t chunkBytes = 8 * 1024 * 1024;

    // Loads the index from the store; none runs without persistence.
    explicit SessionHistory(std::shared_ptr<IndexStore> store = nullptr);

    // What one refresh did.
    struct Report {
        bool ran = false;     // false: called again within `every` seconds
        size_t filesRead = 0; // transcripts that had new bytes
        size_t bytesRead = 0;
        size_t linesParsed = 0; // lines parsed as JSON
        size_t saved = 0;       // sessions written to the store
        size_t forgotten = 0;   // sessions dropped from the index and the store
    };
    // Reads what the transcripts gained since the last refresh. Does nothing when called
    // again within `every` seconds. Refreshes of one history must not overlap.
    Report refresh(const ClaudePaths& paths, Instant now, double every);

    // Every known session, in no particular order.
    std::vector<HistorySession> all() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<std::string, HistorySession> known_;
    // Size and modification time of each transcript when last read, so a file whose
    // unfinished last line has not changed is not read and saved again on every refresh.
    struct Seen {
        int64_t size = 0;
        double modified = 0;
        bool operator==(const Seen&) const = default;
    };
    std::unordered_map<std::string, Seen> lastRead_;
    Instant lastScan_{-1e300};
    std::shared_ptr<IndexStore> store_;
};

#pragma once
// Reads the hook logs back incrementally into live knowledge about sessions: tool calls
// running or just ended, each session's Claude Code process, ended sessions, the latest
// record time, and sessions seen only inside dev containers. Files are read from stored
// byte offsets, complete lines only.

#include "Support/ClaudePaths.h"
#include "Hooks/HookRecord.h"
#include "Support/Instant.h"
#include "Hooks/ToolEvent.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class HookLogReader {
public:
    // A session seen in a dev-container recorder's raw lines.
    struct SessionTrace {
        std::string log; // the file in which the session was first seen
        std::optional<std::string> cwd;
        Instant started;
        Instant last;
        std::string lastEvent;
        bool operator==(const SessionTrace&) const = default;
    };

    // One refresh's result: copies, unaffected by later refreshes.
    struct Read {
        std::vector<ToolEvent> events; // in no particular order
        std::map<std::string, int32_t> sessionPIDs;
        std::map<std::string, Instant> ended;
        std::optional<Instant> lastRecord;
        std::map<std::string, SessionTrace> traces;
    };

    // Events and traces older than this before `now` are dropped.
    static constexpr double retentionSeconds = 259200;
    // At most this much of one file is read per refresh; the rest follows next time.
    static constexpr size_t maxBytesPerRefresh = 8 << 20;

    // Yesterday's and today's host hook logs.
    Read refresh(const ClaudePaths& paths, Instant now);
    // The given files: host logs or dev-container logs. A file is read only when it is a
    // regular file owned by this user or root (never through a link, never waiting on a FIFO).
    Read refresh(const std::vector<std::string>& files, Instant now);
    // The same, shared: while refreshes find nothing new, each hands out the reading the last
    // change made instead of copying a busy day's calls again. Never changed once handed out.
    std::shared_ptr<const Read> sharedRefresh(const ClaudePaths& paths, Instant now);
    std::shared_ptr<const Read> sharedRefresh(const std::vector<std::string>& files, Instant now);

private:
    class LineDecoder;
    void readFile(const std::string& path, LineDecoder& decoder);
    void handleLine(std::string_view line, const std::string& log, LineDecoder& decoder, size_t capacity);
    // False when the line is no JSON at all; any other line is used or skipped here.
    bool handleRecord(std::string_view line, const std::string& log, LineDecoder& decoder, size_t capacity);
    void ingest(const HookRecord& record);
    void trace(const HookRecord& record, const std::string& log);

    std::mutex lock_;
    std::unordered_map<std::string, uint64_t> offsets_;
    std::set<std::string> inLongLine_; // files whose next bytes continue an over-long line
    std::unordered_map<std::string, ToolEvent> events_;
    std::map<std::string, int32_t> sessionPIDs_;
    std::map<std::string, Instant> ended_;
    std::optional<Instant> lastRecord_;
    std::map<std::string, SessionTrace> traces_;
    // No start in `events_` and no last time in `traces_` is earlier: until the retention
    // cut-off passes them, nothing is looked at for dropping.
    Instant earliestEvent_{1e300};
    Instant earliestTrace_{1e300};
    std::shared_ptr<const Read> reading_; // the last one made
    bool changed_ = false;                // since `reading_` was made
};

#pragma once
// The tool calls of Claude sessions' transcripts as asked for by the timeline view: each
// session's last `timelineBytes` parsed once and kept until the transcript's size changes. The
// timeline is asked for on threads of its own while the activity cycle drops what is no longer
// wanted, so the cache has a lock of its own.

#include "Claude/LiveSession.h"
#include "Claude/TranscriptLocator.h"
#include "Hooks/ToolEvent.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class TimelineCache {
public:
    // The end of a transcript read for a timeline.
    static constexpr size_t timelineBytes = 3'000'000;
    // A cached timeline of a session that is no longer live is dropped after this long unasked.
    static constexpr double keepSeconds = 600;

    // The locator and paths are the monitor's and outlive this.
    TimelineCache(TranscriptLocator& locator, const ClaudePaths& paths) : locator_(locator), paths_(paths) {}

    // The tool calls of the last `timelineBytes` of a session's transcript, in the transcript's
    // order. A transcript is parsed again only when its size changed; one that cannot be read
    // this time gives the events of its last read, or none.
    std::vector<ToolEvent> events(const std::string& sessionId, Instant now);

    // Drops the cached timelines of sessions that are not live and were not asked for lately.
    void forget(const std::vector<LiveSession>& live, Instant now);

private:
    struct Timeline {
        uint64_t size = 0;
        std::vector<ToolEvent> events;
        Instant asked;
    };

    TranscriptLocator& locator_;
    const ClaudePaths& paths_;
    std::mutex lock_; // guards `timelines_`; never held while a transcript is read
    std::unordered_map<std::string, Timeline> timelines_;
};

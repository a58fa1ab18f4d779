/*
 * Keeps parsed tool calls in memory per session and checks them against the transcript's current
 * size. A lookup renews the entry's asked time, parses the tail only when the size differs, then
 * hands out a copy of the events. The pruning pass uses that asked time to decide which entries of
 * ended sessions may go.
 */
#include "Activity/TimelineCache.h"

#include "Claude/Transcript.h"

#include <string_view>
#include <unordered_set>

std::vector<ToolEvent> TimelineCache::events(const std::string& sessionId, Instant now) {
    auto path = locator_.path(sessionId, paths_, now);
    if (!path) return {};
    uint64_t size = Transcript::size(*path);
    bool current = false;
    {
        std::lock_guard guard(lock_);
        if (auto cached = timelines_.find(sessionId); cached != timelines_.end()) {
            cached->second.asked = now;
            current = cached->second.size == size;
        }
    }
    // Parsed outside the lock: two requests may both parse, the later store wins.
    if (!current) {
        if (auto tail = Transcript::tail(*path, timelineBytes)) {
            auto parsed = Transcript::events(*tail, sessionId, false);
            std::lock_guard guard(lock_);
            // Stored under the size measured before the read, so a transcript that grew meanwhile
            // differs at the next lookup and is parsed again.
            timelines_.insert_or_assign(sessionId, Timeline{size, std::move(parsed), now});
        }
    }
    std::lock_guard guard(lock_);
    if (auto cached = timelines_.find(sessionId); cached != timelines_.end()) return cached->second.events;
    return {};
}

void TimelineCache::forget(const std::vector<LiveSession>& live, Instant now) {
    std::unordered_set<std::string_view> liveIDs;
    for (const auto& session : live) liveIDs.insert(session.sessionId);
    std::lock_guard guard(lock_);
    std::erase_if(timelines_, [&](const auto& entry) {
        return !liveIDs.contains(entry.first) && now - entry.second.asked > keepSeconds;
    });
}

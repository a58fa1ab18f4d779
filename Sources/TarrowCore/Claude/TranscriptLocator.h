#pragma once
// Finds the transcript file of a session: <projects>/<project folder>/<session id>.jsonl.
// The activity monitor asks for every live session on every refresh, so the project
// folders are listed at most once every 3 seconds and found paths are remembered.

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class TranscriptLocator {
public:
    static constexpr double rescanSeconds = 3.0;

    // The transcript of `sessionId`, or none. A remembered path that still exists is
    // answered without listing anything; otherwise the folders are listed again when more
    // than 3 seconds have passed since the last listing (a session not found within those
    // 3 seconds gives none at once). Sub-agent folders are not looked into.
    std::optional<std::string> path(const std::string& sessionId, const ClaudePaths& paths, Instant now);

private:
    // Held for the whole lookup, listing included, so concurrent lookups share one listing.
    std::mutex lock_;
    std::unordered_map<std::string, std::string> known_; // session id to path; only grows
    Instant lastScan_{-1e300};
};

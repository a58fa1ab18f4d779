#pragma once
// The processes once seen below a session's own process, each known by its pid and start time
// with that session. A server a session started stays the session's after its shell or the
// session itself ends and init adopts it: with the session gone it is left running.

#include "Activity/ActivityModel.h"
#include "System/ProcessTable.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Activity {

class ChildLineage {
public:
    // The session a still running process was last seen below; none for a process never seen
    // there or one whose pid now belongs to another process.
    std::optional<std::string> sessionOf(const ProcessEntry& entry) const;

    // Every process kept that still runs, with its session.
    std::vector<std::pair<ProcessEntry, std::string>> running(const ProcessTable& table) const;

    // Keeps the children of `rows`, and of those kept before the ones that still run.
    void remember(const std::vector<SessionInfo>& rows, const ProcessTable& table);

private:
    struct Seen {
        Instant started;
        std::string sessionId;
    };
    mutable std::mutex lock_;
    std::unordered_map<int32_t, Seen> byPID_;
};

} // namespace Activity

/*
 * Remembers which session each child process was seen under, in one locked map that `remember`
 * replaces as a whole and the two lookups compare with the current processes.
 */
#include "Activity/ChildLineage.h"

namespace Activity {

std::optional<std::string> ChildLineage::sessionOf(const ProcessEntry& entry) const {
    std::lock_guard guard(lock_);
    auto found = byPID_.find(entry.pid);
    if (found == byPID_.end() || found->second.started != entry.started) return std::nullopt;
    return found->second.sessionId;
}

std::vector<std::pair<ProcessEntry, std::string>> ChildLineage::running(const ProcessTable& table) const {
    std::vector<std::pair<ProcessEntry, std::string>> out;
    std::lock_guard guard(lock_);
    for (const auto& [pid, seen] : byPID_) {
        auto entry = table.byPID.find(pid);
        if (entry != table.byPID.end() && entry->second.started == seen.started)
            out.emplace_back(entry->second, seen.sessionId);
    }
    return out;
}

void ChildLineage::remember(const std::vector<SessionInfo>& rows, const ProcessTable& table) {
    std::unordered_map<int32_t, Seen> kept;
    // The current children go in first and `emplace` replaces nothing, so a process now below
    // another session moves to it, and the older entry for the same pid is ignored.
    for (const auto& row : rows)
        for (const auto& child : row.children) kept.emplace(child.pid, Seen{child.started, row.live.sessionId});
    std::lock_guard guard(lock_);
    for (auto& [pid, seen] : byPID_) {
        auto entry = table.byPID.find(pid);
        // A matching pid alone could be a reused one, so the start time must match too.
        if (entry != table.byPID.end() && entry->second.started == seen.started) kept.emplace(pid, std::move(seen));
    }
    byPID_ = std::move(kept);
}

} // namespace Activity

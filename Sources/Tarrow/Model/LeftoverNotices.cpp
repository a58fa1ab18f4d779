/*
 * Words the notice about leftovers and picks which already told ids to remember within a fixed
 * limit.
 */
#include "Model/LeftoverNotices.h"

namespace LeftoverNotices {

Notice notice(const std::vector<TrackedResource>& fresh) {
    // The set merges and sorts names, while the title counts resources: two named node and one
    // redis give "3 things left running" with "node, redis".
    std::set<std::string> distinct;
    for (const auto& leftover : fresh) distinct.insert(leftover.resource.name);
    std::vector<std::string> names(distinct.begin(), distinct.end());
    if (names.size() > 3) names.resize(3);
    std::string shown;
    for (size_t i = 0; i < names.size(); ++i) shown += (i ? ", " : "") + names[i];
    std::string title =
        fresh.size() == 1 ? "Left running: " + shown : std::to_string(fresh.size()) + " things left running";
    return {std::move(title),
            "Started by a Claude session that has closed (" + shown + "). Open Tarrow? to stop them."};
}

std::vector<std::string> kept(const std::set<std::string>& told, const std::vector<TrackedResource>& running) {
    std::vector<std::string> ids;
    std::set<std::string> taken;
    // Ids still running take the places first, so the limit cuts ids that are no longer running
    // before them.
    for (const auto& leftover : running)
        if (ids.size() < keptIds && told.count(leftover.resource.id) && taken.insert(leftover.resource.id).second)
            ids.push_back(leftover.resource.id);
    for (const auto& id : told) {
        if (ids.size() >= keptIds) break;
        if (taken.insert(id).second) ids.push_back(id);
    }
    return ids;
}

} // namespace LeftoverNotices

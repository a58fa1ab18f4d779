#pragma once
// The notice that closed sessions left something running: one notification for all the
// leftovers found new in a poll, and which announced ids are remembered.

#include "Activity/ActivityModel.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace LeftoverNotices {

// At most this many announced ids are remembered across restarts.
constexpr size_t keptIds = 500;

struct Notice {
    std::string title;
    std::string body;

    bool operator==(const Notice&) const = default;
};

// The notice of `fresh` (not empty): its count, or its one name, in the title, and the first
// three distinct names in plain byte order in the body.
Notice notice(const std::vector<TrackedResource>& fresh);

// The ids to remember, at most `keptIds`: those of the leftovers running now first, so one
// still running is not announced again, then the others.
std::vector<std::string> kept(const std::set<std::string>& told, const std::vector<TrackedResource>& running);

} // namespace LeftoverNotices

#pragma once
// Which limit alerts are due: each limit of the shown plan (the 5-hour window, the weekly
// window, today's budget, each model's weekly window) that has reached the amber or the red
// level is announced once per level and limit period. An alert is remembered by its key,
// "<limit>:<level>:<period>", the period being the limit's reset time (today's budget: the
// day's start) in whole seconds since 1970, 0 when there is none.

#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanBudget.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace LimitAlerts {

// At most this many keys are remembered.
constexpr size_t keptKeys = 200;

// One limit that may be announced.
struct Candidate {
    std::string id; // "five", "week", "day" or the model window's kind ("model:Opus")
    std::string title;
    std::optional<double> percent; // none: the plan does not show this limit
    std::optional<Instant> period; // the reset time, or the day's start for "day"

    bool operator==(const Candidate&) const = default;
};

// One notification to post.
struct Alert {
    std::string key;
    std::string title;
    std::string body;

    bool operator==(const Alert&) const = default;
};

// The limits of `plan`, in the order they are announced: "five", "week", "day" (only when
// today is among `days`), then one per model window in plan order.
std::vector<Candidate> candidates(const Plan& plan, const std::vector<PlanMath::DayUsage>& days,
                                  const UsageSettings& settings);

// The key of a candidate's alert at `level` ("amber" or "red").
std::string key(const Candidate& candidate, const std::string& level);

// The alerts due for the candidates, in their order, leaving out those whose key is in
// `sent`; the keys of the alerts returned are added to `sent`.
std::vector<Alert> due(const std::vector<Candidate>& candidates, const UsageSettings& settings,
                       std::set<std::string>& sent);

// The keys to remember, at most `keptKeys`: those of the limit periods shown now first, so an
// alert of a period still running is never forgotten while it runs, then the others by their
// period, latest first.
std::vector<std::string> kept(const std::set<std::string>& sent, const std::vector<Candidate>& candidates);

} // namespace LimitAlerts

#pragma once
// Plans, readings and budget days for the usage screens' tests: a weekly window that resets at
// a whole minute, readings of it, and days of its budget week.

#include "Model/UsageSource.h"

#include <vector>

namespace UsageFixtures {

// 2026-12-14 09:00:00 UTC, a Monday.
constexpr Instant monday{1'797'238'800};
constexpr double day = 86'400;

// A plan whose weekly window resets at `reset` with `percent` used (no reset time when `reset`
// is none), with a five-hour window.
inline Plan plan(std::optional<Instant> reset, double percent, Instant at = monday) {
    Plan p;
    p.source = Plan::Source::app;
    p.at = at;
    p.windows = {PlanWindow{"five_hour", "Current session", 12, at + 3600},
                 PlanWindow{"seven_day", "This week", percent, reset}};
    return p;
}

inline PlanReading reading(Instant at, double weekly, Instant reset) { return PlanReading{at, weekly, reset, 0}; }

inline PlanMath::DayUsage dayOf(int index, Instant weekStart, double pct, double budget, bool workDay, bool today,
                                int64_t tokens = 0, bool estimate = false) {
    PlanMath::DayUsage d;
    d.index = index;
    d.t = weekStart + index * day;
    d.pct = pct;
    d.budget = budget;
    d.isWorkDay = workDay;
    d.isToday = today;
    d.tokens = tokens;
    d.isEstimate = estimate;
    return d;
}

} // namespace UsageFixtures

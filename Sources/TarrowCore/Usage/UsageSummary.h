#pragma once
// One assistant's token use summarised for the usage screens: totals over fixed windows,
// an hourly, a daily and a week series, the active slots of the week, a weekday-by-hour heat
// map and four rankings, all made in one pass over the 10-minute buckets.

#include "Support/Instant.h"
#include "Usage/LocalCalendar.h"
#include "Usage/TokenBucket.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// One entry of a series.
struct TimeBucket {
    Instant t; // start of the entry
    TokenBucket tokens;
    std::map<std::string, int64_t> byModel; // token total per model

    bool operator==(const TimeBucket&) const = default;
};

// One project, model, entry point or session.
struct RankedRow {
    std::string name;
    TokenBucket session, today, yesterday, week, fourteenDays;
    std::map<std::string, int64_t> byModel;         // token totals per model, week window
    std::map<std::string, TokenBucket> modelTokens; // per model, 14-day window
    std::optional<std::string> project;             // session rows: the session's project

    bool operator==(const RankedRow&) const = default;
};

struct Aggregate {
    Instant generatedAt;
    Instant todayStart;
    Instant weekStart;
    Instant sessionStart;
    TokenBucket lastHour, session, today, yesterday, week, lastWeek, fourteenDays;
    std::vector<TimeBucket> hourly;                                 // 24 one-hour entries, the last the current hour
    std::vector<TimeBucket> daily;                                  // 14 calendar days, the last today
    std::vector<TimeBucket> weekDays;                               // 7 entries of 24 hours from the week start
    std::set<int64_t> activeSlots;                                  // slot starts of the week with tokens used
    std::vector<RankedRow> projects, models, entrypoints, sessions; // most used first
    std::array<std::array<int64_t, 24>, 7> heatmap{};               // Monday … Sunday × hour
    int64_t skippedFiles = 0;
    bool isScanning = false;

    bool operator==(const Aggregate&) const = default;
};

namespace UsageSummary {

using Buckets = std::unordered_map<UsageKey, TokenCounts, UsageKey::Hash>;

// The summary of `buckets` at `now`. `names` maps folders to project names; `weekSince` and
// `sessionSince` start the week and session windows when the plan gives them.
Aggregate summarize(const Buckets& buckets, const std::map<std::string, std::string>& names, int64_t skippedFiles,
                    bool reading, Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince,
                    const LocalCalendar& calendar);

// `current` with each key of `earlier` added, a key in both taking the larger of each count.
Buckets withEarlier(Buckets current, const Buckets& earlier);

} // namespace UsageSummary

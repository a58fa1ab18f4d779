#pragma once
// The budget week (the seven 24-hour days that end at the next weekly reset), each day's
// share of the weekly limit, the allowance line, what other devices used, and each day's
// measured or estimated use.

#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageSummary.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace PlanMath {

// One day of the budget week.
struct DayUsage {
    int index = 0;  // 0 … 6
    Instant t;      // the day's start
    double pct = 0; // weekly percent used during the day
    bool isEstimate = false;
    bool isToday = false;
    bool isWorkDay = false;
    int64_t tokens = 0;
    double budget = 0; // weekly percent allowed on the day

    bool operator==(const DayUsage&) const = default;
};

// A value that changes only at the listed instants; of two points at one instant the later
// one holds from then on.
using StepLine = std::vector<std::pair<Instant, double>>;

struct Today {
    double used = 0;
    double pctOfBudget = 0;
    bool isEstimate = false;
    bool operator==(const Today&) const = default;
};

// The weekly reset minus seven days; none without a weekly window with a reset.
std::optional<Instant> weekStart(const std::optional<Plan>& plan);
// 100 / working days (clamped to 1…7).
double dailyBudget(const UsageSettings& settings);
// Each day's budget: what is left of the weekly limit shared among the working days still to come.
std::vector<double> budgets(const std::vector<DayUsage>& days, int64_t workDays);
// How much of the weekly limit may be used by the end of each day.
std::vector<double> allowanceLevels(const std::vector<DayUsage>& days, int64_t workDays);
StepLine allowanceSteps(Instant start, const std::vector<double>& levels);
// The even pace.
StepLine allowanceSteps(Instant start, const UsageSettings& settings);
double allowanceAt(const StepLine& line, Instant instant);
std::optional<Today> today(const std::vector<DayUsage>& days, const UsageSettings& settings);

// The weekly percent that rose while this machine used no tokens (`other`), and the weekly
// percent used (`used`). None without a weekly window with a reset.
struct OtherUse {
    double used = 0;
    double other = 0;
    bool operator==(const OtherUse&) const = default;
};
std::optional<OtherUse> otherUse(const std::vector<PlanReading>& history, const std::optional<Plan>& plan,
                                 const std::set<int64_t>& activeSlots, int64_t slot);

// The weekly percent of the window that resets at `resetsAt`, as the latest reading at or
// before `t` shows it; 0 at or before the week start, none without a reading.
std::optional<double> weekAt(const std::vector<PlanReading>& readings, Instant resetsAt, Instant t,
                             Instant periodStart);
// The budget week's days up to the one holding `now`, measured from the readings where they
// cover a day and estimated from its share of the week's tokens where they do not.
std::vector<DayUsage> dailyUsage(const std::optional<Aggregate>& agg, const std::vector<PlanReading>& history,
                                 const std::optional<Plan>& plan, Instant now, const UsageSettings& settings);

} // namespace PlanMath

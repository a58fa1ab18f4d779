#pragma once
// The two charts of the current weekly window: the week's allowance against what was used
// (daily budget) and the even working-day pace against the weekly readings (Tokens tab). Both
// span the window's seven days and 0 to 100 % of the weekly limit.

#include "Model/UsageSource.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace WeekCharts {

using Points = std::vector<std::pair<Instant, double>>; // time, percent of the weekly limit

constexpr double weekSeconds = 604'800;

// The readings of the current weekly window, in their stored order: those whose reset time
// rounds to the same minute as the plan's weekly reset. None without that reset.
std::vector<PlanReading> keptReadings(const UsageSource& source);

} // namespace WeekCharts

struct WeekAllowanceChartViewModel {
    std::optional<Instant> weekStart; // none: the chart draws nothing
    WeekCharts::Points allowance;     // a step line
    WeekCharts::Points used;          // from (week start, 0) to (now, the window's figure)
    Instant now;                      // the "Now" rule

    static const QString accessibleName;
    static WeekAllowanceChartViewModel build(const UsageSource& source, const std::vector<PlanMath::DayUsage>& days,
                                             const UsageSettings& settings, Instant now);
    bool operator==(const WeekAllowanceChartViewModel&) const = default;
};

struct WeeklyLimitChartViewModel {
    std::optional<Instant> weekStart;
    std::optional<QString> emptyNote; // instead of the chart, without a week start
    WeekCharts::Points pace;
    WeekCharts::Points used;
    std::optional<QString> overlay; // over the chart's centre while no reading is kept

    static const QString accessibleName;
    static WeeklyLimitChartViewModel build(const UsageSource& source, const UsageSettings& settings);
    bool operator==(const WeeklyLimitChartViewModel&) const = default;
};

/*
 * Prepares the points of the two week charts from the plan, the stored readings and the settings.
 * Both derive the week's start from the plan and return early without one, then take the readings
 * that belong to the current weekly window. The allowance chart adds a start and an end point to
 * them, while the limit chart shows the readings alone.
 */
#include "Screens/Usage/WeekChartsViewModel.h"

#include "Usage/PlanReadings.h"

namespace WeekCharts {

std::vector<PlanReading> keptReadings(const UsageSource& source) {
    const PlanWindow* week = source.plan ? source.plan->week() : nullptr;
    // The plan's reset time and each reading's go through the same function, so they are compared
    // in one form.
    const std::optional<Instant> key = PlanMath::stableReset(week ? week->resetsAt : std::nullopt);
    std::vector<PlanReading> kept;
    // An empty key would equal that of any reading without one, so it has to end the search here.
    if (!key) return kept;
    for (const PlanReading& reading : source.snapshots)
        if (PlanMath::stableReset(reading.weeklyReset) == key) kept.push_back(reading);
    return kept;
}

} // namespace WeekCharts

namespace {

WeekCharts::Points readingPoints(const std::vector<PlanReading>& readings) {
    WeekCharts::Points points;
    points.reserve(readings.size());
    for (const PlanReading& reading : readings) points.emplace_back(reading.at, reading.weeklyPercent);
    return points;
}

} // namespace

const QString WeekAllowanceChartViewModel::accessibleName =
    QStringLiteral("This week: allowance available so far against usage");

WeekAllowanceChartViewModel WeekAllowanceChartViewModel::build(const UsageSource& source,
                                                               const std::vector<PlanMath::DayUsage>& days,
                                                               const UsageSettings& settings, Instant now) {
    WeekAllowanceChartViewModel chart;
    chart.now = now;
    chart.weekStart = PlanMath::weekStart(source.plan);
    if (!chart.weekStart) return chart;
    chart.allowance = PlanMath::allowanceSteps(*chart.weekStart, PlanMath::allowanceLevels(days, settings.workDays));
    // The line starts at zero and ends at the plan's current figure. Readings of 10 and 25 with 30
    // percent used now give 0, 10, 25, 30.
    chart.used.emplace_back(*chart.weekStart, 0.0);
    for (const auto& point : readingPoints(WeekCharts::keptReadings(source))) chart.used.push_back(point);
    if (const PlanWindow* week = source.plan->week()) chart.used.emplace_back(now, week->percentUsed);
    return chart;
}

const QString WeeklyLimitChartViewModel::accessibleName = QStringLiteral("Weekly limit used over the current window");

WeeklyLimitChartViewModel WeeklyLimitChartViewModel::build(const UsageSource& source, const UsageSettings& settings) {
    WeeklyLimitChartViewModel chart;
    chart.weekStart = PlanMath::weekStart(source.plan);
    if (!chart.weekStart) {
        chart.emptyNote = QStringLiteral("Needs a weekly limit reading.");
        return chart;
    }
    // The pace comes from the settings alone, without the daily usage that the allowance above
    // takes.
    chart.pace = PlanMath::allowanceSteps(*chart.weekStart, settings);
    chart.used = readingPoints(WeekCharts::keptReadings(source));
    // No extra points are added in this chart, so an empty list means that no reading matched the
    // window.
    if (chart.used.empty()) chart.overlay = QStringLiteral("Readings build up while the app runs.");
    return chart;
}

/*
 * Checks the points and notes behind the two week charts: use against the allowance, and the
 * weekly limit against an even pace. Sources are made by hand around a fixed Monday, with a plan
 * that gives the weekly reset and stored readings that each name the reset they belong to. The
 * reset decides which readings count and where the week starts, so it comes first; the lines are
 * then compared as pairs of time and percent.
 */
#include "Screens/Usage/WeekChartsViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;

// The window resets next Monday at 09:00; its week started this Monday.
const Instant reset = monday + 7 * day;

// Leaves the rest of the source at its defaults: these charts are tested on the plan and the
// stored readings alone.
UsageSource sourceWith(std::optional<Plan> plan, std::vector<PlanReading> readings = {}) {
    UsageSource source;
    source.plan = std::move(plan);
    source.snapshots = std::move(readings);
    return source;
}

// Readings are matched by their reset time rounded to the minute, with half a minute rounding up.
// For a reset at 09:00:00, 08:59:30 and 09:00:29 both give 09:00, while 08:59:29 gives 08:59 and
// 09:00:30 gives 09:01.
TEST(WeekCharts, KeepsTheReadingsOfTheCurrentWindowByItsResetMinuteInStoredOrder) {
    struct Case {
        const char* what;
        double resetOffset; // seconds from the window's reset
        bool kept;
    };
    const std::vector<Case> cases = {
        {"the same reset", 0, true},
        {"a few seconds later, the same minute", 29, true},
        {"a few seconds earlier, the same minute", -29, true},
        {"half a minute later rounds to the next minute", 30, false},
        {"half a minute earlier rounds up to the same minute", -30, true},
        {"a second more than half a minute earlier is the minute before", -31, false},
        {"the week before", -7 * day, false},
        {"the week after", 7 * day, false},
    };
    for (const Case& c : cases) {
        const auto kept =
            WeekCharts::keptReadings(sourceWith(plan(reset, 40), {reading(monday + 3600, 5, reset + c.resetOffset)}));
        EXPECT_EQ(kept.size(), c.kept ? 1u : 0u) << c.what;
    }
    // Stored order, not time order.
    const auto kept = WeekCharts::keptReadings(sourceWith(
        plan(reset, 40),
        {reading(monday + 7200, 9, reset), reading(monday + 3600, 4, reset), reading(monday, 1, reset - day * 7)}));
    // The third reading belongs to last week's reset and is dropped; the 9 stays before the 4
    // though it was taken an hour later.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].weeklyPercent, 9);
    EXPECT_EQ(kept[1].weeklyPercent, 4);
}

TEST(WeekCharts, WithoutAWeeklyResetNothingIsDrawnAndTheLimitChartSaysWhy) {
    Plan noWeek = plan(reset, 40);
    // Relies on the fixture putting the weekly window last.
    noWeek.windows.pop_back();
    const std::vector<std::pair<const char*, std::optional<Plan>>> cases = {
        {"no plan", std::nullopt}, {"no weekly window", noWeek}, {"no reset time", plan(std::nullopt, 40)}};
    for (const auto& [what, p] : cases) {
        // The reading itself is a good one for this week, so whatever comes out empty is due to
        // the plan and not to a lack of readings.
        const UsageSource source = sourceWith(p, {reading(monday, 5, reset)});
        const auto allowance = WeekAllowanceChartViewModel::build(source, {}, UsageSettings{}, monday + day);
        EXPECT_FALSE(allowance.weekStart) << what;
        EXPECT_TRUE(allowance.used.empty()) << what;
        EXPECT_TRUE(allowance.allowance.empty()) << what;
        const auto limit = WeeklyLimitChartViewModel::build(source, UsageSettings{});
        EXPECT_EQ(limit.emptyNote, QStringLiteral("Needs a weekly limit reading.")) << what;
        EXPECT_TRUE(limit.pace.empty()) << what;
        EXPECT_TRUE(WeekCharts::keptReadings(source).empty()) << what;
    }
}

TEST(WeekCharts, TheUsedLineRunsFromTheWeekStartThroughTheReadingsToNow) {
    // Wednesday at 10:00, given a week that starts on Monday at 09:00.
    const Instant now = monday + 2 * day + 3600;
    // A gap of a day between the readings; a reading of last week left out.
    const UsageSource source =
        sourceWith(plan(reset, 31), {reading(monday - day, 80, reset - 7 * day), reading(monday + 3600, 6, reset),
                                     reading(monday + day + 7200, 20, reset + 10)});
    const auto chart = WeekAllowanceChartViewModel::build(source, {}, UsageSettings{}, now);
    ASSERT_EQ(chart.weekStart, monday);
    // The line starts at zero, takes the kept readings and ends at now with the plan's own 31. The
    // reading whose reset is 10 seconds off counts as the same minute; the 80 of last week does
    // not appear.
    const WeekCharts::Points expected = {{monday, 0}, {monday + 3600, 6}, {monday + day + 7200, 20}, {now, 31}};
    EXPECT_EQ(chart.used, expected);
    EXPECT_EQ(chart.now, now);

    // No reading of this window: straight from the start to now.
    const auto bare = WeekAllowanceChartViewModel::build(sourceWith(plan(reset, 12)), {}, UsageSettings{}, now);
    EXPECT_EQ(bare.used, (WeekCharts::Points{{monday, 0}, {now, 12}}));
    // An older last reading still ends at now with the window's figure.
    const auto stale = WeekAllowanceChartViewModel::build(sourceWith(plan(reset, 50), {reading(monday + 60, 2, reset)}),
                                                          {}, UsageSettings{}, now);
    // The last stored reading says 2, but the end point comes from the plan, which says 50.
    EXPECT_EQ(stale.used.back(), std::make_pair(now, 50.0));
}

TEST(WeekCharts, TheAllowanceIsTheStepLineOfTheBudgetWeek) {
    const std::vector<PlanMath::DayUsage> days = {dayOf(0, monday, 10, 20, true, false),
                                                  dayOf(1, monday, 30, 22.5, true, true)};
    const auto chart =
        WeekAllowanceChartViewModel::build(sourceWith(plan(reset, 40)), days, UsageSettings{}, monday + day);
    EXPECT_EQ(chart.allowance, PlanMath::allowanceSteps(monday, PlanMath::allowanceLevels(days, 5)));
    // Only two days are given, yet the line covers the whole week: 15 points from Monday to the
    // reset.
    ASSERT_EQ(chart.allowance.size(), 15u);
    EXPECT_EQ(chart.allowance.front(), std::make_pair(monday, 0.0));
    EXPECT_EQ(chart.allowance.back().first, monday + 7 * day);
}

// The second reading's reset is 600 seconds off, ten minutes and so another window, which leaves
// the 6 as the only point.
TEST(WeekCharts, TheLimitChartDrawsThePaceAndOnlyTheKeptReadings) {
    UsageSettings everyDay;
    everyDay.workDays = 7;
    const auto chart = WeeklyLimitChartViewModel::build(
        sourceWith(plan(reset, 40), {reading(monday + 3600, 6, reset), reading(monday + 7200, 8, reset + 600)}),
        everyDay);
    EXPECT_FALSE(chart.emptyNote);
    EXPECT_FALSE(chart.overlay);
    EXPECT_EQ(chart.used, (WeekCharts::Points{{monday + 3600, 6}}));
    ASSERT_EQ(chart.pace.size(), 15u);
    // A seventh of the limit at the start of every day.
    EXPECT_NEAR(chart.pace[2].second, 100.0 / 7, 1e-9);
    EXPECT_NEAR(chart.pace[13].second, 100, 1e-9);

    UsageSettings none;
    // Zero work days leave nothing to share the limit among, and the pace still has to come out as
    // a usable line.
    none.workDays = 0;
    const auto empty = WeeklyLimitChartViewModel::build(sourceWith(plan(reset, 40)), none);
    EXPECT_TRUE(empty.used.empty());
    // With a weekly reset but no readings the chart is drawn with a note over it; the empty note
    // is for a plan without a weekly reset.
    EXPECT_EQ(empty.overlay, QStringLiteral("Readings build up while the app runs."));
    EXPECT_DOUBLE_EQ(empty.pace[1].second, 100); // all of it at the start of the first day
}

} // namespace

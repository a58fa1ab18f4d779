/*
 * Checks the plan arithmetic from stored readings to the figures derived from them. Readings are
 * parsed from JSON or dashboard files, merged into one ordered and thinned history, and extended
 * as new plans arrive. That history, the current plan and the token totals of the week then give
 * daily use, budgets, allowance lines and the share used elsewhere. The weekly reset runs through
 * all of this, because it tells which readings belong to the same week. Times are in seconds, and
 * fixed instants stand in for the clock.
 */
#include "Usage/PlanBudget.h"
#include "Usage/PlanReadings.h"

#include "TestSupport/TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using json = nlohmann::json;

// Dereferenced unchecked, so the literal must parse.
Instant at(const char* iso) { return *Instant::fromIso8601(iso); }

// Builds a session plan with a weekly window and, if a value is given, a five-hour window without
// a reset.
Plan weekly(double percent, std::optional<Instant> reset, std::optional<double> fiveHour = std::nullopt) {
    Plan plan{Plan::Source::session, std::nullopt, {{"seven_day", "Weekly", percent, reset}},
              std::nullopt,          std::nullopt, Instant{0}};
    if (fiveHour) plan.windows.push_back({"five_hour", "5-hour", *fiveHour, std::nullopt});
    return plan;
}

TEST(PlanReadings, DatesAndEntries) {
    // The same instant as seconds, milliseconds and text, with and without a fraction.
    const json values[] = {1'700'000'000, 1'700'000'000'000.0, "2023-11-14T22:13:20Z", "2023-11-14T22:13:20.000Z"};
    for (const json& value : values) EXPECT_EQ(PlanMath::parseDate(&value), Instant{1'700'000'000}) << value;
    // The edge between the two number forms: 1e11 itself still counts as seconds, while 1.7e12
    // above is read as milliseconds.
    const json edge = 100'000'000'000.0, flag = true;
    EXPECT_EQ(PlanMath::parseDate(&edge), Instant{1e11});
    EXPECT_EQ(PlanMath::parseDate(&flag), std::nullopt);
    EXPECT_EQ(PlanMath::parseDate(nullptr), std::nullopt);
    // Resets are rounded to the nearest minute, with 30 s going up, so that small jitter between
    // readings does not look like a new window.
    EXPECT_EQ(PlanMath::stableReset(at("2025-03-01T10:00:29Z")), at("2025-03-01T10:00:00Z"));
    EXPECT_EQ(PlanMath::stableReset(at("2025-03-01T10:00:30Z")), at("2025-03-01T10:01:00Z"));

    json history = json::parse(R"([
        {"t": 1765700000000, "w": 12, "wr": "2025-03-01T10:00:29.500Z", "f": 3},
        {"t": 1765700001000, "w": 13, "wr": 1700000000000},
        {"t": 1765700002000, "w": 14},
        {"t": 1765700003000, "w": 14, "wr": "soon"},
        {"t": "1765700004000", "w": 14, "wr": 1},
        {"t": 1765700005000, "w": 15, "wr": 1700000000, "f": "x"}])");
    auto readings = PlanMath::snapshots(&history);
    // Three of the six entries survive. The others have no weekly reset, one that cannot be read,
    // or a "t" that is text.
    ASSERT_EQ(readings.size(), 3u);
    EXPECT_EQ(readings[0], (PlanReading{Instant{1765700000}, 12, at("2025-03-01T10:00:00Z"), 3}));
    // 1,700,000,000 lies 20 s past a minute and is rounded down.
    EXPECT_EQ(readings[1].weeklyReset, Instant{1'700'000'000 - 20});
    // An unusable five-hour value counts as 0 and does not cost the entry.
    EXPECT_EQ(readings[2].fiveHourPercent, 0);
    // A single entry that is not an object discards the whole history.
    history.push_back(3);
    EXPECT_TRUE(PlanMath::snapshots(&history).empty());
}

TEST(PlanReadings, DashboardStoreFiles) {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / "app", dir / "support"};
    // A store directory that does not exist yet is no error.
    EXPECT_TRUE(PlanMath::dashboardHistory(paths).empty());
    dir.write(".claude/plugins/store/quenby-usage-dashboard.json",
              R"({"history":[{"t":1765700000000,"w":12,"wr":1700000000}],"other":1})");
    dir.write(".claude/plugins/store/quenby-usage-dashboard-2.json", "not json");
    dir.write(".claude/plugins/store/quenby-usage-dashboard-3.json", R"([{"t":1765700000000,"w":12,"wr":1}])");
    dir.write(".claude/plugins/store/other.json", R"({"history":[{"t":1765700000000,"w":12,"wr":1}]})");
    auto readings = PlanMath::dashboardHistory(paths);
    // One file counts. The others are broken JSON, an array at the top level, and a name without
    // the dashboard prefix; none of them stops the good file from being read.
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].weeklyPercent, 12);
}

TEST(PlanReadings, MergeKeepsOneOrderedThinnedHistory) {
    const Instant now = at("2026-12-14T12:00:00Z");
    const Instant reset = at("2026-12-20T10:00:00Z");
    PlanReading base{now - 3600, 10, reset, 1};
    // The same reading from two sources, one 0.5 s later, one 1 s later.
    auto merged = PlanMath::merge(
        {{base}, {base, PlanReading{base.at + 0.5, 10, reset, 1}}, {PlanReading{base.at + 1, 11, reset, 1}}}, now);
    // The copy and the reading 0.5 s later collapse into the first; a full second apart is a
    // separate reading.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[1].at, base.at + 1);

    // A drop within one weekly window goes; the same percent under another reset stays.
    merged = PlanMath::merge(
        {{base, PlanReading{base.at + 60, 8, reset, 1}, PlanReading{base.at + 120, 8, reset + 86400 * 7, 1}}}, now);
    // 8 after 10 under the same reset is dropped, as use cannot fall within a week. 8 under the
    // next week's reset is kept.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[1].weeklyReset, reset + 86400 * 7);

    // Nine days, and seconds read as milliseconds, fall out.
    merged = PlanMath::merge({{PlanReading{now - 777'600, 1, reset, 0}, PlanReading{now - 777'599, 2, reset, 0},
                               PlanReading{Instant{1'765'700}, 3, reset, 0}, PlanReading{now + 60, 4, reset, 0}}},
                             now);
    // Nine days is 777,600 s: that age is dropped, one second less stays. The reading 60 s in the
    // future stays too.
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].weeklyPercent, 2);

    // Two days back, one reading per 300-s slot; the last hour keeps all.
    const Instant old = at("2026-12-12T10:00:10Z");
    std::vector<PlanReading> three{
        {old, 1, reset, 0}, {at("2026-12-12T10:02:00Z"), 2, reset, 0}, {at("2026-12-12T10:04:59Z"), 3, reset, 0}};
    merged = PlanMath::merge({three}, now);
    // The three times share the slot from 10:00 to 10:05, and its last reading is the one kept.
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].weeklyPercent, 3);
    // Moves the readings to 09:00:10 and after on 14 December, just under three hours before now.
    // They still share a slot, but are recent enough to stay.
    for (PlanReading& reading : three) reading.at = reading.at + 2 * 86400 - 3600;
    EXPECT_EQ(PlanMath::merge({three}, now).size(), 3u);

    std::vector<PlanReading> many;
    // One reading per second with a rising percentage, so neither the thinning nor the drop rule
    // removes any and the size limit alone acts.
    for (int i = 0; i < 5'001; ++i) many.push_back({now - 5'001 + i, double(i), reset, 0});
    merged = PlanMath::merge({many}, now);
    ASSERT_EQ(merged.size(), 5'000u);
    // The oldest reading is the one that goes.
    EXPECT_EQ(merged.front().weeklyPercent, 1);
}

TEST(PlanReadings, PushAddsAReadingWhenSomethingChanged) {
    const Instant now = at("2026-12-14T12:00:00Z");
    const Instant reset = at("2026-12-20T10:00:20Z");
    // More than nine days old, to show when the history is pruned.
    const std::vector<PlanReading> old{{now - 800'000, 1, reset, 0}};
    // Without a plan, or without a weekly reset, nothing is added and nothing is pruned either.
    EXPECT_EQ(PlanMath::pushSnapshot(old, std::nullopt, now), old);
    EXPECT_EQ(PlanMath::pushSnapshot(old, weekly(5, std::nullopt), now), old);

    auto history = PlanMath::pushSnapshot(old, weekly(30, reset, 12), now);
    // Adding a reading also drops the expired one, so the size stays 1.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0], (PlanReading{now, 30, at("2026-12-20T10:00:00Z"), 12}));
    // Unchanged values are recorded again only after 900 s; a changed value is recorded at once.
    EXPECT_EQ(PlanMath::pushSnapshot(history, weekly(30, reset, 12), now + 899).size(), 1u);
    EXPECT_EQ(PlanMath::pushSnapshot(history, weekly(30, reset, 12), now + 900).size(), 2u);
    EXPECT_EQ(PlanMath::pushSnapshot(history, weekly(30, reset, 13), now + 10).size(), 2u);
    EXPECT_EQ(PlanMath::pushSnapshot(history, weekly(30, reset), now + 10).size(), 2u); // 5-hour gone: 0
}

TEST(PlanBudget, WeekStartAndDailyBudget) {
    // The week starts seven days before its reset.
    EXPECT_EQ(PlanMath::weekStart(weekly(1, at("2025-03-08T17:00:00Z"))), at("2025-03-01T17:00:00Z"));
    EXPECT_EQ(PlanMath::weekStart(weekly(1, std::nullopt)), std::nullopt);
    EXPECT_EQ(PlanMath::weekStart(std::nullopt), std::nullopt);
    // The number of work days is held between 1 and 7: 0 gives the full 100, and 9 gives 100 / 7.
    EXPECT_EQ(PlanMath::dailyBudget(UsageSettings{0, 80, 90, 12}), 100);
    EXPECT_DOUBLE_EQ(PlanMath::dailyBudget(UsageSettings{9, 80, 90, 12}), 100.0 / 7);
}

PlanMath::DayUsage dayOf(int index, double pct) {
    PlanMath::DayUsage day;
    day.index = index;
    day.pct = pct;
    return day;
}

// A day's budget is what is left of 100 divided by the work days left, counting that day. After 30
// on day 0, day 1 gets 70 / 4 = 17.5. The latest day counts with at least its budget, so a day 1
// still at 0 leaves day 2 with 52.5 / 3 = 17.5, while 40 used leaves 30 / 3 = 10.
TEST(PlanBudget, BudgetsAndAllowance) {
    struct Case {
        std::vector<PlanMath::DayUsage> days;
        int64_t workDays;
        // A level is the use before that day plus its budget, up to 100: after 80 on day 0, day 1
        // has 80 + 5 = 85. Days beyond the work days have budget 0, so their level is the use so
        // far, such as 50 and 80 in the last case.
        std::vector<double> budgets, levels;
    } cases[] = {
        {{}, 5, {20, 20, 20, 20, 20, 0, 0}, {20, 40, 60, 80, 100, 100, 100}},
        {{dayOf(0, 0)}, 5, {20, 20, 20, 20, 20, 0, 0}, {20, 40, 60, 80, 100, 100, 100}},
        {{dayOf(0, 30), dayOf(1, 0)}, 5, {20, 17.5, 17.5, 17.5, 17.5, 0, 0}, {20, 47.5, 65, 82.5, 100, 100, 100}},
        {{dayOf(0, 30), dayOf(1, 40)}, 5, {20, 17.5, 10, 10, 10, 0, 0}, {20, 47.5, 80, 90, 100, 100, 100}},
        {{dayOf(0, 80), dayOf(1, 40)}, 5, {20, 5, 0, 0, 0, 0, 0}, {20, 85, 100, 100, 100, 100, 100}},
        {{dayOf(0, 10), dayOf(1, 10), dayOf(2, 10), dayOf(3, 10), dayOf(4, 10), dayOf(5, 30)},
         5,
         {20, 22.5, 26.666666666666668, 35, 60, 0, 0},
         {20, 32.5, 46.666666666666671, 65, 100, 50, 80}},
    };
    for (const Case& c : cases) {
        auto b = PlanMath::budgets(c.days, c.workDays);
        auto levels = PlanMath::allowanceLevels(c.days, c.workDays);
        // Seven values come back whatever the number of work days.
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_NEAR(b[i], c.budgets[i], 1e-9) << "budget " << i << " of case with " << c.days.size() << " days";
            EXPECT_NEAR(levels[i], c.levels[i], 1e-9) << "level " << i << " of case with " << c.days.size() << " days";
        }
    }
}

TEST(PlanBudget, StepLines) {
    const Instant start = at("2025-03-01T17:00:00Z");
    auto line = PlanMath::allowanceSteps(start, std::vector<double>{20, 10, 60});
    // Three levels still give a line for the whole week; its last level is carried on.
    ASSERT_EQ(line.size(), 15u);
    EXPECT_EQ(PlanMath::allowanceAt(line, start - 1), 0);
    // At the moment of a step the new, higher value already applies.
    EXPECT_EQ(PlanMath::allowanceAt(line, start), 20);
    // The second level is 10, but the line holds the 20 already reached.
    EXPECT_EQ(PlanMath::allowanceAt(line, start + 86400), 20); // never down
    EXPECT_EQ(PlanMath::allowanceAt(line, start + 2 * 86400), 60);
    EXPECT_EQ(PlanMath::allowanceAt(line, start + 30 * 86400), 60);
    auto even = PlanMath::allowanceSteps(start, UsageSettings{7, 80, 90, 12});
    EXPECT_DOUBLE_EQ(even[1].second, 14.285714285714286);
    EXPECT_EQ(even.back().first, start + 7 * 86400);
    EXPECT_NEAR(even.back().second, 100, 1e-9);
    EXPECT_TRUE(PlanMath::allowanceAt({}, start) == 0);
}

TEST(PlanBudget, Today) {
    PlanMath::DayUsage day = dayOf(2, 12);
    day.budget = 20;
    day.isToday = true;
    // The day marked as today is used, not the first in the list: 12 of a budget of 20 is 60 %.
    EXPECT_EQ(PlanMath::today({dayOf(0, 1), day}, {}), (PlanMath::Today{12, 60, false}));
    day.budget = 0;
    // A budget of 0 gives a share of 0 instead of a division by zero.
    EXPECT_EQ(PlanMath::today({day}, {}), (PlanMath::Today{12, 0, false}));
    // Without a day marked as today there is no result.
    EXPECT_EQ(PlanMath::today({dayOf(0, 1)}, {}), std::nullopt);
}

TEST(OtherUse, RisesWhileThisMachineWasIdle) {
    const Instant reset = at("2026-12-20T10:00:00Z");
    auto slotOf = [](const char* iso) { return static_cast<int64_t>(at(iso).seconds); };
    const std::vector<PlanReading> pair{{at("2026-12-14T10:00:00Z"), 20, reset, 0},
                                        {at("2026-12-14T10:25:00Z"), 23, reset, 0}};
    EXPECT_EQ(PlanMath::otherUse(pair, std::nullopt, {}, 600), std::nullopt);
    EXPECT_EQ(PlanMath::otherUse(pair, weekly(23, std::nullopt), {}, 600), std::nullopt);
    // The rise from 20 to 23 falls in a time without local activity, so all 3 points count as used
    // elsewhere.
    EXPECT_EQ(PlanMath::otherUse(pair, weekly(23, reset), {}, 600), (PlanMath::OtherUse{23, 3}));
    // The active slot at 10:10 lies between the readings, so the rise is put down to this machine.
    EXPECT_EQ(PlanMath::otherUse(pair, weekly(23, reset), {slotOf("2026-12-14T10:10:00Z")}, 600),
              (PlanMath::OtherUse{23, 0}));
    // This slot starts after the second reading and cannot explain the rise before it.
    EXPECT_EQ(PlanMath::otherUse(pair, weekly(23, reset), {slotOf("2026-12-14T10:30:00Z")}, 600),
              (PlanMath::OtherUse{23, 3}));
    // Without readings the use comes from the plan itself. Where both exist the higher one counts,
    // so 23 stands against a plan of 10 in the next check.
    EXPECT_EQ(PlanMath::otherUse({}, weekly(35, reset), {}, 600), (PlanMath::OtherUse{35, 0}));
    EXPECT_EQ(PlanMath::otherUse(pair, weekly(10, reset), {}, 600), (PlanMath::OtherUse{23, 3}));
    // Readings of another weekly window are ignored, also newer ones.
    auto mixed = pair;
    mixed.push_back({at("2026-12-14T11:00:00Z"), 90, reset - 7 * 86400, 0});
    EXPECT_EQ(PlanMath::otherUse(mixed, weekly(23, reset), {}, 600), (PlanMath::OtherUse{23, 3}));
    // A drop adds nothing; other never exceeds used.
    EXPECT_EQ(PlanMath::otherUse({pair[1], {at("2026-12-14T10:40:00Z"), 21, reset, 0}}, weekly(21, reset), {}, 600),
              (PlanMath::OtherUse{21, 0}));
}

// A walk over every slot up to such readings would take hours for the first and never end for
// the second; the test's time limit names it.
TEST(OtherUse, AReadingFarInTheFutureReturnsAtOnce) {
    const Instant reset = at("2026-12-20T10:00:00Z");
    // A "t" written in microseconds: billions of slots away.
    const std::vector<PlanReading> readings{
        {at("2026-12-14T10:00:00Z"), 20, reset, 0}, {Instant{1.797e15}, 30, reset, 0}, {Instant{1e300}, 40, reset, 0}};
    // The single active slot starts at 10:00 on 14 December, the time of the first reading.
    auto result = PlanMath::otherUse(readings, weekly(40, reset), {1'797'242'400}, 600);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->used, 40);
}

TEST(DailyUsage, MeasuredAndEstimatedDays) {
    const Instant reset = at("2026-12-20T10:00:00Z");
    const Instant ws = reset - 7 * 86400; // day 0 starts 2026-12-13T10:00Z
    Aggregate agg;
    // One entry per day of the week, each at the start of its day. The tokens set below are the
    // weights for sharing out a percentage when there are no readings.
    for (int i = 0; i < 7; ++i) agg.weekDays.push_back(TimeBucket{ws + i * 86400.0, {}, {}});
    agg.weekDays[0].tokens = TokenBucket{300'000, 0, 0, 0, 1};
    agg.weekDays[1].tokens = TokenBucket{100'000, 0, 0, 0, 1};

    // Both the token totals and a weekly reset are needed; without either there are no days.
    EXPECT_TRUE(PlanMath::dailyUsage(std::nullopt, {}, weekly(1, reset), ws + 10, {}).empty());
    EXPECT_TRUE(PlanMath::dailyUsage(agg, {}, weekly(1, std::nullopt), ws + 10, {}).empty());

    auto first = PlanMath::dailyUsage(agg, {}, weekly(1, reset), ws + 10, {});
    // Days that have not begun are left out, so ten seconds into the week there is one.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].isToday);

    // No readings: 40 % shared as 300,000 to 100,000 tokens.
    auto estimated = PlanMath::dailyUsage(agg, {}, weekly(40, reset), ws + 86400 + 3600, {});
    ASSERT_EQ(estimated.size(), 2u);
    EXPECT_NEAR(estimated[0].pct, 30, 1e-9);
    EXPECT_NEAR(estimated[1].pct, 10, 1e-9);
    EXPECT_TRUE(estimated[0].isEstimate && estimated[1].isEstimate);

    // Readings through day 0, the last at 12 % ten minutes before its end; day 1 at 20 % so far.
    std::vector<PlanReading> readings;
    // A reading every half hour, rising evenly to 12 % at 85,800 s, ten minutes before the day
    // ends.
    for (double t = 600; t < 86400; t += 1800) readings.push_back({ws + t, 12 * t / 85800, reset, 0});
    readings.push_back({ws + 85800, 12, reset, 0});
    readings.push_back({ws + 86400 + 1800, 20, reset, 0});
    auto measured = PlanMath::dailyUsage(agg, readings, weekly(21, reset), ws + 86400 + 3600, UsageSettings{});
    ASSERT_EQ(measured.size(), 2u);
    EXPECT_FALSE(measured[0].isEstimate);
    EXPECT_NEAR(measured[0].pct, 12, 1e-9);
    // The current day runs up to the plan's 21 %, not the last reading's 20 %: 21 - 12 = 9.
    EXPECT_NEAR(measured[1].pct, 9, 1e-9);
    EXPECT_EQ(measured[0].budget, 20);
    // The 88 % left after day 0 is shared by four work days.
    EXPECT_NEAR(measured[1].budget, 22, 1e-9);
    EXPECT_EQ(measured[0].tokens, 300'000);

    // A past day whose last reading came two hours before its end, and nothing later.
    auto stale = PlanMath::dailyUsage(agg, {{ws + 3600, 5, reset, 0}, {ws + 79'200, 8, reset, 0}}, weekly(9, reset),
                                      ws + 86400 + 60, {});
    // With a two-hour gap at the end of the day, use in that gap could have gone unseen, so the
    // value is an estimate.
    EXPECT_TRUE(stale[0].isEstimate);
    auto later = PlanMath::dailyUsage(
        agg, {{ws + 3600, 5, reset, 0}, {ws + 79'200, 8, reset, 0}, {ws + 86400 + 30, 9, reset, 0}}, weekly(9, reset),
        ws + 86400 + 60, {});
    // One reading from the next day is enough to make day 0 measured, but its value stays at 8,
    // the last reading within the day.
    EXPECT_FALSE(later[0].isEstimate);
    EXPECT_EQ(later[0].pct, 8);
    // A drop gives a measured 0, never a negative value.
    auto drop = PlanMath::dailyUsage(agg, {{ws + 86400 - 60, 15, reset, 0}}, weekly(10, reset), ws + 86400 + 60, {});
    EXPECT_EQ(drop[1].pct, 0);
    EXPECT_FALSE(drop[1].isEstimate);

    // A week entry 59 s off still gives its tokens; 60 s off does not.
    agg.weekDays[0].t = ws + 59;
    EXPECT_EQ(PlanMath::dailyUsage(agg, {}, weekly(1, reset), ws + 10, {})[0].tokens, 300'000);
    // The shifted entry stays in agg for the rest of the test, so checks that need tokens on day 0
    // belong above.
    agg.weekDays[0].t = ws + 60;
    EXPECT_EQ(PlanMath::dailyUsage(agg, {}, weekly(1, reset), ws + 10, {})[0].tokens, 0);

    // A stale plan: all seven days, none today.
    auto past = PlanMath::dailyUsage(agg, {}, weekly(1, reset), reset + 3600, {});
    // An hour past the reset would be an eighth day, but the list ends at seven.
    ASSERT_EQ(past.size(), 7u);
    EXPECT_TRUE(std::none_of(past.begin(), past.end(), [](const auto& d) { return d.isToday; }));
}

} // namespace

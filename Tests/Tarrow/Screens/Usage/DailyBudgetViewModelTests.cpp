/*
 * Checks how the days of a plan week, today's figures and the settings become the daily budget's
 * note, ring, figures and table. The tests go through the local build helper, which fixes the
 * clock, time zone and locale, or call DailyBudget::barScale directly. The day list supplies the
 * budgets, the table rows and the week's totals, while PlanMath::Today supplies today's use and
 * share of the budget. Without today's figures the note remains, and an explanation takes the
 * place of the ring and table.
 */
#include "Screens/Usage/DailyBudgetViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;

// A fixed zone and locale keep weekday names and clock times the same on any machine.
const QTimeZone utc = QTimeZone::utc();
const QLocale british(QLocale::English, QLocale::UnitedKingdom);

UsageSettings workDays(int64_t count) {
    UsageSettings settings;
    settings.workDays = count;
    return settings;
}

// By default it is two days and an hour after monday, with default settings and Claude as the
// assistant, so a test names just the inputs it is about.
DailyBudgetViewModel build(const std::vector<PlanMath::DayUsage>& days, std::optional<PlanMath::Today> today,
                           UsageSettings settings = {}, Assistant assistant = Assistant::claude,
                           Instant now = monday + 2 * day + 3600) {
    return DailyBudgetViewModel::build({assistant, days, today, settings}, now, utc, british);
}

// With no days known, the whole limit is split: 100 / 5 gives 20%. The divisor is held between 1
// and 7, so 0 working days gives 100% and 9 gives 100 / 7, shown as 14%. The note still says 0 for
// none, but 7 for nine.
TEST(DailyBudget, TheHeaderNoteSharesWhatIsLeftOverTheWorkingDaysLeft) {
    struct Case {
        const char* what;
        std::vector<PlanMath::DayUsage> days;
        int64_t workDays;
        QString note;
    };
    // When today is in the list, its own budget is shown, as 23.04 becoming 23%. The working days
    // left count today: day index 1 of 5 leaves 4, index 4 leaves 1, and index 6 leaves 0.
    const std::vector<Case> cases = {
        {"no days, five working days", {}, 5, "Today 20% of the weekly limit: what’s left, shared over 5 working days"},
        {"no working days counts as one",
         {},
         0,
         "Today 100% of the weekly limit: what’s left, shared over 0 working days"},
        {"more than seven counts as seven",
         {},
         9,
         "Today 14% of the weekly limit: what’s left, shared over 7 working days"},
        {"the last working day",
         {dayOf(4, monday, 0, 33.3, true, true)},
         5,
         "Today 33% of the weekly limit: what’s left, shared over 1 working day"},
        {"no working days left this week",
         {dayOf(6, monday, 0, 0, false, true)},
         5,
         "Today 0% of the weekly limit: what’s left, shared over 0 working days"},
        {"today's own budget",
         {dayOf(0, monday, 0, 8, true, false), dayOf(1, monday, 0, 23.04, true, true)},
         5,
         "Today 23% of the weekly limit: what’s left, shared over 4 working days"},
    };
    // The note tells how the budget is shared out, with today's figures or without them.
    for (const Case& c : cases)
        for (const std::optional<PlanMath::Today>& today :
             {std::optional(PlanMath::Today{}), std::optional<PlanMath::Today>()})
            EXPECT_EQ(build(c.days, today, workDays(c.workDays)).note, c.note)
                << c.what << (today ? "" : ", without today");
}

// The explanation names the source of the reading, so it changes with the assistant. The note
// above it changes with the working days alone.
TEST(DailyBudget, WithoutTodayTheNoteStandsAboveWhereTheReadingComesFrom) {
    struct Case {
        Assistant assistant;
        int64_t workDays;
        QString note, emptyNote;
    };
    for (const Case& c : std::vector<Case>{
             {Assistant::claude, 5, "Today 20% of the weekly limit: what’s left, shared over 5 working days",
              "The daily budget needs a weekly limit reading, which the companion plugin provides."},
             {Assistant::codex, 5, "Today 20% of the weekly limit: what’s left, shared over 5 working days",
              "The daily budget needs a weekly limit reading, which Codex records with each reply."},
             {Assistant::claude, 0, "Today 100% of the weekly limit: what’s left, shared over 0 working days",
              "The daily budget needs a weekly limit reading, which the companion plugin provides."},
         }) {
        // Neither days nor today's figures are passed, as when there has been no weekly reading
        // yet.
        const auto vm = build({}, std::nullopt, workDays(c.workDays), c.assistant);
        EXPECT_EQ(vm.note, c.note);
        EXPECT_EQ(vm.emptyNote, c.emptyNote);
        // Neither the card nor the table.
        EXPECT_TRUE(vm.donut == DonutViewModel{});
        // Comparing with a default-constructed model proves that no field was filled in, including
        // fields added later if the comparison covers them.
        EXPECT_TRUE(vm.table == BudgetDaysViewModel{});
    }
}

TEST(DailyBudget, TodaysRingAndFigures) {
    struct Case {
        const char* what;
        double budget; // today's
        PlanMath::Today today;
        double fraction;
        QString used, usedNote, remainingLabel, remaining;
        std::optional<Theme::Paint> usedColor, remainingColor;
        Theme::Paint ring;
    };
    const Theme::Paint red = Theme::Token::red;
    const Theme::Paint amber = Theme::Token::amber;
    // What remains is the budget less the use: 20 - 10 leaves 10%. Below zero the label turns to
    // "Over budget by" and shows the size without a sign, so 20 - 30 gives 10% in red; exactly 0
    // still counts as available. The colour of the used figure follows the share of the budget,
    // which is why a day off, with a share of 0, keeps an ok ring while its overrun is red. The
    // flag in Today adds the star to the share, not to the note.
    const std::vector<Case> cases = {
        {"half used",
         20,
         {10, 50, false},
         0.5,
         "50% of budget",
         "10% of the weekly limit",
         "Available today",
         "10%",
         std::nullopt,
         std::nullopt,
         Theme::usage(UsageSettings::Level::ok)},
        {"exactly used up",
         20,
         {20, 100, true},
         1,
         "100% of budget *",
         "20% of the weekly limit",
         "Available today",
         "0%",
         red,
         std::nullopt,
         Theme::usage(UsageSettings::Level::red)},
        {"over budget",
         20,
         {30, 150, false},
         1.5,
         "150% of budget",
         "30% of the weekly limit",
         "Over budget by",
         "10%",
         red,
         red,
         Theme::usage(UsageSettings::Level::red)},
        {"amber",
         10,
         {8.5, 85, false},
         0.85,
         "85% of budget",
         "8.5% of the weekly limit",
         "Available today",
         "1.5%",
         amber,
         std::nullopt,
         Theme::usage(UsageSettings::Level::amber)},
        {"a day off used anyway",
         0,
         {4, 0, false},
         0,
         "0% of budget",
         "4% of the weekly limit",
         "Over budget by",
         "4%",
         std::nullopt,
         red,
         Theme::usage(UsageSettings::Level::ok)},
        {"usage above the whole limit",
         20,
         {120, 600, false},
         6,
         "600% of budget",
         "120% of the weekly limit",
         "Over budget by",
         "100%",
         red,
         red,
         Theme::usage(UsageSettings::Level::red)},
    };
    for (const Case& c : cases) {
        // The budget comes from the day and the use from Today, so both get the same use here. A
        // budget of 0 makes it a day off.
        const auto vm = build({dayOf(0, monday, c.today.used, c.budget, c.budget > 0, true)}, c.today);
        EXPECT_FALSE(vm.emptyNote) << c.what;
        // The fraction isn't capped at a full ring: 150% arrives as 1.5 and 600% as 6.
        EXPECT_DOUBLE_EQ(vm.donut.fraction, c.fraction) << c.what;
        EXPECT_EQ(vm.donut.color, c.ring) << c.what;
        EXPECT_EQ(vm.donut.accessibleName, QStringLiteral("Today’s budget: ") + vm.donut.label + " used") << c.what;
        EXPECT_EQ(vm.usedToday, (StatLineViewModel{"Used today", c.used, c.usedNote, c.usedColor})) << c.what;
        EXPECT_EQ(vm.remaining,
                  (StatLineViewModel{c.remainingLabel, c.remaining, "of the weekly limit", c.remainingColor}))
            << c.what;
    }
}

// The scale is the larger of the highest use and one and a half times the highest budget. A budget
// of 22 gives 33, so its mark stands at two thirds. No days, or nothing but zeros, give 1, which
// keeps the bar fractions from dividing by zero.
TEST(DailyBudget, TheBarScaleKeepsBarsInsideAndMarksWithinTwoThirds) {
    EXPECT_DOUBLE_EQ(DailyBudget::barScale({}), 1);
    EXPECT_DOUBLE_EQ(DailyBudget::barScale({dayOf(0, monday, 0, 0, false, true)}), 1);
    EXPECT_DOUBLE_EQ(
        DailyBudget::barScale({dayOf(0, monday, 12, 20, true, false), dayOf(1, monday, 5, 22, true, true)}), 33);
    // Here use decides: 45 is more than 1.5 × 20 = 30, so that bar fills the whole width.
    EXPECT_DOUBLE_EQ(DailyBudget::barScale({dayOf(0, monday, 45, 20, true, true)}), 45);
}

TEST(DailyBudget, TheDaysOfTheWeek) {
    // The week starts at the reset, 14:30 on a Monday; it is Wednesday 15:30.
    const Instant start = monday + 5.5 * 3600;
    const Instant now = start + 2 * day + 3600;
    // Index 4 is left out on purpose to show that titles follow the day's index, not its place in
    // the list: the fifth row is Day 6. The last flag, set on the second day, marks its weekly
    // figure with a star.
    const std::vector<PlanMath::DayUsage> days = {
        dayOf(0, start, 10, 20, true, false, 120'000), dayOf(1, start, 30, 22.5, true, false, 2'500'000, true),
        dayOf(2, start, 5, 20, true, true, 900), dayOf(3, start, 0, 20, true, false),
        dayOf(5, start, 0, 0, false, false)};
    const auto vm = build(days, PlanMath::Today{5, 25, false}, {}, Assistant::claude, now);
    ASSERT_EQ(vm.table.rows.size(), 5u);
    const BudgetDayRow& first = vm.table.rows[0];
    EXPECT_EQ(first.title, QStringLiteral("Day 1 · Monday"));
    EXPECT_FALSE(first.emphasised);
    EXPECT_EQ(first.detail, QStringLiteral("From Mon 14:30 · budget 20%"));
    // The scale for these days is 1.5 × 22.5 = 33.75, as the highest use, 30, is below it. Bar and
    // mark share it, so they can be compared across rows.
    EXPECT_DOUBLE_EQ(first.fraction, 10 / 33.75);
    EXPECT_DOUBLE_EQ(first.mark, 20 / 33.75);
    EXPECT_EQ(first.budgetUsed, QStringLiteral("50%"));
    EXPECT_EQ(first.weekly, QStringLiteral("10%"));
    EXPECT_EQ(first.tokens, QStringLiteral("120k"));

    const BudgetDayRow& second = vm.table.rows[1];
    // 30 used of a budget of 22.5 is 133%, over budget, so figure and bar are both red.
    EXPECT_EQ(second.budgetUsed, QStringLiteral("133%"));
    EXPECT_EQ(second.budgetUsedColor, Theme::usage(UsageSettings::Level::red));
    EXPECT_EQ(second.barColor, Theme::usage(UsageSettings::Level::red));
    EXPECT_EQ(second.weekly, QStringLiteral("30% *"));
    EXPECT_EQ(second.tokens, QStringLiteral("2.5M"));

    const BudgetDayRow& today = vm.table.rows[2];
    EXPECT_EQ(today.title, QStringLiteral("Day 3 · Wednesday (today)"));
    EXPECT_TRUE(today.emphasised);
    // Today's row leaves out the weekday that other rows give, as in "From Mon 14:30".
    EXPECT_EQ(today.detail, QStringLiteral("From 14:30 · budget 20%"));

    // Not started yet: no figure, but the bar is coloured by its use.
    const BudgetDayRow& tomorrow = vm.table.rows[3];
    EXPECT_EQ(tomorrow.budgetUsed, QStringLiteral("–"));
    EXPECT_FALSE(tomorrow.budgetUsedColor);
    EXPECT_EQ(tomorrow.barColor, Theme::usage(UsageSettings::Level::ok));

    const BudgetDayRow& dayOff = vm.table.rows[4];
    EXPECT_EQ(dayOff.title, QStringLiteral("Day 6 · Saturday"));
    EXPECT_EQ(dayOff.detail, QStringLiteral("Day off: no budget"));
    // A day off has no budget to measure against, so the bar is gray and a dash stands in for the
    // percentage.
    EXPECT_EQ(dayOff.barColor, Theme::Paint(Theme::Token::gray));
    EXPECT_EQ(dayOff.budgetUsed, QStringLiteral("–"));
}

TEST(DailyBudget, TheWeeksTotals) {
    struct Case {
        const char* what;
        std::vector<PlanMath::DayUsage> days;
        QString detail, budgetUsed, weekly;
        double fraction, mark;
        Theme::Paint bar;
    };
    // Totals are measured against the weekly limit, not the scale of the day bars. In the first
    // case 10 + 30 + 5 = 45 gives a bar of 0.45, the allowance is 40 + 20 = 60, and 45 / 60 gives
    // 75%. One starred day stars the sum. In the last, 130 / 92.5 gives 141%, and the bar stops at
    // 1. With an allowance of 0 a dash avoids the division.
    const std::vector<Case> cases = {
        // Allowance by day 2: the 40 used before it and its budget of (100 − 40) / 3.
        {"three days",
         {dayOf(0, monday, 10, 20, true, false), dayOf(1, monday, 30, 22.5, true, false, 0, true),
          dayOf(2, monday, 5, 20, true, true)},
         "Of the weekly limit · allowance so far 60%",
         "75%",
         "45% *",
         0.45,
         0.6,
         Theme::usage(UsageSettings::Level::ok)},
        // A day off after the working days adds nothing to an empty week.
        {"no allowance",
         {dayOf(6, monday, 0, 0, false, true)},
         "Of the weekly limit · allowance so far 0%",
         "–",
         "0%",
         0,
         0,
         Theme::usage(UsageSettings::Level::ok)},
        // 90 used before today and a budget of (100 − 90) / 4.
        {"use above the whole limit",
         {dayOf(0, monday, 90, 20, true, false), dayOf(1, monday, 40, 2.5, true, true)},
         "Of the weekly limit · allowance so far 93%",
         "141%",
         "130%",
         1,
         0.925,
         Theme::usage(UsageSettings::Level::red)},
    };
    for (const Case& c : cases) {
        // Today's figures are zero here, yet the totals aren't: they come from the day list.
        const auto vm = build(c.days, PlanMath::Today{0, 0, false});
        const BudgetDayRow& totals = vm.table.totals;
        EXPECT_EQ(totals.title, QStringLiteral("This week so far")) << c.what;
        EXPECT_EQ(totals.detail, c.detail) << c.what;
        EXPECT_EQ(totals.budgetUsed, c.budgetUsed) << c.what;
        EXPECT_EQ(totals.weekly, c.weekly) << c.what;
        EXPECT_DOUBLE_EQ(totals.fraction, c.fraction) << c.what;
        EXPECT_DOUBLE_EQ(totals.mark, c.mark) << c.what;
        EXPECT_EQ(totals.barColor, c.bar) << c.what;
    }
}

} // namespace

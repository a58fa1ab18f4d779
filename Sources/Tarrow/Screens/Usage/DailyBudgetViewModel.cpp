/*
 * Turns the days of the budget week and today's reading into the texts, fractions and colours of
 * the daily budget. `build` writes the note first, from the days and settings alone, and stops
 * there with an empty note when there is no reading for today; otherwise it goes on to the ring,
 * the two figures and the table. The day rows share one scale from `barScale`, while the totals
 * row is drawn against the whole weekly limit, so its bar can't be compared with theirs. Nothing
 * is kept between calls.
 */
#include "Screens/Usage/DailyBudgetViewModel.h"

#include "Kit/Fmt.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>

namespace {

QString pct(std::optional<double> value) { return QString::fromStdString(PlanMath::pct(value)); }
QString count(int64_t tokens) { return QString::fromStdString(PlanMath::count(tokens)); }

// Points into the caller's vector, so the result holds only while that vector lives unchanged.
// Null when no day is marked as today; the first one wins if several are.
const PlanMath::DayUsage* todayOf(const std::vector<PlanMath::DayUsage>& days) {
    auto found = std::find_if(days.begin(), days.end(), [](const PlanMath::DayUsage& day) { return day.isToday; });
    return found == days.end() ? nullptr : &*found;
}

QDateTime dateTime(Instant instant, const QTimeZone& zone) {
    // Rounds to the nearest millisecond, where a plain cast would cut the fraction off.
    return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
}

// The text colour of a figure at a level: the primary colour while it is fine.
std::optional<Theme::Paint> figureColor(UsageSettings::Level level) {
    switch (level) {
    case UsageSettings::Level::red: return Theme::Paint(Theme::Token::red);
    case UsageSettings::Level::amber: return Theme::Paint(Theme::Token::amber);
    case UsageSettings::Level::ok: break;
    }
    return std::nullopt;
}

// Guards the division by the budget in `dayRow`: a day off, or one with a budget of 0, has no
// share to work out.
bool budgeted(const PlanMath::DayUsage& day) { return day.budget > 0 && day.isWorkDay; }

// Bar and mark are divided by the same scale in every row, so their lengths compare across the
// days. With a scale of 30, a day that used 15 of a budget of 20 fills half the bar and has its
// mark at two thirds.
BudgetDayRow dayRow(const PlanMath::DayUsage& day, double scale, const UsageSettings& settings, Instant now,
                    const QTimeZone& zone, const QLocale& locale) {
    const QDateTime start = dateTime(day.t, zone);
    BudgetDayRow row;
    row.index = day.index;
    // The index counts from 0 and the title from 1, so index 2 is "Day 3". The weekday is that of
    // the day's start in `zone`.
    row.title = QStringLiteral("Day %1 · ").arg(day.index + 1) + locale.dayName(start.date().dayOfWeek()) +
                (day.isToday ? QStringLiteral(" (today)") : QString());
    row.emphasised = day.isToday;
    row.detail = day.isWorkDay ? QStringLiteral("From ") + Fmt::clock(start, dateTime(now, zone), zone, locale) +
                                     QStringLiteral(" · budget ") + pct(day.budget)
                               : QStringLiteral("Day off: no budget");
    row.fraction = day.pct / scale;
    row.mark = day.budget / scale;
    // The placeholder stays for days off, days without a budget and days still to come.
    row.budgetUsed = pct(std::nullopt);
    if (budgeted(day)) {
        // A share of the day's own budget, not of the week: 15 used of 20 gives 75, and the level
        // is chosen from that.
        const double use = day.pct / day.budget * 100;
        row.barColor = Theme::usage(settings.level(use));
        // A day that starts at this very moment counts as begun. A later one keeps the
        // placeholder, though its bar already has the colour of its level.
        if (!(day.t > now)) {
            row.budgetUsed = pct(use);
            row.budgetUsedColor = Theme::usage(settings.level(use));
        }
    }
    row.weekly = pct(day.pct) + (day.isEstimate ? QStringLiteral(" *") : QString());
    row.tokens = count(day.tokens);
    return row;
}

// Drawn against the weekly limit itself: 45 used with an allowance of 60 fills 0.45 of the bar,
// puts the mark at 0.6 and gives a budget used of 75.
BudgetDayRow totalsRow(const std::vector<PlanMath::DayUsage>& days, const UsageSettings& settings) {
    const DailyBudget::WeekFigures week = DailyBudget::weekFigures(days, settings.workDays);
    // One estimated day is enough to mark the week's total as an estimate.
    const bool estimated = std::any_of(days.begin(), days.end(), [](const auto& day) { return day.isEstimate; });
    BudgetDayRow row;
    // Sets the totals apart from the days, whose titles take the index as counting from 0.
    row.index = -1;
    row.title = QStringLiteral("This week so far");
    row.emphasised = true;
    row.detail = QStringLiteral("Of the weekly limit · allowance so far ") + pct(std::min(week.allowance, 100.0));
    // Bar and mark stop at the end of the track, while `weekly` is written from the uncapped use.
    row.fraction = std::min(week.used / 100, 1.0);
    row.barColor = Theme::usage(settings.level(week.ratio));
    row.mark = std::min(week.allowance / 100, 1.0);
    row.budgetUsed = pct(std::nullopt);
    // Without an allowance the ratio is a stand-by 0, not a measured one, so the figure keeps its
    // placeholder.
    if (week.allowance > 0) {
        row.budgetUsed = pct(week.ratio);
        row.budgetUsedColor = Theme::usage(settings.level(week.ratio));
    }
    row.weekly = pct(week.used) + (estimated ? QStringLiteral(" *") : QString());
    row.tokens = count(week.tokens);
    return row;
}

} // namespace

namespace DailyBudget {

double todayBudget(const std::vector<PlanMath::DayUsage>& days, int64_t workDays) {
    if (const PlanMath::DayUsage* today = todayOf(days)) return today->budget;
    // The limits on the working days keep the division off 0: 5 days give 20, 0 days give 100, and
    // 9 count as 7.
    return 100.0 / static_cast<double>(std::min<int64_t>(std::max<int64_t>(workDays, 1), 7));
}

int64_t workingDaysLeft(const std::vector<PlanMath::DayUsage>& days, int64_t workDays) {
    const PlanMath::DayUsage* today = todayOf(days);
    // The index counts from 0, which keeps today in the count: 5 working days with today at index
    // 2 leave 3, and index 5 or 6 leaves 0. `isWorkDay` isn't looked at, so the days off are taken
    // to come last in the week. Without a today, the full number is left.
    return std::max<int64_t>(std::min<int64_t>(workDays, 7) - (today ? today->index : 0), 0);
}

// A largest use of 12 and a largest budget of 20 give 30; a use of 40 gives 40. The 1 keeps
// `dayRow` from dividing by 0 when nothing is used or budgeted.
double barScale(const std::vector<PlanMath::DayUsage>& days) {
    double largestUse = 0;
    double largestBudget = 0;
    for (const PlanMath::DayUsage& day : days) {
        largestUse = std::max(largestUse, day.pct);
        largestBudget = std::max(largestBudget, day.budget);
    }
    return std::max({1.0, largestUse, 1.5 * largestBudget});
}

WeekFigures weekFigures(const std::vector<PlanMath::DayUsage>& days, int64_t workDays) {
    WeekFigures week;
    // The highest index is searched for instead of read from the last element, so the order of the
    // days doesn't matter here.
    int last = -1;
    for (const PlanMath::DayUsage& day : days) {
        week.used += day.pct;
        week.tokens = addTokens(week.tokens, day.tokens);
        last = std::max(last, day.index);
    }
    const std::vector<double> levels = PlanMath::allowanceLevels(days, workDays);
    // The levels are looked up by day index. With no days `last` is still -1, and testing that
    // first keeps the cast from turning it into a huge index; an index past the end leaves the
    // allowance at 0.
    if (last >= 0 && static_cast<size_t>(last) < levels.size()) week.allowance = levels[static_cast<size_t>(last)];
    week.ratio = week.allowance > 0 ? week.used / week.allowance * 100 : 0;
    return week;
}

} // namespace DailyBudget

// The headings follow the fields of a row: title and detail, bar with mark, budget used, weekly,
// tokens.
const QStringList BudgetDaysViewModel::headers = {
    QStringLiteral("Day"), QStringLiteral("Used against its budget (the mark)"), QStringLiteral("Budget used"),
    QStringLiteral("Weekly limit"), QStringLiteral("Tokens")};

DailyBudgetViewModel DailyBudgetViewModel::build(const Inputs& in, Instant now, const QTimeZone& zone,
                                                 const QLocale& locale) {
    DailyBudgetViewModel vm;
    // The note tells how the budget is shared out, so it stands with or without a reading:
    // without one, the week's limit over the working days.
    const double budget = DailyBudget::todayBudget(in.days, in.settings.workDays);
    const int64_t left = DailyBudget::workingDaysLeft(in.days, in.settings.workDays);
    vm.note = QStringLiteral("Today ") + pct(budget) +
              QStringLiteral(" of the weekly limit: what’s left, shared over ") + QString::number(left) +
              QStringLiteral(" working day") + (left == 1 ? QString() : QStringLiteral("s"));
    if (!in.today) {
        vm.emptyNote =
            in.assistant == Assistant::codex
                ? QStringLiteral("The daily budget needs a weekly limit reading, which Codex records with each reply.")
                : QStringLiteral("The daily budget needs a weekly limit reading, which the companion plugin provides.");
        return vm;
    }
    const PlanMath::Today& today = *in.today;
    const UsageSettings::Level level = in.settings.level(today.pctOfBudget);
    // Not capped: a use of 125% of the budget gives 1.25, which the ring needs to show the excess.
    vm.donut.fraction = today.pctOfBudget / 100;
    vm.donut.color = Theme::usage(level);
    vm.donut.label = pct(today.pctOfBudget);
    vm.donut.accessibleName = QStringLiteral("Today’s budget: ") + vm.donut.label + QStringLiteral(" used");

    vm.usedToday = {
        QStringLiteral("Used today"),
        pct(today.pctOfBudget) + QStringLiteral(" of budget") + (today.isEstimate ? QStringLiteral(" *") : QString()),
        pct(today.used) + QStringLiteral(" of the weekly limit"), figureColor(level)};
    // In points of the weekly limit, as both sides are: a budget of 20 with 15 used leaves 5, and
    // with 26 used gives -6, shown as 6 over. Exactly 0 still counts as available.
    const double remaining = budget - today.used;
    if (remaining < 0)
        vm.remaining = {QStringLiteral("Over budget by"), pct(-remaining), QStringLiteral("of the weekly limit"),
                        Theme::Paint(Theme::Token::red)};
    else
        vm.remaining = {QStringLiteral("Available today"), pct(remaining), QStringLiteral("of the weekly limit"),
                        std::nullopt};

    // Must cover all the days before the first row is made, or the bars would not share one scale.
    const double scale = DailyBudget::barScale(in.days);
    for (const PlanMath::DayUsage& day : in.days)
        vm.table.rows.push_back(dayRow(day, scale, in.settings, now, zone, locale));
    vm.table.totals = totalsRow(in.days, in.settings);
    return vm;
}

#pragma once
// The daily budget of the Overview tab: what is left of the weekly limit shared over the
// working days left, today's use against today's share (a ring and two figures) and the days
// of the budget week in a table with the week's totals. Every figure is one the model has
// already worked out; here they are chosen, compared, written and coloured.

#include "Kit/UsageLevelColors.h"
#include "Model/UsageSource.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace DailyBudget {

// Today's budget B: the budget of the day that is today, else 100 / the working days (1 to 7).
double todayBudget(const std::vector<PlanMath::DayUsage>& days, int64_t workDays);
// The working days left N, today included: the working days less today's index, at least 0.
int64_t workingDaysLeft(const std::vector<PlanMath::DayUsage>& days, int64_t workDays);
// The scale S every day bar is a share of: at least 1, the largest day's use and 1.5 × the
// largest budget, so no bar overflows and no budget mark lies past two thirds.
double barScale(const std::vector<PlanMath::DayUsage>& days);

// The week so far: W the use, T the tokens, A the allowance by the last day given, and Q the
// use against that allowance (0 without one).
struct WeekFigures {
    double used = 0;
    int64_t tokens = 0;
    double allowance = 0;
    double ratio = 0;
    bool operator==(const WeekFigures&) const = default;
};
WeekFigures weekFigures(const std::vector<PlanMath::DayUsage>& days, int64_t workDays);

} // namespace DailyBudget

// A label, a large figure and a note under it. A colour of none is the primary text colour.
struct StatLineViewModel {
    QString label;
    QString value;
    QString note;
    std::optional<Theme::Paint> color;
    bool operator==(const StatLineViewModel&) const = default;
};

// The ring of today's budget; a fraction above 1 adds an outer arc for the excess.
struct DonutViewModel {
    double fraction = 0;
    Theme::Paint color = Theme::Token::accent;
    QString label;
    QString accessibleName;
    bool operator==(const DonutViewModel&) const = default;
};

// One line of the budget table: a day, or the week's totals.
struct BudgetDayRow {
    int index = 0;
    QString title; // "Day 3 · Wednesday (today)"
    bool emphasised = false;
    QString detail;      // "From 09:00 · budget 20%", "Day off: no budget"
    double fraction = 0; // of the bar
    Theme::Paint barColor = Theme::Token::gray;
    double mark = 0;                             // the budget or allowance mark, a share of the bar
    QString budgetUsed;                          // "–" when there is none
    std::optional<Theme::Paint> budgetUsedColor; // none: the secondary text colour
    QString weekly;
    QString tokens;
    bool operator==(const BudgetDayRow&) const = default;
};

struct BudgetDaysViewModel {
    static const QStringList headers;
    std::vector<BudgetDayRow> rows;
    BudgetDayRow totals;
    bool operator==(const BudgetDaysViewModel&) const = default;
};

struct DailyBudgetViewModel {
    QString note;
    std::optional<QString> emptyNote; // without today's figures, instead of everything below
    DonutViewModel donut;
    StatLineViewModel usedToday;
    StatLineViewModel remaining;
    BudgetDaysViewModel table;

    struct Inputs {
        Assistant assistant = Assistant::claude;
        std::vector<PlanMath::DayUsage> days;
        std::optional<PlanMath::Today> today;
        UsageSettings settings;
    };
    static DailyBudgetViewModel build(const Inputs& in, Instant now,
                                      const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                      const QLocale& locale = QLocale());
    bool operator==(const DailyBudgetViewModel&) const = default;
};

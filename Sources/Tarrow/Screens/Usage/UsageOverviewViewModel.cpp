/*
 * Turns a usage source, the settings and the current time into the texts and rows the Overview
 * shows. build passes the source to limitRows for the plan limits, to the other view models for
 * their sections and, when there is an aggregate, to thisComputerSection for the token cards.
 * Missing readings become placeholder rows, a banner or an absent section, so the view needs no
 * knowledge of why something is lacking. Claude and Codex differ in wording and in what a missing
 * 5-hour window leads to.
 */
#include "Screens/Usage/UsageOverviewViewModel.h"

#include "Kit/Fmt.h"
#include "Usage/UsageText.h"

#include <cmath>

namespace {

QString count(int64_t tokens) { return QString::fromStdString(PlanMath::count(tokens)); }
// Takes an optional so that a missing reading goes through the same formatter as a real
// percentage.
QString pct(std::optional<double> value) { return QString::fromStdString(PlanMath::pct(value)); }

// Bundles what each time text needs. zone and locale are references, so a Clock must not outlive
// the build call that made it.
struct Clock {
    Instant now;
    const QTimeZone& zone;
    const QLocale& locale;

    QDateTime at(Instant instant) const {
        return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
    }
    QString clock(Instant instant) const { return Fmt::clock(at(instant), at(now), zone, locale); }
    QString dayAndMonth(Instant instant) const { return locale.toString(at(instant).date(), QStringLiteral("d MMM")); }
};

// Rows come in a fixed order: session, today, week, then the per-model limits. Today and the week
// are added even without a reading, with a note in place of the figures.
std::vector<LimitRowViewModel> limitRows(const UsageSource& source, const UsageSettings& settings, const Clock& clock) {
    const bool codex = source.assistant == Assistant::codex;
    const PlanWindow* fiveHour = source.plan ? source.plan->fiveHour() : nullptr;
    const PlanWindow* week = source.plan ? source.plan->week() : nullptr;
    std::vector<LimitRowViewModel> rows;
    // Codex gets a session row only when its plan reports a 5-hour window; Claude gets one
    // regardless, without a percentage until there is a reading.
    if (fiveHour || !codex)
        rows.push_back(
            LimitRowViewModel::build(QStringLiteral("five_hour"), QStringLiteral("Current session"),
                                     LimitRows::resets(fiveHour ? fiveHour->resetsAt : std::nullopt, clock.now,
                                                       QStringLiteral("5-hour window"), clock.zone, clock.locale),
                                     fiveHour ? std::optional(fiveHour->percentUsed) : std::nullopt, settings));

    QString todayNote = QStringLiteral("Daily budget · needs a weekly reading");
    std::optional<double> todayPct;
    if (source.today) {
        // The day flagged isToday supplies the start, which follows the weekly reset and not
        // midnight. If no day is flagged, the current time stands in.
        Instant start = clock.now;
        for (const PlanMath::DayUsage& day : source.days)
            if (day.isToday) {
                start = day.t;
                break;
            }
        todayNote = QStringLiteral("Since ") + clock.clock(start) + QStringLiteral(" · ") +
                    pct(source.today->pctOfBudget) + QStringLiteral(" of daily budget used") +
                    (source.today->isEstimate ? QStringLiteral(" *") : QString());
        // The bar and the note use the same percentage, so they can't disagree. Without
        // source.today it stays empty and the row keeps the note about the weekly reading.
        todayPct = source.today->pctOfBudget;
    }
    rows.push_back(
        LimitRowViewModel::build(QStringLiteral("today"), QStringLiteral("Today"), todayNote, todayPct, settings));
    rows.push_back(
        LimitRowViewModel::build(QStringLiteral("seven_day"), QStringLiteral("This week"),
                                 LimitRows::resets(week ? week->resetsAt : std::nullopt, clock.now,
                                                   QStringLiteral("Weekly · all models"), clock.zone, clock.locale),
                                 week ? std::optional(week->percentUsed) : std::nullopt, settings));
    // Per-model limits follow the general ones, in the order modelRows returns them.
    for (LimitRowViewModel& row :
         LimitRows::modelRows(source.plan, settings, clock.now, clock.zone, clock.locale, QStringLiteral(" this week")))
        rows.push_back(std::move(row));
    return rows;
}

UsageOverviewViewModel::ThisComputer thisComputerSection(const UsageSource& source, const Aggregate& agg,
                                                         bool connectorInstalled, const Clock& clock) {
    const bool codex = source.assistant == Assistant::codex;
    UsageOverviewViewModel::ThisComputer section;
    section.note =
        (codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code")) + QStringLiteral(" tokens on this computer");
    const PlanWindow* week = source.plan ? source.plan->week() : nullptr;
    // Days and weeks are counted from the weekly reset, so without one no total has a meaningful
    // start. The section then returns early with its note and a banner, leaving cards and
    // explanation empty. Codex gets an information banner without a button; Claude gets a warning,
    // with a "Set up…" button only while the connector isn't installed.
    if (!week || !week->resetsAt) {
        if (codex)
            section.banner =
                UsageBannerViewModel{Theme::Token::accent, QStringLiteral("Totals need a reading of your Codex plan"),
                                     QStringLiteral("Your days and weeks run from your plan’s weekly reset, which "
                                                    "Codex records with each reply."),
                                     true, UsageBannerViewModel::Action::none};
        else
            section.banner = UsageBannerViewModel{
                Theme::Token::amber, QStringLiteral("Totals need a reading of your plan"),
                connectorInstalled
                    ? QStringLiteral(
                          "Your days and weeks run from your plan’s weekly reset, which only a Claude session "
                          "can read. Open one and the companion plugin will pass it on.")
                    : QStringLiteral(
                          "Your days and weeks run from your plan’s weekly reset, which only a Claude session "
                          "can read. The companion plugin passes it to this app."),
                false, connectorInstalled ? UsageBannerViewModel::Action::none : UsageBannerViewModel::Action::setUp};
        return section;
    }
    // source.plan can be dereferenced without a check from here on, because week was found through
    // it.
    const bool fiveHour = source.plan->fiveHour() != nullptr;
    if (fiveHour)
        section.cards.push_back({QStringLiteral("Current session"), count(agg.session.total()),
                                 QStringLiteral("Since ") + clock.clock(agg.sessionStart), inOut(agg.session)});
    else if (!codex)
        section.cards.push_back({QStringLiteral("Current session"), pct(std::nullopt),
                                 QStringLiteral("Needs a 5-hour reading"), std::nullopt});
    // Each card's start comes from the aggregate, the same object as its total, so the "Since"
    // note and the figure describe one period.
    section.cards.push_back({QStringLiteral("Today"), count(agg.today.total()),
                             QStringLiteral("Since ") + clock.clock(agg.todayStart), inOut(agg.today)});
    section.cards.push_back({QStringLiteral("This week"), count(agg.week.total()),
                             QStringLiteral("Since ") + clock.clock(agg.weekStart), inOut(agg.week)});
    // 604,800 seconds are seven days of 86,400. A week that began on 15 May gives "8 May to 15
    // May": the end date is the reset itself, where this week's card begins.
    section.cards.push_back(
        {QStringLiteral("Last week"), count(agg.lastWeek.total()),
         clock.dayAndMonth(agg.weekStart - 604'800) + QStringLiteral(" to ") + clock.dayAndMonth(agg.weekStart),
         inOut(agg.lastWeek)});
    // Converted to the chosen time zone first, as both the weekday and the time of the reset
    // depend on it.
    const QDateTime start = clock.at(agg.weekStart);
    section.explanation = QStringLiteral("Days and weeks here run from your plan’s weekly reset, ") +
                          clock.locale.dayName(start.date().dayOfWeek()) + QLatin1Char(' ') +
                          Fmt::shortTime(start.time(), clock.locale) +
                          QStringLiteral(", not from midnight or Monday, so they line up with your limits above.");
    return section;
}

} // namespace

// Cache writes and reads are joined into one figure: 200,000 written and 1,000,000 read show as
// 1.2M cache.
QString inOut(const TokenBucket& tokens) {
    return count(tokens.input) + QStringLiteral(" in · ") + count(tokens.output) + QStringLiteral(" out · ") +
           count(addTokens(tokens.cacheWrite, tokens.cacheRead)) + QStringLiteral(" cache");
}

// Explains the star that limitRows puts after today's percentage when the reading is an estimate.
const QString UsageOverviewViewModel::footnote = QStringLiteral(
    "* Estimated: the weekly limit is shared out by each day’s share of tokens until the app has a reading from that "
    "day.");

UsageOverviewViewModel UsageOverviewViewModel::build(const Inputs& in, Instant now, const QTimeZone& zone,
                                                     const QLocale& locale) {
    // Stands in for a null source, so the code below can read fields without checking. It is
    // static because source may refer to it for the whole call, and const because calls share it.
    static const UsageSource empty;
    const UsageSource& source = in.source ? *in.source : empty;
    const Clock clock{now, zone, locale};
    UsageOverviewViewModel vm;
    vm.limitsNote = source.assistant == Assistant::codex
                        ? QStringLiteral("Shared with Codex cloud tasks and ChatGPT Work")
                        : QStringLiteral("Across all your devices");
    vm.limits = limitRows(source, in.settings, clock);
    vm.otherUse = OtherUseViewModel::build(source);
    vm.budget =
        DailyBudgetViewModel::build({source.assistant, source.days, source.today, in.settings}, now, zone, locale);
    vm.allowance = WeekAllowanceChartViewModel::build(source, source.days, in.settings, now);
    // Without an aggregate thisComputer stays empty, which the view takes as the sign to hide the
    // whole section, hourly chart included. That differs from a missing weekly reset, where the
    // section is present and carries a banner.
    if (source.agg) vm.thisComputer = thisComputerSection(source, *source.agg, in.connectorInstalled, clock);
    return vm;
}

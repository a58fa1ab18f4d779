/*
 * Turns a usage source and a chosen period into the finished texts, fractions and flags of the
 * Projects tab. The build step takes the groups from ProjectsPeriod::shown, finds one largest
 * figure across them for the gauges, then makes a block per group. The same period selects the
 * session figures, the group totals, the day note and the empty note, so these agree with each
 * other.
 */
#include "Screens/Usage/ProjectsTabViewModel.h"

#include "Kit/Fmt.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>

namespace {

using ProjectsPeriod::Period;

QString count(int64_t tokens) { return QString::fromStdString(PlanMath::count(tokens)); }
QString fromStd(const std::string& text) { return QString::fromStdString(text); }

QDateTime dateTime(Instant instant, const QTimeZone& zone) {
    // Rounds to the nearest millisecond; cutting off the fraction could turn a time that is a hair
    // under midnight into the day before.
    return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
}

// The reference points into row and is valid only as long as row is. The 14-day case leaves the
// switch for the last return, so every path has a result.
const TokenBucket& bucket(const PlanMath::SessionUsage& row, Period period) {
    switch (period) {
    case Period::today: return row.today;
    case Period::yesterday: return row.yesterday;
    case Period::week: return row.week;
    case Period::fourteenDays: break;
    }
    return row.fourteenDays;
}

QString groupingNote(const ProjectsTabViewModel::Inputs& in, const UsageSource& source) {
    if (source.assistant == Assistant::codex)
        return QStringLiteral(
            "Each Codex session by its title, grouped by how it was run. Subagents and sessions no "
            "longer listed are summed per project.");
    if (!in.desktopAppPresent)
        return QStringLiteral(
            "Each session by its own title, grouped by how it was run. Sidebar groups come from the Claude "
            "desktop app, which has no Linux version.");
    // Two things can be absent: the pointer, when no connector was given, and the state inside the
    // optional. Both are checked before the sidebar is read.
    if (in.connector && *in.connector && !(*in.connector)->sidebar.empty())
        return QStringLiteral(
            "Desktop app sessions titled and grouped as in its sidebar; terminal and IDE sessions by "
            "their own titles.");
    return QStringLiteral(
        "Desktop app sessions titled as in its sidebar; terminal and IDE sessions by their own titles. "
        "Sidebar groups appear once a Code session in the desktop app passes them on.");
}

} // namespace

namespace ProjectsPeriod {

QStringList titles(Instant now, const QTimeZone& zone, const QLocale& locale) {
    // Steps back one calendar day in the given zone, not 24 hours, so a clock change cannot give
    // the wrong name. The titles follow the order of Period, whose number serves as the picker's
    // index.
    const QDate yesterday = dateTime(now, zone).date().addDays(-1);
    return {QStringLiteral("Today"), locale.dayName(yesterday.dayOfWeek()), QStringLiteral("This week"),
            QStringLiteral("14 days")};
}

int64_t value(const PlanMath::SessionUsage& row, Period period) { return bucket(row, period).total(); }

int64_t groupTotal(const PlanMath::UsageGroup& group, Period period) {
    switch (period) {
    case Period::today: return group.today;
    case Period::yesterday: return group.yesterday;
    case Period::week: return group.week;
    case Period::fourteenDays: break;
    }
    return group.fourteenDays;
}

std::vector<PlanMath::UsageGroup> shown(const std::vector<PlanMath::UsageGroup>& groups, Period period) {
    if (period == Period::week || period == Period::fourteenDays) return groups;
    std::vector<PlanMath::UsageGroup> kept;
    for (const PlanMath::UsageGroup& group : groups) {
        // Works on a copy, so the source's groups stay whole for the other periods. Rows with 0,
        // 500 and 900 tokens become 900, 500; equal figures keep their order, and the groups
        // themselves are not reordered.
        PlanMath::UsageGroup copy = group;
        std::erase_if(copy.rows, [&](const PlanMath::SessionUsage& row) { return value(row, period) <= 0; });
        if (copy.rows.empty()) continue;
        std::stable_sort(copy.rows.begin(), copy.rows.end(),
                         [&](const auto& a, const auto& b) { return value(a, period) > value(b, period); });
        kept.push_back(std::move(copy));
    }
    return kept;
}

} // namespace ProjectsPeriod

ProjectsTabViewModel ProjectsTabViewModel::build(const Inputs& in, Instant now, const QTimeZone& zone,
                                                 const QLocale& locale) {
    static const UsageSource empty;
    const UsageSource& source = in.source ? *in.source : empty;
    const Period period = in.period;
    ProjectsTabViewModel vm;
    vm.note = groupingNote(in, source);
    vm.periods = ProjectsPeriod::titles(now, zone, locale);
    vm.period = static_cast<int>(period);
    if (source.agg && (period == Period::today || period == Period::yesterday)) {
        // Yesterday's note ends where today's begins: 86'400 is the seconds of one day, taken off
        // the same start.
        const Instant start = source.agg->todayStart;
        auto clock = [&](Instant instant) {
            return Fmt::clock(dateTime(instant, zone), dateTime(now, zone), zone, locale);
        };
        vm.dayNote = period == Period::today ? QStringLiteral("From ") + clock(start)
                                             : clock(start - 86'400) + QStringLiteral(" to ") + clock(start);
    }

    const std::vector<PlanMath::UsageGroup> groups = ProjectsPeriod::shown(source.groups, period);
    // The largest figure is taken over all shown groups, folded ones included, so folding one does
    // not resize the gauges of the rest. With a largest of 2,000, a session of 500 fills 0.25.
    int64_t largest = 0;
    bool anyRow = false;
    for (const PlanMath::UsageGroup& group : groups)
        for (const PlanMath::SessionUsage& row : group.rows) {
            anyRow = true;
            largest = std::max(largest, ProjectsPeriod::value(row, period));
        }
    const double scale = anyRow ? static_cast<double>(largest) : 1;

    // Without an aggregate the history is still being read; with one, there is no use to show. The
    // week shares the 14-day note because shown returns the same unfiltered groups for both.
    if (groups.empty()) {
        if (!source.agg) vm.emptyNote = QStringLiteral("Reading your history…");
        else if (period == Period::today) vm.emptyNote = QStringLiteral("No usage yet today.");
        else if (period == Period::yesterday) vm.emptyNote = QStringLiteral("No usage yesterday.");
        else vm.emptyNote = QStringLiteral("No usage in the last 14 days.");
    }
    const bool longPeriod = period == Period::week || period == Period::fourteenDays;
    for (const PlanMath::UsageGroup& group : groups) {
        ProjectGroupViewModel block;
        block.name = fromStd(group.name);
        // Comes from the group's own total, not from its rows, so a folded group still shows it.
        block.total = count(ProjectsPeriod::groupTotal(group, period));
        block.folded = in.collapsedGroups.count(group.name) > 0;
        block.toggle = block.folded ? QStringLiteral("Show") : QStringLiteral("Hide");
        if (!block.folded)
            for (const PlanMath::SessionUsage& row : group.rows) {
                // A week's rows are not filtered, so each of them may be zero; the scale is then 0
                // and the gauge stays at 0 instead of dividing by it.
                const int64_t figure = ProjectsPeriod::value(row, period);
                block.rows.push_back(
                    {fromStd(row.key), fromStd(row.title),
                     fromStd(row.project) + (row.isArchived ? QStringLiteral(" · archived") : QString()),
                     scale > 0 ? static_cast<double>(figure) / scale : 0, count(figure),
                     longPeriod ? QStringLiteral("today ") + count(row.today.total()) : QString()});
            }
        vm.groups.push_back(std::move(block));
    }
    return vm;
}

/*
 * Checks the project list of the usage screen: which sessions and groups a period shows, their
 * order, bar lengths and totals, and the notes around them. The helpers make sessions, add them up
 * into groups and put those in a UsageSource, which the local build function passes on with a
 * fixed clock, time zone and locale. The tests then vary the period, the folded groups, the zone
 * or the connector state and compare the finished texts.
 */
#include "Screens/Usage/ProjectsTabViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;
using ProjectsPeriod::Period;

// Zone and locale are fixed so that weekday names and clock times come out the same on any
// machine.
const QTimeZone utc = QTimeZone::utc();
const QLocale british(QLocale::English, QLocale::UnitedKingdom);

// Puts the whole count in the first field. The fifth, 7 here, is not part of total(), so the sums
// expected below stay round.
TokenBucket tokens(int64_t total) { return TokenBucket{total, 0, 0, 0, 7}; }

// The figures are set independently and need not add up: today may be 60 in a week of 60 or 5 in a
// week of 400. Fourteen days is twice the week, so that period has its own numbers but the same
// proportions.
PlanMath::SessionUsage session(std::string key, int64_t today, int64_t yesterday, int64_t week, bool archived = false) {
    PlanMath::SessionUsage row;
    row.key = key;
    row.title = "Session " + key;
    row.project = "app";
    row.isArchived = archived;
    row.today = tokens(today);
    row.yesterday = tokens(yesterday);
    row.week = tokens(week);
    row.fourteenDays = tokens(week * 2);
    return row;
}

PlanMath::UsageGroup group(std::string name, std::vector<PlanMath::SessionUsage> rows) {
    PlanMath::UsageGroup g;
    g.name = std::move(name);
    g.rows = std::move(rows);
    // Goes over g.rows because the parameter has already been moved from. Summing here keeps a
    // group's totals in step with its sessions, as the view model is handed both.
    for (const auto& row : g.rows) {
        g.today += row.today.total();
        g.yesterday += row.yesterday.total();
        g.week += row.week.total();
        g.fourteenDays += row.fourteenDays.total();
    }
    return g;
}

// "Work" has a session without use today (a), an archived one (b) and one with use today alone
// (c), and its weekly figures of 100, 200 and 60 are in no sorted order. "Idle" has no use at all,
// and "Terminal (CLI)" holds the largest week, 400.
UsageSource sourceWithGroups() {
    UsageSource source;
    source.agg = Aggregate{};
    source.agg->todayStart = monday;
    source.groups = {group("Work", {session("a", 0, 50, 100), session("b", 30, 0, 200, true), session("c", 60, 0, 60)}),
                     group("Idle", {session("d", 0, 0, 0)}), group("Terminal (CLI)", {session("e", 5, 5, 400)})};
    return source;
}

// The input keeps a pointer to the source, so the source has to live until the call returns; a
// temporary passed in the same expression does. The true stands for the desktop app being there,
// the nullptr for no connector state.
ProjectsTabViewModel build(const UsageSource& source, Period period, std::set<std::string> folded = {},
                           Instant now = monday + 3600, const QTimeZone& zone = utc) {
    return ProjectsTabViewModel::build({&source, period, std::move(folded), true, nullptr}, now, zone, british);
}

QStringList ids(const ProjectGroupViewModel& group) {
    QStringList list;
    for (const auto& row : group.rows) list << row.id;
    return list;
}

// Today, session a has 0 and drops out, then c with 60 comes before b with 30, making 90.
// Yesterday leaves a alone in "Work" with its 50.
TEST(ProjectsTab, OneDayPeriodsKeepOnlySessionsWithUseMostFirst) {
    const UsageSource source = sourceWithGroups();
    const auto today = build(source, Period::today);
    ASSERT_EQ(today.groups.size(), 2u); // "Idle" has no use today
    EXPECT_EQ(today.groups[0].name, QStringLiteral("Work"));
    EXPECT_EQ(ids(today.groups[0]), (QStringList{"c", "b"}));
    EXPECT_EQ(today.groups[0].total, QStringLiteral("90"));
    EXPECT_EQ(today.groups[0].rows[1].detail, QStringLiteral("app · archived"));
    // A row's extra "today" text stays empty in a one-day period; the longer periods fill it in.
    EXPECT_EQ(today.groups[0].rows[0].today, QString());
    // The gauges share one scale: the largest session of the whole tab is full.
    EXPECT_DOUBLE_EQ(today.groups[0].rows[0].fraction, 1);
    EXPECT_DOUBLE_EQ(today.groups[1].rows[0].fraction, 5.0 / 60);

    const auto yesterday = build(source, Period::yesterday);
    ASSERT_EQ(yesterday.groups.size(), 2u);
    EXPECT_EQ(ids(yesterday.groups[0]), (QStringList{"a"}));
    EXPECT_EQ(yesterday.groups[0].total, QStringLiteral("50"));
}

// Nothing is filtered or sorted here: "Idle" keeps its row at 0, and a, b, c stay in the given
// order although b has the most use.
TEST(ProjectsTab, LongerPeriodsShowTheGroupsAsGiven) {
    const UsageSource source = sourceWithGroups();
    for (Period period : {Period::week, Period::fourteenDays}) {
        const auto vm = build(source, period);
        ASSERT_EQ(vm.groups.size(), 3u);
        EXPECT_EQ(ids(vm.groups[0]), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(vm.groups[1].rows[0].value, QStringLiteral("0"));
        EXPECT_EQ(vm.groups[1].rows[0].fraction, 0);
        EXPECT_EQ(vm.groups[0].rows[2].today, QStringLiteral("today 60"));
        EXPECT_EQ(vm.groups[1].rows[0].today, QStringLiteral("today 0"));
        EXPECT_FALSE(vm.dayNote);
    }
    EXPECT_DOUBLE_EQ(build(source, Period::week).groups[2].rows[0].fraction, 1);
}

// Folding empties the group's rows in the view model but keeps its header, so the scale has to be
// taken from the source's sessions, not from the rows shown.
TEST(ProjectsTab, AFoldedGroupHidesItsRowsButStillCountsForTheScale) {
    const UsageSource source = sourceWithGroups();
    const auto vm = build(source, Period::week, {"Terminal (CLI)"});
    EXPECT_TRUE(vm.groups[2].folded);
    EXPECT_EQ(vm.groups[2].toggle, QStringLiteral("Show"));
    EXPECT_TRUE(vm.groups[2].rows.empty());
    EXPECT_EQ(vm.groups[0].toggle, QStringLiteral("Hide"));
    EXPECT_DOUBLE_EQ(vm.groups[0].rows[1].fraction, 0.5); // 200 against the folded 400
}

// A source without a summary is still being read; one with a summary but no groups has no usage.
// The week shares the wording of the 14 days.
TEST(ProjectsTab, EmptyNotes) {
    UsageSource reading;
    EXPECT_EQ(build(reading, Period::today).emptyNote, QStringLiteral("Reading your history…"));
    EXPECT_FALSE(build(reading, Period::today).dayNote);
    UsageSource none;
    none.agg = Aggregate{};
    EXPECT_EQ(build(none, Period::today).emptyNote, QStringLiteral("No usage yet today."));
    EXPECT_EQ(build(none, Period::yesterday).emptyNote, QStringLiteral("No usage yesterday."));
    EXPECT_EQ(build(none, Period::week).emptyNote, QStringLiteral("No usage in the last 14 days."));
    EXPECT_EQ(build(none, Period::fourteenDays).emptyNote, QStringLiteral("No usage in the last 14 days."));
    EXPECT_FALSE(build(sourceWithGroups(), Period::today).emptyNote);
}

// The name of yesterday follows the calendar in the given zone, while the notes follow the budget
// day. In UTC it is already Monday, so yesterday is "Sunday" and the start needs its weekday, "Sun
// 09:00". In New York, five hours behind, it is still Sunday, so yesterday is "Saturday" and the
// start is plain "04:00".
TEST(ProjectsTab, DayBoundariesInTwoTimeZones) {
    const QTimeZone newYork("America/New_York");
    // An id the system doesn't know gives an invalid zone, and the times below would then mean
    // nothing.
    ASSERT_TRUE(newYork.isValid());
    UsageSource source = sourceWithGroups();
    // Monday 00:30 UTC is Sunday 19:30 in New York; the budget day began on Sunday at 09:00 UTC.
    const Instant now = monday - 8.5 * 3600;
    // The fixture's day starts on Monday at 09:00, which would be later than now.
    source.agg->todayStart = monday - day;
    struct Case {
        const QTimeZone& zone;
        QString yesterday;
        QString today, yesterdaySpan;
    };
    const std::vector<Case> cases = {
        {utc, "Sunday", "From Sun 09:00", "Sat 09:00 to Sun 09:00"},
        {newYork, "Saturday", "From 04:00", "Sat 04:00 to 04:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(build(source, Period::today, {}, now, c.zone).periods,
                  (QStringList{"Today", c.yesterday, "This week", "14 days"}));
        EXPECT_EQ(build(source, Period::today, {}, now, c.zone).dayNote, c.today);
        EXPECT_EQ(build(source, Period::yesterday, {}, now, c.zone).dayNote, c.yesterdaySpan);
    }
}

TEST(ProjectsTab, TheNoteTellsHowSessionsAreGrouped) {
    UsageSource source;
    std::optional<ConnectorState> connector;
    // Captures by reference, so the changes made to connector and source between calls reach the
    // next note.
    auto note = [&](bool desktop) {
        return ProjectsTabViewModel::build({&source, Period::today, {}, desktop, &connector}, monday, utc, british)
            .note;
    };
    EXPECT_TRUE(note(false).startsWith(QStringLiteral("Each session by its own title")));
    // Without the app the note says why groups are missing, not that the user should get it.
    EXPECT_TRUE(note(false).endsWith(QStringLiteral("the Claude desktop app, which has no Linux version.")))
        << note(false).toStdString();
    EXPECT_TRUE(note(true).endsWith(QStringLiteral("once a Code session in the desktop app passes them on.")));
    connector = ConnectorState{};
    // One sidebar session is enough to switch the note from what is missing to how the groups are
    // made.
    connector->sidebar.push_back(SidebarSession{});
    EXPECT_EQ(note(true), QStringLiteral("Desktop app sessions titled and grouped as in its sidebar; terminal and IDE "
                                         "sessions by their own titles."));
    source.assistant = Assistant::codex;
    // Codex has its own wording, even with the connector's sidebar still set.
    EXPECT_TRUE(note(false).startsWith(QStringLiteral("Each Codex session by its title")));
}

} // namespace

#include "Usage/UsageSummary.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

Instant at(const char* iso) { return *Instant::fromIso8601(iso); }

UsageKey key(const char* iso, const std::string& sid = "s1", const std::string& cwd = "/w/app",
             const std::string& model = "m", const std::string& entry = "cli") {
    return UsageKey{UsageKey::slot(at(iso)), sid, cwd, model, entry};
}

const LocalCalendar utc = LocalCalendar::utc();

Aggregate summarize(const UsageSummary::Buckets& buckets, Instant now, std::optional<Instant> weekSince = std::nullopt,
                    std::optional<Instant> sessionSince = std::nullopt, const LocalCalendar& calendar = utc) {
    return UsageSummary::summarize(buckets, {}, 0, false, now, weekSince, sessionSince, calendar);
}

TEST(UsageSummary, EmptyBucketsGiveZeroTotalsAndWholeSeries) {
    const Instant now = at("2026-12-14T12:34:00Z");
    Aggregate out = UsageSummary::summarize({}, {}, 3, true, now, std::nullopt, std::nullopt, utc);
    EXPECT_EQ(out.today, TokenBucket());
    EXPECT_EQ(out.lastWeek, TokenBucket());
    ASSERT_EQ(out.hourly.size(), 24u);
    EXPECT_EQ(out.hourly.front().t, at("2026-12-13T13:00:00Z"));
    EXPECT_EQ(out.hourly.back().t, at("2026-12-14T12:00:00Z"));
    ASSERT_EQ(out.daily.size(), 14u);
    EXPECT_EQ(out.daily.front().t, at("2026-12-01T00:00:00Z"));
    EXPECT_EQ(out.daily.back().t, at("2026-12-14T00:00:00Z"));
    ASSERT_EQ(out.weekDays.size(), 7u);
    EXPECT_EQ(out.weekStart, at("2026-12-08T00:00:00Z"));
    EXPECT_EQ(out.todayStart, at("2026-12-14T00:00:00Z"));
    EXPECT_EQ(out.sessionStart, now - 18000);
    EXPECT_TRUE(out.activeSlots.empty());
    EXPECT_TRUE(out.projects.empty() && out.models.empty() && out.entrypoints.empty() && out.sessions.empty());
    EXPECT_EQ(out.skippedFiles, 3);
    EXPECT_TRUE(out.isScanning);
}

TEST(UsageSummary, TodayStartsInWholeDaysFromTheWeekStart) {
    const Instant now = at("2026-12-14T12:00:00Z");
    Aggregate out = summarize({}, now, now - 2.5 * 86400);
    EXPECT_EQ(out.todayStart, now - 0.5 * 86400);
    out = summarize({}, now, now + 3600);
    EXPECT_EQ(out.todayStart, now + 3600);
}

TEST(UsageSummary, WindowsAtTheirEdges) {
    const Instant now = at("2026-12-14T12:34:00Z");
    const Instant sessionStart = at("2026-12-14T10:05:00Z");
    UsageSummary::Buckets buckets{
        {key("2026-12-14T10:00:00Z", "a"), {1, 0, 0, 0, 1}},  // ends after the session start
        {key("2026-12-14T09:50:00Z", "b"), {2, 0, 0, 0, 1}},  // ends at it exactly
        {key("2026-12-14T00:00:00Z", "c"), {4, 0, 0, 0, 1}},  // today, not yesterday
        {key("2026-12-13T23:50:00Z", "d"), {8, 0, 0, 0, 1}},  // yesterday
        {key("2026-11-28T10:00:00Z", "e"), {16, 0, 0, 0, 1}}, // before the 14 days, in last week
        {key("2026-12-14T11:30:00Z", "f"), {32, 0, 0, 0, 1}}, // last hour
    };
    Aggregate out = summarize(buckets, now, at("2026-12-05T00:00:00Z"), sessionStart);
    EXPECT_EQ(out.session.input, 1 + 32);
    EXPECT_EQ(out.today.input, 1 + 2 + 4 + 32);
    EXPECT_EQ(out.yesterday.input, 8);
    EXPECT_EQ(out.lastWeek.input, 16);
    EXPECT_EQ(out.fourteenDays.input, 63 - 16);
    EXPECT_EQ(out.lastHour.input, 32);
    EXPECT_EQ(out.hourly[22].tokens.input, 32); // 11:00, the hour before the current one
    EXPECT_EQ(out.sessions.size(), 5u);         // e is older than the 14 days
}

TEST(UsageSummary, HourlyEntriesFromTheirStart) {
    const Instant now = at("2026-12-14T12:34:00Z");
    UsageSummary::Buckets buckets{{key("2026-12-13T13:00:00Z"), {1, 0, 0, 0, 1}},
                                  {key("2026-12-13T12:50:00Z"), {2, 0, 0, 0, 1}}};
    Aggregate out = summarize(buckets, now);
    EXPECT_EQ(out.hourly[0].tokens.input, 1);
    int64_t all = 0;
    for (const TimeBucket& entry : out.hourly) all += entry.tokens.input;
    EXPECT_EQ(all, 1);
}

TEST(UsageSummary, RowsRanksAndHeatMap) {
    const Instant now = at("2026-12-14T12:00:00Z"); // a Monday
    UsageSummary::Buckets buckets{
        {key("2026-12-14T09:00:00Z", "s1", "", "opus"), {100, 0, 0, 0, 1}},
        {key("2026-12-13T09:00:00Z", "s2", "/w/tool", "haiku", "sdk-cli"), {0, 0, 0, 0, 4}}, // a Sunday
        {key("2026-12-10T09:00:00Z", "s3", "/w/x/.claude/worktrees/b", "haiku"), {50, 0, 0, 0, 1}},
        {key("2026-12-02T09:00:00Z", "s4", "/w/x", "haiku"), {70, 0, 0, 0, 1}},
    };
    Aggregate out =
        UsageSummary::summarize(buckets, {{"/w/x", "Named"}}, 0, false, now, std::nullopt, std::nullopt, utc);
    ASSERT_EQ(out.projects.size(), 4u);
    EXPECT_EQ(out.projects[0].name, "unknown");
    EXPECT_EQ(out.projects[1].name, "x");     // week 50, derived from the worktree folder
    EXPECT_EQ(out.projects[2].name, "Named"); // week 0, fourteen days 70
    EXPECT_EQ(out.projects[3].name, "tool");  // week 0, fourteen days 0
    EXPECT_EQ(out.sessions[0].project, "unknown");
    auto s2 = std::find_if(out.sessions.begin(), out.sessions.end(), [](auto& row) { return row.name == "s2"; });
    EXPECT_EQ(s2->fourteenDays.messages, 4);
    EXPECT_EQ(s2->byModel.at("haiku"), 0);
    EXPECT_EQ(out.activeSlots.size(), 2u);
    EXPECT_FALSE(out.activeSlots.contains(key("2026-12-13T09:00:00Z").t));
    EXPECT_EQ(out.heatmap[0][9], 100); // Monday
    EXPECT_EQ(out.heatmap[6][9], 0);   // Sunday, no tokens
    EXPECT_EQ(out.heatmap[3][9], 50);  // Thursday
    EXPECT_EQ(out.heatmap[2][9], 70);  // Wednesday
    EXPECT_EQ(out.models[0].name, "opus");
    EXPECT_EQ(out.models[1].modelTokens.at("haiku").input, 120);
}

TEST(UsageSummary, EarlierCountsShowTheLargerOfEach) {
    UsageSummary::Buckets current{{key("2026-12-14T09:00:00Z"), {4, 9, 0, 0, 1}}};
    UsageSummary::Buckets earlier{{key("2026-12-14T09:00:00Z"), {10, 5, 0, 0, 1}},
                                  {key("2026-12-14T08:00:00Z"), {1, 1, 1, 1, 1}}};
    auto merged = UsageSummary::withEarlier(current, earlier);
    EXPECT_EQ(merged.at(key("2026-12-14T09:00:00Z")), (TokenCounts{10, 9, 0, 0, 1}));
    EXPECT_EQ(merged.size(), 2u);
}

// Daily entries and hours across the changes of daylight-saving time.
TEST(UsageSummary, SeriesAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        const char* now;       // the day after a change
        const char* changeDay; // the local midnight (UTC) of the day of the change
        const char* dayAfter;  // the next local midnight (UTC)
        const char* slot;      // a slot late on the day of the change
        int hour;              // its local hour
    } cases[] = {
        {"Europe/Berlin", "2026-03-30T10:00:00Z", "2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z",
         "2026-03-29T21:30:00Z", 23},
        {"Europe/Berlin", "2026-10-26T10:00:00Z", "2026-10-24T22:00:00Z", "2026-10-25T23:00:00Z",
         "2026-10-25T22:30:00Z", 23},
        {"America/New_York", "2026-03-09T15:00:00Z", "2026-03-08T05:00:00Z", "2026-03-09T04:00:00Z",
         "2026-03-09T03:30:00Z", 23},
        {"America/New_York", "2026-11-02T15:00:00Z", "2026-11-01T04:00:00Z", "2026-11-02T05:00:00Z",
         "2026-11-02T04:30:00Z", 23},
    };
    for (const Case& c : cases) {
        auto calendar = LocalCalendar::named(c.zone);
        ASSERT_TRUE(calendar) << c.zone;
        Aggregate out = summarize({{key(c.slot), {5, 0, 0, 0, 1}}}, at(c.now), std::nullopt, std::nullopt, *calendar);
        EXPECT_EQ(out.daily[12].t, at(c.changeDay)) << c.zone << " " << c.now;
        EXPECT_EQ(out.daily[13].t, at(c.dayAfter)) << c.zone << " " << c.now;
        EXPECT_EQ(out.daily[12].tokens.input, 5) << c.zone << " " << c.now;
        EXPECT_EQ(calendar->hour(at(c.slot)), c.hour) << c.zone;
        // 24 hourly entries of one hour each, ending with the current local hour.
        EXPECT_EQ(out.hourly[23].t, calendar->startOfHour(at(c.now)));
    }
}

TEST(LocalCalendar, HoursInTheRepeatedHour) {
    auto berlin = *LocalCalendar::named("Europe/Berlin");
    // 2026-10-25 02:30 happens twice: 00:30Z (summer time) and 01:30Z (winter time).
    EXPECT_EQ(berlin.startOfHour(at("2026-10-25T00:30:00Z")), at("2026-10-25T00:00:00Z"));
    EXPECT_EQ(berlin.startOfHour(at("2026-10-25T01:30:00Z")), at("2026-10-25T01:00:00Z"));
    EXPECT_EQ(berlin.hour(at("2026-10-25T00:30:00Z")), 2);
    EXPECT_EQ(berlin.hour(at("2026-10-25T01:30:00Z")), 2);
    EXPECT_EQ(berlin.weekday(at("2026-10-25T12:00:00Z")), 1); // Sunday
    EXPECT_EQ(berlin.addingDays(at("2026-10-24T22:00:00Z"), 1), at("2026-10-25T23:00:00Z"));
    EXPECT_FALSE(LocalCalendar::named("Mars/Olympus"));
}

// The user's zone is the one TZ names, as for the times the screens show, not this machine's
// /etc/localtime: with TZ naming a zone other than the machine's, days start at its midnight.
TEST(LocalCalendar, TheCurrentZoneIsTheOneTZNames) {
    struct Case {
        const char* tz;
        std::optional<std::string> zone;
    };
    for (const Case& c : std::vector<Case>{{nullptr, std::nullopt},
                                           {"", std::nullopt},
                                           {":/etc/localtime", std::nullopt},
                                           {"Europe/Berlin", "Europe/Berlin"},
                                           {":Asia/Tokyo", "Asia/Tokyo"},
                                           {"/usr/share/zoneinfo/America/New_York", "America/New_York"}}) {
        SCOPED_TRACE(c.tz ? c.tz : "unset");
        EXPECT_EQ(LocalCalendar::zoneFromTZ(c.tz), c.zone);
    }
    const Instant noon = at("2026-12-15T12:00:00Z");
    // Two zones whose midnights differ; whichever the machine is in, one of them is not its own.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        ScopedEnvironment tz("TZ", zone);
        EXPECT_EQ(LocalCalendar::current().startOfDay(noon), LocalCalendar::named(zone)->startOfDay(noon));
    }
    // A name the zone database does not know leaves the machine's zone.
    std::optional<Instant> machineMidnight;
    {
        ScopedEnvironment unset("TZ", nullptr);
        machineMidnight = LocalCalendar::current().startOfDay(noon);
    }
    ScopedEnvironment unknown("TZ", "Mars/Olympus");
    EXPECT_EQ(LocalCalendar::current().startOfDay(noon), machineMidnight);
}

// The local date of an instant: near midnight it differs from the UTC one.
TEST(LocalCalendar, LocalDates) {
    auto berlin = *LocalCalendar::named("Europe/Berlin");
    auto newYork = *LocalCalendar::named("America/New_York");
    EXPECT_EQ(berlin.localDate(at("2026-12-31T23:30:00Z")), "2027-01-01");
    EXPECT_EQ(newYork.localDate(at("2027-01-01T03:00:00Z")), "2026-12-31");
    EXPECT_EQ(LocalCalendar::utc().localDate(at("2026-12-31T23:30:00Z")), "2026-12-31");
}

} // namespace

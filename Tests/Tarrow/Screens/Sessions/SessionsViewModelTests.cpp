// The Sessions screen's rules: how the list groups open and closed sessions, which detail the
// selection shows, how the timeline filter carries over, and what each detail says.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Tarrow/Screens/Sessions/SessionListText.h"
#include "Screens/Sessions/SessionsViewModel.h"

#include "Kit/Fmt.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using State = SessionInfo::State;

// Builds a session record with a Terminal entrypoint. `ago` is in seconds before the fixtures'
// `now`; with `std::nullopt` the record keeps no last activity at all, which is a case of its own
// in the list and in the detail's subtitle.
SessionRecord record(std::string id, std::optional<double> ago, bool remote = false) {
    SessionRecord r;
    r.id = id;
    r.title = "Record " + id;
    r.cwd = "/home/dev/shop";
    r.entrypoint = "cli";
    r.remoteControl = remote;
    if (ago) r.lastActivity = now - *ago;
    return r;
}

// A world seen on an eight-core machine whose home is /home/dev, at the fixtures' `now`.
SessionsViewModel::Inputs world() {
    SessionsViewModel::Inputs w;
    // The CPU figure is worked out against this count, so the "of 8 cores" label and the capped
    // percentage in the figures test depend on it.
    w.activeCores = 8;
    w.home = "/home/dev";
    return w;
}

TEST(SessionList, GroupsOpenByStateThenRemoteAndRecentNewestFirst) {
    SessionsViewModel::Inputs w = world();
    SessionInfo idle = session("idle", "I", State::idle);
    // 1500 seconds is the "idle 25 min" at the end of the subtitle expected below.
    idle.quietFor = 1500;
    idle.devContainer = "box";
    // The states are deliberately out of order: Idle stands before Background, but "w2" comes last
    // and must still join "w1" under Working now, ahead of the waiting session.
    w.activity.sessions = {session("w1", "A"), session("wait", "B", State::waiting), idle,
                           session("bg", "C", State::background), session("w2", "D")};
    SessionRecord archived = record("arch", 10);
    archived.isArchived = true;
    // Each record probes one rule. "old" lies exactly on the 12-hour limit and is left out, while
    // "fresh" at 11.9 hours is kept. "none" has no date, "w1" is already listed as open and "arch"
    // is archived, so none of them gets a row under Recent. "remote" goes to its own group and is
    // not repeated under Recent, and the equal dates of "tie1" and "tie2" leave them in input
    // order.
    w.records = {record("old", 12 * 3600.0),
                 record("none", std::nullopt),
                 record("r1", 100),
                 record("tie1", 50),
                 record("w1", 5),
                 record("remote", 20, true),
                 record("tie2", 50),
                 archived,
                 record("fresh", 11.9 * 3600)};
    const auto list = ClaudeSessions::list(w, now);
    EXPECT_EQ(listText(list), (std::vector<QString>{"Working now", "  w1", "  w2", "Waiting for you", "  wait", "Idle",
                                                    "  idle", "Background", "  bg", "Remote Control", "  remote",
                                                    "Recent · last 12 h", "  tie1", "  tie2", "  r1", "  fresh"}));
    // `empty` holds the message for a list without groups, not a flag, so a false value means that
    // there is no message to show.
    EXPECT_FALSE(list.empty);
    // Groups are indexed in the order checked above: 0 Working now, 1 Waiting for you, 2 Idle, 3
    // Background, 4 Remote Control, 5 Recent. A change to the groups shifts these indexes.
    const SessionListRow& idleRow = list.groups[2].rows[0];
    EXPECT_EQ(idleRow.subtitle, "myapp · in dev container · idle 25 min");
    EXPECT_EQ(idleRow.dot, Theme::Paint(Theme::Token::idle));
    EXPECT_EQ(list.groups[1].rows[0].subtitle, "myapp");
    EXPECT_EQ(list.groups[0].rows[0].memory, Fmt::memory(300'000'000));
    EXPECT_FALSE(list.groups[5].rows[0].open);

    // The records 50 and 100 seconds old are still inside one hour, so the Recent group remains
    // the last one and its title shows the new limit.
    w.recentHours = 1;
    EXPECT_EQ(ClaudeSessions::list(w, now).groups.back().title, "Recent · last 1 h");
}

TEST(SessionList, NoSessionsAndRemoteOnly) {
    SessionsViewModel::Inputs w = world();
    // At 13 hours the record is past the 12-hour limit, so a world that does hold a record still
    // gives no groups and shows the message.
    w.records = {record("old", 13 * 3600.0)};
    auto list = ClaudeSessions::list(w, now);
    EXPECT_TRUE(list.groups.empty());
    EXPECT_EQ(list.empty, "No sessions");
    // One remote record is enough to bring back a group and drop the message, while the old record
    // stays hidden.
    w.records.push_back(record("remote", 60, true));
    list = ClaudeSessions::list(w, now);
    EXPECT_EQ(listText(list), (std::vector<QString>{"Remote Control", "  remote"}));
    EXPECT_FALSE(list.empty);
}

TEST(SessionList, ClosedRowSaysWhereAndWhen) {
    struct Case {
        std::optional<std::string> entry;
        std::optional<double> ago;
        const char* subtitle;
    };
    // Pieces that have nothing to say are left out along with their separator. The desktop
    // entrypoint adds no piece here, though the detail's subtitle does name it. The ages also mark
    // where the wording changes: 5 seconds is "just now", 10 seconds is already counted.
    for (const Case& c : std::vector<Case>{{"cli", 5, "shop · Terminal (CLI) · just now"},
                                           {"claude-desktop", 10, "shop · 10 s ago"},
                                           {std::nullopt, 3 * 3600.0, "shop · 3 h ago"}}) {
        SessionsViewModel::Inputs w = world();
        SessionRecord r = record("r", c.ago);
        r.entrypoint = c.entry;
        w.records = {r};
        EXPECT_EQ(ClaudeSessions::list(w, now).groups.at(0).rows.at(0).subtitle, c.subtitle);
    }
    SessionsViewModel::Inputs w = world();
    SessionInfo zero = session("z", "Z");
    // A memory of 0 is shown as a dash, not as a figure of zero.
    zero.process->memory = 0;
    w.activity.sessions = {zero};
    EXPECT_EQ(ClaudeSessions::list(w, now).groups[0].rows[0].memory, "–");
}

TEST(SessionsDetail, OpenWinsOverRecordAndEveryRecordIsSearched) {
    SessionsViewModel::Inputs w = world();
    w.activity.sessions = {session("s1", "Open one")};
    // At 30 days old and archived, this record would have no row in the list, yet choosing its id
    // must still find it: the lookup goes through the records themselves, not through the rows
    // shown.
    SessionRecord archived = record("arch", 30 * 24 * 3600.0);
    archived.isArchived = true;
    w.records = {record("s1", 5), archived};
    // Writes the id into the shared `w` before choosing, so each call replaces the selection of
    // the one before.
    auto choose = [&](std::optional<std::string> id) {
        w.selected = std::move(id);
        return ClaudeSessions::choose(w);
    };
    EXPECT_TRUE(std::holds_alternative<SessionInfo>(choose("s1")));
    EXPECT_EQ(std::get<SessionRecord>(choose("arch")).id, "arch");
    // An id that matches nothing and no id at all end in the same empty detail.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(choose("gone")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(choose(std::nullopt)));
    EXPECT_EQ(ClaudeSessions::empty().title, "No session selected");
    EXPECT_EQ(ClaudeSessions::empty().description, "Pick a session on the left.");
}

TEST(SessionsDetail, FilterCarriesOverOnlyBetweenOpenSessions) {
    // One value for each alternative of the detail variant. `carryFilter` is given the detail
    // about to be shown and the current filter, and hands the filter back just for the open
    // alternative.
    const ClaudeSessions::Detail open = session("s1", "A"), closed = record("r", 5), nothing = std::monostate{};
    EXPECT_EQ(ClaudeSessions::carryFilter(open, TimelineFilter::files), TimelineFilter::files);
    EXPECT_EQ(ClaudeSessions::carryFilter(closed, TimelineFilter::files), TimelineFilter::all);
    EXPECT_EQ(ClaudeSessions::carryFilter(nothing, TimelineFilter::started), TimelineFilter::all);
}

// The screen as built: the selection picks the detail, and the view's filter narrows an open
// session's timeline and is handed back, or starts again at "All" for anything else.
TEST(SessionsBuild, SelectionPicksTheDetailAndTheFilterCarriesOver) {
    SessionsViewModel::Inputs w = world();
    w.activity.sessions = {session("s1", "Open one")};
    w.records = {record("r1", 60)};
    // Calls 0, 2 and 4 are Bash, which makes the 3 rows expected under the commands filter out of
    // 6 in all. The starts rise by a second each, so "call-5" is the newest.
    for (int i = 0; i < 6; ++i) {
        ToolEvent e;
        e.id = "call-" + std::to_string(i);
        e.tool = i % 2 == 0 ? "Bash" : "Read";
        e.start = now - 100 + i;
        w.timeline.push_back(e);
    }
    // The order must match the alternatives of `vm.detail`, because the variant's index is cast to
    // this enum below: 0 is empty, 1 open and 2 closed.
    enum class Shown { empty, open, closed };
    struct Case {
        std::optional<std::string> selected;
        TimelineFilter filter;
        Shown shown;
        TimelineFilter kept;
        size_t rows;
    };
    for (const Case& c :
         std::vector<Case>{{"s1", TimelineFilter::commands, Shown::open, TimelineFilter::commands, 3},
                           {"s1", TimelineFilter::all, Shown::open, TimelineFilter::all, 6},
                           {"r1", TimelineFilter::commands, Shown::closed, TimelineFilter::all, 6},
                           {"gone", TimelineFilter::files, Shown::empty, TimelineFilter::all, 0},
                           {std::nullopt, TimelineFilter::files, Shown::empty, TimelineFilter::all, 0}}) {
        SCOPED_TRACE(c.selected.value_or("none") + " " + TimelineFilters::rawValue(c.filter).toStdString());
        w.selected = c.selected;
        w.filter = c.filter;
        const SessionsViewModel vm = SessionsViewModel::build(w, now);
        EXPECT_EQ(vm.selected, c.selected);
        EXPECT_EQ(listText(vm.list), (std::vector<QString>{"Working now", "  s1", "Recent · last 12 h", "  r1"}));
        EXPECT_EQ(vm.filter, c.kept);
        EXPECT_EQ(static_cast<Shown>(vm.detail.index()), c.shown);
        // Stays 0 when the detail is empty, since neither `get_if` below then matches.
        size_t rows = 0;
        if (const auto* open = std::get_if<SessionDetailViewModel>(&vm.detail)) rows = open->timeline.size();
        if (const auto* closed = std::get_if<ClosedDetailViewModel>(&vm.detail)) rows = closed->timeline.size();
        EXPECT_EQ(rows, c.rows);
    }
    // The open detail's rows are keyed by their calls, newest first, and its buttons act on
    // the session shown.
    w.selected = "s1";
    w.filter = TimelineFilter::all;
    const SessionsViewModel vm = SessionsViewModel::build(w, now);
    const auto& open = std::get<SessionDetailViewModel>(vm.detail);
    EXPECT_EQ(open.session.id(), "s1");
    std::vector<QString> ids;
    for (const TimelineRow& row : open.timeline) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<QString>{"call-5", "call-4", "call-3", "call-2", "call-1", "call-0"}));
}

TEST(ClosedDetail, HeaderTimelineAndTokens) {
    SessionsViewModel::Inputs w = world();
    // The events come oldest first, from 2000 to 1001 seconds before `now`. The timeline keeps the
    // 300 newest and turns them round, so its first row is "999".
    for (int i = 0; i < 1000; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        e.start = now - 2000 + i;
        w.timeline.push_back(e);
    }
    // 7200 seconds gives "2 h ago", and the record's folder under the world's home is shortened to
    // "~/shop".
    SessionRecord r = record("r", 7200, true);
    r.model = "claude-opus-4-5-20251001";
    auto detail = ClaudeSessions::closed(r, w, now);
    EXPECT_EQ(detail.pill.text, "Remote Control");
    EXPECT_EQ(detail.subtitle, "~/shop · Terminal (CLI) · Opus 4.5 · last active 2 h ago");
    ASSERT_EQ(detail.timeline.size(), 300u);
    EXPECT_EQ(detail.timeline.front().id, "999");
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");

    // Without a date, an entrypoint or a model, the subtitle shrinks to the folder, which is
    // written in full because it lies outside the home.
    SessionRecord bare = record("b", std::nullopt);
    bare.entrypoint = std::nullopt;
    bare.cwd = "/srv/app";
    // Figures of the transcripts read so far: this session's may still come.
    w.agg = Aggregate{};
    w.agg->isScanning = true;
    EXPECT_EQ(ClaudeSessions::closed(bare, w, now).tokens.placeholder, "Reading history…");
    // An aggregate that is no longer scanning and has no row for this session is a final answer,
    // so the placeholder changes from reading to none.
    w.agg = Aggregate{};
    detail = ClaudeSessions::closed(bare, w, now);
    EXPECT_EQ(detail.pill.text, "Closed");
    EXPECT_EQ(detail.subtitle, "/srv/app");
    EXPECT_EQ(detail.tokens.placeholder, "None in the last 14 days.");
    bare.entrypoint = "claude-desktop";
    bare.lastActivity = now - 5;
    EXPECT_EQ(ClaudeSessions::closed(bare, w, now).subtitle, "/srv/app · Desktop app · last active just now");
}

TEST(SessionDetail, DescriptionPiecesAndButtons) {
    SessionsViewModel::Inputs w = world();
    SessionInfo info = session("s1", "Fix");
    info.live.pid = 512;
    // 90 seconds is shown as "open 1 min": the part of a minute left over is dropped.
    info.live.startedAt = now - 90;
    auto detail = ClaudeSessions::open(info, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.description, "~/myapp · Terminal (CLI) · open 1 min · process 512");
    EXPECT_EQ(detail.openText, "Show Folder");
    // Asserted rather than expected, because the next lines dereference `stop`.
    ASSERT_TRUE(detail.stop);
    EXPECT_EQ(detail.stop->menuText, "Stop Session…");
    EXPECT_FALSE(detail.stop->process) << "a process of its own is stopped as the session";

    // With a pid of 0 and the desktop entrypoint together, the description loses its process
    // piece, no stop is offered and the open button changes its text.
    info.live.pid = 0;
    info.live.entrypoint = "claude-desktop";
    info.model = "claude-sonnet-4-5";
    info.devContainer = "web-dev";
    info.remoteControl = true;
    detail = ClaudeSessions::open(info, TimelineFilter::all, w, now);
    EXPECT_FALSE(detail.stop);
    EXPECT_EQ(detail.openText, "Open Claude");
    EXPECT_TRUE(detail.remoteControl);
    EXPECT_TRUE(detail.description.endsWith(" · open 1 min · in dev container web-dev"));
    info.devContainer = std::nullopt;
    info.live.entrypoint = std::nullopt;
    EXPECT_TRUE(ClaudeSessions::open(info, TimelineFilter::all, w, now).description.endsWith(" · open 1 min"));
    // A missing entrypoint must take its separator with it, or two separators would stand side by
    // side.
    EXPECT_FALSE(ClaudeSessions::open(info, TimelineFilter::all, w, now).description.contains(" ·  · "));
}

// A process that holds several sessions is offered as that process, named with every session
// it ends; a Codex session is offered no stop.
TEST(SessionDetail, StopNamesTheSharedProcessAndWhatItEnds) {
    SessionsViewModel::Inputs w = world();
    SessionInfo a = session("a", "Alpha"), b = session("b", "Beta");
    // A pid no process can have, so the name comes from the command, as on any machine.
    a.live.pid = b.live.pid = a.process->pid = b.process->pid = 2'000'000'000;
    a.sharesProcess = b.sharesProcess = true;
    // "other" sits between the two sharing sessions but is not marked as sharing, so it must
    // appear in neither the count nor the names.
    w.activity.sessions = {a, session("other", "Other"), b};
    const auto detail = ClaudeSessions::open(a, TimelineFilter::all, w, now);
    ASSERT_TRUE(detail.stop && detail.stop->process);
    EXPECT_EQ(detail.stop->menuText, "Stop “claude”, Ending 2 Sessions…");
    EXPECT_EQ(detail.stop->title, "Stop “claude” (pid 2000000000) and the 2 sessions it runs: “Alpha”, “Beta”?");
    EXPECT_EQ(detail.stop->process->resource.pid, 2'000'000'000);

    SessionInfo codex = session("c", "Codex run");
    codex.assistant = Assistant::codex;
    EXPECT_FALSE(ClaudeSessions::open(codex, TimelineFilter::all, w, now).stop);
}

// A session's memory is its process and their children on the card as on Activity and in the
// list; "Plus what it started" adds only the resources it started, never a child twice.
TEST(SessionDetail, SessionMemoryIsTheListsFigureAndStartedAddsOnlyResources) {
    SessionsViewModel::Inputs w = world();
    SessionInfo info = session("s1", "Fix", State::working, 300'000'000, 10);
    // The child's 50 MB joins the session's 300 MB to make the 350 MB expected below. The
    // container's 200 MB stays apart as what the session started.
    info.children = {process(5001, 1, 50'000'000, "node mcp-server.js")};
    w.activity.sessions = {info};
    w.activity.resources = {resource("docker:db", Resource::Kind::container, "db", "s1", 200'000'000)};
    const auto detail = ClaudeSessions::open(info, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.figures[1].label, "Session memory");
    EXPECT_EQ(detail.figures[1].value, Fmt::memory(350'000'000));
    EXPECT_EQ(detail.figures[1].value, ClaudeSessions::list(w, now).groups.front().rows.front().memory);
    EXPECT_EQ(detail.figures[2].label, "Plus what it started");
    EXPECT_EQ(detail.figures[2].value, Fmt::memory(200'000'000));
    EXPECT_EQ(detail.started.children, "1 child process, 1 of them MCP servers");
}

TEST(SessionDetail, SixFiguresAndTheFilteredTimeline) {
    SessionsViewModel::Inputs w = world();
    // 950 is 9.5 cores' worth of CPU. On 8 cores that would be about 119%, so the value is capped
    // at 100% while the label still tells the real load.
    SessionInfo info = session("s1", "Fix", State::working, 300'000'000, 950);
    TrackedResource used = resource("docker:cache", Resource::Kind::container, "cache", "s1", 500'000'000);
    // Linked to the session but not started by it, so its 500 MB stays out of "Plus what it
    // started", as does the container linked to "s2".
    used.link->started = false;
    used.link->at = now - 10;
    w.activity.sessions = {info};
    w.activity.resources = {resource("docker:db", Resource::Kind::container, "db", "s1", 200'000'000), used,
                            resource("docker:other", Resource::Kind::container, "o", "s2")};
    for (int i = 0; i < 1000; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        e.tool = i == 3 ? "Bash" : "Read";
        // Event 3 is moved to the very moment of the used resource's link, which is how the
        // started filter finds it later.
        e.start = i == 3 ? now - 10 : now - 2000 + i;
        w.timeline.push_back(e);
    }
    std::vector<QString> labels, values;
    // Captures by reference, so a second call sees the aggregate set in between. Before that the
    // two token figures are dashes, and "Tool calls" counts all 1000 events, not the 300 rows a
    // timeline holds.
    auto figures = [&] {
        labels.clear(), values.clear();
        for (const MiniStatViewModel& f : ClaudeSessions::open(info, TimelineFilter::all, w, now).figures)
            labels.push_back(f.label), values.push_back(f.value);
    };
    figures();
    EXPECT_EQ(labels, (std::vector<QString>{"CPU · 9.5 of 8 cores", "Session memory", "Plus what it started",
                                            "Tokens, with cache", "Input · output", "Tool calls"}));
    EXPECT_EQ(values,
              (std::vector<QString>{"100%", Fmt::memory(300'000'000), Fmt::memory(200'000'000), "–", "–", "1000"}));

    RankedRow row;
    row.name = "s1";
    // The first two counts appear as "1.5k · 12k". The first four add up to 14,345, shown as
    // "14k", and the 9 would not change that rounded figure either way.
    row.fourteenDays = {1500, 12'345, 100, 400, 9};
    w.agg = Aggregate{};
    w.agg->sessions = {row};
    figures();
    EXPECT_EQ(values[3], "14k");
    EXPECT_EQ(values[4], "1.5k · 12k");

    const auto all = ClaudeSessions::open(info, TimelineFilter::all, w, now);
    EXPECT_EQ(all.timeline.size(), 300u);
    const auto started = ClaudeSessions::open(info, TimelineFilter::started, w, now);
    ASSERT_EQ(started.timeline.size(), 1u); // a used resource's link date counts too
    EXPECT_EQ(started.timeline[0].id, "3");
    EXPECT_EQ(started.timeline[0].mark, "Used cache");
    // The filter narrows the timeline alone; the figures still cover the whole session.
    EXPECT_EQ(started.figures, all.figures);
}

} // namespace

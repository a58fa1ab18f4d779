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

// A world at the fixtures' `now`, seen on an eight-core machine whose home is /home/dev.
SessionsData world() {
    SessionsData w;
    w.now = now;
    w.machine = {8, "/home/dev"};
    return w;
}

SessionsScreen::Inputs inputs(const SessionsData& w) { return w.inputs(); }

TEST(SessionList, GroupsOpenByStateThenRemoteAndRecentNewestFirst) {
    SessionsData w = world();
    SessionInfo idle = session("idle", "I", State::idle);
    idle.quietFor = 1500;
    idle.devContainer = "box";
    w.activity.sessions = {session("w1", "A"), session("wait", "B", State::waiting), idle,
                           session("bg", "C", State::background), session("w2", "D")};
    SessionRecord archived = record("arch", 10);
    archived.isArchived = true;
    w.records = {record("old", 12 * 3600.0),
                 record("none", std::nullopt),
                 record("r1", 100),
                 record("tie1", 50),
                 record("w1", 5),
                 record("remote", 20, true),
                 record("tie2", 50),
                 archived,
                 record("fresh", 11.9 * 3600)};
    const auto list = SessionsScreen::list(inputs(w));
    EXPECT_EQ(listText(list), (std::vector<QString>{"Working now", "  w1", "  w2", "Waiting for you", "  wait", "Idle",
                                                    "  idle", "Background", "  bg", "Remote Control", "  remote",
                                                    "Recent · last 12 h", "  tie1", "  tie2", "  r1", "  fresh"}));
    EXPECT_FALSE(list.empty);
    const SessionListRow& idleRow = list.groups[2].rows[0];
    EXPECT_EQ(idleRow.subtitle, "myapp · in dev container · idle 25 min");
    EXPECT_EQ(idleRow.dot, Theme::Paint(Theme::Token::idle));
    EXPECT_EQ(list.groups[1].rows[0].subtitle, "myapp");
    EXPECT_EQ(list.groups[0].rows[0].memory, Fmt::memory(300'000'000));
    EXPECT_FALSE(list.groups[5].rows[0].open);

    w.recentHours = 1;
    EXPECT_EQ(SessionsScreen::list(inputs(w)).groups.back().title, "Recent · last 1 h");
}

TEST(SessionList, NoSessionsAndRemoteOnly) {
    SessionsData w = world();
    w.records = {record("old", 13 * 3600.0)};
    auto list = SessionsScreen::list(inputs(w));
    EXPECT_TRUE(list.groups.empty());
    EXPECT_EQ(list.empty, "No sessions");
    w.records.push_back(record("remote", 60, true));
    list = SessionsScreen::list(inputs(w));
    EXPECT_EQ(listText(list), (std::vector<QString>{"Remote Control", "  remote"}));
    EXPECT_FALSE(list.empty);
}

TEST(SessionList, ClosedRowSaysWhereAndWhen) {
    struct Case {
        std::optional<std::string> entry;
        std::optional<double> ago;
        const char* subtitle;
    };
    for (const Case& c : std::vector<Case>{{"cli", 5, "shop · Terminal (CLI) · just now"},
                                           {"claude-desktop", 10, "shop · 10 s ago"},
                                           {std::nullopt, 3 * 3600.0, "shop · 3 h ago"}}) {
        SessionsData w = world();
        SessionRecord r = record("r", c.ago);
        r.entrypoint = c.entry;
        w.records = {r};
        EXPECT_EQ(SessionsScreen::list(inputs(w)).groups.at(0).rows.at(0).subtitle, c.subtitle);
    }
    SessionsData w = world();
    SessionInfo zero = session("z", "Z");
    zero.process->memory = 0;
    w.activity.sessions = {zero};
    EXPECT_EQ(SessionsScreen::list(inputs(w)).groups[0].rows[0].memory, "–");
}

TEST(SessionsDetail, OpenWinsOverRecordAndEveryRecordIsSearched) {
    SessionsData w = world();
    w.activity.sessions = {session("s1", "Open one")};
    SessionRecord archived = record("arch", 30 * 24 * 3600.0);
    archived.isArchived = true;
    w.records = {record("s1", 5), archived};
    auto choose = [&](std::optional<std::string> id) {
        w.selected = std::move(id);
        return SessionsScreen::choose(inputs(w));
    };
    EXPECT_TRUE(std::holds_alternative<SessionInfo>(choose("s1")));
    EXPECT_EQ(std::get<SessionRecord>(choose("arch")).id, "arch");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(choose("gone")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(choose(std::nullopt)));
    EXPECT_EQ(SessionsScreen::empty().title, "No session selected");
    EXPECT_EQ(SessionsScreen::empty().description, "Pick a session on the left.");
}

TEST(SessionsDetail, FilterCarriesOverOnlyBetweenOpenSessions) {
    const SessionsScreen::Detail open = session("s1", "A"), closed = record("r", 5), nothing = std::monostate{};
    EXPECT_EQ(SessionsScreen::carryFilter(open, TimelineFilter::files), TimelineFilter::files);
    EXPECT_EQ(SessionsScreen::carryFilter(closed, TimelineFilter::files), TimelineFilter::all);
    EXPECT_EQ(SessionsScreen::carryFilter(nothing, TimelineFilter::started), TimelineFilter::all);
}

TEST(ClosedDetail, HeaderTimelineAndTokens) {
    SessionsData w = world();
    for (int i = 0; i < 1000; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        e.start = now - 2000 + i;
        w.timeline.push_back(e);
    }
    SessionRecord r = record("r", 7200, true);
    r.model = "claude-opus-4-5-20251001";
    auto detail = SessionsScreen::closed(r, inputs(w));
    EXPECT_EQ(detail.pill.text, "Remote Control");
    EXPECT_EQ(detail.subtitle, "~/shop · Terminal (CLI) · Opus 4.5 · last active 2 h ago");
    ASSERT_EQ(detail.events.size(), 300u);
    EXPECT_EQ(detail.events.front().id, "999");
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");

    SessionRecord bare = record("b", std::nullopt);
    bare.entrypoint = std::nullopt;
    bare.cwd = "/srv/app";
    w.agg = Aggregate{};
    detail = SessionsScreen::closed(bare, inputs(w));
    EXPECT_EQ(detail.pill.text, "Closed");
    EXPECT_EQ(detail.subtitle, "/srv/app");
    EXPECT_EQ(detail.tokens.placeholder, "None in the last 14 days.");
    bare.entrypoint = "claude-desktop";
    bare.lastActivity = now - 5;
    EXPECT_EQ(SessionsScreen::closed(bare, inputs(w)).subtitle, "/srv/app · Desktop app · last active just now");
}

TEST(SessionDetail, DescriptionPiecesAndButtons) {
    SessionsData w = world();
    SessionInfo info = session("s1", "Fix");
    info.live.pid = 512;
    info.live.startedAt = now - 90;
    auto detail = SessionsScreen::open(info, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.description, "~/myapp · Terminal (CLI) · open 1 min · process 512");
    EXPECT_EQ(detail.openText, "Show Folder");
    ASSERT_TRUE(detail.stop);
    EXPECT_EQ(detail.stop->menuText, "Stop Session…");
    EXPECT_FALSE(detail.stop->process) << "a process of its own is stopped as the session";

    info.live.pid = 0;
    info.live.entrypoint = "claude-desktop";
    info.model = "claude-sonnet-4-5";
    info.devContainer = "web-dev";
    info.remoteControl = true;
    detail = SessionsScreen::open(info, TimelineFilter::all, inputs(w));
    EXPECT_FALSE(detail.stop);
    EXPECT_EQ(detail.openText, "Open Claude");
    EXPECT_TRUE(detail.remoteControl);
    EXPECT_TRUE(detail.description.endsWith(" · open 1 min · in dev container web-dev"));
    info.devContainer = std::nullopt;
    info.live.entrypoint = std::nullopt;
    EXPECT_TRUE(SessionsScreen::open(info, TimelineFilter::all, inputs(w)).description.endsWith(" · open 1 min"));
    EXPECT_FALSE(SessionsScreen::open(info, TimelineFilter::all, inputs(w)).description.contains(" ·  · "));
}

// A process that holds several sessions is offered as that process, named with every session
// it ends; a Codex session is offered no stop.
TEST(SessionDetail, StopNamesTheSharedProcessAndWhatItEnds) {
    SessionsData w = world();
    SessionInfo a = session("a", "Alpha"), b = session("b", "Beta");
    // A pid no process can have, so the name comes from the command, as on any machine.
    a.live.pid = b.live.pid = a.process->pid = b.process->pid = 2'000'000'000;
    a.sharesProcess = b.sharesProcess = true;
    w.activity.sessions = {a, session("other", "Other"), b};
    const auto detail = SessionsScreen::open(a, TimelineFilter::all, inputs(w));
    ASSERT_TRUE(detail.stop && detail.stop->process);
    EXPECT_EQ(detail.stop->menuText, "Stop “claude”, Ending 2 Sessions…");
    EXPECT_EQ(detail.stop->title, "Stop “claude” (pid 2000000000) and the 2 sessions it runs: “Alpha”, “Beta”?");
    EXPECT_EQ(detail.stop->process->resource.pid, 2'000'000'000);

    SessionInfo codex = session("c", "Codex run");
    codex.assistant = Assistant::codex;
    EXPECT_FALSE(SessionsScreen::open(codex, TimelineFilter::all, inputs(w)).stop);
}

// A session's memory is its process and their children on the card as on Activity and in the
// list; "Plus what it started" adds only the resources it started, never a child twice.
TEST(SessionDetail, SessionMemoryIsTheListsFigureAndStartedAddsOnlyResources) {
    SessionsData w = world();
    SessionInfo info = session("s1", "Fix", State::working, 300'000'000, 10);
    info.children = {process(5001, 1, 50'000'000, "node mcp-server.js")};
    w.activity.sessions = {info};
    w.activity.resources = {resource("docker:db", Resource::Kind::container, "db", "s1", 200'000'000)};
    const auto detail = SessionsScreen::open(info, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.figures[1].label, "Session memory");
    EXPECT_EQ(detail.figures[1].value, Fmt::memory(350'000'000));
    EXPECT_EQ(detail.figures[1].value, SessionsScreen::list(inputs(w)).groups.front().rows.front().memory);
    EXPECT_EQ(detail.figures[2].label, "Plus what it started");
    EXPECT_EQ(detail.figures[2].value, Fmt::memory(200'000'000));
    EXPECT_EQ(detail.started.children, "1 child process, 1 of them MCP servers");
}

TEST(SessionDetail, SixFiguresAndTheFilteredTimeline) {
    SessionsData w = world();
    SessionInfo info = session("s1", "Fix", State::working, 300'000'000, 950);
    TrackedResource used = resource("docker:cache", Resource::Kind::container, "cache", "s1", 500'000'000);
    used.link->started = false;
    used.link->at = now - 10;
    w.activity.sessions = {info};
    w.activity.resources = {resource("docker:db", Resource::Kind::container, "db", "s1", 200'000'000), used,
                            resource("docker:other", Resource::Kind::container, "o", "s2")};
    for (int i = 0; i < 1000; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        e.tool = i == 3 ? "Bash" : "Read";
        e.start = i == 3 ? now - 10 : now - 2000 + i;
        w.timeline.push_back(e);
    }
    std::vector<QString> labels, values;
    auto figures = [&] {
        labels.clear(), values.clear();
        for (const MiniStatViewModel& f : SessionsScreen::open(info, TimelineFilter::all, inputs(w)).figures)
            labels.push_back(f.label), values.push_back(f.value);
    };
    figures();
    EXPECT_EQ(labels, (std::vector<QString>{"CPU · 9.5 of 8 cores", "Session memory", "Plus what it started",
                                            "Tokens, with cache", "Input · output", "Tool calls"}));
    EXPECT_EQ(values,
              (std::vector<QString>{"100%", Fmt::memory(300'000'000), Fmt::memory(200'000'000), "–", "–", "1000"}));

    RankedRow row;
    row.name = "s1";
    row.fourteenDays = {1500, 12'345, 100, 400, 9};
    w.agg = Aggregate{};
    w.agg->sessions = {row};
    figures();
    EXPECT_EQ(values[3], "14k");
    EXPECT_EQ(values[4], "1.5k · 12k");

    const auto all = SessionsScreen::open(info, TimelineFilter::all, inputs(w));
    EXPECT_EQ(all.events.size(), 300u);
    EXPECT_EQ(all.resources.size(), 2u);
    const auto started = SessionsScreen::open(info, TimelineFilter::started, inputs(w));
    ASSERT_EQ(started.events.size(), 1u); // a used resource's link date counts too
    EXPECT_EQ(started.events[0].id, "3");
    EXPECT_EQ(started.figures, all.figures);
}

} // namespace

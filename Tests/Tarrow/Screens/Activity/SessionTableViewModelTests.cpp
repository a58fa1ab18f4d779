// The session table's rules: what a session's line says, what unfolds below it, and what each
// line's buttons and menu offer.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Activity/SessionTableViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Kind = Resource::Kind;
using State = SessionInfo::State;
using Theme::Token;

// Relies on the session's own line coming first; `at` and `std::get` throw if the list is empty or
// starts with another kind of line. The result refers into `lines`, so a caller that keeps the
// reference must hold the vector in a local, while a temporary vector will do only where the value
// is read or copied in the same expression.
const SessionLine& mainLine(const std::vector<TableLine>& lines) { return std::get<SessionLine>(lines.at(0).content); }

// Hands the session over as the only one in the list of sessions. A test about several sessions
// sharing a process therefore has to call `SessionRows::lines` itself.
std::vector<TableLine> linesOf(const SessionInfo& info, const std::vector<TrackedResource>& resources = {},
                               bool expanded = true, bool codexEnabled = false) {
    return SessionRows::lines(info, resources, expanded, {info}, rowInputs(codexEnabled));
}

TEST(SessionRows, MainLineTellsWhatTheSessionIsAndDoes) {
    SessionInfo info = session("s1", "Fix the login");
    // Both resources name "s1" as their session, which is where "started 2" in the subtitle comes
    // from.
    auto lines = linesOf(
        info, {resource("docker:a", Kind::container, "db", "s1"), resource("docker:b", Kind::container, "web", "s1")});
    const SessionLine& line = mainLine(lines);
    EXPECT_EQ(lines.at(0).id, "s1");
    EXPECT_EQ(line.title, "Fix the login");
    EXPECT_EQ(line.subtitle, "myapp · open 25 min · started 2");
    // Without a last tool call the summary is a dash, the tool is empty and there is no time at
    // all.
    EXPECT_EQ(line.summary, "–");
    EXPECT_EQ(line.tool, "");
    EXPECT_FALSE(line.since);
    EXPECT_EQ(line.state.text, "Working");
    EXPECT_EQ(line.cpu.share, "0.6%"); // 5 % of one core over 8 cores
    // The popover gets the raw figure, 5 % of one core, and the core count beside it. Only the
    // cell's text is divided: 5 / 8 = 0.625, shown as 0.6%.
    EXPECT_EQ(line.cpu.popover, (CoresSpec{"This session", 5, std::nullopt, std::nullopt, 8}));
    EXPECT_EQ(line.toggleName, "Hide what Fix the login started");
    EXPECT_EQ(mainLine(linesOf(info, {}, false)).toggleName, "Show what Fix the login started");

    // The container part goes between the project and the open time. No resources are passed this
    // time, so the "started" part drops out instead of reading "started 0".
    info.devContainer = "box";
    EXPECT_EQ(mainLine(linesOf(info)).subtitle, "myapp · in dev container · open 25 min");
}

TEST(SessionRows, LastToolCallSaysHowLongAgo) {
    struct Case {
        std::optional<double> endedAgo; // none: still running, started 12 s ago
        const char* since;
    };
    // "just now" holds up to 9 s and the count begins at 10 s. An end 5 s in the future also reads
    // "just now", so no negative age is shown. From 180 s the text is in minutes: 180 / 60 = 3.
    for (const Case& c : std::vector<Case>{{std::nullopt, "Running · 12 s"},
                                           {9, "just now"},
                                           {10, "10 s ago"},
                                           {-5, "just now"},
                                           {180, "3 min ago"}}) {
        SessionInfo info = session("s1", "t");
        ToolEvent event;
        event.tool = "mcp__github__create_issue";
        event.summary = "Open an issue";
        // Only the running case counts from the start. A finished call counts from its end: the
        // one that ended 9 s ago reads "just now" although it started 12 s ago.
        event.start = now - 12;
        if (c.endedAgo) event.end = now - *c.endedAgo;
        info.lastEvent = event;
        const auto lines = linesOf(info);
        const SessionLine& line = mainLine(lines);
        // The "mcp" prefix is dropped and the double underscore between server and tool becomes
        // the dot; the single underscore inside `create_issue` stays.
        EXPECT_EQ(line.tool, "github · create_issue");
        EXPECT_EQ(line.summary, "Open an issue");
        EXPECT_EQ(line.since, c.since);
    }
}

TEST(SessionRows, ChildrenAboveTwentyMegabytesOrOnePercentAreNotable) {
    SessionInfo info = session("s1", "t");
    info.children = {process(10, 1.0, 20'000'000), // small: both limits are strict
                     process(11, 0.1, 20'000'001), // notable by memory
                     process(12, 1.1, 1'000'000),  // notable by CPU
                     process(13, 0, 500'000'000),  // the largest comes first
                     process(14, 2, 20'000'001)};  // same memory as 11: keeps its order
    std::vector<int32_t> pids;
    // Sorted by memory, largest first: 13 with 500 MB, then 11 and 14 with 20,000,001 bytes each,
    // then 12 with 1 MB. The sort must be stable, or 11 and 14 could change places between
    // refreshes.
    for (const ProcessEntry& child : SessionRows::notableChildren(info.children)) pids.push_back(child.pid);
    EXPECT_EQ(pids, (std::vector<int32_t>{13, 11, 14, 12}));

    auto lines = linesOf(info);
    // One line for the session, four for the notable children and one that sums up pid 10, the
    // only small child.
    ASSERT_EQ(lines.size(), 6u);
    // A child's id is the session's id, "/p:" and the pid, so the same pid below two sessions
    // would still give two different ids.
    EXPECT_EQ(lines[1].id, "s1/p:13");
    EXPECT_EQ(lines[5].id, "s1/small");
    EXPECT_EQ(std::get<SmallProcessesLine>(lines[5].content).text, "1 small process: shells and helpers");
}

TEST(SessionRows, WhatUnfolds) {
    SessionInfo bare = session("s1", "t");
    // Nothing to unfold: the toggle is off and an expanded mark shows nothing more.
    auto lines = linesOf(bare);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_FALSE(mainLine(lines).canUnfold);

    SessionInfo small = bare;
    // Small children get no lines of their own, but they are enough to make the session unfold:
    // four of them give the main line and one summary line.
    small.children = {process(1, 0, 1000), process(2, 0, 1000), process(3, 0, 1000), process(4, 0, 1000)};
    lines = linesOf(small);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(mainLine(lines).canUnfold);
    EXPECT_EQ(std::get<SmallProcessesLine>(lines[1].content).text, "4 small processes: shells and helpers");
    EXPECT_EQ(linesOf(small, {}, false).size(), 1u); // folded

    // Resources first, in their order, then the notable children.
    small.children.push_back(process(9, 50, 900'000'000));
    // "r2" is passed before "r1" and a container before a VM, so sorting by id or by kind would
    // show up here. The process comes after both despite its 900 MB.
    lines = linesOf(small, {resource("r2", Kind::container, "b", "s1"), resource("r1", Kind::vm, "a", "s1")});
    std::vector<QString> ids;
    for (const TableLine& line : lines) ids.push_back(line.id);
    EXPECT_EQ(ids, (std::vector<QString>{"s1", "s1/r:r2", "s1/r:r1", "s1/p:9", "s1/small"}));
}

// The bar and the text use different units. The bar fills against 8,000,000,000 bytes, so
// 4,000,000,000 is half; the text divides by 1024³, which makes the same value 3.73 GB. Missing,
// zero and negative readings all show a dash and an empty bar.
TEST(SessionRows, MemoryCellsFillAgainstEightGigabytes) {
    struct Case {
        std::optional<int64_t> bytes;
        double fraction;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, 0, "–"},
                                           {0, 0, "–"},
                                           {-5, 0, "–"},
                                           {4'000'000'000, 0.5, "3.73 GB"},
                                           {8'000'000'000, 1, "7.45 GB"}}) {
        auto lines = linesOf(session("s1", "t"), {resource("r", Kind::container, "db", "s1", c.bytes)});
        const auto& cell = std::get<ResourceLine>(lines[1].content).memory;
        // The clamp lets a cell without a reading carry a negative fraction and still count as
        // empty.
        EXPECT_DOUBLE_EQ(std::max(cell.fraction, 0.0), c.fraction);
        EXPECT_EQ(cell.text, c.text);
    }
}

TEST(SessionRows, ResourceLinesByKind) {
    struct Case {
        Kind kind;
        bool dev;
        std::optional<int> cores;
        const char* badge;
        const char* what;
        std::optional<int32_t> vmPID;
        Theme::Paint color;
        const char* button;
    };
    for (const Case& c : std::vector<Case>{
             {Kind::vm, false, 4, "VM", "This VM", 700, Token::vm, "Suspend"},
             {Kind::container, true, std::nullopt, "DC", "This dev container", std::nullopt, Token::container, "Stop"},
             {Kind::container, false, 2, "CT", "This container", 99, Token::container, "Stop"},
             {Kind::container, false, std::nullopt, "CT", "This container", std::nullopt, Token::container, "Stop"},
             {Kind::process, false, std::nullopt, "PR", "This process", std::nullopt, Token::leftover, "Stop"},
         }) {
        TrackedResource item = resource("r", c.kind, "thing", "s1");
        // Each kind gets the same pid, yet only the VM's popover may carry it. The container
        // limited to 2 cores carries the Docker VM's pid, 99, instead, and the other rows carry
        // none.
        item.resource.pid = 700;
        item.resource.cores = c.cores;
        item.resource.cpu = 150;
        if (c.dev) item.resource.devContainer = DevContainer("Dev container", "box", "/home/dev/box");
        SessionRows::Inputs in = rowInputs();
        in.dockerVMPID = 99;
        auto lines = SessionRows::lines(session("s1", "t"), {item}, true, {}, in);
        const auto& line = std::get<ResourceLine>(lines.at(1).content);
        EXPECT_EQ(line.badge.label, c.badge);
        ASSERT_TRUE(line.cpu.popover.has_value());
        // The 150 % passes through undivided, next to the resource's own core limit and the 8
        // cores of the computer.
        EXPECT_EQ(line.cpu.popover, (CoresSpec{c.what, 150, c.cores, c.vmPID, 8})) << c.what;
        EXPECT_EQ(line.memory.color, c.color);
        EXPECT_EQ(line.button, c.button);
    }

    // The leftover mark takes the place of the kind's badge; this container would otherwise show
    // "CT".
    TrackedResource leftover = resource("r", Kind::container, "db", "s1");
    leftover.isLeftover = true;
    EXPECT_EQ(std::get<ResourceLine>(linesOf(session("s1", "t"), {leftover})[1].content).badge.label, "!");
}

// A pid counts only for a process: a container with pid 42 and no command can't be stopped from
// its line. Containers and VMs need a stop command, and an empty one counts as none.
TEST(SessionRows, StopButtonNeedsACommandOrAProcessToSignal) {
    struct Case {
        Kind kind;
        std::optional<int32_t> pid;
        std::optional<std::vector<std::string>> stop;
        bool enabled;
    };
    for (const Case& c :
         std::vector<Case>{{Kind::container, 42, std::nullopt, false},
                           {Kind::process, 42, std::nullopt, true},
                           {Kind::process, std::nullopt, std::nullopt, false},
                           {Kind::container, std::nullopt, std::vector<std::string>{"docker", "stop", "x"}, true},
                           {Kind::vm, std::nullopt, std::vector<std::string>{"limactl", "stop", "x"}, true},
                           {Kind::container, std::nullopt, std::vector<std::string>{}, false}}) {
        TrackedResource item = resource("r", c.kind, "thing", "s1");
        item.resource.pid = c.pid;
        item.resource.stop = c.stop;
        EXPECT_EQ(std::get<ResourceLine>(linesOf(session("s1", "t"), {item})[1].content).canStop, c.enabled);
    }
}

TEST(SessionRows, ResourceDetailAndLink) {
    TrackedResource item = resource("r", Kind::container, "web", std::nullopt);
    item.resource.detail = "web";
    item.resource.ports = {"3000", "3001"};
    item.resource.started = now - 300;
    // Copied rather than bound by reference, because the list of lines is a temporary that is gone
    // after this statement.
    auto line = std::get<ResourceLine>(linesOf(session("s1", "t"), {item})[1].content);
    EXPECT_EQ(line.detail, "web · port 3000, 3001 · running 5 min");
    // Without a link the note still says "started it", while the link text says that it wasn't
    // Claude. With Codex on, that text becomes "Not an agent".
    EXPECT_EQ(line.linkNote, "started it");
    EXPECT_EQ(line.link.text, "Not Claude");

    item.resource.detail = "";
    item.resource.started.reset();
    // The link decides both texts: `How::history` gives "History", and its `started` flag picks
    // between "used it" and "started it".
    item.link = Attribution{"s1", Attribution::How::history, false, "curl", std::nullopt};
    line = std::get<ResourceLine>(linesOf(session("s1", "t"), {item}, true, true)[1].content);
    EXPECT_EQ(line.detail, " · port 3000, 3001"); // the empty detail keeps its place
    EXPECT_EQ(line.linkNote, "used it");
    EXPECT_EQ(line.link.text, "History");

    item.link->started = true;
    EXPECT_EQ(std::get<ResourceLine>(linesOf(session("s1", "t"), {item})[1].content).linkNote, "started it");
    item.link.reset();
    EXPECT_EQ(std::get<ResourceLine>(linesOf(session("s1", "t"), {item}, true, true)[1].content).link.text,
              "Not an agent");
}

TEST(SessionRows, ChildProcessLines) {
    SessionInfo info = session("s1", "t");
    // The first child has more memory, which puts it at `lines[1]` and the Python one at
    // `lines[2]`. Its path spells "Mcp-Server" with capitals, so the match for an MCP server must
    // ignore case.
    info.children = {process(4242, 3, 50'000'000, "/usr/bin/node /opt/Mcp-Server/index.js"),
                     process(4243, 3, 40'000'000, "/usr/bin/python3 worker.py")};
    auto lines = linesOf(info);
    const auto& mcp = std::get<ProcessLine>(lines[1].content);
    EXPECT_EQ(mcp.name, "MCP server · node");
    EXPECT_EQ(mcp.note, "Child process · pid 4242");
    EXPECT_EQ(mcp.badge.label, "PR");
    EXPECT_EQ(mcp.memory.color, Theme::Paint(Token::process));
    EXPECT_EQ(mcp.cpu.popover, (CoresSpec{"This process", 3, std::nullopt, std::nullopt, 8}));
    EXPECT_EQ(std::get<ProcessLine>(lines[2].content).name, "python3");
    // The executable's name, when the snapshot read one, over the command's.
    SessionRows::Inputs named = rowInputs();
    // Names are looked up by pid; a child without an entry falls back to the last path component
    // of its command.
    named.names.byPID = {{4243, "python3.11"}};
    const auto python = std::get<ProcessLine>(SessionRows::lines(info, {}, true, {info}, named)[2].content);
    EXPECT_EQ(python.name, "python3.11");
    EXPECT_EQ(python.stop.resource.name, "python3.11") << "the stop names it so too";

    // The target carries a pid but no stop command, so stopping it means signalling that pid. Its
    // memory stays unset although the child has a reading.
    const TrackedResource target = SessionStop::processTarget(info.children[0], "node");
    EXPECT_EQ(target.resource.id, "pid:4242");
    EXPECT_EQ(target.resource.kind, Kind::process);
    EXPECT_EQ(target.resource.provider, "Process");
    EXPECT_EQ(target.resource.state, "running");
    EXPECT_EQ(target.resource.detail, info.children[0].command);
    EXPECT_EQ(target.resource.pid, 4242);
    EXPECT_FALSE(target.resource.memory || target.resource.stop || target.link || target.isLeftover);
}

// The entry follows `entrypoint`: the desktop app's value opens the app, and a session without one
// gets its folder shown.
TEST(SessionRows, OpenEntryFollowsWhereTheSessionRuns) {
    SessionInfo info = session("s1", "t");
    info.live.entrypoint = "claude-desktop";
    EXPECT_EQ(mainLine(linesOf(info)).openText, "Open the Claude App");
    info.live.entrypoint.reset();
    EXPECT_EQ(mainLine(linesOf(info)).openText, "Show Folder in File Manager");
}

// Stopping a session signals its process: offered only where that ends this one session, and
// for a shared process named as the process with every session it would end.
TEST(SessionRows, StopIsOfferedOnlyWhereItEndsWhatItSays) {
    SessionInfo own = session("s1", "Own");
    auto offer = mainLine(linesOf(own)).stop;
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->menuText, "Stop Session…");
    EXPECT_FALSE(offer->process);

    // The same session with only the assistant changed: a Codex session gets no stop offer, even
    // though its pid is still set.
    SessionInfo codex = own;
    codex.assistant = Assistant::codex;
    EXPECT_FALSE(mainLine(linesOf(codex)).stop);

    SessionInfo noProcess = own;
    // Pid 0 means there is no process to signal, so nothing is offered.
    noProcess.live.pid = 0;
    EXPECT_FALSE(mainLine(linesOf(noProcess)).stop);

    SessionInfo a = session("a", "Alpha"), b = session("b", "Beta"), other = session("other", "Other");
    // Both sessions get the shared pid and the flag, in `live` and in `process` alike, since the
    // offer names the process as well as the sessions.
    a.live.pid = b.live.pid = 5000;
    a.sharesProcess = b.sharesProcess = true;
    a.process->pid = b.process->pid = 5000;
    a.process->command = b.process->command = "/home/dev/.local/bin/claude";
    // "Other" stands between the two in the list and must be left out of both the count and the
    // names. The titles follow the order of the list, Alpha before Beta.
    offer = mainLine(SessionRows::lines(a, {}, false, {a, other, b}, rowInputs())).stop;
    ASSERT_TRUE(offer && offer->process);
    EXPECT_EQ(offer->menuText, "Stop “claude”, Ending 2 Sessions…");
    EXPECT_EQ(offer->title, "Stop “claude” (pid 5000) and the 2 sessions it runs: “Alpha”, “Beta”?");
    EXPECT_EQ(offer->process->resource.id, "pid:5000");
    EXPECT_EQ(offer->process->resource.pid, 5000);
}

// With Codex off a Claude session carries no badge; with it on, Claude sessions are labelled too,
// not just the Codex ones.
TEST(SessionRows, AssistantBadgeOnlyWhileCodexIsOn) {
    SessionInfo info = session("s1", "t");
    EXPECT_FALSE(mainLine(linesOf(info)).assistant);
    EXPECT_EQ(mainLine(linesOf(info, {}, true, true)).assistant->label, "Claude");
    info.assistant = Assistant::codex;
    EXPECT_EQ(mainLine(linesOf(info, {}, true, true)).assistant->label, "Codex");
}

} // namespace

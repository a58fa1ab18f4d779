// The Codex Sessions screen's rules, where they differ from the Claude browser: its groups,
// its recent window over the Codex index, one detail for open and closed sessions, and its
// figures.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Tarrow/Screens/Sessions/SessionListText.h"
#include "Screens/Sessions/CodexSessionsViewModel.h"

#include "Kit/Fmt.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using State = SessionInfo::State;

// Checks how the Codex Sessions screen turns plain inputs into text and rows, with no widget
// involved. The helpers below make index records, open sessions and a base set of inputs; a test
// adjusts those inputs and hands them to the list, choose, detail or build functions. An open
// session and an index record are joined by id, so one id can supply parts from both. Ages count
// back from the fixtures' fixed `now`, which is also passed in, so texts such as "1 min ago" come
// out the same on every run.
CodexSession codex(std::string id, double ago, std::optional<std::string> cwd = "/home/dev/api") {
    CodexSession s;
    s.id = std::move(id);
    s.cwd = std::move(cwd);
    s.originator = "codex_cli_rs";
    s.lastActivity = now - ago;
    return s;
}

// The title carries the state's number, so it differs per state, and the assistant is set to Codex
// on top of what the shared fixture builds.
SessionInfo open(std::string id, State state) {
    SessionInfo info = session(std::move(id), "Open " + std::to_string(int(state)), state);
    info.assistant = Assistant::codex;
    return info;
}

// A world seen on an eight-core machine whose home is /home/dev, at the fixtures' `now`.
CodexSessionsViewModel::Inputs world() {
    CodexSessionsViewModel::Inputs w;
    w.activeCores = 8;
    // The home folder is what lets a detail shorten /home/dev/api to ~/api.
    w.home = "/home/dev";
    return w;
}

// "w" is both open and in the index, yet is listed once, under its open state. The background
// session gets no row at all.
TEST(CodexSessionList, StateGroupsWithoutBackgroundThenRecent) {
    CodexSessionsViewModel::Inputs w = world();
    SessionInfo idle = open("idle", State::idle);
    idle.quietFor = 120;
    w.activity.codexSessions = {open("w", State::working), open("bg", State::background), idle};
    // The window is 12 h, or 43,200 s: "old" at 43,201 s falls out, while "edge" at 43,140 s stays
    // in. The rest come newest first, and tie1 and tie2, both 60 s old, come out in the order
    // given here.
    w.sessions = {
        codex("old", 12 * 3600.0 + 1),       codex("tie1", 60), codex("w", 1), codex("new", 9), codex("tie2", 60),
        codex("edge", 11 * 3600.0 + 59 * 60)};
    w.titles = {{"tie1", "Add the login"}};
    const auto list = CodexSessions::list(w, now);
    EXPECT_EQ(listText(list), (std::vector<QString>{"Working now", "  w", "Idle", "  idle", "Recent · last 12 h",
                                                    "  new", "  tie1", "  tie2", "  edge"}));
    EXPECT_EQ(list.groups[0].rows[0].subtitle, "myapp");
    // Only the idle row adds how long it has been quiet: 120 s reads as 2 min.
    EXPECT_EQ(list.groups[1].rows[0].subtitle, "myapp · idle 2 min");
    EXPECT_FALSE(list.groups[0].rows[0].memory);
    const auto& recent = list.groups[2].rows;
    EXPECT_EQ(recent[0].subtitle, "api · Terminal (CLI) · just now");
    EXPECT_EQ(recent[1].title, "Add the login");
    EXPECT_EQ(recent[1].subtitle, "api · Terminal (CLI) · 1 min ago");
    // tie2 has no entry in the titles, so its row is named after the last part of its folder.
    EXPECT_EQ(recent[2].title, "api");
}

TEST(CodexSessionList, EmptyTextsAndBackgroundOnly) {
    CodexSessionsViewModel::Inputs w = world();
    EXPECT_EQ(CodexSessions::list(w, now).empty, "No Codex sessions");
    EXPECT_EQ(CodexSessions::empty(w).description, "Codex sessions from the last two weeks appear here.");
    // With nothing but a background session there are no groups, but the "No Codex sessions" text
    // goes too: an empty list of groups does not by itself mean that text is set.
    w.activity.codexSessions = {open("bg", State::background)};
    const auto list = CodexSessions::list(w, now);
    EXPECT_TRUE(list.groups.empty());
    EXPECT_FALSE(list.empty);
    // This session is 20 h old, too old for the recent group, and the pane now asks for a pick. It
    // has neither folder nor title, so its name falls back to "Codex".
    w.sessions = {codex("a", 20 * 3600.0, std::nullopt)};
    EXPECT_EQ(CodexSessions::empty(w).description, "Pick a session on the left.");
    EXPECT_EQ(CodexSessions::title(w.sessions[0], w.titles), "Codex");
}

// The screen as built: the selection picks the detail, and the view's filter narrows its
// timeline and is kept whatever is shown.
TEST(CodexSessionsBuild, SelectionPicksTheDetailAndTheFilterIsKept) {
    CodexSessionsViewModel::Inputs w = world();
    w.sessions = {codex("c1", 60)};
    for (int i = 0; i < 4; ++i) {
        ToolEvent e;
        e.id = "call-" + std::to_string(i);
        e.tool = i == 0 ? "apply_patch" : "exec_command";
        // Starts one second apart make call-3 the newest, so the expected rows run opposite to the
        // order of insertion. Only call-0 is a patch, the one the commands filter drops.
        e.start = now - 100 + i;
        w.events.push_back(e);
    }
    struct Case {
        std::optional<std::string> selected;
        TimelineFilter filter;
        std::optional<std::vector<QString>> rows; // none: the note to pick one
    };
    // "gone" matches no session: the selection is still reported as it was, but the detail is not
    // a session's. The filter survives in that case and with no selection.
    for (const Case& c :
         std::vector<Case>{{"c1", TimelineFilter::all, std::vector<QString>{"call-3", "call-2", "call-1", "call-0"}},
                           {"c1", TimelineFilter::commands, std::vector<QString>{"call-3", "call-2", "call-1"}},
                           {"gone", TimelineFilter::commands, std::nullopt},
                           {std::nullopt, TimelineFilter::files, std::nullopt}}) {
        SCOPED_TRACE(c.selected.value_or("none") + " " + TimelineFilters::rawValue(c.filter).toStdString());
        w.selected = c.selected;
        w.filter = c.filter;
        const CodexSessionsViewModel vm = CodexSessionsViewModel::build(w, now);
        EXPECT_EQ(vm.selected, c.selected);
        EXPECT_EQ(vm.filter, c.filter);
        EXPECT_EQ(listText(vm.list), (std::vector<QString>{"Recent · last 12 h", "  c1"}));
        const auto* detail = std::get_if<CodexDetailViewModel>(&vm.detail);
        // Ties the kind of detail to the case's rows, so past the `continue` below `c.rows` is
        // known to hold a value and can be dereferenced.
        ASSERT_EQ(detail != nullptr, c.rows.has_value());
        if (!detail) continue;
        std::vector<QString> ids;
        for (const TimelineRow& row : detail->timeline) ids.push_back(row.id);
        EXPECT_EQ(ids, *c.rows);
    }
}

// The same id is looked at first as an index record alone, then with an open session beside it.
TEST(CodexSessionDetail, ClosedAndOpenDiffer) {
    CodexSessionsViewModel::Inputs w = world();
    w.sessions = {codex("c1", 7200)};
    w.sessions[0].model = "gpt-5.5-codex";
    w.selected = "c1";
    auto chosen = CodexSessions::choose(w);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->live);
    auto detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.state.text, "Closed");
    EXPECT_EQ(detail.subtitle, "~/api · Terminal (CLI) · GPT-5.5 Codex · last active 2 h ago");
    EXPECT_FALSE(detail.started);
    EXPECT_EQ(detail.figures[0].label, "CPU");
    // A closed session has no process to measure, so CPU and memory show a dash and `started` is
    // left unset.
    EXPECT_EQ(detail.figures[0].value, "–");
    EXPECT_EQ(detail.figures[1].value, "–");
    EXPECT_EQ(detail.folder, "/home/dev/api");

    SessionInfo live = open("c1", State::working);
    live.sharesProcess = true;
    live.live.pid = 77;
    live.live.startedAt = now - 300;
    w.activity.codexSessions = {live};
    // Choosing again is needed: the earlier choice was made before the open session was added and
    // is not live.
    chosen = CodexSessions::choose(w);
    ASSERT_TRUE(chosen->live);
    detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.state.text, "Working");
    // Folder, origin and model still come from the index record. The open session replaces "last
    // active" with its own time, 300 s as 5 min, and adds the process id.
    EXPECT_EQ(detail.subtitle, "~/api · Terminal (CLI) · GPT-5.5 Codex · open 5 min · process 77");
    // A process shared between sessions has figures that are not this session's alone, which the
    // labels say.
    EXPECT_EQ(detail.figures[0].label, "CPU · Codex app, shared");
    EXPECT_EQ(detail.figures[1].label, "Memory · Codex app, shared");
    EXPECT_EQ(detail.figures[1].value, Fmt::memory(300'000'000));
    ASSERT_TRUE(detail.started);
    EXPECT_TRUE(detail.started->nothingRunning);

    w.selected = "unknown";
    EXPECT_FALSE(CodexSessions::choose(w));
}

TEST(CodexSessionDetail, CommandsCountEveryShellCommandAndTimelineIsCut) {
    CodexSessionsViewModel::Inputs w = world();
    w.sessions = {codex("c1", 60, std::nullopt)};
    w.selected = "c1";
    std::vector<ToolEvent> events;
    for (int i = 0; i < 450; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        // Every third event is a command: 0, 3, up to 447, which makes 150.
        e.tool = i % 3 == 0 ? "exec_command" : "apply_patch";
        e.start = now - 1000 + i;
        events.push_back(e);
    }
    const auto chosen = CodexSessions::choose(w);
    w.events = events;
    auto detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.figures[5].label, "Commands");
    // Counted over all 450 events, before the cut. The 300 newest, 150 to 449, hold only 100
    // commands, so counting the timeline's rows would give the wrong figure.
    EXPECT_EQ(detail.figures[5].value, "150");
    ASSERT_EQ(detail.timeline.size(), 300u);
    EXPECT_EQ(detail.timeline.front().id, "449");
    EXPECT_EQ(detail.title, "Codex");
    EXPECT_FALSE(detail.folder);
    EXPECT_TRUE(CodexSessions::detail(*chosen, TimelineFilter::started, w, now).timeline.empty());
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");
}

// Right after Codex is turned on the Claude history is read but the Codex one is not: the
// detail says it is reading rather than that there is none, until the first result.
TEST(CodexSessionDetail, ReadingUntilTheFirstCodexHistory) {
    CodexSessionsViewModel::Inputs w = world();
    w.sessions = {codex("c1", 60)};
    w.selected = "c1";
    // Only the Claude history is set. It must not count as an answer for a Codex session.
    w.claudeAgg = Aggregate{};
    const auto chosen = CodexSessions::choose(w);
    auto detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");
    EXPECT_EQ(detail.figures[3].value, "Reading…");
    EXPECT_EQ(detail.figures[4].value, "Reading…");

    // Figures of the files read so far: this session's may still come.
    w.codexAgg = Aggregate{};
    w.codexAgg->isScanning = true;
    detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");
    EXPECT_EQ(detail.figures[3].value, "Reading…");

    // A fresh aggregate that is not scanning and has no row for c1 is a final answer, so the texts
    // change from reading to none.
    w.codexAgg = Aggregate{};
    detail = CodexSessions::detail(*chosen, TimelineFilter::all, w, now);
    EXPECT_EQ(detail.tokens.placeholder, "None in the last 14 days.");
    EXPECT_EQ(detail.figures[3].value, "–");
    EXPECT_EQ(detail.figures[4].value, "–");
}

} // namespace

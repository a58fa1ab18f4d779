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

CodexSession codex(std::string id, double ago, std::optional<std::string> cwd = "/home/dev/api") {
    CodexSession s;
    s.id = std::move(id);
    s.cwd = std::move(cwd);
    s.originator = "codex_cli_rs";
    s.lastActivity = now - ago;
    return s;
}

SessionInfo open(std::string id, State state) {
    SessionInfo info = session(std::move(id), "Open " + std::to_string(int(state)), state);
    info.assistant = Assistant::codex;
    return info;
}

// A world at the fixtures' `now`, seen on an eight-core machine whose home is /home/dev.
CodexSessionsData world() {
    CodexSessionsData w;
    w.now = now;
    w.machine = {8, "/home/dev"};
    return w;
}

CodexSessionsScreen::Inputs inputs(const CodexSessionsData& w) { return w.inputs(); }

TEST(CodexSessionList, StateGroupsWithoutBackgroundThenRecent) {
    CodexSessionsData w = world();
    SessionInfo idle = open("idle", State::idle);
    idle.quietFor = 120;
    w.activity.codexSessions = {open("w", State::working), open("bg", State::background), idle};
    w.sessions = {
        codex("old", 12 * 3600.0 + 1),       codex("tie1", 60), codex("w", 1), codex("new", 9), codex("tie2", 60),
        codex("edge", 11 * 3600.0 + 59 * 60)};
    w.titles = {{"tie1", "Add the login"}};
    const auto list = CodexSessionsScreen::list(inputs(w));
    EXPECT_EQ(listText(list), (std::vector<QString>{"Working now", "  w", "Idle", "  idle", "Recent · last 12 h",
                                                    "  new", "  tie1", "  tie2", "  edge"}));
    EXPECT_EQ(list.groups[0].rows[0].subtitle, "myapp");
    EXPECT_EQ(list.groups[1].rows[0].subtitle, "myapp · idle 2 min");
    EXPECT_FALSE(list.groups[0].rows[0].memory);
    const auto& recent = list.groups[2].rows;
    EXPECT_EQ(recent[0].subtitle, "api · Terminal (CLI) · just now");
    EXPECT_EQ(recent[1].title, "Add the login");
    EXPECT_EQ(recent[1].subtitle, "api · Terminal (CLI) · 1 min ago");
    EXPECT_EQ(recent[2].title, "api");
}

TEST(CodexSessionList, EmptyTextsAndBackgroundOnly) {
    CodexSessionsData w = world();
    EXPECT_EQ(CodexSessionsScreen::list(inputs(w)).empty, "No Codex sessions");
    EXPECT_EQ(CodexSessionsScreen::empty(inputs(w)).description, "Codex sessions from the last two weeks appear here.");
    w.activity.codexSessions = {open("bg", State::background)};
    const auto list = CodexSessionsScreen::list(inputs(w));
    EXPECT_TRUE(list.groups.empty());
    EXPECT_FALSE(list.empty);
    w.sessions = {codex("a", 20 * 3600.0, std::nullopt)};
    EXPECT_EQ(CodexSessionsScreen::empty(inputs(w)).description, "Pick a session on the left.");
    EXPECT_EQ(CodexSessionsScreen::title(w.sessions[0], w.titles), "Codex");
}

TEST(CodexSessionDetail, ClosedAndOpenDiffer) {
    CodexSessionsData w = world();
    w.sessions = {codex("c1", 7200)};
    w.sessions[0].model = "gpt-5.5-codex";
    w.selected = "c1";
    auto chosen = CodexSessionsScreen::choose(inputs(w));
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->live);
    auto detail = CodexSessionsScreen::detail(*chosen, {}, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.state.text, "Closed");
    EXPECT_EQ(detail.subtitle, "~/api · Terminal (CLI) · GPT-5.5 Codex · last active 2 h ago");
    EXPECT_FALSE(detail.started);
    EXPECT_EQ(detail.figures[0].label, "CPU");
    EXPECT_EQ(detail.figures[0].value, "–");
    EXPECT_EQ(detail.figures[1].value, "–");
    EXPECT_EQ(detail.folder, "/home/dev/api");

    SessionInfo live = open("c1", State::working);
    live.sharesProcess = true;
    live.live.pid = 77;
    live.live.startedAt = now - 300;
    w.activity.codexSessions = {live};
    chosen = CodexSessionsScreen::choose(inputs(w));
    ASSERT_TRUE(chosen->live);
    detail = CodexSessionsScreen::detail(*chosen, {}, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.state.text, "Working");
    EXPECT_EQ(detail.subtitle, "~/api · Terminal (CLI) · GPT-5.5 Codex · open 5 min · process 77");
    EXPECT_EQ(detail.figures[0].label, "CPU · Codex app, shared");
    EXPECT_EQ(detail.figures[1].label, "Memory · Codex app, shared");
    EXPECT_EQ(detail.figures[1].value, Fmt::memory(300'000'000));
    ASSERT_TRUE(detail.started);
    EXPECT_TRUE(detail.started->nothingRunning);

    w.selected = "unknown";
    EXPECT_FALSE(CodexSessionsScreen::choose(inputs(w)));
}

TEST(CodexSessionDetail, CommandsCountEveryShellCommandAndTimelineIsCut) {
    CodexSessionsData w = world();
    w.sessions = {codex("c1", 60, std::nullopt)};
    w.selected = "c1";
    std::vector<ToolEvent> events;
    for (int i = 0; i < 450; ++i) {
        ToolEvent e;
        e.id = std::to_string(i);
        e.tool = i % 3 == 0 ? "exec_command" : "apply_patch";
        e.start = now - 1000 + i;
        events.push_back(e);
    }
    const auto chosen = CodexSessionsScreen::choose(inputs(w));
    auto detail = CodexSessionsScreen::detail(*chosen, events, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.figures[5].label, "Commands");
    EXPECT_EQ(detail.figures[5].value, "150");
    ASSERT_EQ(detail.events.size(), 300u);
    EXPECT_EQ(detail.events.front().id, "449");
    EXPECT_EQ(detail.title, "Codex");
    EXPECT_FALSE(detail.folder);
    EXPECT_TRUE(CodexSessionsScreen::detail(*chosen, events, TimelineFilter::started, inputs(w)).events.empty());
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");
}

// Right after Codex is turned on the Claude history is read but the Codex one is not: the
// detail says it is reading rather than that there is none, until the first result.
TEST(CodexSessionDetail, ReadingUntilTheFirstCodexHistory) {
    CodexSessionsData w = world();
    w.sessions = {codex("c1", 60)};
    w.selected = "c1";
    w.claudeAgg = Aggregate{};
    const auto chosen = CodexSessionsScreen::choose(inputs(w));
    auto detail = CodexSessionsScreen::detail(*chosen, {}, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.tokens.placeholder, "Reading history…");
    EXPECT_EQ(detail.figures[3].value, "Reading…");
    EXPECT_EQ(detail.figures[4].value, "Reading…");

    w.codexAgg = Aggregate{};
    detail = CodexSessionsScreen::detail(*chosen, {}, TimelineFilter::all, inputs(w));
    EXPECT_EQ(detail.tokens.placeholder, "None in the last 14 days.");
    EXPECT_EQ(detail.figures[3].value, "–");
    EXPECT_EQ(detail.figures[4].value, "–");
}

} // namespace

// The tray panel's contents: counts, figures and their colours, budget lines, the "Now" list,
// the owned list's order and scale, the commands with their key hints, and the leftovers a
// stop names.

#include "Shell/Tray/MenuBarPanelViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Theme::Token;
using State = SessionInfo::State;

// Fills in only the id, title, state and assistant. lastEvent and quietFor keep their defaults, so
// a test that checks a status line has to set them itself.
SessionInfo session(const std::string& id, State state, Assistant assistant = Assistant::claude) {
    SessionInfo s;
    s.live.sessionId = id;
    s.title = "Session " + id;
    s.state = state;
    s.assistant = assistant;
    return s;
}

// A nullopt memory means there is no reading, which the tests keep apart from a reading of 0. Each
// resource is linked to "s1", and isLeftover is set directly, whether or not the snapshot has such
// a session.
TrackedResource resource(const std::string& id, std::optional<int64_t> memory, bool leftover = false,
                         Resource::Kind kind = Resource::Kind::container) {
    TrackedResource r;
    r.resource.id = id;
    r.resource.name = "name " + id;
    r.resource.kind = kind;
    r.resource.memory = memory;
    r.link = Attribution{.sessionId = "s1"};
    r.isLeftover = leftover;
    return r;
}

// The panel of a snapshot; the session lists are the model's, given by each test as they are.
MenuBarPanelViewModel build(const ActivitySnapshot& snapshot, MenuBarPanelViewModel::Inputs in = {}) {
    // Replaces any snapshot the caller put in the inputs. The pointer is only borrowed: a
    // temporary snapshot lives until the end of the calling statement, and the tests read the
    // result after that, so the view model must not point back into it.
    in.snapshot = &snapshot;
    return MenuBarPanelViewModel::build(in);
}

QStringList titles(const std::vector<PanelCommand>& commands) {
    QStringList out;
    for (const PanelCommand& command : commands) out << command.title;
    return out;
}

TEST(MenuBarPanelView, EmptySnapshotShowsZeroCountsAndOnlyTheCommands) {
    const MenuBarPanelViewModel vm = build(ActivitySnapshot::empty());
    EXPECT_EQ(vm.counts, QString::fromUtf8("0 sessions · 0 working · 0 waiting for you"));
    EXPECT_TRUE(vm.now.empty());
    EXPECT_TRUE(vm.owned.empty());
    EXPECT_TRUE(vm.budgets.empty());
    ASSERT_EQ(vm.figures.size(), 3u);
    // The figures are memory, CPU and week, in that order. With no data, memory and week show a
    // dash, while the CPU share shows a real zero.
    EXPECT_EQ(vm.figures[0].value, QString::fromUtf8("–"));
    EXPECT_EQ(vm.figures[1].value, "0.0%");
    EXPECT_EQ(vm.figures[2].label, "Week used");
    EXPECT_EQ(vm.figures[2].value, QString::fromUtf8("–"));
    EXPECT_EQ(vm.figures[2].color, std::nullopt);
    // Two rows are absent here: the stop row, since nothing is left over, and the updates row,
    // since updateVersion was never set.
    EXPECT_EQ(titles(vm.commands), QStringList({"Open Tarrow?", "Pause live updates", "Show side panel",
                                                QString::fromUtf8("Settings…"), "Quit"}));
}

TEST(MenuBarPanelView, CommandsFollowTheStateAndCarryTheMenuKeys) {
    ActivitySnapshot snapshot;
    // Only "b" is a leftover, and one is enough to bring in the stop row.
    snapshot.resources = {resource("a", 1), resource("b", 2, true)};
    MenuBarPanelViewModel::Inputs in;
    in.isPaused = true;
    in.sidePanelEnabled = true;
    // Setting updateVersion, even without a version in it, adds the updates row. A version in it,
    // as further down, turns the wording from checking to installing.
    in.updateVersion = QString();
    const MenuBarPanelViewModel vm = build(snapshot, in);
    // The two toggles name what a press will do, not the current state: paused gives "Resume", and
    // an enabled side panel gives "Hide".
    EXPECT_EQ(titles(vm.commands),
              QStringList({"Open Tarrow?", QString::fromUtf8("Stop what’s left running…"), "Resume live updates",
                           "Hide side panel", QString::fromUtf8("Settings…"), QString::fromUtf8("Check for Updates…"),
                           "Quit"}));
    QStringList hints;
    for (const PanelCommand& command : vm.commands) hints << command.hint;
    // Every hint is a key the menus bind; Ctrl+O opens the main window.
    EXPECT_EQ(hints, QStringList({"Ctrl+O", "", "Ctrl+Shift+P", "Ctrl+Shift+D", "Ctrl+,", "", "Ctrl+Q"}));

    // sidePanelEnabled is still true, so it is inDock alone that removes the side-panel row.
    in.inDock = true;
    in.updateVersion = QStringLiteral("1.4.0");
    const QStringList docked = titles(build(snapshot, in).commands);
    EXPECT_FALSE(docked.contains("Hide side panel"));
    EXPECT_TRUE(docked.contains(QString::fromUtf8("Install Update 1.4.0…")));

    // A build without an update feed: the row says so and can't be pressed.
    in.checksForUpdates = false;
    in.updateVersion = QString();
    const std::vector<PanelCommand> quiet = build(snapshot, in).commands;
    // Without the side-panel row the order is open, stop, pause, settings, updates, quit. The
    // indexes below rely on this, so the size is asserted before they are used.
    ASSERT_EQ(quiet.size(), 6u);
    EXPECT_EQ(quiet[4].title, QString::fromUtf8("This build doesn\u2019t check for updates"));
    EXPECT_FALSE(quiet[4].enabled);
    EXPECT_TRUE(quiet[3].enabled);
    EXPECT_TRUE(quiet[2].enabled);

    // The demo's made-up data never updates: its pause can't be pressed, as in the window's menu.
    in.demo = true;
    // Only the demo flag differs from the build above, where the same pause row at index 2 was
    // enabled.
    const std::vector<PanelCommand> demo = build(snapshot, in).commands;
    ASSERT_EQ(demo[2].id, PanelCommand::Id::pause);
    EXPECT_FALSE(demo[2].enabled);
}

TEST(MenuBarPanelView, NowListShowsFiveWorkingBeforeWaiting) {
    const ActivitySnapshot snapshot;
    const SessionInfo w0 = session("w0", State::waiting);
    std::vector<SessionInfo> working;
    for (int i = 1; i <= 6; ++i) working.push_back(session("k" + std::to_string(i), State::working));
    MenuBarPanelViewModel::Inputs in;
    // The waiting session is put first in the open list on purpose: if the "Now" list followed
    // this order, "w0" would lead it.
    in.open = {w0};
    in.open.insert(in.open.end(), working.begin(), working.end());
    in.open.push_back(session("idle", State::idle));
    in.working = working;
    in.waiting = {w0};
    const MenuBarPanelViewModel vm = build(snapshot, in);
    // 1 waiting + 6 working + 1 idle make 8 sessions. The idle one counts in the total only.
    EXPECT_EQ(vm.counts, QString::fromUtf8("8 sessions · 6 working · 1 waiting for you"));
    // The list is cut at five, so the sixth working session and the waiting one both drop out,
    // though the counts still include them.
    ASSERT_EQ(vm.now.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(vm.now[i].id, "k" + std::to_string(i + 1));
    EXPECT_EQ(vm.now[0].dot, Theme::Paint(Token::working));

    // in.waiting still holds "w0". With two working sessions there is room left, so it follows
    // them at index 2.
    in.open = {w0, working[0], working[1]};
    in.working = {working[0], working[1]};
    const MenuBarPanelViewModel few = build(snapshot, in);
    ASSERT_EQ(few.now.size(), 3u);
    EXPECT_EQ(few.now[2].id, "w0");
    EXPECT_EQ(few.now[2].dot, Theme::Paint(Token::waiting));
}

TEST(MenuBarPanelView, StatusLines) {
    SessionInfo waiting = session("w", State::waiting);
    // In seconds: 125 is 2 minutes and 5 seconds, and the status line drops the rest and says "2
    // min".
    waiting.quietFor = 125;
    SessionInfo bare = session("b", State::working);
    SessionInfo mcp = session("m", State::working);
    // The double underscores separate the prefix, the server and the tool. The single one inside
    // "create_issue" has to survive the split.
    mcp.lastEvent = ToolEvent{.tool = "mcp__github__create_issue", .summary = "Fix the tray"};
    SessionInfo bash = session("x", State::working);
    bash.lastEvent = ToolEvent{.tool = "Bash", .summary = "make test"};
    MenuBarPanelViewModel::Inputs in;
    in.open = {waiting, bare, mcp, bash};
    in.working = {bare, mcp, bash};
    in.waiting = {waiting};
    const MenuBarPanelViewModel vm = build(ActivitySnapshot{}, in);
    ASSERT_EQ(vm.now.size(), 4u);
    // "b" has no last event, so the line falls back to the bare state.
    EXPECT_EQ(vm.now[0].status, "Working");
    EXPECT_EQ(vm.now[1].status, QString::fromUtf8("github · create_issue · Fix the tray"));
    EXPECT_EQ(vm.now[2].status, QString::fromUtf8("Bash · make test"));
    EXPECT_EQ(vm.now[3].status, QString::fromUtf8("Waiting for you · 2 min"));
    EXPECT_EQ(vm.now[0].badge, std::nullopt);
}

TEST(MenuBarPanelView, CodexOnAddsItsSessionsTileBadgesAndTitles) {
    const SessionInfo claude = session("c", State::working);
    const SessionInfo codex = session("x", State::waiting, Assistant::codex);
    ActivitySnapshot snapshot;
    snapshot.sessions = {claude};
    snapshot.codexSessions = {codex};
    snapshot.resources = {resource("r", 10)};
    MenuBarPanelViewModel::Inputs in;
    // The model leaves Codex's sessions out of its lists while Codex is off.
    in.open = {claude};
    in.working = {claude};
    in.claudeToday = PlanMath::Today{.pctOfBudget = 50};
    // Given while Codex is still off, to show that the switch and not the presence of data decides
    // whether Codex gets a budget line.
    in.codexToday = PlanMath::Today{.pctOfBudget = 20};
    const MenuBarPanelViewModel off = build(snapshot, in);
    // The snapshot already holds the Codex session, yet it isn't counted: the counts come from the
    // lists in the inputs.
    EXPECT_EQ(off.counts, QString::fromUtf8("1 session · 1 working · 0 waiting for you"));
    EXPECT_EQ(off.figures.size(), 3u);
    EXPECT_EQ(off.ownedTitle, "Claude owned");
    ASSERT_EQ(off.budgets.size(), 1u);
    EXPECT_EQ(off.budgets[0].title, QString::fromUtf8("Today’s budget"));

    in.codexEnabled = true;
    in.codexWeek = 85;
    in.open = {claude, codex};
    in.waiting = {codex};
    const MenuBarPanelViewModel on = build(snapshot, in);
    EXPECT_EQ(on.counts, QString::fromUtf8("2 sessions · 1 working · 1 waiting for you"));
    // Codex adds a fourth tile, and the third changes its label from "Week used" to "Claude week"
    // so the two can be told apart.
    ASSERT_EQ(on.figures.size(), 4u);
    EXPECT_EQ(on.figures[2].label, "Claude week");
    EXPECT_EQ(on.figures[3].label, "Codex week");
    EXPECT_EQ(on.figures[3].value, "85%");
    EXPECT_EQ(on.figures[3].color, Theme::Paint(Token::amber));
    EXPECT_EQ(on.ownedTitle, "Owned by your AI agents");
    ASSERT_EQ(on.budgets.size(), 2u);
    EXPECT_EQ(on.budgets[0].title, "Claude today");
    EXPECT_EQ(on.budgets[1].title, "Codex today");
    ASSERT_EQ(on.now.size(), 2u);
    // The working Claude session comes first, so index 1 is the waiting Codex one.
    EXPECT_EQ(on.now[1].badge, Assistant::codex);
}

TEST(MenuBarPanelView, OwnedListSortsStablyByMemoryAgainstTheLargest) {
    // A decimal gigabyte, while the panel formats in units of 1024: 5,000,000,000 / 1024³ is about
    // 4.66, hence "4.66 GB" below.
    const int64_t G = 1'000'000'000;
    ActivitySnapshot snapshot;
    snapshot.resources = {resource("zero", 0),
                          resource("none", std::nullopt),
                          resource("five-a", 5 * G),
                          resource("one", G),
                          resource("five-b", 5 * G, true),
                          resource("two", 2 * G),
                          resource("three", 3 * G, false, Resource::Kind::vm)};
    const MenuBarPanelViewModel vm = build(snapshot);
    // Only the four largest of the seven are kept; "one", "zero" and "none" fall off the end.
    ASSERT_EQ(vm.owned.size(), 4u);
    std::vector<std::string> ids;
    std::vector<double> fractions;
    for (const PanelResourceRow& row : vm.owned) {
        ids.push_back(row.id);
        fractions.push_back(row.fraction);
    }
    // "five-a" and "five-b" tie at 5 GB and keep their snapshot order. An unstable sort could swap
    // them from one reading to the next.
    EXPECT_EQ(ids, (std::vector<std::string>{"five-a", "five-b", "three", "two"}));
    // Each fraction is the memory over the largest one: 5/5, 5/5, 3/5 and 2/5.
    EXPECT_EQ(fractions, (std::vector<double>{1, 1, 0.6, 0.4}));
    EXPECT_EQ(vm.owned[0].color, Theme::Paint(Token::container));
    // "five-b" is a container too, but being a leftover takes precedence over the colour of its
    // kind.
    EXPECT_EQ(vm.owned[1].color, Theme::Paint(Token::leftover));
    EXPECT_EQ(vm.owned[2].color, Theme::Paint(Token::vm));
    EXPECT_EQ(vm.owned[0].memory, "4.66 GB");
}

TEST(MenuBarPanelView, ResourcesWithoutMemoryShowAnEmptyBarAndADash) {
    ActivitySnapshot snapshot;
    snapshot.resources = {resource("none", std::nullopt), resource("zero", 0)};
    const MenuBarPanelViewModel vm = build(snapshot);
    // The rows stay listed when there is nothing to measure them by.
    ASSERT_EQ(vm.owned.size(), 2u);
    for (const PanelResourceRow& row : vm.owned) {
        // The largest memory here is 0, so a plain division would give 0/0. A NaN would fail this
        // check, as it equals nothing.
        EXPECT_EQ(row.fraction, 0);
        EXPECT_EQ(row.memory, QString::fromUtf8("–"));
    }
}

TEST(MenuBarPanelView, FiguresAndWeekColours) {
    ActivitySnapshot snapshot;
    // CPU is summed over cores and then shared over activeCores: 120 / 16 = 7.5%.
    snapshot.appCoreCpu = 120;
    snapshot.appMemory = 3 * 1024LL * 1024 * 1024;
    MenuBarPanelViewModel::Inputs in;
    in.activeCores = 16;
    const auto planAt = [](double pct) {
        Plan plan;
        // The week's figure is read from the "seven_day" window.
        plan.windows.push_back(PlanWindow{.kind = "seven_day", .percentUsed = pct});
        return plan;
    };
    in.plan = planAt(92);
    MenuBarPanelViewModel vm = build(snapshot, in);
    EXPECT_EQ(vm.figures[0].value, "3 GB");
    EXPECT_EQ(vm.figures[1].value, "7.5%");
    EXPECT_EQ(vm.figures[2].value, "92%");
    EXPECT_EQ(vm.figures[2].color, Theme::Paint(Token::red));

    snapshot.appCoreCpu = 200;
    in.plan = planAt(85);
    vm = build(snapshot, in);
    // 200 / 16 = 12.5, shown as 13%: from ten up the decimal goes and the half rounds up, while
    // 7.5% above keeps its decimal.
    EXPECT_EQ(vm.figures[1].value, "13%");
    EXPECT_EQ(vm.figures[2].color, Theme::Paint(Token::amber));

    in.plan = Plan{}; // a plan without a week reads as none
    EXPECT_EQ(build(snapshot, in).figures[2].value, QString::fromUtf8("–"));
    // 79.9 is just under the default amber level. The colour is decided on the exact value, not on
    // the rounded text.
    EXPECT_EQ(PanelRules::weekColor(79.9, {}), std::nullopt);
    // Comparisons with NaN are false, so it reaches no level and gets no colour.
    EXPECT_EQ(PanelRules::weekColor(std::numeric_limits<double>::quiet_NaN(), {}), std::nullopt);
}

TEST(BudgetLine, LevelColoursBarAndText) {
    struct Case {
        double pct;
        Theme::UsageLevel level;
        const char* text;
    };
    // The first two cases share the text "80%" but not the level, since 79.9 is rounded only for
    // display. 7.25 is an exact tie and goes up to 7.3; rounding half to even would give 7.2.
    for (const Case& c : {Case{79.9, Theme::UsageLevel::ok, "80%"}, Case{80, Theme::UsageLevel::amber, "80%"},
                          Case{90, Theme::UsageLevel::red, "90%"}, Case{130, Theme::UsageLevel::red, "130%"},
                          Case{7.25, Theme::UsageLevel::ok, "7.3%"}, Case{45.5, Theme::UsageLevel::ok, "46%"}}) {
        const BudgetLineViewModel line = BudgetLineViewModel::build("Today", c.pct, {});
        EXPECT_EQ(line.color, Theme::usage(c.level)) << c.pct;
        EXPECT_EQ(line.text, c.text) << c.pct;
        // The fraction isn't capped at a full bar: 130% gives 1.3, so whatever draws it has to
        // expect values above 1.
        EXPECT_DOUBLE_EQ(line.fraction, c.pct / 100) << c.pct;
    }
    UsageSettings strict;
    strict.amber = 40;
    strict.red = 60;
    // 50 lies between the custom levels 40 and 60, so it is amber; under the defaults it would be
    // ok.
    EXPECT_EQ(BudgetLineViewModel::build("Today", 50, strict).color, Theme::usage(Theme::UsageLevel::amber));
    EXPECT_EQ(BudgetLineViewModel::build("Today", std::nan(""), {}).color, Theme::usage(Theme::UsageLevel::ok));
}

TEST(MenuBarPanelView, StopNamesTheLeftoversStillLeftNow) {
    ActivitySnapshot drawn;
    drawn.resources = {resource("a", 1, true), resource("b", 1), resource("c", 1, true), resource("d", 1, true)};
    const MenuBarPanelViewModel vm = build(drawn);
    // The ids follow the snapshot's order and skip "b", which isn't a leftover.
    EXPECT_EQ(vm.leftoverIds, QStringList({"a", "c", "d"}));
    EXPECT_EQ(PanelRules::stopTitle(1), "Stop 1 item left running?");
    EXPECT_EQ(PanelRules::stopTitle(3), "Stop 3 items left running?");

    // By the time of the click "a" has gone, "d" was taken over by a live session and "e" is
    // a new leftover the panel never showed: only "c" is named.
    ActivitySnapshot now;
    now.resources = {resource("c", 1, true), resource("d", 1, false), resource("e", 1, true)};
    // The panel hands over ids, not records, so each item's leftover state is taken from the
    // current snapshot. An item must be in both: named by the panel and a leftover now.
    const std::vector<TrackedResource> still = PanelRules::stillLeftOver(vm.leftoverIds, now);
    ASSERT_EQ(still.size(), 1u);
    EXPECT_EQ(still[0].id(), "c");
}

} // namespace

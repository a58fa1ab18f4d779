// The Activity screen's rules: its banner, count tiles, memory parts, summaries and the
// session table's length.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Screens/Activity/ActivityViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;
using Kind = Resource::Kind;
using State = SessionInfo::State;
using Theme::Token;

// Holds what a test varies and turns it into a view model. Each build starts from fresh inputs and
// the fixed clock, so a test can change a field, build again and compare, with nothing carried
// over from the build before.
struct Screen {
    ActivitySnapshot a;
    std::vector<MetricsSample> chart;
    std::set<std::string> expanded;
    bool codexEnabled = false;
    bool showAll = false;
    ChartRange range = ChartRange::live;

    Screen() {
        // A dated snapshot counts as a finished reading. With the date of the empty snapshot the
        // table would say "Looking…" instead.
        a.date = now;
        // The ull suffix matters: 16 × 2^30 is 2^34, which does not fit in a 32-bit int.
        a.machineMemory = 16ull << 30;
    }

    ActivityViewModel build() const {
        ActivityViewModel::Inputs in;
        in.snapshot = a;
        in.codexEnabled = codexEnabled;
        // Ownership by Codex comes from codexSessionIDs, not from the codexSessions list. A test
        // that wants a resource credited to Codex has to fill the ids as well.
        in.codexSessions = {a.codexSessionIDs.begin(), a.codexSessionIDs.end()};
        in.chart = chart;
        in.range = range;
        in.activeCores = 8;
        in.expanded = expanded;
        in.showAll = showAll;
        return ActivityViewModel::build(in, now);
    }
};

// Makes an idle session that has been quiet for the given number of seconds. The default memory of
// 1,000,000,000 bytes reads as 953.7 MB, since a megabyte here is 1024 × 1024 bytes.
SessionInfo idle(std::string id, double quietFor, int64_t memory = 1'000'000'000) {
    SessionInfo info = session(std::move(id), "quiet", State::idle, memory);
    info.quietFor = quietFor;
    return info;
}

TEST(ActivityViewModel, HeaderSaysWhoseSessionsAreShown) {
    Screen screen;
    // The closing word, "live", names the chosen range, which is the default of this fixture.
    EXPECT_EQ(screen.build().subtitle,
              "What every Claude session is doing now, and everything it has started. Graphs "
              "show Claude’s share, live");
    screen.codexEnabled = true;
    EXPECT_EQ(screen.build().subtitle,
              "What each of your AI agents’ sessions is doing now, and everything they’ve "
              "started. Graphs show Claude’s share, live");
}

TEST(ActivityViewModel, LeftoversTakeTheBannerBeforeQuietSessions) {
    TrackedResource node = resource("n1", Kind::process, "node", "gone", 200 * 1024 * 1024);
    node.isLeftover = true;
    // Both are full copies, so they take over the leftover mark and the link. The ids are then
    // changed to keep the three items distinct.
    TrackedResource node2 = node, pg = node;
    node2.resource.id = "n2";
    node2.link->sessionId = "gone-too";
    pg.resource.id = "pg";
    pg.resource.name = "postgres";
    // An unknown amount is left out of the sum: 200 MB + 200 MB + unknown gives the 400 MB
    // expected below.
    pg.resource.memory.reset();

    // The sessions are named Claude's only while Codex's can't be among them; however many
    // sessions there were, the banner speaks of sessions.
    struct Case {
        bool codexEnabled;
        bool memoryKnown;
        QString detail;
    };
    for (const Case& c : std::vector<Case>{
             {false, true, "Started by Claude sessions that have since closed. They still use 400 MB of memory."},
             {true, true, "Started by sessions that have since closed. They still use 400 MB of memory."},
             {false, false, "Started by Claude sessions that have since closed. They still use – of memory."},
         }) {
        Screen screen;
        screen.codexEnabled = c.codexEnabled;
        // At 50000 seconds this session is past the twelve-hour limit and would raise the amber
        // banner by itself, so a red banner proves which one comes first.
        screen.a.sessions = {idle("q", 50000)};
        // The two node items are kept apart by postgres, so the summary has to group by name and
        // not merely join neighbours.
        screen.a.resources = {node, pg, node2};
        // With no amount known at all, the banner shows a dash and not a zero.
        if (!c.memoryKnown)
            for (auto& item : screen.a.resources) item.resource.memory.reset();
        auto banner = screen.build().banner;
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->color, Theme::Paint(Token::red));
        EXPECT_EQ(banner->title, "Left running: 2 node, postgres");
        EXPECT_EQ(banner->detail, c.detail);
        EXPECT_EQ(banner->review, ActivityTarget::environments);
    }
}

TEST(ActivityViewModel, SessionsIdleOverTwelveHoursRaiseTheAmberBanner) {
    struct Case {
        std::vector<SessionInfo> sessions;
        std::vector<SessionInfo> codex;
        std::optional<QString> title;
        QString detail;
    };
    SessionInfo idleCodex = idle("c", 90000);
    idleCodex.assistant = Assistant::codex;
    SessionInfo working = session("w", "busy");
    working.quietFor = 90000; // not idle: never quiet
    // The limit is 12 × 3600 = 43200 seconds and has to be exceeded: 43200 raises nothing, 43201
    // does. In the third case the session quiet for 100 seconds adds neither to the count nor to
    // the memory, so 2 × 1,000,000,000 bytes gives 1.86 GB. A total of zero bytes shows as a dash.
    // An idle Codex session raises no banner even with Codex on.
    for (const Case& c : std::vector<Case>{
             {{idle("a", 43200)}, {}, std::nullopt, {}},
             {{idle("a", 43201)},
              {},
              "1 session has been idle for over 12 hours",
              "They hold 953.7 MB of memory between them."},
             {{idle("a", 50000), idle("b", 60000), idle("c", 100)},
              {},
              "2 sessions have been idle for over 12 hours",
              "They hold 1.86 GB of memory between them."},
             {{idle("a", 50000, 0)},
              {},
              "1 session has been idle for over 12 hours",
              "They hold – of memory between them."},
             {{working}, {idleCodex}, std::nullopt, {}},
         }) {
        Screen screen;
        screen.codexEnabled = true;
        screen.a.sessions = c.sessions;
        screen.a.codexSessions = c.codex;
        auto banner = screen.build().banner;
        ASSERT_EQ(banner.has_value(), c.title.has_value());
        // The cases that expect no banner end here, because the checks below dereference it.
        if (!banner) continue;
        EXPECT_EQ(banner->color, Theme::Paint(Token::amber));
        EXPECT_EQ(banner->title, *c.title);
        EXPECT_EQ(banner->detail, c.detail);
        EXPECT_EQ(banner->review, ActivityTarget::sessions);
    }
}

TEST(ActivityViewModel, LeftoverSummaryNamesThreeInCodePointOrder) {
    std::vector<TrackedResource> items;
    // The list's current size goes into the id, giving "node-1" and "node-3", so two items of the
    // same name remain separate items.
    for (const char* name : {"zsh", "node", "Redis", "node", "beam", "postgres", "10x"})
        items.push_back(resource(name + std::string("-") + std::to_string(items.size()), Kind::process, name, "s"));
    // The sorting is done on the finished labels, counts included. "2 node" therefore sorts under
    // the digit 2, after "10x" and before "Redis", and capitals come before small letters, which
    // puts "beam" fourth. Whatever follows the third label is dropped without a trace in the text.
    EXPECT_EQ(ActivitySummaries::leftoverSummary(items), "10x, 2 node, Redis");
    EXPECT_EQ(ActivitySummaries::leftoverSummary({}), "");
}

TEST(ActivityViewModel, StateSummaryLeavesBackgroundSessionsOut) {
    EXPECT_EQ(ActivitySummaries::stateSummary({}), "0 working · 0 waiting · 0 idle");
    // Five sessions go in but the counts add up to four, as the background one has no place in the
    // text.
    EXPECT_EQ(ActivitySummaries::stateSummary({session("a", "a"), session("b", "b"), session("c", "c", State::waiting),
                                               session("d", "d", State::idle), session("e", "e", State::background)}),
              "2 working · 1 waiting · 1 idle");
}

TEST(ActivityViewModel, StartedSummaryCountsEachKindOnce) {
    // Makes a resource that is also a dev container. It keeps its kind, so the summary has to look
    // at the devContainer field before it counts by kind.
    auto dev = [](std::string id, Kind kind) {
        TrackedResource item = resource(std::move(id), kind, "x", "s");
        item.resource.devContainer = DevContainer("Dev container", "box", std::nullopt);
        return item;
    };
    struct Case {
        std::vector<TrackedResource> items;
        const char* text;
    };
    // Kinds with a count of zero are left out, and each word takes its plural from its own count.
    // In the last case three items are of kind container, but the two dev containers are counted
    // under their own name only, which leaves "1 container".
    for (const Case& c : std::vector<Case>{
             {{}, "No VMs, containers or background processes"},
             {{dev("d", Kind::container)}, "1 dev container"},
             {{resource("v", Kind::vm, "x", "s"), resource("p", Kind::process, "x", "s"),
               resource("q", Kind::process, "x", "s")},
              "1 VM · 2 processes"},
             {{resource("v", Kind::vm, "x", "s"), resource("w", Kind::vm, "x", "s"), dev("d", Kind::container),
               dev("e", Kind::container), resource("c", Kind::container, "x", "s"),
               resource("p", Kind::process, "x", "s")},
              "2 VMs · 2 dev containers · 1 container · 1 process"},
         })
        EXPECT_EQ(ActivitySummaries::startedSummary(c.items), c.text);
}

TEST(ActivityViewModel, BusiestIsTheFirstOfTheHighestAboveOnePercent) {
    ActivitySnapshot a;
    a.appCoreCpu = 30;
    EXPECT_EQ(ActivitySummaries::busiest(a), "mostly Claude app"); // nothing else: the app decides
    // The arguments are memory first and then cpu, so this session uses 1 byte and 30 percent,
    // level with the app.
    a.sessions = {session("s", "Refactor", State::working, 1, 30)};
    EXPECT_EQ(ActivitySummaries::busiest(a), "mostly Refactor"); // ties go to the earlier candidate
    a.resources = {resource("r", Kind::container, "node", "s", 1, 31)};
    EXPECT_EQ(ActivitySummaries::busiest(a), "mostly node");
    a.resources = {resource("r", Kind::container, "node", std::nullopt, 1, 99)}; // not linked: not counted
    // Exactly 1.0 is not above one percent, so even the only candidate left does not get named.
    a.sessions = {session("s", "Refactor", State::working, 1, 1.0)};
    a.appCoreCpu = 0;
    EXPECT_EQ(ActivitySummaries::busiest(a), "quiet");
}

TEST(ActivityViewModel, CountTilesWithCodexOff) {
    Screen screen;
    screen.a.sessions = {session("a", "a"), session("b", "b", State::idle)};
    screen.a.codexSessions = {session("c", "c")}; // not listed while Codex is off
    auto rows = screen.build().tileRows;
    ASSERT_EQ(rows.size(), 1u);
    // This refers into rows, which stays untouched for the rest of the test, whereas the owned
    // tile below is a copy because it is later overwritten from a fresh build.
    const CountTile& open = rows[0][0];
    EXPECT_EQ(open.label, "Sessions open");
    EXPECT_EQ(open.value, "2");
    EXPECT_EQ(open.note, "1 working · 0 waiting · 1 idle");
    EXPECT_EQ(open.color, Theme::Paint(Token::accent));
    EXPECT_EQ(open.action, ActivityTarget::sessions);
    CountTile owned = rows[0][1];
    EXPECT_EQ(owned.label, "Claude owned");
    EXPECT_EQ(owned.value, "0");
    EXPECT_EQ(owned.note, "No VMs, containers or background processes");
    EXPECT_FALSE(owned.color); // primary while there is nothing
    EXPECT_EQ(owned.action, ActivityTarget::claudeEnvironments);

    // Two machines, but only the one linked to session "a" is owned, so the tile shows 1 and turns
    // amber.
    screen.a.resources = {resource("r", Kind::vm, "x", "a"), resource("u", Kind::vm, "y", std::nullopt)};
    owned = screen.build().tileRows[0][1];
    EXPECT_EQ(owned.value, "1");
    EXPECT_EQ(owned.color, Theme::Paint(Token::amber));
}

// A server a session started in the background stays its child: the unfolded row lists it
// with Stop, and the owned tile counts the same process. Small helpers (a shell) are neither.
TEST(ActivityViewModel, TheOwnedTileCountsTheChildrenTheRowsOfferToStop) {
    Screen screen;
    SessionInfo claude = session("s1", "t");
    claude.children = {process(9, 0, 60'000'000, "python3 -m http.server"), process(8, 0, 4'000'000, "bash")};
    SessionInfo codex = session("c1", "codex");
    // At 1 MB this child is smaller than the 4 MB shell above and yet counts as something to stop,
    // so memory alone does not decide what is a small helper.
    codex.children = {process(12, 5, 1'000'000, "cargo build")};
    screen.a.sessions = {claude};
    screen.a.codexSessions = {codex};
    screen.expanded = {"s1"};
    ActivityViewModel vm = screen.build();
    size_t stoppable = 0;
    // Only lines that hold a ProcessLine count here. The session's own row and whatever stands for
    // its small helpers are other kinds of line.
    for (const auto& line : vm.lines) stoppable += std::holds_alternative<ProcessLine>(line.content) ? 1 : 0;
    const CountTile owned = vm.tileRows[0][1];
    EXPECT_EQ(owned.value, QString::number(stoppable));
    // The second check pins the number itself, since the comparison above would also hold if both
    // sides were zero.
    EXPECT_EQ(owned.value, "1");
    EXPECT_EQ(owned.note, "1 process");
    EXPECT_EQ(owned.color, Theme::Paint(Token::amber));

    screen.codexEnabled = true;
    // The owned tile adds linked resources and children together: one VM and one python3 process
    // make 2. The cargo process goes to the Codex tile, which exists now that Codex is on.
    screen.a.resources = {resource("r", Kind::vm, "x", "s1")};
    vm = screen.build();
    EXPECT_EQ(vm.tileRows[0][1].value, "2");
    EXPECT_EQ(vm.tileRows[0][1].note, "1 VM · 1 process");
    EXPECT_EQ(vm.tileRows[1][1].value, "1");
    EXPECT_EQ(vm.tileRows[1][1].note, "1 process");
}

TEST(ActivityViewModel, CountTilesWithCodexOnSplitWhatEachAssistantOwns) {
    Screen screen;
    screen.codexEnabled = true;
    auto rows = screen.build().tileRows;
    ASSERT_EQ(rows.size(), 2u); // the Codex row shows with no Codex session too
    EXPECT_EQ(rows[1][0].label, "Codex sessions open");
    EXPECT_EQ(rows[1][0].value, "0");
    EXPECT_EQ(rows[1][0].note, "0 working · 0 waiting · 0 idle");
    EXPECT_EQ(rows[1][0].color, Theme::Paint(Token::codex));
    EXPECT_EQ(rows[1][0].action, ActivityTarget::codexSessions);
    EXPECT_EQ(rows[1][1].label, "Codex owned");
    EXPECT_EQ(rows[1][1].note, "No VMs, containers or background processes");
    EXPECT_FALSE(rows[1][1].color);

    screen.a.sessions = {session("a", "a")};
    screen.a.codexSessions = {session("c", "c", State::waiting)};
    // Without this id the two resources linked to "c" would not be recognised as Codex's, even
    // though session "c" is in the list above.
    screen.a.codexSessionIDs = {"c"};
    screen.a.resources = {resource("r1", Kind::container, "x", "a"), resource("r2", Kind::process, "y", "c"),
                          resource("r3", Kind::process, "z", "c")};
    rows = screen.build().tileRows;
    EXPECT_EQ(rows[0][0].label, "Claude sessions open");
    EXPECT_EQ(rows[0][0].value, "1");
    EXPECT_EQ(rows[0][1].value, "1");
    EXPECT_EQ(rows[0][1].note, "1 container");
    EXPECT_EQ(rows[1][0].value, "1");
    EXPECT_EQ(rows[1][0].note, "0 working · 1 waiting · 0 idle");
    EXPECT_EQ(rows[1][1].value, "2");
    EXPECT_EQ(rows[1][1].note, "2 processes");
    EXPECT_EQ(rows[1][1].color, Theme::Paint(Token::amber));
    EXPECT_EQ(rows[1][1].action, ActivityTarget::codexEnvironments);
    // The busiest text still weighs what Codex sessions started.
    screen.a.resources[1].resource.cpu = 400;
    // Resource "y" belongs to a Codex session and its 400 outweighs the sessions at 5 and the
    // other resources at 2, so it is named although the tiles count it apart from Claude's.
    EXPECT_EQ(screen.build().live[1].note, "Of 8 cores · mostly y");
}

TEST(ActivityViewModel, MemoryPartsAddUpToTheMemoryFigure) {
    Screen screen;
    screen.codexEnabled = true;
    screen.a.sessions = {session("a", "a", State::working, 1'000'000'000)};
    screen.a.appMemory = 500'000'000;
    screen.a.codexSessionIDs = {"c"};
    screen.a.resources = {resource("vm", Kind::vm, "vm", "a", 2'000'000'000),
                          resource("ct", Kind::container, "db", "a", 300'000'000),
                          resource("cx", Kind::container, "codex-db", "c", 700'000'000),     // Codex's: not Claude's
                          resource("un", Kind::process, "loose", std::nullopt, 900'000'000), // not linked
                          resource("pr", Kind::process, "node", "a", 0)};
    auto parts = screen.build().memory;
    std::vector<QString> legends;
    int64_t sum = 0;
    for (const MemoryPart& part : parts) {
        legends.push_back(part.legend);
        sum += part.bytes;
    }
    // The parts come in a fixed order, each made from its own bytes: 1,000,000,000 is 953.7 MB,
    // 2,000,000,000 is 1.86 GB, 300,000,000 is 286.1 MB and 500,000,000 is 476.8 MB.
    EXPECT_EQ(legends, (std::vector<QString>{"Sessions 953.7 MB", "Virtual machines 1.86 GB", "Containers 286.1 MB",
                                             "Claude app 476.8 MB"}));
    EXPECT_EQ(parts[3].color, Theme::Paint(Token::gray, 0.5));
    // Both sides are 3,800,000,000 bytes. The snapshot's total has to leave out the same items as
    // the parts do, or the bar would not match the figure beside it.
    EXPECT_EQ(sum, screen.a.totalMemory());

    Screen empty;
    EXPECT_TRUE(empty.build().memory.empty());
}

TEST(ActivityViewModel, EmptyTableNotes) {
    Screen screen;
    // The date alone tells a machine that has not been read yet from one with no sessions: the
    // list is empty in both cases.
    screen.a.date = ActivitySnapshot::empty().date;
    EXPECT_EQ(screen.build().emptyNote, "Looking…");
    screen.a.date = now;
    EXPECT_EQ(screen.build().emptyNote, "No Claude Code sessions are open.");
    screen.codexEnabled = true;
    EXPECT_EQ(screen.build().emptyNote, "None of your AI agents have a session open.");
    screen.a.sessions = {session("a", "a")};
    EXPECT_FALSE(screen.build().emptyNote);
}

TEST(ActivityViewModel, TableShowsEightUntilAskedForAll) {
    Screen screen;
    // Eight sessions fill the short table exactly, so there is nothing to unfold and no button.
    for (int i = 0; i < 8; ++i) screen.a.sessions.push_back(session("s" + std::to_string(i), "t"));
    ActivityViewModel vm = screen.build();
    EXPECT_EQ(vm.lines.size(), 8u);
    EXPECT_FALSE(vm.showAllButton);

    screen.a.sessions.push_back(session("s8", "t"));
    vm = screen.build();
    // The ninth session is held back, not squeezed in, and the button names the full number of
    // sessions rather than the number hidden.
    EXPECT_EQ(vm.lines.size(), 8u);
    EXPECT_EQ(vm.showAllButton, "Show all 9 sessions");
    screen.showAll = true;
    vm = screen.build();
    EXPECT_EQ(vm.lines.size(), 9u);
    EXPECT_EQ(vm.showAllButton, "Show fewer");

    // Codex sessions follow Claude's while Codex is on, in the snapshot's order.
    screen.codexEnabled = true;
    screen.a.codexSessions = {session("x", "codex")};
    vm = screen.build();
    EXPECT_EQ(vm.lines.back().id, "x");
    EXPECT_EQ(vm.showAllButton, "Show fewer");
}

TEST(ActivityViewModel, ExpandedIdsUnfoldTheirRowsEvenAfterTheSessionCameBack) {
    Screen screen;
    SessionInfo info = session("s1", "t");
    info.children = {process(9, 0, 1000)};
    screen.a.sessions = {info};
    // An id that matches no session adds no line and does no harm, which is why the set need not
    // be tidied when sessions close.
    screen.expanded = {"s1", "gone"};
    // One line for the session and one for its child.
    EXPECT_EQ(screen.build().lines.size(), 2u);
    screen.a.sessions.clear();
    EXPECT_TRUE(screen.build().lines.empty());
    screen.a.sessions = {info};
    EXPECT_EQ(screen.build().lines.size(), 2u);
    // Each row gets the resources linked to its session only.
    screen.a.resources = {resource("r", Kind::container, "db", "s1"), resource("o", Kind::container, "db", "other")};
    // The session, its child and the container linked to "s1" make three. The container linked to
    // "other" appears nowhere.
    EXPECT_EQ(screen.build().lines.size(), 3u);
}

TEST(ActivityViewModel, TheChosenRangeReachesThePickerAndSpansEveryLiveTile) {
    for (const ChartRange range : {ChartRange::live, ChartRange::hour, ChartRange::day, ChartRange::week}) {
        Screen screen;
        screen.range = range;
        const ActivityViewModel vm = screen.build();
        EXPECT_EQ(vm.range, range);
        // Five tiles are built even though the chart holds no samples at all.
        ASSERT_EQ(vm.live.size(), 5u);
        for (const LiveTile& tile : vm.live) EXPECT_EQ(tile.span, ChartRanges::span(range)) << tile.label.toStdString();
    }
}

} // namespace

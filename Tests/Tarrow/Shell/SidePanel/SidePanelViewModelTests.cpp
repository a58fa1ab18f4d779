// What the side panel shows: its shape against either edge, the chevrons, the pin, the tab's
// dots and the narrow column's chips, bars and texts.

#include "Shell/SidePanel/SidePanelViewModel.h"

#include <gtest/gtest.h>

using Theme::Token;

namespace {

// Builds a resource whose id is its memory figure as text, so each figure in a snapshot must
// differ for the ids to differ. It is linked to session "s1" unless `linked` is false, which
// leaves it with no session at all.
TrackedResource started(Resource::Kind kind, int64_t memory, bool leftover, bool linked = true) {
    TrackedResource r;
    r.resource = Resource{.id = std::to_string(memory), .kind = kind, .memory = memory};
    if (linked) r.link = Attribution{.sessionId = "s1"};
    r.isLeftover = leftover;
    return r;
}

// Keeps the bars' order, so one comparison checks which bars there are and where each stands.
std::vector<QString> labels(const SidePanelMinimalViewModel& vm) {
    std::vector<QString> out;
    for (const SidePanelBarViewModel& bar : vm.bars) out.push_back(bar.label);
    return out;
}

} // namespace

TEST(SidePanelRules, ShapeAndChevronsFollowTheEdge) {
    using C = SidePanelRules::Corners;
    // The rounded corners swap with the edge: the first and last at the right, the middle two at
    // the left. The radius goes by mode, 9 for the tab and 14 for both open modes.
    EXPECT_EQ(SidePanelRules::corners(SidePanelMode::hidden, SidePanelEdge::right), (C{9, 0, 0, 9}));
    EXPECT_EQ(SidePanelRules::corners(SidePanelMode::hidden, SidePanelEdge::left), (C{0, 9, 9, 0}));
    EXPECT_EQ(SidePanelRules::corners(SidePanelMode::minimal, SidePanelEdge::right), (C{14, 0, 0, 14}));
    EXPECT_EQ(SidePanelRules::corners(SidePanelMode::expanded, SidePanelEdge::left), (C{0, 14, 14, 0}));

    // Changing either argument turns the arrow round, so changing both gives the same one again:
    // right with true and left with false are both "chevron-left".
    EXPECT_EQ(SidePanelRules::chevron(SidePanelEdge::right, true), "chevron-left");
    EXPECT_EQ(SidePanelRules::chevron(SidePanelEdge::right, false), "chevron-right");
    EXPECT_EQ(SidePanelRules::chevron(SidePanelEdge::left, true), "chevron-right");
    EXPECT_EQ(SidePanelRules::chevron(SidePanelEdge::left, false), "chevron-left");
}

TEST(SidePanelRules, PinSaysWhatAClickWillDo) {
    // Symbol, rotation and colour show the present state, while the accessible name gives the
    // action a click takes, so the pinned one reads "Unpin panel".
    const PinViewModel pinned = PinViewModel::build(true);
    EXPECT_EQ(pinned.symbol, "pin-fill");
    EXPECT_EQ(pinned.rotation, 0);
    EXPECT_EQ(pinned.color, Theme::Paint(Token::accent));
    EXPECT_EQ(pinned.tooltip, "Pinned open: click to let it slide closed when you click elsewhere");
    EXPECT_EQ(pinned.accessibleName, "Unpin panel");
    const PinViewModel loose = PinViewModel::build(false);
    EXPECT_EQ(loose.symbol, "pin");
    EXPECT_EQ(loose.rotation, 45);
    EXPECT_EQ(loose.color, Theme::Paint(Token::secondary));
    EXPECT_EQ(loose.tooltip, "Pin open");
    EXPECT_EQ(loose.accessibleName, "Pin panel open");
}

TEST(SidePanelRules, TabShowsADotForEachKindOfNews) {
    struct Case {
        size_t working, waiting, leftovers;
        std::vector<Theme::Paint> dots;
    };
    // A count only decides whether its dot is there: four waiting still make one dot. The order
    // stays working, waiting, leftover, and a zero in the middle leaves no gap.
    const std::vector<Case> cases = {
        {0, 0, 0, {}},
        {2, 1, 3, {Token::working, Token::waiting, Token::leftover}},
        {0, 4, 0, {Token::waiting}},
        {1, 0, 1, {Token::working, Token::leftover}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidePanelTabViewModel::build(c.working, c.waiting, c.leftovers).dots, c.dots)
            << c.working << c.waiting << c.leftovers;
}

TEST(SidePanelMinimalViewModel, ChipsAlwaysCountWorkingAndWaitingAndLeftoversOnlyWhenThere) {
    SidePanelMinimalViewModel::Inputs in;
    SidePanelMinimalViewModel vm = SidePanelMinimalViewModel::build(in);
    // Stops the test here on a wrong size, since the next lines index into the chips.
    ASSERT_EQ(vm.chips.size(), 2u);
    EXPECT_EQ(vm.chips[0], (CountChipViewModel{0, Token::working, "Working"}));
    EXPECT_EQ(vm.chips[1], (CountChipViewModel{0, Token::waiting, "Waiting for you"}));

    ActivitySnapshot snapshot;
    // Two of the three carry the leftover flag, a container and a VM, so the third chip reads 2
    // whatever their kinds; the process of 30 is not counted.
    snapshot.resources = {started(Resource::Kind::container, 10, true), started(Resource::Kind::vm, 20, true),
                          started(Resource::Kind::process, 30, false)};
    // The inputs hold only a pointer, so the snapshot has to outlive the build. Working and
    // waiting come from the inputs' own counts: this snapshot has no sessions, yet the chips show
    // 2 and 1.
    in.snapshot = &snapshot;
    in.working = 2;
    in.waiting = 1;
    vm = SidePanelMinimalViewModel::build(in);
    ASSERT_EQ(vm.chips.size(), 3u);
    EXPECT_EQ(vm.chips[0], (CountChipViewModel{2, Token::working, "Working"}));
    EXPECT_EQ(vm.chips[1], (CountChipViewModel{1, Token::waiting, "Waiting for you"}));
    EXPECT_EQ(vm.chips[2], (CountChipViewModel{2, Token::leftover, "Left running"}));
}

TEST(SidePanelMinimalViewModel, BarsAndTheirSpacingFollowCodex) {
    SidePanelMinimalViewModel::Inputs in;
    SidePanelMinimalViewModel vm = SidePanelMinimalViewModel::build(in);
    EXPECT_EQ(labels(vm), (std::vector<QString>{"Mem", "Week", "Day"}));
    EXPECT_EQ(vm.barSpacing, 12);
    in.codexEnabled = true;
    in.codexWeek = 91;
    vm = SidePanelMinimalViewModel::build(in);
    EXPECT_EQ(labels(vm), (std::vector<QString>{"Mem", "Week", "Day", "Codex"}));
    // The fourth bar narrows the gaps from 12 to 7.
    EXPECT_EQ(vm.barSpacing, 7);
    EXPECT_EQ(vm.bars[3].pct, 91);
    EXPECT_EQ(vm.bars[3].color, Theme::usage(Theme::UsageLevel::red));
}

TEST(SidePanelMinimalViewModel, GaugesTakeTheLevelColourOfTheirPercentage) {
    struct Case {
        std::optional<double> week;
        Theme::UsageLevel level;
        QString text;
    };
    // The text is rounded but the bar keeps the exact value: 79.9 reads "80%" and is still in the
    // ok colour.
    const std::vector<Case> cases = {
        {std::nullopt, Theme::UsageLevel::ok, QString::fromUtf8("–")},
        {45, Theme::UsageLevel::ok, "45%"},
        {79.9, Theme::UsageLevel::ok, "80%"},
        {85, Theme::UsageLevel::amber, "85%"},
        {90, Theme::UsageLevel::red, "90%"},
    };
    for (const Case& c : cases) {
        SidePanelMinimalViewModel::Inputs in;
        // Without a week the plan itself stays unset, which covers the dash and the empty gauge.
        if (c.week) in.plan = Plan{.windows = {PlanWindow{.kind = "seven_day", .percentUsed = *c.week}}};
        const SidePanelMinimalViewModel vm = SidePanelMinimalViewModel::build(in);
        // Both sides are optionals, so the first case demands a missing percentage; a 0 would
        // fail.
        EXPECT_EQ(vm.bars[1].pct, c.week);
        EXPECT_EQ(vm.bars[1].color, Theme::usage(c.level)) << vm.week.toStdString();
        EXPECT_EQ(vm.week, c.text);
        // No day for today: an empty gauge in the ok colour.
        EXPECT_FALSE(vm.bars[2].pct);
        EXPECT_EQ(vm.bars[2].color, Theme::usage(Theme::UsageLevel::ok));
    }
    SidePanelMinimalViewModel::Inputs in;
    // The Day bar takes the percentage of the budget, not the 3 used, and 130 is not cut to 100.
    in.today = PlanMath::Today{.used = 3, .pctOfBudget = 130};
    EXPECT_EQ(SidePanelMinimalViewModel::build(in).bars[2].pct, 130) << "the bar holds it, the figure does not";
}

TEST(SidePanelMinimalViewModel, MemoryIsSplitByWhoUsesItAgainstTheMachine) {
    ActivitySnapshot snapshot;
    SidePanelMinimalViewModel::Inputs in;
    // Set once: the pointer lets the later build see everything added to the snapshot below.
    in.snapshot = &snapshot;
    EXPECT_EQ(SidePanelMinimalViewModel::build(in).memory, QString::fromUtf8("–")) << "before the first reading";

    SessionInfo session;
    // The same id that `started` links to, which makes the linked resources this session's.
    session.live.sessionId = "s1";
    session.process = ProcessEntry{.pid = 10, .memory = 1000};
    snapshot.sessions = {session};
    snapshot.appMemory = 500;
    snapshot.machineMemory = 16000;
    // Every figure is different, so a part can be traced to its source, and 7777 or 8888 would
    // stand out if it were counted.
    snapshot.resources = {started(Resource::Kind::vm, 4000, false), started(Resource::Kind::container, 300, false),
                          started(Resource::Kind::process, 200, true),
                          started(Resource::Kind::container, 7777, false, false)};
    TrackedResource codex = started(Resource::Kind::container, 8888, false);
    // The link is changed before the push, because the vector stores a copy.
    codex.link->sessionId = "codex-1";
    snapshot.codexSessionIDs = {"codex-1"};
    snapshot.resources.push_back(codex);
    const SidePanelMinimalViewModel vm = SidePanelMinimalViewModel::build(in);
    const SidePanelBarViewModel& memory = vm.bars[0];
    EXPECT_TRUE(memory.stacked);
    // The whole bar stands for the machine's memory, not for the sum of the parts, which is 1000 +
    // 4000 + 300 + 500 + 200 = 6000 of 16000.
    EXPECT_EQ(memory.total, 16000);
    // A leftover counts by its flag before its kind: the 200 of the leftover process forms its own
    // last part instead of joining the session process's 1000. The app's own 500 is the
    // translucent gray one.
    const std::vector<std::pair<double, Theme::Paint>> parts = {{1000, Token::process},
                                                                {4000, Token::vm},
                                                                {300, Token::container},
                                                                {500, Theme::Paint(Token::gray, 0.6)},
                                                                {200, Token::leftover}};
    EXPECT_EQ(memory.parts, parts) << "neither an unlinked container nor one of a Codex session is Claude's";
    EXPECT_FALSE(vm.memory.isEmpty());
    EXPECT_NE(vm.memory, QString::fromUtf8("–"));
}

// The check sheet's and the item pill's view models: the walk over the request's items, the
// answers' bookkeeping, the page's footer by verdict, the conversation list's cap and the
// summary's texts.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Checks/CheckSheetViewModel.h"
#include "Screens/Storage/Common/ItemPillViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using Verdict = CheckReport::Verdict;

// Only the counts and the verdict vary, so a test can ask for just the list lengths it is about.
// Facts are numbered from 1 and chats from 0; the chats are all dated now, which the pill's
// "newest" line is compared with later.
CheckReport report(Verdict verdict, int facts = 0, int chats = 0, int files = 0) {
    CheckReport out;
    out.verdict = verdict;
    out.headline = "Nothing refers to it.";
    for (int i = 0; i < facts; ++i) out.facts.push_back("Fact " + std::to_string(i + 1));
    for (int i = 0; i < chats; ++i)
        out.chats.push_back({"/c/" + std::to_string(i) + ".jsonl", "Chat " + std::to_string(i), now, MB});
    for (int i = 0; i < files; ++i) out.files.push_back(file("/f/" + std::to_string(i) + ".png", MB));
    return out;
}

// One item for each level the footer treats in its own way: review, keep and safe. The sizes 30,
// 20 and 2 MB differ so that a sum tells which items went into it.
const Scan walkScan =
    scan({item("big", Category::histories, Level::review, 30 * MB), item("kept", Category::setup, Level::keep, 20 * MB),
          item("small", Category::temp, Level::safe, 2 * MB)});

TEST(CheckSheetViewModel, TheWalkTakesTheRequestsItemsInOrderAndSkipsMissingOnes) {
    // The request puts "small" before "big" while the scan has them the other way round, so the
    // result shows whose order counts.
    const auto items = CheckSheetViewModel::items({"small", "gone", "big"}, walkScan);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "small");
    EXPECT_EQ(items[1].id, "big");
    // Without a scan there is nothing to look the ids up in, and the walk is empty rather than an
    // error.
    EXPECT_TRUE(CheckSheetViewModel::items({"big"}, std::nullopt).empty());

    // A new walk stands at the first item with no answers given.
    CheckWalk walk;
    auto vm = CheckSheetViewModel::build(items, walk, std::nullopt, "en_US");
    ASSERT_TRUE(vm.page);
    EXPECT_EQ(vm.page->position, "Checking 1 of 2"); // the missing id is not counted
    EXPECT_EQ(vm.page->subtitle, size(2 * MB) + " · " + QString::fromUtf8(title(Category::temp).data()));
    EXPECT_FALSE(vm.page->back);
    const auto one = CheckSheetViewModel::items({"big"}, walkScan);
    // With a single item the position drops its count: "Checking", not "Checking 1 of 1".
    EXPECT_EQ(CheckSheetViewModel::build(one, walk, std::nullopt).page->position, "Checking");
    // Nothing found: the summary at once, keeping everything, with no clean-up.
    vm = CheckSheetViewModel::build({}, walk, std::nullopt);
    EXPECT_FALSE(vm.page);
    EXPECT_EQ(vm.summary.sentence, "You chose to keep everything.");
    EXPECT_TRUE(vm.summary.rows.empty());
    EXPECT_FALSE(vm.summary.cleanUpTitle);
}

// The verdict is crossed with the item's level, since the footer needs both: the verdict picks the
// default button, and the level can rule out removal whatever the check says.
TEST(CheckSheetViewModel, TheFooterFollowsTheVerdictAndTheLevel) {
    struct Case {
        std::string id;
        std::optional<Verdict> verdict;
        bool keepIsDefault;
        bool removeEnabled;
    };
    // In these cases keep is the default for Verdict::keep alone. Remove needs a report and an
    // item whose level allows it: "small" stays removable under inUse, while "kept" is not
    // removable under any verdict.
    const Case cases[] = {
        {"big", std::nullopt, false, false}, // checking: remove waits for the report
        {"big", Verdict::looksSafe, false, true},
        {"big", Verdict::yourCall, false, true},
        {"big", Verdict::keep, true, true},
        {"kept", Verdict::keep, true, false}, // not removable, in either arrangement
        {"kept", Verdict::protected_, false, false},
        {"small", Verdict::inUse, false, true},
    };
    for (const Case& c : cases) {
        const auto items = CheckSheetViewModel::items({c.id}, walkScan);
        std::optional<CheckReport> got;
        if (c.verdict) got = report(*c.verdict);
        const auto vm = CheckSheetViewModel::build(items, {}, got);
        ASSERT_TRUE(vm.page) << c.id;
        EXPECT_EQ(vm.page->keepIsDefault, c.keepIsDefault) << c.id;
        EXPECT_EQ(vm.page->removeEnabled, c.removeEnabled) << c.id;
        // The page holds a report exactly when one was passed in; without one it is still
        // checking.
        EXPECT_EQ(vm.page->report.has_value(), c.verdict.has_value()) << c.id;
    }
}

TEST(CheckSheetViewModel, VerdictsHaveTheirTitlesSymbolsAndColours) {
    EXPECT_EQ(VerdictStyle::of(Verdict::looksSafe),
              (VerdictStyle{"Looks safe to remove", "checkmark-seal-fill", Theme::Token::accent}));
    EXPECT_EQ(VerdictStyle::of(Verdict::yourCall).title, "Your call");
    EXPECT_EQ(VerdictStyle::of(Verdict::inUse), (VerdictStyle{"In use", "lock-fill", Theme::Token::inUse}));
    EXPECT_EQ(VerdictStyle::of(Verdict::protected_).title, "Never removed");
    // A keep verdict uses the in-use colour, so colour alone does not tell these two apart.
    EXPECT_EQ(VerdictStyle::of(Verdict::keep).color, Theme::Paint(Theme::Token::inUse));
}

// Chats beyond the fortieth are cut from the rows and counted in a line of their own, and the
// files become a button that names their number.
TEST(CheckSheetViewModel, ConversationsStopAtFortyAndFilesAreCounted) {
    struct Case {
        int chats;
        size_t rows;
        std::optional<QString> more;
        int files;
        std::optional<QString> button;
    };
    // The cases sit on both sides of the limit: 40 chats fill it without an extra line, 41 leave 1
    // over, and 45 leave 45 - 40 = 5. One file and two files cover the singular and the plural,
    // and none means no button.
    const Case cases[] = {
        {0, 0, std::nullopt, 0, std::nullopt},
        {40, 40, std::nullopt, 1, "Look through 1 file in Files"},
        {41, 40, "…and 1 more", 2, "Look through 2 files in Files"},
        {45, 40, "…and 5 more", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto vm = CheckReportViewModel::build(report(Verdict::yourCall, 2, c.chats, c.files), "en_US");
        EXPECT_EQ(vm.chats.size(), c.rows);
        EXPECT_EQ(vm.moreChats, c.more);
        EXPECT_EQ(vm.filesButton, c.button);
        EXPECT_EQ(vm.facts, (QStringList{"Fact 1", "Fact 2"}));
    }
}

// The test walks to the summary, goes all the way back and changes the first answer. Answers are
// held by item id, so going back loses none of them and a new one replaces the old.
TEST(CheckSheetViewModel, AnswersAreKeptAcrossBackAndTheLastOneCounts) {
    const auto items = CheckSheetViewModel::items({"big", "small", "kept"}, walkScan);
    // The walk does not know the list, so its length is passed with each step. An index equal to
    // it stands for the summary.
    const int count = 3;
    CheckWalk walk;
    walk.decide("big", true, count);
    EXPECT_EQ(walk.index, 1);
    walk.decide("small", true, count);
    walk.decide("kept", false, count);
    EXPECT_EQ(walk.index, 3);
    auto vm = CheckSheetViewModel::build(items, walk, std::nullopt, "en_US");
    EXPECT_FALSE(vm.page);
    // 30 + 2 = 32 MB: the 20 MB of "kept" are left out, though the item still has its row.
    EXPECT_EQ(vm.summary.sentence, "You chose to remove 2 items, " + size(32 * MB) + ".");
    EXPECT_EQ(vm.summary.cleanUpTitle, "Clean up " + size(32 * MB) + "…");
    EXPECT_EQ(vm.summary.removal, (std::set<std::string>{"big", "small"}));
    ASSERT_EQ(vm.summary.rows.size(), 3u);
    EXPECT_EQ(vm.summary.rows[0], (CheckSummaryViewModel::Row{true, "Item big", "Remove", size(30 * MB)}));
    EXPECT_EQ(vm.summary.rows[2].answer, "Keep");

    // Back from the summary shows the last item; back twice more, then keep the first one.
    walk.back(count);
    // From the summary at 3 the index goes to 2, then 1 and 0, and the fourth step back leaves it
    // at 0.
    EXPECT_EQ(walk.index, 2);
    walk.back(count);
    walk.back(count);
    walk.back(count); // never below the first
    EXPECT_EQ(walk.index, 0);
    EXPECT_FALSE(CheckSheetViewModel::build(items, walk, std::nullopt).page->back);
    // This replaces the earlier removal of "big" and moves on to "small", whose answer from the
    // first round still holds. Hence one item and 2 MB below.
    walk.decide("big", false, count);
    vm = CheckSheetViewModel::build(items, walk, std::nullopt, "en_US");
    EXPECT_EQ(vm.page->position, "Checking 2 of 3");
    EXPECT_TRUE(vm.page->back);
    // The summary is filled in even while a page is showing, so it can be compared in the middle
    // of the walk.
    EXPECT_EQ(vm.summary.sentence, "You chose to remove 1 item, " + size(2 * MB) + ".");
    EXPECT_EQ(vm.summary.removal, std::set<std::string>{"small"});
    // An item without an answer shows as kept.
    CheckWalk fresh;
    // The index is set past the end by hand, which reaches the summary without a single answer.
    fresh.index = 3;
    EXPECT_EQ(CheckSheetViewModel::build(items, fresh, std::nullopt).summary.rows[1].answer, "Keep");
}

TEST(ItemPillViewModel, ShowsTheFirstFourFactsTheChatsLineAndTheWaysOn) {
    const auto vm =
        ItemPillViewModel::build("Old chats", Level::review, report(Verdict::yourCall, 6, 1), true, true, "en_US");
    EXPECT_EQ(vm.tooltip, "Why this is Check first");
    EXPECT_EQ(vm.facts, (QStringList{"Fact 1", "Fact 2", "Fact 3", "Fact 4"}));
    EXPECT_EQ(vm.chats, "1 conversation, newest " + QString::fromStdString(Format::date(now, "en_US")) + ".");
    EXPECT_TRUE(vm.openFullCheck);
    EXPECT_TRUE(vm.showInFiles);
    EXPECT_TRUE(vm.showInFileManager);
    // The opposite of the first build in most respects: a safe level, no facts, two chats for the
    // plural, and both file flags off.
    const auto two =
        ItemPillViewModel::build("x", Level::safe, report(Verdict::looksSafe, 0, 2), false, false, "en_US");
    EXPECT_TRUE(two.chats->startsWith("2 conversations, newest "));
    EXPECT_FALSE(two.openFullCheck); // a safe item is never sent to the full check
    EXPECT_FALSE(two.showInFiles);
    EXPECT_TRUE(two.facts.isEmpty());
    // No report stands for a check still running, and then there is no verdict to show.
    const auto checking = ItemPillViewModel::build("x", Level::safe, std::nullopt, false, false);
    EXPECT_FALSE(checking.verdict);
    EXPECT_EQ(ItemPillViewModel::levelTooltip(Level::keep), "What Keep means");
}

} // namespace

// The storage Overview's rules: the rows of "What’s taking up space" (grouping, titles,
// explanations, order), the totals line, the three cards, the level bar, the partial-scan
// note and the clean-up button.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Overview/OverviewViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;

// Clock and locale are fixed here so the expected texts don't vary between runs. agentsOwn is a
// finished possessive that goes into the subtitle as it stands, so callers pass "your AI agents’"
// with its apostrophe.
OverviewViewModel overview(const Scan& shown, const Warning& warning = {}, std::string agentsOwn = "Claude’s") {
    return OverviewViewModel::build({shown, std::move(agentsOwn), warning, "en_US"}, now);
}

// Keeps the order of the rows, so one comparison covers both which groups exist and how they are
// sorted. An id is the category and the level joined by a colon.
QStringList ids(const std::vector<OverviewRow>& rows) {
    QStringList out;
    for (const auto& row : rows) out << row.id;
    return out;
}

// Items are summed per pair of category and level, and groups without size are dropped. Here a and
// b make appCache:safe with 5 + 3 = 8 MB, c alone makes versions:keep with 200 MB and comes first,
// and d with 0 bytes makes no versions:safe row.
TEST(OverviewRows, GroupsByCategoryAndLevelLargestFirst) {
    const auto rows = OverviewViewModel::rows({
        item("a", Category::appCache, Level::safe, 5 * MB),
        item("b", Category::appCache, Level::safe, 3 * MB, "Cache data the app makes again."),
        item("c", Category::versions, Level::keep, 200 * MB),
        item("d", Category::versions, Level::safe, 0),
    });
    ASSERT_EQ(rows.size(), 2u);
    // Versions at the keep level get a title of their own instead of the category's title. The
    // subtitle is empty because c brings no explanation.
    EXPECT_EQ(rows[0], (OverviewRow{"versions:keep", "Current Claude Code", "", 200 * MB, Level::keep}));
    EXPECT_EQ(rows[1].id, "appCache:safe");
    EXPECT_EQ(rows[1].title, QString::fromUtf8(title(Category::appCache).data()));
    EXPECT_EQ(rows[1].bytes, 8 * MB);
    // Item a has no explanation, so the row takes the one from b.
    EXPECT_EQ(rows[1].subtitle, "Cache data the app makes again.");
}

TEST(OverviewRows, Cases) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        QStringList ids;
    };
    // The level is part of the key, so one category can give two rows, and size decides their
    // order: 3 MB in use comes before 2 MB to review. A size of -1 is dropped just like 0. Items
    // that differ only in their Group are still merged into one row.
    const std::vector<Case> cases{
        {"no items", {}, {}},
        {"only items of no size",
         {item("a", Category::temp, Level::safe, 0), item("b", Category::temp, Level::safe, -1)},
         {}},
        {"one category at two levels",
         {item("a", Category::histories, Level::review, 2 * MB), item("b", Category::histories, Level::inUse, 3 * MB)},
         {"histories:inUse", "histories:review"}},
        {"old versions apart from the current one",
         {item("a", Category::versions, Level::safe, 2 * MB), item("b", Category::versions, Level::keep, 1 * MB)},
         {"versions:safe", "versions:keep"}},
        {"the group plays no part",
         {item("a", Category::temp, Level::safe, 1 * MB, {}, std::nullopt, Group::temp),
          item("b", Category::temp, Level::safe, 1 * MB, {}, std::nullopt, Group::code)},
         {"temp:safe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids(OverviewViewModel::rows(c.items)), c.ids) << c.name;
}

// The three histories items merge into 8 + 1 + 1 = 10 MB, which places them between versions at 19
// MB and plans at 1 MB. Item b has no explanation, so the text comes from c, the first that has
// one, and the text of d is not used.
TEST(OverviewRows, TitlesAndExplanations) {
    const auto rows = OverviewViewModel::rows({
        item("a", Category::versions, Level::safe, 19 * MB),
        item("b", Category::histories, Level::review, 8 * MB),
        item("c", Category::histories, Level::review, 1 * MB, "Chats of a folder you still use."),
        item("d", Category::histories, Level::review, 1 * MB, "Another explanation."),
        item("e", Category::plans, Level::keep, 1 * MB),
    });
    ASSERT_EQ(rows.size(), 3u);
    // Versions at the safe level keep the category's title; the special title belongs to the keep
    // level.
    EXPECT_EQ(rows[0].title, QString::fromUtf8(title(Category::versions).data()));
    EXPECT_EQ(rows[1].bytes, 10 * MB);
    EXPECT_EQ(rows[1].subtitle, "Chats of a folder you still use.");
    EXPECT_EQ(rows[2].subtitle, "");
}

// The four levels have different sizes, so a card or bar part that took the wrong level would show
// a wrong number.
TEST(OverviewViewModel, TotalsLineCardsAndLevelBar) {
    const OverviewViewModel vm = overview(scan({
        item("safe", Category::appCache, Level::safe, 40 * MB),
        item("review", Category::histories, Level::review, 30 * MB),
        item("keep", Category::setup, Level::keep, 20 * MB),
        item("open", Category::histories, Level::inUse, 10 * MB),
    }));
    // The total covers all four levels: 40 + 30 + 20 + 10 = 100 MB.
    EXPECT_EQ(vm.subtitle, size(100 * MB) + " of Claude’s files · scanned 5 minutes ago");
    EXPECT_EQ(vm.safe, (OverviewViewModel::Card{"Safe to remove", size(40 * MB),
                                                "Old versions, temp files, edit snapshots", Theme::Token::accent}));
    EXPECT_EQ(vm.review,
              (OverviewViewModel::Card{"Check first", size(30 * MB), "Your work and history: the app checks each one",
                                       Theme::Token::review}));
    // Kept adds keep and in-use items, 20 + 10 = 30 MB, while the note names the in-use part
    // alone. This card has no tint.
    EXPECT_EQ(vm.kept,
              (OverviewViewModel::Card{"Kept", size(30 * MB), size(10 * MB) + " in use right now", std::nullopt}));
    EXPECT_TRUE(vm.goThroughEnabled);
    // The bar's parts follow a fixed order of levels, not size: in use with 10 MB stands before
    // keep with 20 MB. Sizes are doubles here, hence 40.0 * MB.
    ASSERT_EQ(vm.levels.size(), 4u); // safe, review, in use, keep
    EXPECT_EQ(vm.levels[0], std::make_pair(40.0 * MB, Theme::bar(Level::safe)));
    EXPECT_EQ(vm.levels[1], std::make_pair(30.0 * MB, Theme::bar(Level::review)));
    EXPECT_EQ(vm.levels[2], std::make_pair(10.0 * MB, Theme::bar(Level::inUse)));
    EXPECT_EQ(vm.levels[3], std::make_pair(20.0 * MB, Theme::bar(Level::keep)));
    // The size of the biggest row, not the sum of them.
    EXPECT_EQ(vm.largest, 40 * MB);
    EXPECT_EQ(vm.lines.front().size, size(40 * MB));
    // The button's amount and safeIds both cover the safe level alone; items to review are not
    // part of this clean-up.
    EXPECT_EQ(vm.cleanUpTitle, "Clean up " + size(40 * MB) + " of safe items…");
    EXPECT_EQ(vm.safeIds, std::set<std::string>{"safe"});
    // The default Warning that overview passes gives no banner at all.
    EXPECT_FALSE(vm.warning);
    EXPECT_FALSE(vm.partialNote);
}

TEST(OverviewViewModel, OnlyKeptItems) {
    const OverviewViewModel vm = overview(scan({
        item("setup", Category::setup, Level::keep, 20 * MB),
        item("current", Category::versions, Level::keep, 200 * MB),
    }));
    EXPECT_EQ(vm.safe.value, size(0));
    EXPECT_EQ(vm.review.value, size(0));
    // 20 MB of setup plus 200 MB for the current version.
    EXPECT_EQ(vm.kept.value, size(220 * MB));
    // With no in-use item, the note falls back to naming what is kept.
    EXPECT_EQ(vm.kept.note, "Memories, settings, app runtime");
    // Kept items alone leave nothing to go through, however large they are.
    EXPECT_FALSE(vm.goThroughEnabled);
    EXPECT_TRUE(vm.safeIds.empty());
    // The title is still built when nothing is safe and then shows a size of zero.
    EXPECT_EQ(vm.cleanUpTitle, "Clean up " + size(0) + " of safe items…");
    ASSERT_EQ(vm.lines.size(), 2u);
    EXPECT_FALSE(vm.emptyNote);
    EXPECT_EQ(vm.lines[0].row.title, "Current Claude Code");
}

TEST(OverviewViewModel, ItemsOfNoSize) {
    const OverviewViewModel vm = overview(scan({
        item("open", Category::histories, Level::inUse, 0),
        item("safe", Category::temp, Level::safe, 0),
        item("review", Category::histories, Level::review, 0),
    }));
    // An in-use item of 0 bytes still speaks in the Kept note; none makes a row or is sent.
    EXPECT_EQ(vm.kept.note, size(0) + " in use right now");
    EXPECT_TRUE(vm.lines.empty());
    // The list's heading is not left over blank space.
    EXPECT_EQ(vm.emptyNote, "Nothing yet: the scan found none of Claude’s files taking up space.");
    // Without rows largest is 1 rather than 0, so dividing a row's bytes by it can't divide by
    // zero.
    EXPECT_EQ(vm.largest, 1);
    // A safe item of 0 bytes is left out of the ids to remove.
    EXPECT_TRUE(vm.safeIds.empty());
    EXPECT_FALSE(vm.goThroughEnabled);
}

TEST(OverviewViewModel, PartialNoteAndWarning) {
    Scan partial = scan({item("a", Category::temp, Level::safe, MB)});
    partial.isPartial = true;
    // The warning's level chooses the tint: red takes the inUse colour and amber the review
    // colour. Title and text pass through unchanged, and the last field, such as "free:10",
    // doesn't appear in the banner.
    Warning red{Warning::Level::red, "Your disk is almost full", "Only 4 GB free.", "free:10"};
    Warning amber{Warning::Level::amber, "Claude’s files passed 20 GB", "They take 21 GB.", "total:20"};
    const OverviewViewModel vm = overview(partial, red, "your AI agents’");
    EXPECT_EQ(vm.partialNote, "Some very large folders were only partly counted; sizes are at least what’s shown.");
    EXPECT_EQ(vm.warning,
              (OverviewViewModel::Banner{Theme::Token::inUse, "Your disk is almost full", "Only 4 GB free."}));
    EXPECT_TRUE(vm.subtitle.contains(" of your AI agents’ files · scanned "));
    EXPECT_EQ(overview(partial, amber).warning->tint, Theme::Paint(Theme::Token::review));
}

} // namespace

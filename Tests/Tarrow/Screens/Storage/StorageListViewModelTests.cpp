// The Storage screen's rules: which items it lists and how they are grouped and ordered, the
// item row's parts per level, and the selection bar's counts and sizes from the removal plan.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Common/ItemRowViewModel.h"
#include "Screens/Storage/Overview/ScanningViewModel.h"
#include "Screens/Storage/Overview/StorageListViewModel.h"

#include "Kit/StorageHeader.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;

// Wraps the build call for the tests below. The shown scan and the whole scan are the same here,
// so these tests see no difference between a filtered and a full scan. The static optional
// outlives the call, and a later call overwrites it, so it holds the scan of the latest call.
StorageListViewModel list(const Scan& shown, const std::set<std::string>& selected = {},
                          std::string agents = "Claude") {
    static std::optional<Scan> whole;
    whole = shown;
    return StorageListViewModel::build({shown, whole, std::move(agents), selected, "en_US"});
}

// Reduces a section to its row ids in display order, so that one comparison checks both which rows
// are there and how they are sorted.
QStringList rowIds(const StorageListViewModel::Section& section) {
    QStringList out;
    for (const auto& row : section.rows) out << row.id;
    return out;
}

TEST(StorageListViewModel, ListsItemsWithoutAProjectByGroupLargestFirst) {
    // The items arrive out of order on purpose of the check: the groups must come out as app,
    // temp, workspace and codex, whatever the scan's order. The project's item is the biggest by
    // far at 900 MB, so counting it anywhere would show in the figures below.
    const StorageListViewModel vm = list(scan({
        item("ws", Category::workspace, Level::review, 5 * MB, {}, std::nullopt, Group::workspace),
        item("project", Category::histories, Level::review, 900 * MB, {}, std::string("app")),
        item("tmp1", Category::temp, Level::safe, 2 * MB, {}, std::nullopt, Group::temp),
        item("cache", Category::appCache, Level::safe, 3 * MB, {}, std::nullopt, Group::app),
        item("tmp2", Category::temp, Level::safe, 7 * MB, {}, std::nullopt, Group::temp),
        item("tmp3", Category::temp, Level::safe, 2 * MB, {}, std::nullopt, Group::temp),
        item("codex", Category::codexCache, Level::safe, 60 * MB, {}, std::nullopt, Group::codex),
    }));
    ASSERT_EQ(vm.sections.size(), 4u); // no code group: it has no items
    EXPECT_EQ(vm.sections[0].title, "Claude desktop app");
    EXPECT_EQ(vm.sections[1].title, "Temporary files");
    EXPECT_EQ(vm.sections[2].title, "Your workspaces");
    EXPECT_EQ(vm.sections[3].title, "Codex");
    // Equal sizes keep the scan's order.
    EXPECT_EQ(rowIds(vm.sections[1]), (QStringList{"tmp2", "tmp1", "tmp3"}));
    // 7 + 2 + 2 MB, the three temp items.
    EXPECT_EQ(vm.sections[1].total, size(11 * MB));
    // One scale for every gauge: the screen's largest item, also from a later group.
    EXPECT_EQ(vm.largest, 60 * MB);
    // The 3 MB cache row is measured against the 60 MB of the codex group, a twentieth, although
    // it is the largest row of its own section.
    EXPECT_EQ(vm.sections[0].rows[0].gaugeLargest, 60 * MB);
    // The project's item is missing here, and its 900 MB did not raise the scale above 60 MB
    // either.
    EXPECT_EQ(vm.ids, (std::set<std::string>{"ws", "tmp1", "cache", "tmp2", "tmp3", "codex"}));
}

// The verb has to agree with the agents text: a single name takes "keeps", while "your AI agents"
// takes "keep". The rest of the sentence stays the same.
TEST(StorageListViewModel, SubtitleSpeaksOfWhoseFiles) {
    const Scan empty = scan({});
    const QString rest =
        " that isn’t tied to a project: caches, versions, scratch files and your setup. "
        "Anything belonging to a project is under Projects.";
    EXPECT_EQ(list(empty, {}, "Claude").subtitle, "What Claude keeps" + rest);
    EXPECT_EQ(list(empty, {}, "Codex").subtitle, "What Codex keeps" + rest);
    EXPECT_EQ(list(empty, {}, "your AI agents").subtitle, "What your AI agents keep" + rest);
    EXPECT_TRUE(list(empty).sections.empty());
    // With no items the scale is 1 and not 0; a largest size of 0 would leave a row without a
    // gauge, as the row tests below show.
    EXPECT_EQ(list(empty).largest, 1);
    EXPECT_EQ(list(empty).bar.count, std::nullopt);
}

TEST(ItemRowViewModel, PartsPerLevel) {
    struct Case {
        Level level;
        bool hasFiles;
        bool checkable;
        // Empty for a level that can be ticked; otherwise the reason shown in place of the tick.
        QString lockHelp;
        // The row's one button. It depends on the level first and on the files second.
        ItemRowViewModel::NextStep next;
        QString nextTitle;
    };
    using Next = ItemRowViewModel::NextStep;
    // A review item leads to the check whether or not it has files. Safe and kept items lead to
    // their files if they have some and to no step otherwise. Safe and review can be ticked, the
    // other two levels are locked.
    const std::vector<Case> cases{
        {Level::safe, false, true, "", Next::none, ""},
        {Level::safe, true, true, "", Next::showFiles, "Show in Files"},
        {Level::review, false, true, "", Next::check, "Check…"},
        {Level::review, true, true, "", Next::check, "Check…"},
        {Level::keep, true, false, "Never removed", Next::showFiles, "Show in Files"},
        {Level::keep, false, false, "Never removed", Next::none, ""},
        {Level::inUse, false, false, "In use: belongs to something running now", Next::none, ""},
    };
    for (const Case& c : cases) {
        // All cases are built as ticked (the true), so the locked levels prove that the tick is
        // dropped and the others that it is kept.
        const ItemRowViewModel vm =
            ItemRowViewModel::build(item("x", Category::temp, c.level, MB), 4 * MB, true, c.hasFiles, "en_US");
        // Two cases can share a level, so the files are named too and a failure points to one
        // case.
        const std::string name = std::string(StoredJson::nameOf(c.level)) + (c.hasFiles ? " with files" : "");
        EXPECT_EQ(vm.checkable, c.checkable) << name;
        EXPECT_EQ(vm.checked, c.checkable) << name; // a tick of a locked item is not shown
        EXPECT_EQ(vm.lockHelp, c.lockHelp) << name;
        EXPECT_EQ(vm.next, c.next) << name;
        EXPECT_EQ(vm.nextTitle, c.nextTitle) << name;
        // The menu follows the files alone. A review row whose button says "Check…" therefore
        // still offers its files here.
        EXPECT_EQ(vm.menuShowsFiles, c.hasFiles) << name;
        // Only removable items keep their paths, so only they offer the file manager.
        EXPECT_EQ(vm.revealPath.has_value(), c.checkable) << name;
    }
}

TEST(ItemRowViewModel, TitleBadgeGaugeAndSize) {
    Item codex =
        item("c", Category::codexCache, Level::safe, 3 * MB, "Cache Codex makes again.", std::nullopt, Group::codex);
    // A second path is added after the item is made, to show below that the row reveals the first
    // one and does not choose by order of arrival at the end of the list.
    codex.paths.push_back("/home/dev/.codex/cache/b");
    ItemRowViewModel vm = ItemRowViewModel::build(codex, 9 * MB, false, false, "en_US");
    EXPECT_EQ(vm.title, "Item c");
    EXPECT_EQ(vm.checkLabel, "Select Item c");
    EXPECT_EQ(vm.why, "Cache Codex makes again.");
    EXPECT_TRUE(vm.codexBadge);
    EXPECT_FALSE(vm.checked);
    EXPECT_EQ(vm.gaugeLargest, 9 * MB);
    EXPECT_EQ(vm.size, size(3 * MB));
    EXPECT_EQ(vm.revealPath, "/home/dev/.claude/c"); // the first path only
    // A largest size of 0 gives no scale to measure against, so the row has no gauge value.
    EXPECT_FALSE(ItemRowViewModel::build(item("a", Category::temp, Level::safe, MB), 0, false, false).gaugeLargest);
    // The helper's default group is code, so this temp item carries no Codex badge.
    EXPECT_FALSE(ItemRowViewModel::build(item("a", Category::temp, Level::safe, MB), 1, false, false).codexBadge);
}

TEST(FilesUnder, FindsFilesAtOrBelowAPathOnly) {
    // The three names share the beginning "up", so plain text comparison would confuse them. In
    // byte order "uploads-old.png" also comes before "uploads/a.png", so a lookup that took just
    // the next listed path after "uploads" would land on the wrong one.
    const std::vector<FileEntry> listed{file("/h/.claude/uploads/a.png", 1), file("/h/.claude/up/b.png", 1),
                                        file("/h/.claude/uploads-old.png", 1)};
    const FilesUnder files(listed);
    EXPECT_TRUE(files.any({"/h/.claude/uploads"}));
    // A path that is itself a listed file counts, not just a folder above one.
    EXPECT_TRUE(files.any({"/h/.claude/up/b.png"}));
    // One match among the asked paths is enough.
    EXPECT_TRUE(files.any({"/nothing", "/h/.claude/up"}));
    // "upl" begins the text of "uploads" but is no folder above it; a match has to end at a slash
    // or at the end of the path.
    EXPECT_FALSE(files.any({"/h/.claude/upl"}));
    // The same rule inside a folder: "a" is not "a.png".
    EXPECT_FALSE(files.any({"/h/.claude/uploads/a"}));
    EXPECT_FALSE(files.any({}));
}

TEST(SelectionBarViewModel, CountsAndSizesFromTheRemovalPlan) {
    // The sizes make a wrong sum visible: counting "open" along with "safe" would give 10 MB
    // instead of 3, and counting "project" along with "safe2" 15 MB instead of 4.
    const Scan s = scan({
        item("safe", Category::temp, Level::safe, 3 * MB),
        item("safe2", Category::appCache, Level::safe, 4 * MB),
        item("review", Category::histories, Level::review, 5 * MB),
        item("open", Category::histories, Level::inUse, 7 * MB),
        item("project", Category::histories, Level::review, 11 * MB, {}, std::string("app")),
    });
    // The ids this screen lists. "project" is left out, as the Storage screen leaves out items
    // that belong to a project.
    const std::set<std::string> screen{"safe", "safe2", "review", "open"};
    struct Case {
        const char* name;
        std::optional<Scan> scan;
        std::set<std::string> selected;
        // No value means that nothing ticked can be removed, and the size text is then empty as
        // well.
        std::optional<QString> count;
        QString size;
        // The ticks that are on this screen and so belong to its bar, including those on items
        // that count for nothing.
        std::set<std::string> chosen;
    };
    // Count and size come from what can be removed, chosen from the ticks alone. So "open" stays
    // chosen without being counted, while "project" and "gone" drop out of both. Without a scan
    // nothing can be counted, yet the tick on "safe" stays chosen.
    const std::vector<Case> cases{
        {"nothing ticked", s, {}, std::nullopt, "", {}},
        {"no scan", std::nullopt, {"safe"}, std::nullopt, "", {"safe"}},
        {"one safe item", s, {"safe"}, "1 item selected", "· " + size(3 * MB), {"safe"}},
        {"two of three removable", s, {"safe", "review"}, "2 items selected", "· " + size(8 * MB), {"safe", "review"}},
        {"an item now in use counts for nothing",
         s,
         {"safe", "open"},
         "1 item selected",
         "· " + size(3 * MB),
         {"safe", "open"}},
        {"only an item in use: the hint", s, {"open"}, std::nullopt, "", {"open"}},
        {"ticks of another screen are ignored",
         s,
         {"project", "safe2"},
         "1 item selected",
         "· " + size(4 * MB),
         {"safe2"}},
        {"an id no item has", s, {"gone"}, std::nullopt, "", {}},
    };
    for (const Case& c : cases) {
        const SelectionBarViewModel vm = SelectionBarViewModel::build(c.scan, screen, c.selected, "en_US");
        EXPECT_EQ(vm.count, c.count) << c.name;
        EXPECT_EQ(vm.size, c.size) << c.name;
        EXPECT_EQ(vm.chosen, c.chosen) << c.name;
        // The hint is filled in even when there is a count, so the view decides which of the two
        // to show.
        EXPECT_EQ(vm.hint, "Tick items to clean them up.") << c.name;
        EXPECT_EQ(vm.ids, screen) << c.name;
    }
}

TEST(StorageHeaderParts, RescanProgressAndPicker) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    using Inputs = StorageHeaderParts::Inputs;
    // The text needs both of the first two flags; with either one false there is none, whatever
    // the number. A number of 0 gives the plain word, a larger one is added with the locale's
    // grouping, as in 12,345.
    EXPECT_EQ(StorageHeaderParts::build(Inputs{true, false, 500, false, AssistantFilter::all}, us).rescan,
              std::nullopt);
    EXPECT_EQ(StorageHeaderParts::build(Inputs{true, true, 0, false, AssistantFilter::all}, us).rescan, "Rescanning…");
    EXPECT_EQ(StorageHeaderParts::build(Inputs{true, true, 12345, false, AssistantFilter::all}, us).rescan,
              "Rescanning · 12,345 looked at");
    EXPECT_EQ(StorageHeaderParts::build(Inputs{false, true, 12345, false, AssistantFilter::all}, us).rescan,
              std::nullopt);
    // The picker and its filter do not depend on a running rescan: the first flag is false here.
    const StorageHeaderParts codex =
        StorageHeaderParts::build(Inputs{false, true, 0, true, AssistantFilter::codex}, us);
    EXPECT_TRUE(codex.picker);
    EXPECT_EQ(codex.filter, AssistantFilter::codex);
    // Inputs left at their defaults show no picker.
    EXPECT_FALSE(StorageHeaderParts::build(Inputs{}, us).picker);
    EXPECT_EQ(StorageHeaderParts::title(AssistantFilter::all), "All");
    EXPECT_EQ(StorageHeaderParts::title(AssistantFilter::claude), "Claude");
    EXPECT_EQ(StorageHeaderParts::title(AssistantFilter::codex), "Codex");
}

TEST(ScanningViewModel, HeadingAndCount) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // The flag picks whose folders the heading names. A count of 0 reads as a start, not as "0
    // files", and the whole value is compared, the note on duration included.
    EXPECT_EQ(ScanningViewModel::build(false, 0, us),
              (ScanningViewModel{"Scanning Claude’s folders", "Getting started…",
                                 "The first scan takes 10 to 30 seconds. Nothing is changed while scanning."}));
    const ScanningViewModel busy = ScanningViewModel::build(true, 1500, us);
    EXPECT_EQ(busy.heading, "Scanning your AI agents’ folders");
    EXPECT_EQ(busy.count, "1,500 files and folders looked at so far");
}

} // namespace

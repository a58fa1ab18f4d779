// The Files screen's lists: the filters and the search, the groups and their order, the header
// line, the group headers' select buttons and the selection bar; and the screen's view model.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Files/FilesViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using namespace FilesPage;

// Takes a file from StorageScans and sets what the filters and groups go by: age, project, source
// and agent. The defaults give a file from Uploads that is not Codex's.
FileEntry entry(std::string path, int64_t bytes, Level level, double daysOld, std::optional<std::string> project,
                std::string source = "Uploads", bool codex = false) {
    FileEntry out = file(std::move(path), bytes, level);
    // Counted back from the same now that the tests pass to filtered, so the ages are exact: 40
    // days is 3,456,000 seconds earlier.
    out.modified = Instant{now.seconds - daysOld * 86'400};
    out.project = std::move(project);
    out.source = std::move(source);
    out.isCodex = codex;
    return out;
}

// The tests name these files by their index, and filtered and FileGroup use the same numbers. A
// new file belongs at the end, and the expected lists and totals then need another look.
const std::vector<FileEntry> files{
    entry("/u/Report final.pdf", 900, Level::safe, 40, "shop"),                         // 0
    entry("/u/shot.png", 800, Level::review, 31, "shop"),                               // 1
    entry("/u/clip.mp4", 700, Level::inUse, 2, std::nullopt),                           // 2
    entry("/u/notes.md", 600, Level::keep, 100, "app", "Memory"),                       // 3
    entry("/u/blob.bin", 500, Level::safe, 29.99, std::nullopt),                        // 4
    entry("/c/image.png", 400, Level::safe, 1, std::nullopt, "Generated images", true), // 5
    entry("/u/two  spaces.txt", 300, Level::safe, 1, std::nullopt),                     // 6
};

TEST(FilesViewModel, FiltersAndSearch) {
    struct Case {
        const char* name;
        // The cases fill FileFilters by position: kind, status, days, project, source. Reordering
        // its fields would change what they mean.
        FileFilters filters;
        const char* search;
        std::vector<int> shown;
    };
    // Some cases traced: older than 30 days keeps 40, 31 and 100 and drops 29.99. A single space
    // is found in every group key, such as "shop · Uploads", while two in a row stand only in file
    // 6's name. In the last case the video filter leaves file 2, which has no project, so "shop"
    // finds nothing.
    const std::vector<Case> cases{
        {"nothing set", {}, "", {0, 1, 2, 3, 4, 5, 6}},
        {"documents take PDFs and others", {KindFilter::documents}, "", {0, 3, 4, 6}},
        {"images", {KindFilter::images}, "", {1, 5}},
        {"videos", {KindFilter::videos}, "", {2}},
        {"removable leaves out open and kept", {KindFilter::all, StatusFilter::removable}, "", {0, 1, 4, 5, 6}},
        {"in use", {KindFilter::all, StatusFilter::inUse}, "", {2}},
        {"review", {KindFilter::all, StatusFilter::review}, "", {1}},
        {"safe never shows keep", {KindFilter::all, StatusFilter::safe}, "", {0, 4, 5, 6}},
        {"older than 30 days", {KindFilter::all, StatusFilter::any, 30}, "", {0, 1, 3}},
        {"a project hides files without one", {KindFilter::all, StatusFilter::any, 0, "shop"}, "", {0, 1}},
        {"a source", {KindFilter::all, StatusFilter::any, 0, std::nullopt, "Memory"}, "", {3}},
        {"search ignores case", {}, "report", {0}},
        {"search matches the group key", {}, "codex", {5}},
        {"one space matches every group key", {}, " ", {0, 1, 2, 3, 4, 5, 6}},
        {"two spaces only where they stand", {}, "  ", {6}},
        {"nothing passes", {KindFilter::videos}, "shop", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(filtered(files, each.filters, QString::fromUtf8(each.search), now), each.shown);
    }
}

TEST(FilesViewModel, TheAgeCutoffIsStrict) {
    // 1.0 / 86'400 of a day is one second, so the three files are exactly 30 days old, one second
    // younger and one second older.
    const std::vector<FileEntry> ages{entry("/a", 1, Level::safe, 30, std::nullopt),
                                      entry("/b", 1, Level::safe, 30 - 1.0 / 86'400, std::nullopt),
                                      entry("/c", 1, Level::safe, 30 + 1.0 / 86'400, std::nullopt)};
    // Exactly 30 days is not yet older than 30, so just the third file passes. A cutoff of 0 turns
    // the filter off.
    EXPECT_EQ(filtered(ages, {KindFilter::all, StatusFilter::any, 30}, "", now), std::vector<int>{2});
    EXPECT_EQ(filtered(ages, {KindFilter::all, StatusFilter::any, 0}, "", now), (std::vector<int>{0, 1, 2}));
}

TEST(FilesViewModel, GroupsByPlaceLargestFirst) {
    const auto groups = grouped(files, filtered(files, {}, "", now));
    ASSERT_EQ(groups.size(), 4u);
    // The totals are sums over the group: 900 + 800 = 1700 here, 700 + 500 + 300 = 1500 next. A
    // file without a project is placed under its agent's name, Claude Code or Codex.
    EXPECT_EQ(groups[0], (FileGroup{"shop \u00b7 Uploads", {0, 1}, 1700}));
    EXPECT_EQ(groups[1], (FileGroup{"Claude Code \u00b7 Uploads", {2, 4, 6}, 1500}));
    EXPECT_EQ(groups[2], (FileGroup{"app \u00b7 Memory", {3}, 600}));
    EXPECT_EQ(groups[3], (FileGroup{"Codex \u00b7 Generated images", {5}, 400}));

    // One byte more comes first, wherever the group first appears.
    const std::vector<FileEntry> close{entry("/a", 10, Level::safe, 1, "a"), entry("/b", 11, Level::safe, 1, "b")};
    EXPECT_EQ(grouped(close, {0, 1})[0].key, "b \u00b7 Uploads");
}

TEST(FilesViewModel, HeaderLineCountsShownOfAll) {
    // More than a thousand files, so that the count needs the locale's separator.
    const std::vector<FileEntry> many(1204, entry("/u/a.png", 1, Level::safe, 1, std::nullopt));
    std::vector<int> shown;
    for (int i = 0; i < 12; ++i) shown.push_back(i);
    // The size is that of the shown files: twelve of one byte give size(12), not size(1204).
    EXPECT_EQ(
        headerLine("Claude", many, shown, "en_US"),
        QStringLiteral("Images, videos and documents Claude made or saved \u00b7 12 files shown of 1,204 \u00b7 ") +
            size(12));
    EXPECT_EQ(headerLine("your AI agents", many, {3}, "en_US"),
              QStringLiteral("Images, videos and documents your AI agents made or saved \u00b7 1 file shown of 1,204 "
                             "\u00b7 ") +
                  size(1));
    // With nothing shown the line is still made, with a zero and the plural.
    EXPECT_TRUE(headerLine("Codex", many, {}, "en_US").contains(QStringLiteral("0 files shown of 1,204")));
}

TEST(FilesViewModel, GroupHeaderTextsAndSelectButton) {
    // Four of the five can be selected: the kept file 4.png cannot, the two in an open session
    // can. The subtitle still counts all five and their 1,200,000,000 bytes.
    const std::vector<FileEntry> group{
        entry("/g/1.png", 400'000'000, Level::inUse, 1, "p"), entry("/g/2.png", 300'000'000, Level::inUse, 1, "p"),
        entry("/g/3.png", 200'000'000, Level::safe, 1, "p"), entry("/g/4.png", 200'000'000, Level::keep, 1, "p"),
        entry("/g/5.png", 100'000'000, Level::review, 1, "p")};
    const FileGroup all{"p \u00b7 Uploads", {0, 1, 2, 3, 4}, 1'200'000'000};
    auto header = groupHeader(all, group, {}, false, "en_US");
    EXPECT_EQ(header.subtitle,
              QStringLiteral("5 files \u00b7 ") + size(1'200'000'000) + QStringLiteral(" \u00b7 2 in an open session"));
    EXPECT_EQ(header.select, QStringLiteral("Select all 4"));
    EXPECT_EQ(header.hint, "Hides its files");
    EXPECT_EQ(header.selectable, (std::vector<std::string>{"/g/1.png", "/g/2.png", "/g/3.png", "/g/5.png"}));
    // Everything selectable is selected, so the button turns round although 4.png is not in the
    // set. The true marks the group as collapsed, which changes the hint.
    header = groupHeader(all, group, {"/g/1.png", "/g/2.png", "/g/3.png", "/g/5.png"}, true, "en_US");
    EXPECT_EQ(header.select, QStringLiteral("Deselect all"));
    EXPECT_TRUE(header.allSelected);
    EXPECT_EQ(header.hint, "Shows its files");

    // One safe and one kept file: the button counts 1 while the subtitle counts 2.
    const FileGroup safeAndKept{"p \u00b7 Uploads", {2, 3}, 400'000'000};
    header = groupHeader(safeAndKept, group, {}, false, "en_US");
    EXPECT_EQ(header.select, QStringLiteral("Select all 1"));
    EXPECT_EQ(header.subtitle, QStringLiteral("2 files \u00b7 ") + size(400'000'000)); // no open sessions
    EXPECT_EQ(groupHeader(safeAndKept, group, {"/g/3.png"}, false, "en_US").select, QStringLiteral("Deselect all"));
    // A group of kept files has nothing to select, so there is no button text at all.
    EXPECT_FALSE(groupHeader({"p \u00b7 Uploads", {3}, 1}, group, {}, false, "en_US").select);
}

TEST(FilesViewModel, SelectionBarCountsOnlyTheShownSelection) {
    // Three selected, two of them filtered away.
    const std::set<std::string> selected{"/u/Report final.pdf", "/u/shot.png", "/u/blob.bin"};
    // The image filter shows files 1 and 5. Of the selected 0, 1 and 4 that leaves file 1, with
    // its 800 bytes.
    const auto shown = filtered(files, {KindFilter::images}, "", now);
    auto bar = selectionBar(files, shown, selected, "en_US");
    EXPECT_EQ(bar.shownSelection, std::set<std::string>{"/u/shot.png"});
    EXPECT_EQ(bar.count, "1 file selected");
    EXPECT_EQ(bar.size, QStringLiteral("\u00b7 ") + size(800));
    // Select all is not offered while a shown file is selected.
    EXPECT_FALSE(bar.selectAll);

    // With nothing selected the bar offers the 6 selectable files of the 7 shown; notes.md is kept
    // and left out.
    bar = selectionBar(files, filtered(files, {}, "", now), {}, "en_US");
    EXPECT_TRUE(bar.count.isEmpty());
    EXPECT_EQ(bar.selectAll, QStringLiteral("Select all 6 shown"));
    EXPECT_EQ(bar.selectableShown.size(), 6u);

    // Only kept files shown: the hint and no button.
    bar = selectionBar(files, {3}, {}, "en_US");
    EXPECT_FALSE(bar.selectAll);
    EXPECT_TRUE(bar.selectableShown.empty());
}

TEST(FilesViewModel, APictureOpensAtItsPlaceOrTheFirst) {
    const std::vector<FileEntry> pictures{files[1], files[2], files[5]};
    // The picture is looked up as a whole entry, not by its path. One byte more makes it a
    // different entry, and the answer falls back to 0, which therefore means either the first
    // picture or one not found.
    EXPECT_EQ(pictureIndex(pictures, files[2]), 1);
    FileEntry changed = files[5];
    changed.bytes += 1; // a rescan changed it
    EXPECT_EQ(pictureIndex(pictures, changed), 0);
}

TEST(FilesViewModel, TheViewerAndQuickLookStepInTheBrowsersOrder) {
    // Makes sure that blob.bin is of the kind the two lists below are meant to leave out;
    // otherwise its absence would prove nothing.
    ASSERT_EQ(files[4].kind, ZovazozErar::FileKind::other);
    // The smaller group comes first and the indices are out of order, so a function that sorted
    // again would fail. The walk is 5, 4, 2, 1, 0, 3: pictures keeps 5, 2, 1 and previewable drops
    // just 4.
    const std::vector<FileGroup> groups{{"b", {5, 4}, 900}, {"a", {2, 1, 0, 3}, 3000}};
    const auto paths = [](const std::vector<FileEntry>& entries) {
        std::vector<std::string> out;
        for (const FileEntry& each : entries) out.push_back(each.path);
        return out;
    };
    EXPECT_EQ(paths(pictures(files, groups)), (std::vector<std::string>{"/c/image.png", "/u/clip.mp4", "/u/shot.png"}));
    EXPECT_EQ(paths(previewable(files, groups)), (std::vector<std::string>{"/c/image.png", "/u/clip.mp4", "/u/shot.png",
                                                                           "/u/Report final.pdf", "/u/notes.md"}));
}

// The view model of the screen: nothing before a scan; the screen's own state (the search,
// the collapsed groups, the focus) goes through a build untouched; the empty state says which
// of its two it is.
TEST(FilesViewModel, BuildsOfTheModelsValuesAndTheScreensOwnState) {
    // A null list means no scan yet, an empty one a scan that found nothing. The cases keep the
    // two apart.
    const auto all = std::make_shared<const std::vector<FileEntry>>(files);
    const auto none = std::make_shared<const std::vector<FileEntry>>();
    struct Case {
        const char* name;
        std::shared_ptr<const std::vector<FileEntry>> files;
        QString search;
        bool scanned;
        size_t shown;
        QString emptyTitle;
    };
    const std::vector<Case> cases{
        {"before a scan", nullptr, "", false, 0, ""},
        {"every file", all, "", true, files.size(), "No files match"},
        {"a search", all, "SHOT", true, 1, "No files match"},
        {"no file matches", all, "nothing-like-it", true, 0, "No files match"},
        {"no files at all", none, "", true, 0, "No files yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesViewModel::Inputs in;
        in.files = c.files;
        in.agents = "Claude";
        in.mode = FileViewMode::list;
        in.selected = {"/u/shot.png"};
        // The search, the collapsed groups and the focused file, in that order.
        in.state = {c.search, {"Uploads"}, files[1]};
        const FilesViewModel vm = FilesViewModel::build(in, now);
        EXPECT_EQ(vm.scanned, c.scanned);
        // Without a scan the list is null, and the checks below dereference it.
        if (!c.scanned) continue;
        EXPECT_EQ(vm.shown.size(), c.shown);
        // The title is filled in even when files are shown, so it does not tell whether the list
        // is empty; shown does.
        EXPECT_EQ(vm.empty.title, c.emptyTitle);
        EXPECT_FALSE(vm.grid);
        EXPECT_EQ(vm.closed, std::set<std::string>{"Uploads"});
        EXPECT_EQ(vm.focus, files[1]);
        // The selection is kept whole, also in the cases where shot.png is not among the shown
        // files.
        EXPECT_EQ(vm.selected, std::set<std::string>{"/u/shot.png"});
        // The bar and the groups must equal what the functions tested above give for the shown
        // files, so build may not work them out differently.
        EXPECT_EQ(vm.bar, selectionBar(*c.files, vm.shown, in.selected));
        EXPECT_EQ(vm.groups, grouped(*c.files, vm.shown));
    }
}

} // namespace

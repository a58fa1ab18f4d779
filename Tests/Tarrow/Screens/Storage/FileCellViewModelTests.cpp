// What a file's tile and row show: marks by level and selection, selection over focus, the
// badges, the texts and the kind symbols.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Files/FileCellViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using Mark = FileCellViewModel::Mark;
using Outline = FileCellViewModel::Outline;

// Mark and outline are decided separately. A selection wins in both: it replaces the lock of a
// `keep` file and the outline of the focus. Without it, the level alone picks the mark and the
// focus alone picks the outline.
TEST(FileCellViewModel, MarkAndOutlineFollowLevelSelectionAndFocus) {
    struct Case {
        Level level;
        bool selected;
        bool focused;
        Mark mark;
        Outline outline;
        const char* help;
    };
    // The `keep` level appears with and without a selection because the help text goes with the
    // lock: once the mark is `selected`, "Never removed" is gone too.
    const std::vector<Case> cases{
        {Level::safe, false, false, Mark::open, Outline::none, ""},
        {Level::review, false, true, Mark::open, Outline::focus, ""},
        {Level::inUse, false, false, Mark::open, Outline::none, ""},
        {Level::keep, false, false, Mark::locked, Outline::none, "Never removed"},
        {Level::keep, false, true, Mark::locked, Outline::focus, "Never removed"},
        {Level::safe, true, false, Mark::selected, Outline::selection, ""},
        {Level::safe, true, true, Mark::selected, Outline::selection, ""},
        {Level::keep, true, false, Mark::selected, Outline::selection, ""},
        {Level::inUse, true, true, Mark::selected, Outline::selection, ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << label(each.level) << " selected " << each.selected << " focused "
                                        << each.focused);
        const auto vm =
            FileCellViewModel::build(file("/u/a.png", MB, each.level), each.selected, each.focused, now, "en_US");
        EXPECT_EQ(vm.mark, each.mark);
        EXPECT_EQ(vm.outline, each.outline);
        EXPECT_EQ(vm.markHelp, QString::fromUtf8(each.help));
    }
}

// The path's extension decides the thumbnail, play badge, symbol and kind, while the level decides
// only the open-session badge. That is why "clip.mp4" and "clip.mov" differ in that badge alone,
// and a document in use has it as well.
TEST(FileCellViewModel, BadgesThumbnailsAndSymbolsFollowTheKind) {
    struct Case {
        const char* path;
        Level level;
        bool thumbnail;
        bool play;
        bool openSession;
        const char* symbol;
        const char* kind;
    };
    // A PDF has a kind name of its own but shares the document symbol. An extension that isn't
    // known, like "xyz", falls back to "File" with that same symbol.
    const std::vector<Case> cases{
        {"/u/shot.png", Level::safe, true, false, false, "photo", "Image"},
        {"/u/clip.mp4", Level::safe, true, true, false, "play-rectangle", "Video"},
        {"/u/clip.mov", Level::inUse, true, true, true, "play-rectangle", "Video"},
        {"/u/notes.md", Level::inUse, false, false, true, "doc-text", "Document"},
        {"/u/paper.pdf", Level::review, false, false, false, "doc-text", "PDF"},
        {"/u/blob.xyz", Level::keep, false, false, false, "doc-text", "File"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.path);
        const auto vm = FileCellViewModel::build(file(each.path, MB, each.level), false, false, now, "en_US");
        EXPECT_EQ(vm.thumbnail, each.thumbnail);
        EXPECT_EQ(vm.playBadge, each.play);
        EXPECT_EQ(vm.openSessionBadge, each.openSession);
        EXPECT_EQ(vm.placeholderSymbol, QString::fromUtf8(each.symbol));
        EXPECT_EQ(vm.kind, QString::fromUtf8(each.kind));
    }
}

// The view model is a snapshot: after each change to `entry` it has to be built again before the
// new texts can be seen.
TEST(FileCellViewModel, TextsOfTileAndRow) {
    FileEntry entry = file("/u/a very long screenshot name.png", 2'500'000);
    // Exactly three times 86,400 seconds, the first moment at which three full days have passed.
    entry.modified = Instant{now.seconds - 3 * 86400};
    auto vm = FileCellViewModel::build(entry, false, false, now, "en_US");
    EXPECT_EQ(vm.name, "a very long screenshot name.png");
    EXPECT_EQ(vm.size, size(2'500'000));
    EXPECT_EQ(vm.age, "3 days ago");
    EXPECT_EQ(vm.caption, size(2'500'000) + QStringLiteral(" \u00b7 3 days ago"));
    // The entry has no project yet, so a dash stands in the project's place and the text is not
    // left empty.
    EXPECT_EQ(vm.project, QStringLiteral("\u2014"));
    EXPECT_EQ(vm.accessibleText, vm.name + QStringLiteral(" \u00b7 ") + vm.caption);

    entry.project = "shop";
    entry.modified = Instant{now.seconds - 30};
    vm = FileCellViewModel::build(entry, false, false, now, "en_US");
    EXPECT_EQ(vm.project, "shop");
    EXPECT_EQ(vm.age, "just now");
    // A file's date can lie ahead of the clock. Its age of minus 600 seconds must read like a
    // fresh file's, not as a negative or future time.
    entry.modified = Instant{now.seconds + 600}; // dated after now
    EXPECT_EQ(FileCellViewModel::build(entry, false, false, now, "en_US").age, "just now");
}

} // namespace

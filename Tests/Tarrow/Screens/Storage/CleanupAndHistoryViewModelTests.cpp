// The clean-up sheet's and the history's view models: the rows of what goes and their order,
// the acknowledgements each plan asks for, the confirm rule, "Leave out", the history rows'
// trailing controls and detail lines, and the rolling seven days at their boundary.

#include "Tarrow/Screens/Storage/StorageScans.h"

#include "Screens/Storage/Cleanup/CleanupSheetViewModel.h"
#include "Screens/Storage/Cleanup/HistoryViewModel.h"
#include "Storage/StorageModel.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;
using Confirm = CleanupSheetViewModel::Confirm;

// Wraps the shared `file` helper and adds the project, which the sheet uses to group files into
// rows such as "app · Uploads" and to name the projects with open files. Passing `std::nullopt`
// makes a file that belongs to no project.
FileEntry projectFile(std::string path, int64_t bytes, Level level, std::optional<std::string> project) {
    FileEntry out = file(std::move(path), bytes, level);
    out.project = std::move(project);
    return out;
}

// The sheet's view model of a plan (none: no scan).
CleanupSheetViewModel sheetOf(const std::optional<RemovalPlan>& plan,
                              std::vector<CleanupSheetViewModel::Memory> memories, const CleanupChoices& choices,
                              std::string agents, bool isCleaning, std::string locale = {}) {
    CleanupSheetViewModel::Inputs in;
    // The pointer leads into the caller's optional. When a test passes a bare `RemovalPlan`, that
    // optional is a temporary which lives only until the calling expression ends: long enough for
    // `build`, but nothing may follow `in.plan` afterwards.
    in.plan = plan ? &*plan : nullptr;
    in.memories = std::move(memories);
    in.choices = choices;
    in.agents = std::move(agents);
    in.isCleaning = isCleaning;
    // Tests that compare whole texts with sizes or plurals pass "en_US", so that the expected
    // strings don't depend on the machine. Those that leave the locale empty look only at states
    // or at the number of lines.
    in.locale = std::move(locale);
    return CleanupSheetViewModel::build(in);
}

TEST(CleanupSheetViewModel, RowsAreItemsThenFileGroupsLargestFirst) {
    // The sizes are chosen to force both a clear winner and a tie. The one "site" file has 3 MB
    // and comes first; item a, item b and the "app" group (1 MB + 1 MB) all come to 2 MB, so only
    // the tie rule decides their order.
    const RemovalPlan p = plan(
        {item("a", Category::temp, Level::safe, 2 * MB, "Scratch files."),
         item("b", Category::histories, Level::review, 2 * MB, "Old chats.")},
        {projectFile("/h/app/x.png", MB, Level::inUse, "app"), projectFile("/h/app/y.png", MB, Level::review, "app"),
         projectFile("/h/site/z.png", 3 * MB, Level::safe, "site")});
    const auto rows = CleanupSheetViewModel::summary(p, "en_US");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0],
              (CleanupSheetViewModel::Row{"site · Uploads", "1 file you selected", 3 * MB, size(3 * MB), Level::safe}));
    EXPECT_EQ(rows[1].title, "Item a"); // equal sizes: items in plan order, then the group
    EXPECT_EQ(rows[1].subtitle, "Scratch files.");
    EXPECT_EQ(rows[2].title, "Item b");
    // The group's two files are at `inUse` and `review`, and the single row made of them shows
    // `inUse`. Its size is the sum of both files.
    EXPECT_EQ(rows[3], (CleanupSheetViewModel::Row{"app · Uploads", "2 files you selected", 2 * MB, size(2 * MB),
                                                   Level::inUse}));
}

// Runs one table through `sheetOf`: the button is enabled only if the plan has something to remove
// and each acknowledgement that the plan or the chosen action calls for has been given.
TEST(CleanupSheetViewModel, EachPlanAsksForItsAcknowledgements) {
    const Item safe = item("a", Category::temp, Level::safe, MB);
    const FileEntry open = projectFile("/h/app/x.png", MB, Level::inUse, "app");
    // Memories reach the sheet beside the plan, not inside it, so a case can combine the same plan
    // with or without them.
    const std::vector<CleanupSheetViewModel::Memory> memories{{"notes", "MEMORY.md"}};
    struct Case {
        const char* name;
        RemovalPlan plan;
        std::vector<CleanupSheetViewModel::Memory> memories;
        CleanupChoices choices;
        bool enabled;
        Confirm confirm;
    };
    // `choose` sets the action but leaves `understood` false, which is why this choice alone must
    // keep the button disabled.
    CleanupChoices permanent;
    permanent.choose(RemovalAction::permanent);
    CleanupChoices permanentUnderstood = permanent;
    permanentUnderstood.understood = true;
    // Each tick is also used in the case where the other one is needed: `memoriesTicked` with open
    // files and `openTicked` with memories both leave the button disabled. A check that accepted
    // just any tick would fail there.
    CleanupChoices openTicked;
    openTicked.openUnderstood = true;
    CleanupChoices memoriesTicked;
    memoriesTicked.memoriesUnderstood = true;
    CleanupChoices both = openTicked;
    both.memoriesUnderstood = true;
    const Case cases[] = {
        {"plain", plan({safe}), {}, {}, true, Confirm::trash},
        {"nothing to remove", plan({}), {}, {}, false, Confirm::trash},
        {"permanent, not acknowledged", plan({safe}), {}, permanent, false, Confirm::permanent},
        {"permanent, acknowledged", plan({safe}), {}, permanentUnderstood, true, Confirm::permanent},
        {"open files, not ticked", plan({safe}, {open}), {}, memoriesTicked, false, Confirm::trash},
        {"open files, ticked", plan({safe}, {open}), {}, openTicked, true, Confirm::trash},
        {"memories, not ticked", plan({safe}), memories, openTicked, false, Confirm::trash},
        {"memories, ticked", plan({safe}), memories, memoriesTicked, true, Confirm::trash},
        {"both, both ticked", plan({safe}, {open}), memories, both, true, Confirm::trash},
    };
    for (const Case& c : cases) {
        const auto vm = sheetOf(c.plan, c.memories, c.choices, "Claude", false, "en_US");
        EXPECT_EQ(vm.confirmEnabled, c.enabled) << c.name;
        // The kind of button follows the chosen action even while the button is disabled, so the
        // unacknowledged permanent case already expects `Confirm::permanent`.
        EXPECT_EQ(vm.confirm, c.confirm) << c.name;
        // This and the next two checks hold in both directions: a section exists exactly when
        // there is something to acknowledge, so a plain plan shows none of the three.
        EXPECT_EQ(vm.memories.has_value(), !c.memories.empty()) << c.name;
        EXPECT_EQ(vm.open.has_value(), !c.plan.openFiles.empty()) << c.name;
        EXPECT_EQ(vm.permanentAcknowledgement.has_value(), c.choices.action == RemovalAction::permanent) << c.name;
        // The view model keeps the fingerprint of the plan it was built from, by which a sheet
        // already drawn can be told apart from a plan that has changed since.
        EXPECT_EQ(vm.fingerprint, c.plan.fingerprint()) << c.name;
    }
    // While the model cleans, a spinner stands in for the button.
    EXPECT_EQ(sheetOf(plan({safe}), {}, {}, "Claude", true).confirm, Confirm::spinner);
    // A new choice asks for the permanent acknowledgement again.
    CleanupChoices again = permanentUnderstood;
    // Starts from a choice that is already acknowledged and goes to the Trash and back. If the
    // tick survived the round trip, permanent deletion would be enabled without being confirmed
    // anew.
    again.choose(RemovalAction::trash);
    again.choose(RemovalAction::permanent);
    EXPECT_FALSE(again.understood);
}

TEST(CleanupSheetViewModel, TextsAndPlurals) {
    const Item one = item("a", Category::temp, Level::safe, MB);
    // The last argument of `plan` is the number of skipped items, which comes back in
    // `vm.skipped`. The heading counts items and files together: one item and one file of 1 MB
    // each give "2 items" and 2 MB.
    auto vm = sheetOf(plan({one}, {projectFile("/h/app/x.png", MB, Level::inUse, "app")}, 3), {{"notes", "MEMORY.md"}},
                      {}, "Claude", false, "en_US");
    EXPECT_EQ(vm.heading, "Clean up 2 items · " + size(2 * MB));
    EXPECT_EQ(vm.subheading, "Check what’s going, then choose how to remove it.");
    EXPECT_EQ(vm.memories->heading, "1 memory will go with its project");
    EXPECT_EQ(vm.memories->lines, "notes: MEMORY.md");
    EXPECT_EQ(vm.open->heading, "1 file belongs to a session that’s open now (app)");
    EXPECT_EQ(vm.open->explanation,
              "If that session or Claude still needs it, it’ll be missing. Older images and "
              "output from long-open sessions are usually fine to remove.");
    EXPECT_EQ(vm.open->checkbox, "Remove it anyway");
    EXPECT_EQ(vm.open->leaveOut, "Leave it out");
    EXPECT_EQ(vm.skipped, "3 items in use or kept will be skipped.");
    EXPECT_EQ(vm.confirmTitle, "Move " + size(2 * MB) + " to Trash");
    EXPECT_EQ(vm.footnote, "Space is freed when you empty the Trash.");

    std::vector<CleanupSheetViewModel::Memory> nine;
    // Nine is one more than the sheet lists by name. Eight names plus the line "and 1 more" again
    // make nine lines, so the line count alone would not show the cut; the check of the ending
    // does.
    for (int i = 1; i <= 9; ++i) nine.push_back({"notes", "m" + std::to_string(i) + ".md"});
    CleanupChoices permanent;
    permanent.choose(RemovalAction::permanent);
    // Project "b" is given before "a", yet the heading names them as "(a, b)". The file without a
    // project counts towards the three but adds no name. With the item this makes four things and
    // 4 MB.
    vm = sheetOf(
        plan({one}, {projectFile("/h/b/x.png", MB, Level::inUse, "b"), projectFile("/h/a/y.png", MB, Level::inUse, "a"),
                     projectFile("/h/y.png", MB, Level::inUse, std::nullopt)}),
        nine, permanent, "your AI agents", false, "en_US");
    EXPECT_EQ(vm.memories->heading, "9 memories will go with their projects");
    EXPECT_EQ(vm.memories->lines.split('\n').size(), 9);
    EXPECT_TRUE(vm.memories->lines.endsWith("notes: m8.md\nand 1 more"));
    EXPECT_EQ(vm.open->heading, "3 files belong to a session that’s open now (a, b)");
    // With several agents named, the text says "its agent" in place of a product name, and the
    // three files turn "it" into "them".
    EXPECT_TRUE(vm.open->explanation.startsWith("If that session or its agent still needs them, they’ll be missing."));
    EXPECT_EQ(vm.open->leaveOut, "Leave them out");
    EXPECT_EQ(vm.permanentAcknowledgement,
              "I understand these 4 items can’t be recovered. They won’t go to the Trash.");
    EXPECT_EQ(vm.confirmTitle, "Permanently delete " + size(4 * MB));
    EXPECT_EQ(vm.footnote, "Space is freed straight away.");
    // Eight memories are the most that fit: all are listed and no "and more" line is added.
    nine.pop_back();
    EXPECT_EQ(sheetOf(plan({one}), nine, {}, "Codex", false).memories->lines.split('\n').size(), 8);
    // Without a plan `sheetOf` passes a null pointer, and `build` has to answer with an empty view
    // model and not read through it.
    EXPECT_TRUE(sheetOf(std::nullopt, {}, {}, "Claude", false).empty);
}

// `leaveOut` takes the plan as well as the request because the request holds only paths; which of
// them are open is known from the plan's entries. The closed file of the same project stays, so
// the choice is made per file and not per project.
TEST(CleanupSheetViewModel, LeaveOutMakesANewRequestWithoutTheOpenFiles) {
    const FileEntry open = projectFile("/h/app/x.png", MB, Level::inUse, "app");
    const FileEntry closed = projectFile("/h/app/y.png", MB, Level::safe, "app");
    const RemovalPlan p = plan({item("a", Category::temp, Level::safe, MB)}, {open, closed});
    const CleanupRequest request{"r1", {"a"}, {open.path, closed.path}};
    const CleanupRequest next = CleanupSheetViewModel::leaveOut(request, p);
    EXPECT_NE(next.id, request.id);
    // Needed beside the check above, since an empty id would also differ from "r1".
    EXPECT_FALSE(next.id.empty());
    EXPECT_EQ(next.itemIDs, request.itemIDs);
    EXPECT_EQ(next.filePaths, std::set<std::string>{closed.path});
}

TEST(PlanMemories, MemoriesAreReadFromTheMemoriesOnlyProjectsFolders) {
    TempDir dir;
    // Written in the order b, a, so that the expected a, b can't come from the order of creation.
    dir.write("p1/memory/b.md", "b");
    dir.write("p1/memory/a.md", "a");
    dir.write("p1/memory/.DS_Store", "x");
    // A folder with nothing but `.DS_Store` holds no memories, so the second item must add no
    // entry at all.
    dir.write("p2/memory/.DS_Store", "x");
    dir.write("p3/memory/kept.md", "not a memories-only project");
    Item first = item("m1", Category::memoryOnlyProjects, Level::review, 1);
    // One item may have several paths, and a folder that no longer exists is passed over without
    // losing the memories of the others.
    first.paths = {dir / "p1", dir / "missing"};
    first.title = "notes";
    Item second = item("m2", Category::memoryOnlyProjects, Level::review, 1);
    second.paths = {dir / "p2"};
    // Its folder does hold a memory file, but the category is `histories`, so "kept.md" must not
    // be announced as going.
    Item other = item("h", Category::histories, Level::review, 1);
    other.paths = {dir / "p3"};
    const RemovalPlan p = plan({first, second, other});
    // Works in two steps: `readMemoryFolders` reads the disk for the plan's items, then
    // `memoriesOf` matches what was read to the plan. Each entry pairs the item's title with the
    // file's name.
    const auto found = StorageModel::memoriesOf(p, StorageModel::readMemoryFolders(p.items));
    EXPECT_EQ(found, (std::vector<CleanupSheetViewModel::Memory>{{"notes", "a.md"}, {"notes", "b.md"}}));
}

// Makes a record dated one hour before `now`. `items` and `bytes` stay at 3 and 3 MB whatever
// `moved` is, so a test can tell which of the numbers a text was made from.
CleanupRecord record(RemovalAction action, int64_t moved, bool restored = false, int64_t failed = 0,
                     int64_t skipped = 0, int64_t titles = 0) {
    CleanupRecord out{.id = "r", .date = Instant{now.seconds - 3600}, .action = action, .items = 3, .bytes = 3 * MB};
    out.failed = failed;
    out.skipped = skipped;
    out.restored = restored;
    for (int64_t i = 0; i < moved; ++i) out.moved.push_back({"/h/" + std::to_string(i), "/t/" + std::to_string(i)});
    for (int64_t i = 0; i < titles; ++i) out.titles.push_back("T" + std::to_string(i + 1));
    return out;
}

// The trailing control comes from the record's action, its `restored` flag and the number of moved
// entries compared with `inTrash`.
TEST(HistoryRowViewModel, TrailingControlAndDetailByRecord) {
    using Trailing = HistoryRowViewModel::Trailing;
    struct Case {
        const char* name;
        CleanupRecord record;
        std::optional<int> inTrash; // none: the Trash not looked at yet
        Trailing trailing;
        QString text;
        QString detailTail;
    };
    // The order of the rules shows in the numbers. A permanent or restored record offers no undo
    // even if the Trash count equals what was moved. With 3 moved, a count of 3 gives "Undo", 2
    // gives "Put back 2" and 0 gives "Trash emptied". With 0 moved the answer is "Nothing moved",
    // whether or not the Trash has been counted.
    const Case cases[] = {
        {"permanent", record(RemovalAction::permanent, 2), 2, Trailing::noUndo, "No undo", "can’t be undone"},
        {"put back", record(RemovalAction::trash, 3, true), 3, Trailing::putBack, "Put back", "put back"},
        {"all in the Trash", record(RemovalAction::trash, 3), 3, Trailing::undo, "Undo", "all still in the Trash"},
        {"some in the Trash", record(RemovalAction::trash, 3, false, 1), 2, Trailing::putBackSome, "Put back 2",
         "2 still in the Trash · 1 couldn’t be removed"},
        {"emptied", record(RemovalAction::trash, 3), 0, Trailing::trashEmptied, "Trash emptied",
         "0 still in the Trash"},
        {"nothing moved", record(RemovalAction::trash, 0, false, 0, 1500), 0, Trailing::nothingMoved, "Nothing moved",
         "0 still in the Trash · 1500 skipped"},
        {"not counted yet", record(RemovalAction::trash, 3), std::nullopt, Trailing::checking, "Checking…",
         "checking the Trash…"},
        {"nothing moved, not counted yet", record(RemovalAction::trash, 0), std::nullopt, Trailing::nothingMoved,
         "Nothing moved", "0 still in the Trash"},
    };
    for (const Case& c : cases) {
        const auto vm = HistoryRowViewModel::build(c.record, c.inTrash, "en_US");
        EXPECT_EQ(vm.trailing, c.trailing) << c.name;
        EXPECT_EQ(vm.trailingText, c.text) << c.name;
        // The separator is part of the check, so the tail must begin at a boundary between parts
        // and can't be merely the end of a longer phrase.
        EXPECT_TRUE(vm.detail.endsWith(" · " + c.detailTail)) << c.name << ": " << vm.detail.toStdString();
        EXPECT_TRUE(vm.detail.startsWith(QString::fromStdString(Format::date(c.record.date)))) << c.name;
    }
    EXPECT_EQ(HistoryRowViewModel::build(record(RemovalAction::trash, 3), 3, "en_US").title,
              "Moved 3 items to the Trash · " + size(3 * MB));
    EXPECT_EQ(HistoryRowViewModel::build(record(RemovalAction::trash, 0, false, 0, 2), 0, "en_US").title,
              "Nothing moved to the Trash")
        << "its title says what happened, as its trailing text does";
    // Nothing is listed in `moved` here, yet the title counts one item: for a permanent deletion
    // it is made from `items`, not from the moved entries.
    CleanupRecord one = record(RemovalAction::permanent, 0);
    one.items = 1;
    EXPECT_EQ(HistoryRowViewModel::build(one, 0, "en_US").title, "Permanently deleted 1 item · " + size(3 * MB));
    // Four titles are shown at most. Six give the first four and an ellipsis, exactly four give no
    // ellipsis, and a record without titles gives no value.
    EXPECT_EQ(HistoryRowViewModel::build(record(RemovalAction::trash, 0, false, 0, 0, 6), 0).titles, "T1, T2, T3, T4…");
    EXPECT_EQ(HistoryRowViewModel::build(record(RemovalAction::trash, 0, false, 0, 0, 4), 0).titles, "T1, T2, T3, T4");
    EXPECT_FALSE(HistoryRowViewModel::build(record(RemovalAction::trash, 0), 0).titles);
}

TEST(HistoryViewModel, TheWeekIsTheLastSevenTimesTwentyFourHours) {
    EXPECT_EQ(HistoryViewModel::build({}, now, {}).subtitle, "Nothing removed yet.");
    EXPECT_FALSE(HistoryViewModel::build({}, now, {}).note);
    // Gives each record its own id, made from its age, and one moved entry, so a Trash count of 1
    // means that everything is still there.
    const auto at = [](double secondsAgo, int64_t bytes, bool restored = false) {
        CleanupRecord out = record(RemovalAction::trash, 1, restored);
        out.id = std::to_string(secondsAgo);
        out.date = Instant{now.seconds - secondsAgo};
        out.bytes = bytes;
        return out;
    };
    // Seven days are 604,800 seconds. The record one second younger counts, the one at exactly
    // that age does not, and the one put back still does: 1 MB + 2 MB make two clean-ups and 3 MB.
    const auto vm = HistoryViewModel::build(
        {at(60, MB, true), at(604'799, 2 * MB), at(604'800, 4 * MB)}, now, [](const CleanupRecord&) { return 1; },
        "en_US");
    EXPECT_EQ(vm.subtitle, "2 clean-ups this week · " + size(3 * MB) + " freed");
    ASSERT_EQ(vm.rows.size(), 3u); // every record listed
    EXPECT_EQ(vm.rows[1].trailing, HistoryRowViewModel::Trailing::undo);
    EXPECT_TRUE(vm.note);
    // A record of eight days ago leaves the week at zero, but the text differs from "Nothing
    // removed yet.", which is kept for an empty history. No counting function is passed, so
    // `build` must manage without one.
    EXPECT_EQ(HistoryViewModel::build({at(8 * 86400, MB)}, now, {}, "en_US").subtitle,
              "0 clean-ups this week · " + size(0) + " freed");
    EXPECT_EQ(HistoryViewModel::build({at(10, MB)}, now, {}, "en_US").subtitle,
              "1 clean-up this week · " + size(MB) + " freed");
}

} // namespace

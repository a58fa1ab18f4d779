// Screenshots of the clean-up sheet (plain, with memories and open sessions, permanent, while
// cleaning) and of the history. Made-up plans and records; runs only with TARROW_SCREENSHOT_DIR
// set, to look at.

#include "Tarrow/Screens/Storage/StorageScans.h"
#include "Tarrow/Screenshots.h"

#include "Screens/Storage/Cleanup/CleanupSheet.h"
#include "Screens/Storage/Cleanup/HistoryView.h"
#include "Storage/StorageModel.h"

#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace StorageScans;

// The sheets and the history are filled from view models built here, so no clean-up runs. Only the
// memories are read from a real folder, which the test writes itself.
TEST(CleanupAndHistoryScreenshots, SheetsAndHistory) {
    const QString folder = Screenshots::folder();
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    // The memory files have to be on disk because their list is read from there when the sheets
    // are built. The folder must therefore live until the last picture is taken.
    TempDir home;
    for (const char* name : {"MEMORY.md", "build-notes.md", "style.md", "testing.md"})
        home.write(std::string("notes/memory/") + name, "x");

    Item memories = item("mem", Category::memoryOnlyProjects, Level::review, 12'000, "Only memories are left.");
    memories.title = "notes";
    // The path leads to the folder written above, whose memory subfolder holds the four files.
    // With a made-up path the sheet would have no memories to list.
    memories.paths = {home / "notes"};
    // Two files with the same project and source but different levels, one in use and one safe, so
    // the sheet shows both kinds side by side.
    FileEntry shot = file("/home/dev/work/app/.playwright-mcp/shot.png", 2 * MB, Level::inUse);
    shot.project = "app";
    shot.source = "Browser output";
    FileEntry older = file("/home/dev/work/app/.playwright-mcp/older.png", 3 * MB, Level::safe);
    older.project = "app";
    older.source = "Browser output";
    const std::vector<Item> plainItems = {
        item("chats", Category::oldHistories, Level::safe, 412 * MB, "Chats nobody opened for 30 days."),
        item("tmp", Category::temp, Level::safe, 96 * MB, "Temp files of finished sessions."),
        item("edits", Category::fileHistory, Level::safe, 38 * MB, "Edit snapshots of closed sessions.")};

    struct Shot {
        const char* name;
        RemovalPlan plan;
        RemovalAction action;
        bool cleaning;
    };
    // A copy, so that the other plans keep to the three plain items.
    std::vector<Item> withMemories = plainItems;
    withMemories.push_back(memories);
    // The last entry has the same plan and action as the first, so their two pictures differ only
    // by the cleaning state.
    const Shot shots[] = {
        {"plain", plan(plainItems, {}, 0), RemovalAction::trash, false},
        {"memories-open", plan(withMemories, {shot, older}, 2), RemovalAction::trash, false},
        {"permanent", plan(plainItems, {}, 1), RemovalAction::permanent, false},
        {"cleaning", plan(plainItems, {}, 0), RemovalAction::trash, true},
    };

    // The age is given in seconds: 600 is ten minutes ago, 86400 * 2 two days.
    const auto record = [](std::string id, double ago, RemovalAction action, int64_t items, int64_t bytes, int moved,
                           bool restored, int64_t failed, std::vector<std::string> titles) {
        // Designated initialisers must follow the order in which CleanupRecord declares its
        // fields. The moved files and the restored flag are filled in afterwards.
        CleanupRecord out{.id = std::move(id),
                          .date = Instant{now.seconds - ago},
                          .action = action,
                          .items = items,
                          .bytes = bytes,
                          .failed = failed,
                          .titles = std::move(titles)};
        // The pairs only supply a count. Their paths need not exist, since the number still in the
        // trash comes from the map below.
        for (int i = 0; i < moved; ++i) out.moved.push_back({"/h/" + std::to_string(i), "/t/" + std::to_string(i)});
        out.restored = restored;
        return out;
    };
    // One record for each state a row can show here: all 3 files still in the trash, 2 of 3 left
    // with one failure, deleted for good, already restored, and none of 1 left.
    const std::vector<CleanupRecord> records = {
        record("a", 600, RemovalAction::trash, 3, 546 * MB, 3, false, 0,
               {"Old chats", "Temporary files", "Edit snapshots"}),
        record("b", 86400 * 2, RemovalAction::trash, 6, 1200 * MB, 3, false, 1,
               {"app", "site", "experiment", "notes", "scratch", "tool"}),
        record("c", 86400 * 3, RemovalAction::permanent, 1, 187 * MB, 0, false, 0, {"Claude Code 2.1.340"}),
        record("d", 86400 * 5, RemovalAction::trash, 2, 24 * MB, 2, true, 0, {"shot.png", "run.mp4"}),
        record("e", 86400 * 12, RemovalAction::trash, 1, 8 * MB, 1, false, 0, {"Plans"}),
    };
    // "c" has no entry because its item was deleted for good. The lookup below uses at(), which
    // throws for an unknown id, so a record that has moved files needs an entry here.
    const std::map<std::string, int> inTrash = {{"a", 3}, {"b", 2}, {"d", 2}, {"e", 0}};

    Screenshots::inEachAppearance(folder, [&](const Screenshots::Save& save) {
        for (const Shot& each : shots) {
            CleanupSheet sheet(each.action, {});
            CleanupSheetViewModel::Inputs in;
            // The inputs only point to the plan, which stays in the array above for as long as the
            // sheet is in use.
            in.plan = &each.plan;
            // The memories as a scan of the test's folder finds them.
            in.memories = StorageModel::memoriesOf(each.plan, StorageModel::readMemoryFolders(each.plan.items));
            // The choices come from the new sheet itself, go through the view model and return to
            // it with apply(), so each picture shows the sheet as it first opens.
            in.choices = sheet.choices();
            in.isCleaning = each.cleaning;
            sheet.apply(CleanupSheetViewModel::build(in));
            sheet.show();
            save(sheet, QString("storage-cleanup-") + each.name);
        }
        HistoryView history({});
        history.resize(900, 620);
        history.show();
        history.apply(HistoryViewModel::build(
            records, now, [&](const CleanupRecord& r) { return inTrash.at(r.id); }, "en_US"));
        save(history, "storage-history");
        HistoryView empty({});
        empty.resize(900, 300);
        empty.show();
        // With no records there is nothing to look up in the trash, so the counting function is
        // left empty.
        empty.apply(HistoryViewModel::build({}, now, {}));
        save(empty, "storage-history-empty");
    });
}

} // namespace

// The storage model's clean-ups, undo and the clean-up history file.

#include "StorageFixture.h"

#include "Storage/CleanupHistory.h"
#include "Storage/CleanupKept.h"

#include "ZovazozErar/Format.h"
#include "ZovazozErar/Remover.h"
#include "ZovazozErar/Scanner.h"

#include "Platform/Trash.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunningClaude.h"
#include "TestSupport/UserNamespace.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <thread>

using namespace ZovazozErar;

namespace {

using StorageCleanup = StorageFixture;
using StorageHistory = StorageFixture;

// A DeletionDate as the Trash writes it: local time, whole seconds.
std::string localNow() {
    // The conversion follows the time zone in force in the process when it is called, so a test
    // that changes `TZ` must mind the order. The text is 19 characters and its closing zero, well
    // within the 32 of the buffer.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Date, size and title are fixed, so that records differ just in what a test passes. `codexItems`
// left out means the record has no such count, which is not the same as a count of 0: the filters
// treat the two as separate cases to load.
CleanupRecord record(std::string id, int64_t items, std::optional<int64_t> codexItems = std::nullopt) {
    return {.id = std::move(id),
            .date = Instant{1'800'000'000},
            .items = items,
            .bytes = 4096,
            .titles = {"Plans"},
            .codexItems = codexItems};
}

// Comparing ids checks which records are there and in what order, and a failure prints a short
// list instead of whole records.
std::vector<std::string> ids(const std::vector<CleanupRecord>& records) {
    std::vector<std::string> out;
    for (const auto& each : records) out.push_back(each.id);
    return out;
}

} // namespace

// Three counts must be kept apart here: the clean-up is one item, the item is two paths (the
// folders s1 and s2), and undo counts paths. So the record says 1 item with 2 moved entries, and
// the undo says 2 were put back.
TEST_F(StorageCleanup, TrashThenUndoPutsEveryFileBack) {
    std::string a = file(".claude/file-history/s1/a.txt", "first edit");
    std::string b = file(".claude/file-history/s2/deep/b.txt", "second edit");
    file(".claude/plans/plan.md", "keep me");
    auto model = make();
    scanned(*model);
    // Copied before the clean-up: the rescan that follows no longer has this item, and its size is
    // needed for the expected record and messages.
    const Item safe = *item(*model, "file-history:closed");

    model->requestCleanup({"file-history:closed"}, {});
    ASSERT_TRUE(model->cleanup());
    // A copy, because the model drops its own request when the clean-up closes the sheet.
    const CleanupRequest request = *model->cleanup();
    ASSERT_TRUE(model->plan(request));
    EXPECT_EQ(model->plan(request)->paths.size(), 2u);

    QSignalSpy history(model.get(), &StorageModel::historyChanged);
    confirm(*model, request, RemovalAction::trash);
    // The clean-up is under way when the call returns, but its end reaches the model later.
    // `settle` must therefore come before anything is asserted about files or history.
    EXPECT_TRUE(model->isCleaning());
    settle(*model);
    EXPECT_FALSE(Files::exists(a));
    EXPECT_FALSE(Files::exists(b));
    EXPECT_TRUE(Files::exists(config + "/plans/plan.md"));
    EXPECT_FALSE(model->cleanup()) << "the sheet closes";
    EXPECT_FALSE(model->selectedItems().contains("file-history:closed"));
    EXPECT_EQ(history.count(), 1);

    ASSERT_EQ(model->history().size(), 1u);
    const CleanupRecord done = model->history()[0];
    EXPECT_EQ(done.action, RemovalAction::trash);
    EXPECT_EQ(done.items, 1);
    EXPECT_EQ(done.bytes, safe.bytes);
    EXPECT_EQ(done.failed, 0);
    EXPECT_EQ(done.skipped, 0);
    EXPECT_EQ(done.titles, std::vector<std::string>{"Edit snapshots"});
    EXPECT_EQ(done.moved.size(), 2u);
    EXPECT_EQ(done.codexItems, 0);
    EXPECT_FALSE(done.restored);
    // The record's date is cut to whole seconds. The history file doesn't accept fractions of a
    // second, and the comparison with the loaded file below needs both sides to be equal.
    EXPECT_EQ(done.date.seconds, std::floor(clock.load()));
    const std::string head = "Moved " + Format::count(1, "item") + " to the Trash";
    EXPECT_EQ(model->lastMessage(), head + " · " + Format::bytes(safe.bytes));
    EXPECT_EQ(model->lastMessageKind(), MessageKind::result);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back(),
              std::pair(head, Format::bytes(safe.bytes) + ". Undo from History, or put them back from the Trash."));
    EXPECT_EQ(CleanupHistory::load(historyFile), model->history());
    EXPECT_FALSE(item(*model, "file-history:closed")) << "the clean-up rescans";

    // Undo works from the record handed to it and marks the model's own record with the same id.
    // The copy in `done` keeps `restored` false, so the checks read the history again.
    undone(*model, done);
    EXPECT_EQ(Files::read(a), "first edit");
    EXPECT_EQ(Files::read(b), "second edit");
    EXPECT_TRUE(model->history()[0].restored);
    EXPECT_TRUE(CleanupHistory::load(historyFile)[0].restored);
    EXPECT_EQ(model->lastMessage(), "Put back " + Format::count(2, "item"));
    EXPECT_EQ(model->lastMessageKind(), MessageKind::result);
    EXPECT_TRUE(model->isScanning());
    settle(*model);
    EXPECT_TRUE(item(*model, "file-history:closed"));

    // The second undo of the same record finds nothing to move. It reports a failure, yet
    // `restored` stays true: a later attempt doesn't take back what the first one achieved.
    undone(*model, done);
    EXPECT_EQ(model->lastMessage(), "Put back " + Format::count(0, "item")) << "nothing left in the Trash";
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure) << "nothing was put back";
    EXPECT_TRUE(model->history()[0].restored);
    settle(*model);
}

// A permanent clean-up leaves `moved` empty, so undo has no entry to work on: it puts back 0,
// reports a failure and leaves `restored` false. The notice also drops the sentence about undo
// that a clean-up to the Trash gets.
TEST_F(StorageCleanup, PermanentDeletionCannotBeUndone) {
    std::string a = file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    scanned(*model);
    const int64_t bytes = item(*model, "file-history:closed")->bytes;
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::permanent);
    settle(*model);
    EXPECT_FALSE(Files::exists(a));
    const CleanupRecord done = model->history().at(0);
    EXPECT_EQ(done.action, RemovalAction::permanent);
    EXPECT_TRUE(done.moved.empty());
    const std::string head = "Permanently deleted " + Format::count(1, "item");
    EXPECT_EQ(model->lastMessage(), head + " · " + Format::bytes(bytes));
    EXPECT_EQ(posts.back(), std::pair(head, Format::bytes(bytes)));

    undone(*model, done);
    EXPECT_EQ(model->lastMessage(), "Put back " + Format::count(0, "item"));
    EXPECT_FALSE(model->history().at(0).restored) << "nothing came back";
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    settle(*model);
}

TEST_F(StorageCleanup, ASessionOpenedSinceTheScanKeepsItsPathAndHalvesTheBytes) {
    std::string closed = file(".claude/file-history/s1/a.txt", "edit");
    std::string reopened = file(".claude/file-history/s2/b.txt", "edit");
    auto model = make();
    scanned(*model);
    // The plan is asked for its size before the second session opens. Both snapshots hold the same
    // four bytes and take the same space, so when one of two stays, exactly half the planned bytes
    // are freed.
    const int64_t planned = model->plan({"r0", {"file-history:closed"}, {}})->bytes;
    // This process is running, so the file makes s2 an open session after the scan put its folder
    // in the plan. The model isn't told: the folder has to be held back by a check made at the
    // time of removal.
    file(".claude/sessions/" + std::to_string(::getpid()) + ".json", R"({"sessionId":"s2"})");
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    EXPECT_FALSE(Files::exists(closed));
    EXPECT_TRUE(Files::exists(reopened)) << "held back: its session is open now";
    const CleanupRecord done = model->history().at(0);
    EXPECT_EQ(done.bytes, planned / 2);
    // One path was held and one went, so the item still counts as moved while the held path is
    // counted under `skipped`. Nothing counts as failed, which keeps the message a result.
    EXPECT_EQ(done.skipped, 1);
    EXPECT_EQ(done.failed, 0);
    EXPECT_EQ(model->lastMessage(), "Moved " + Format::count(1, "item") + " to the Trash · " +
                                        Format::bytes(planned / 2) + " · 1 kept: in use now")
        << "held paths are not failures, and the message says why they stayed";
    EXPECT_EQ(model->lastMessageKind(), MessageKind::result);
}

TEST_F(StorageCleanup, ItemsThatMustStayStillLeaveARecord) {
    file(".claude/settings.json", "{}");
    file(".claude/session-env/s1/env", "env");
    auto model = make();
    scanned(*model);
    ASSERT_TRUE(item(*model, "setup"));
    // The two ids are treated differently. `setup` is in the scan but has to stay, so it is
    // counted as skipped. The unknown id leaves no trace in the record, which is why `skipped` is
    // 1 and not 2.
    confirm(*model, {"r1", {"setup", "not-in-this-scan"}, {}}, RemovalAction::trash);
    settle(*model);
    const CleanupRecord done = model->history().at(0);
    EXPECT_EQ(done.items, 0);
    EXPECT_EQ(done.bytes, 0);
    EXPECT_EQ(done.skipped, 1);
    EXPECT_TRUE(done.moved.empty());
    EXPECT_EQ(model->lastMessage(), "Moved " + Format::count(0, "item") + " to the Trash · " + Format::bytes(0));
    EXPECT_TRUE(Files::exists(config + "/settings.json"));
}

TEST_F(StorageCleanup, ACleanUpWhoseOnlyItemFailedSaysNothingWasMoved) {
    const std::string edit = file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    scanned(*model);
    // The Trash can't take anything: its files folder is a file.
    const std::string files = Trash::homeTrash() + "/files";
    // The Trash folder must exist first, or there is no place for the blocking file. Its `files`
    // entry is then cleared away in case an earlier use made it a folder, and a plain file takes
    // its name.
    ASSERT_TRUE(Files::makeDirectories(Trash::homeTrash()));
    ASSERT_TRUE(Files::removeAll(files));
    // The write functions of `Files` return an error, so a result that tests false is the success.
    // The same reading holds for `writeAtomically` in the other tests.
    ASSERT_FALSE(Files::writeNew(files, "not a folder"));
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    // The blocking file goes as soon as the clean-up has ended, so that it doesn't spoil later use
    // of the same Trash.
    ASSERT_TRUE(Files::removeAll(files));
    EXPECT_EQ(Files::read(edit), "edit");
    const CleanupRecord done = model->history().at(0);
    EXPECT_EQ(done.items, 0);
    EXPECT_EQ(done.failed, 1);
    // No item was removed, so the head drops the count and the size and what failed stands alone.
    // With even one item gone the message would begin with the usual "Moved".
    EXPECT_EQ(model->lastMessage(), "Nothing moved to the Trash · 1 couldn’t be removed");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().first, "Nothing moved to the Trash");
    EXPECT_EQ(posts.back().second, "1 couldn’t be removed");
}

TEST_F(StorageCleanup, NothingHappensWithoutAScanOrWhileACleanUpRuns) {
    std::string a = file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    // A plan is made from the items of a scan. Before the first scan there is none, so there is no
    // plan and the confirmation starts nothing, even for an id that a scan would find.
    EXPECT_FALSE(model->plan({"r0", {"file-history:closed"}, {}}));
    confirm(*model, {"r0", {"file-history:closed"}, {}}, RemovalAction::permanent);
    EXPECT_FALSE(model->isCleaning());
    EXPECT_TRUE(Files::exists(a));

    scanned(*model);
    // `hold` keeps the worker waiting at its start, and `started` tells when it has got there.
    // Waiting for `before + 1` makes sure that the first clean-up is really running when the
    // second is asked for.
    hold = true;
    const int before = started.load();
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == before + 1; }, Patience::milliseconds));
    confirm(*model, {"r2", {"file-history:closed"}, {}}, RemovalAction::permanent);
    hold = false;
    settle(*model);
    // One record, and of the first clean-up's kind: the second request was dropped and not put in
    // a queue, or a permanent deletion would have followed after `settle`.
    EXPECT_EQ(model->history().size(), 1u);
    EXPECT_EQ(model->history()[0].action, RemovalAction::trash);
}

TEST_F(StorageCleanup, AFileCleanUpRemovesTheFileAndItsSelection) {
    std::string shot = file(".claude/uploads/shot.png", "png");
    auto model = make();
    scanned(*model);
    // The file is selected first so that there is a selection to lose. A path left selected after
    // its file went would name something that no longer exists.
    model->setSelectedFiles({shot});
    model->requestCleanup({}, {shot});
    auto plan = model->plan(*model->cleanup());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->files.size(), 1u);
    confirm(*model, *model->cleanup(), RemovalAction::trash);
    settle(*model);
    EXPECT_FALSE(Files::exists(shot));
    // A clean-up of named files has no item title to show, so the record carries the file's name.
    EXPECT_EQ(model->history().at(0).titles, std::vector<std::string>{"shot.png"});
    EXPECT_TRUE(model->selectedFiles().empty());
}

TEST_F(StorageHistory, TheHistoryKeepsTheNewestHundred) {
    std::vector<CleanupRecord> full;
    // Indexes 0 to 100 make 101 records, one over the limit. The clean-up puts its own in front,
    // and the cut to 100 keeps old-0 to old-98, so old-99 and old-100 fall off the end.
    for (int i = 0; i < 101; ++i) full.push_back(record("old-" + std::to_string(i), 1));
    ASSERT_TRUE(CleanupHistory::save(historyFile, full));
    file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    EXPECT_EQ(model->history().size(), 101u) << "no cap on reading";
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    ASSERT_EQ(model->history().size(), 100u);
    EXPECT_NE(model->history()[0].id, "old-0");
    EXPECT_EQ(model->history()[1].id, "old-0");
    EXPECT_EQ(model->history()[99].id, "old-98");
    EXPECT_EQ(ids(CleanupHistory::load(historyFile)), ids(model->history()));
}

// Two outcomes are kept apart. Text that was read but doesn't decode is copied to the file beside
// the history and the history starts again as `[]`. A file that can't be read is neither written
// nor copied, and it blocks clean-ups.
TEST_F(StorageHistory, AFileThatDoesNotDecodeIsKeptAsideOneThatCannotBeReadIsLeftAlone) {
    struct Case {
        const char* name;
        std::string text;
        int64_t size = 0; // the file made this long, as a hole after the text
    };
    const std::string good = record("a", 1).json();
    std::string noRestored = good;
    // The number 17 is the length of `,"restored":false`, so the key goes with the comma before it
    // and the rest stays valid JSON. The row then fails for the missing key and not for its
    // syntax.
    noRestored.replace(noRestored.find(",\"restored\":false"), 17, "");
    std::string fractional = good;
    // Swaps the two characters `Z"` at the end of the date for `.500Z"`. The result is still a
    // well-formed date, with the fraction that the history doesn't take.
    fractional.replace(fractional.find("Z\""), 2, ".500Z\"");
    file(".claude/file-history/s1/a.txt", "edit");
    for (const auto& bad :
         {Case{"truncated", "[" + good.substr(0, good.size() / 2)}, Case{"missing restored", "[" + noRestored + "]"},
          Case{"fractional seconds", "[" + fractional + "]"}, Case{"not an array", good},
          Case{"one record not JSON", "[" + good + ",{\"id\":}]"}, Case{"a comma left at the end", "[" + good + ",]"},
          Case{"an empty place between records", "[" + good + ",," + good + "]"},
          Case{"text after the array", "[" + good + "] and more"},
          Case{"over the size limit", "[" + good + "]", int64_t{300} << 20}}) {
        SCOPED_TRACE(bad.name);
        ASSERT_FALSE(Files::writeAtomically(historyFile, bad.text));
        // Stretches the file to 300 × 1,048,576 = 314,572,800 bytes. The added part is a hole, so
        // the test writes no such amount to disk, while the length seen by the reader is over the
        // limit.
        if (bad.size) {
            ASSERT_EQ(::truncate(historyFile.c_str(), bad.size), 0);
        }
        // The copy set aside for the row before must go. Otherwise the check below could find that
        // one, and the last row could not show that no copy is made.
        ASSERT_TRUE(Files::removeAll(CleanupHistory::asideFile(historyFile)));
        auto model = make();
        EXPECT_TRUE(model->history().empty());
        if (!bad.size) {
            // What is set aside gets a newline after it, so the expected text is the bad text and
            // one character more.
            EXPECT_EQ(Files::read(CleanupHistory::asideFile(historyFile)), bad.text + "\n") << "kept aside, as it was";
            EXPECT_EQ(Files::read(historyFile), "[]");
            continue;
        }
        // A file that cannot be read may hold every record: it is never written, and a clean-up
        // that could not be recorded in it does not start.
        EXPECT_EQ(model->lastMessage().value_or("").rfind("The clean-up history couldn’t be read", 0), 0u)
            << model->lastMessage().value_or("");
        EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
        scanned(*model);
        confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
        settle(*model);
        EXPECT_EQ(model->lastMessage().value_or("").rfind("Nothing was removed: the clean-up history can’t be kept", 0),
                  0u)
            << model->lastMessage().value_or("");
        EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
        EXPECT_TRUE(Files::exists(config + "/file-history/s1/a.txt"));
        EXPECT_FALSE(Files::exists(CleanupHistory::asideFile(historyFile)));
        struct stat st {};
        ASSERT_EQ(::stat(historyFile.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, bad.size);
        // Reads just the opening bytes that the row wrote. Together with the unchanged length this
        // shows that the file was left alone, without taking 300 MB into memory.
        EXPECT_EQ(Files::readRange(historyFile, 0, bad.text.size()), bad.text);
        // The oversized row is the last one, so the file is gone when the loop ends. The clean-up
        // that follows starts without a history, and its snapshot is still there because this
        // row's clean-up was refused.
        ASSERT_TRUE(Files::removeAll(historyFile));
    }

    auto model = make();
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    auto saved = CleanupHistory::load(historyFile);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], model->history()[0]);
}

TEST_F(StorageHistory, AHistoryThatCannotBeSavedIsToldAndNeverLost) {
    file(".claude/file-history/s1/a.txt", "edit");
    const std::string snapshot = config + "/file-history/s1";
    // Known before the start: nothing is removed.
    ASSERT_TRUE(Files::makeDirectories(historyFile));
    // A folder now stands where the history file belongs, so opening the path succeeds but reading
    // it fails. The model learns of this before any removal and refuses the clean-up.
    auto model = make();
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    EXPECT_EQ(
        model->lastMessage(),
        "Nothing was removed: the clean-up history can’t be kept, the history file can’t be read: Is a directory.");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    EXPECT_TRUE(Files::exists(snapshot));

    // Known only at the end: the message says so, and the journal keeps the record for the
    // next start that can save it.
    ASSERT_TRUE(Files::removeAll(historyFile));
    // The order matters: the clean-up must pass its check of the history while the path is free,
    // and the folder must be in place before the record is saved. Holding the worker opens that
    // gap.
    hold = true;
    const int before = started;
    confirm(*model, {"r2", {"file-history:closed"}, {}}, RemovalAction::trash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started > before; }, 60'000));
    ASSERT_TRUE(Files::makeDirectories(historyFile));
    hold = false;
    settle(*model);
    ASSERT_FALSE(Files::exists(snapshot));
    const std::string message = model->lastMessage().value_or("");
    // The two ends of the message are checked separately because the size in the middle depends on
    // the filesystem.
    EXPECT_EQ(message.rfind("Moved 1 item to the Trash · ", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with(", but the history couldn’t be saved: put them back from the Trash")) << message;
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    // The first model has to be gone before the next start, so that its journal isn't taken for
    // one still in use. The record now lives in that journal alone.
    model.reset();

    ASSERT_TRUE(Files::removeAll(historyFile));
    auto next = make();
    ASSERT_EQ(next->history().size(), 1u);
    EXPECT_EQ(next->history()[0].titles, std::vector<std::string>{"Edit snapshots"});
    EXPECT_EQ(CleanupHistory::load(historyFile), next->history());
    // Undo from the recovered record shows that the journal kept the places in the Trash too, and
    // not just the titles and counts.
    undone(*next, next->history()[0]);
    EXPECT_EQ(Files::read(snapshot + "/a.txt"), "edit");
}

TEST_F(StorageCleanup, UndoOfAProjectsItemNeedsNoScanNorTheProject) {
    const std::string project = home + "/Code/app";
    file("Code/app/.claude/worktrees/feature/main.c", "int main;");
    settings->set("extraWorkspaces", nlohmann::json::array({project}));
    auto model = make();
    scanned(*model);
    const std::string tree = project + "/.claude/worktrees/feature";
    // The item's id is `wt:` followed by the full path of the worktree, and the same id is used
    // for the request below.
    ASSERT_TRUE(item(*model, "wt:" + tree));
    confirm(*model, {"r1", {"wt:" + tree}, {}}, RemovalAction::trash);
    settle(*model);
    ASSERT_FALSE(Files::exists(tree));
    model.reset();

    // Started again, the project forgotten meanwhile, and no scan yet.
    settings->set("extraWorkspaces", nlohmann::json::array());
    // The new model knows neither the project nor any scan. What undo needs, the moved entries
    // with their old and new places, has to come from the saved record.
    auto next = make();
    ASSERT_EQ(next->history().size(), 1u);
    undone(*next, next->history()[0]);
    EXPECT_EQ(next->lastMessage(), "Put back 1 item");
    EXPECT_EQ(Files::read(tree + "/main.c"), "int main;");
}

TEST_F(StorageHistory, RecordsWithoutCodexCountsLoadAndShowUnderClaude) {
    // Everything held back is a clean-up all the same; nothing done at all (a clean-up killed
    // before its first item, as an earlier version recorded it) is none.
    CleanupRecord held = record("earlier-held", 0);
    held.skipped = 1;
    // By the counts: mixed has 3 items with 1 of Codex, so it belongs under both assistants. Codex
    // has 2 of 2 and claude 0 of 2, so each belongs under one. A record without the count is shown
    // under Claude.
    ASSERT_TRUE(CleanupHistory::save(historyFile, {record("mixed", 3, 1), record("codex", 2, 2), record("claude", 2, 0),
                                                   record("earlier", 2), held, record("earlier-empty", 0)}));
    auto model = make();
    // The history itself keeps all six records; leaving some out happens in `shownHistory()`. The
    // empty one is left out without a filter, and the one with nothing but held items when either
    // assistant is chosen.
    ASSERT_EQ(model->history().size(), 6u);
    EXPECT_EQ(model->history()[3].codexItems, std::nullopt);
    EXPECT_EQ(ids(model->shownHistory()),
              (std::vector<std::string>{"mixed", "codex", "claude", "earlier", "earlier-held"}));
    model->setCodexEnabled(true);
    model->setAssistantFilter(AssistantFilter::claude);
    EXPECT_EQ(ids(model->shownHistory()), (std::vector<std::string>{"mixed", "claude", "earlier"}));
    model->setAssistantFilter(AssistantFilter::codex);
    EXPECT_EQ(ids(model->shownHistory()), (std::vector<std::string>{"mixed", "codex"}));
}

TEST_F(StorageCleanup, APlanThatChangedSinceItWasSeenRemovesNothing) {
    std::string a = file(".claude/file-history/s1/a.txt", "edit");
    auto model = make();
    scanned(*model);
    // The request names an item and no paths. After the rescan the same request therefore leads to
    // a larger plan, which is the case that the fingerprint has to catch.
    const CleanupRequest request{"r1", {"file-history:closed"}, {}};
    const std::string seen = model->plan(request)->fingerprint();
    // A rescan lands between the last look and the click: the item now holds one more folder.
    std::string b = file(".claude/file-history/s2/b.txt", "another edit");
    scanned(*model);
    ASSERT_NE(model->plan(request)->fingerprint(), seen);
    // Passes the fingerprint of the plan with s1 alone, while the model's plan now holds s1 and
    // s2. They differ, so nothing starts: no record is made and neither folder is touched.
    model->perform(request, RemovalAction::permanent, seen);
    EXPECT_FALSE(model->isCleaning());
    settle(*model);
    EXPECT_TRUE(Files::exists(a));
    EXPECT_TRUE(Files::exists(b));
    EXPECT_TRUE(model->history().empty());
    EXPECT_EQ(model->lastMessage(),
              "Nothing was removed: what this clean-up would remove changed since you looked. Check the list again.");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    // The same plan confirmed again goes ahead.
    confirm(*model, request, RemovalAction::permanent);
    settle(*model);
    EXPECT_FALSE(Files::exists(a));
    EXPECT_FALSE(Files::exists(b));
}

TEST_F(StorageCleanup, TheRecordCountsWhatReallyWent) {
    // Two sessions' snapshots of very different sizes; the small one's session opens before the
    // clean-up, so only the large one goes. The freed size is the large one's, not half the plan.
    std::string large = file(".claude/file-history/s1/a.txt", std::string(200'000, 'x'));
    std::string small = file(".claude/file-history/s2/b.txt", "edit");
    auto model = make();
    scanned(*model);
    struct stat st {};
    ASSERT_EQ(::stat(large.c_str(), &st), 0);
    // `st_blocks` counts units of 512 bytes. The expected figure covers the file alone, so the
    // snapshot's folder adds nothing to the freed size.
    const int64_t largeBytes = static_cast<int64_t>(st.st_blocks) * 512;
    file(".claude/sessions/" + std::to_string(::getpid()) + ".json", R"({"sessionId":"s2"})");
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    EXPECT_TRUE(Files::exists(small));
    EXPECT_EQ(model->history().at(0).bytes, largeBytes);

    // Nothing of the plan went: the head says so instead of naming the planned count.
    std::string only = file(".claude/file-history/s3/c.txt", "edit");
    // During this scan s2 is still open, so the new plan holds s3 alone. The session file is then
    // rewritten to name s3, which leaves the plan without a single path that may go.
    scanned(*model);
    file(".claude/sessions/" + std::to_string(::getpid()) + ".json", R"({"sessionId":"s3"})");
    confirm(*model, {"r2", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    EXPECT_TRUE(Files::exists(only));
    const CleanupRecord nothing = model->history().at(0);
    EXPECT_EQ(nothing.items, 0);
    EXPECT_EQ(nothing.bytes, 0);
    EXPECT_TRUE(nothing.titles.empty());
    // With one planned item held back, the message gives its title and the reason. The titles in
    // the record stay empty, because they name what went.
    EXPECT_EQ(model->lastMessage(), "Nothing was removed · Edit snapshots: in use now");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);

    // Another program (or copy of the app) took one item after the scan: it was not this
    // clean-up's doing, so neither the record nor the message counts it.
    ::unlink((config + "/sessions/" + std::to_string(::getpid()) + ".json").c_str());
    file(".claude/plans/plan.md", "plan");
    scanned(*model);
    ASSERT_TRUE(Files::removeAll(config + "/plans"));
    // The plan still lists both items, since no scan has run after the plans folder was removed.
    // That folder is missing at its turn, so the record has 1 item and the title of the other one
    // alone.
    confirm(*model, {"r3", {"file-history:closed", "plans"}, {}}, RemovalAction::trash);
    settle(*model);
    const CleanupRecord third = model->history().at(0);
    EXPECT_EQ(third.items, 1);
    EXPECT_EQ(third.titles, std::vector<std::string>{"Edit snapshots"});
    EXPECT_TRUE(model->lastMessage()->starts_with("Moved " + Format::count(1, "item") + " to the Trash · "))
        << *model->lastMessage();
}

TEST_F(StorageCleanup, UndoKeepsOfferingWhatIsStillInTheTrash) {
    std::string a = file(".claude/file-history/s1/a.txt", "first");
    std::string b = file(".claude/file-history/s2/b.txt", "second");
    auto model = make();
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    const CleanupRecord done = model->history().at(0);
    ASSERT_EQ(done.moved.size(), 2u);
    // Something new took the place of one folder: that entry stays in the Trash.
    file(".claude/file-history/s2", "a file where the folder was");
    undone(*model, done);
    EXPECT_EQ(Files::read(a), "first");
    EXPECT_EQ(model->lastMessage(), "Put back " + Format::count(1, "item"));
    // `restored` means that nothing of the record is left to put back. One of two entries came
    // back, so the flag stays false and the record can be undone again.
    EXPECT_FALSE(model->history().at(0).restored) << "one copy is still in the Trash";
    EXPECT_EQ(Remover::stillInTrash(done.moved), 1);
    settle(*model);
    // The count of what is left in the Trash is made away from this thread and delivered as an
    // event. The first call waits for the work, the second lets the result in; without both,
    // `inTrash` might still give the older count.
    model->waitForExecutorsForTests();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->inTrash(done.id), 1) << "the history's count, from one listing of the Trash";
    // Once the place is free again, the rest comes back and the record is done.
    ASSERT_TRUE(Files::removeAll(config + "/file-history/s2"));
    // The same record with both entries is handed over again. The first entry is no longer in the
    // Trash and is passed over, the second comes back, and with nothing left the record is marked
    // as done.
    undone(*model, done);
    EXPECT_EQ(Files::read(b), "second");
    EXPECT_TRUE(model->history().at(0).restored);
    settle(*model);
    model->waitForExecutorsForTests();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->inTrash(done.id), 0);
}

TEST_F(StorageCleanup, AScanEndingBeforeTheHistoryIsReadLeavesItsTrashCounts) {
    file(".claude/file-history/s1/a.txt", "first");
    // The lambda ends the first model's life before the second one is made, and hands out just the
    // id. The clean-up is then something that the second model can know from the file alone.
    const std::string id = [&] {
        auto first = make();
        scanned(*first);
        confirm(*first, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
        settle(*first);
        return first->history().at(0).id;
    }();
    // Another copy holds the history while this one starts: its scan ends first and counts the
    // Trash for the history it has then, none.
    auto held = Files::LockedFile::open(support + "/cleanup-history.lock");
    ASSERT_TRUE(held);
    // The lock keeps the history unread while the scan runs to its end, so the scan's count is of
    // an empty history. The check after the scan makes sure that this order really came about.
    auto model = std::make_unique<StorageModel>(*settings, services());
    scanned(*model);
    EXPECT_FALSE(model->isHistoryRead());
    // Releasing the lock lets the waiting read go on. It brings the record and a count of its own,
    // and the scan's earlier count must not replace that one, or the record would seem to have
    // nothing left to undo.
    held.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->isHistoryRead(); }, 60'000));
    model->waitForExecutorsForTests();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->inTrash(id), 1) << "the count read with the history, not the older one of no history";
}

TEST_F(StorageCleanup, UndoRunsOffTheGuiThreadAndNeverDuringACleanUp) {
    std::string a = file(".claude/file-history/s1/a.txt", "first");
    std::string b = file(".claude/plans/plan.md", "plan");
    auto model = make();
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    const CleanupRecord done = model->history().at(0);

    // A clean-up that waits at its start: an undo asked for meanwhile is refused.
    hold = true;
    // The counter is read before the clean-up is asked for; read later, it might already include
    // it and the wait would never end in time.
    const int before = started.load();
    model->requestCleanup({"plans"}, {});
    confirm(*model, *model->cleanup(), RemovalAction::trash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == before + 1; }, Patience::milliseconds));
    // Calls the model's `undo` directly and looks at the message straight away, since a refusal is
    // told at once and leaves no work to wait for.
    model->undo(done);
    EXPECT_EQ(model->lastMessage(), "Wait for the clean-up to finish, then undo it.");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    hold = false;
    settle(*model);
    EXPECT_FALSE(Files::exists(a)) << "the refused undo put nothing back";

    // The undo itself waits on its worker while the GUI thread goes on.
    hold = true;
    model->undo(done);
    // An undo counts as cleaning too. That one state shuts out both ways of overlapping: an undo
    // during a clean-up, as above, and a clean-up during an undo, as below.
    EXPECT_TRUE(model->isCleaning());
    EXPECT_FALSE(Files::exists(a));
    confirm(*model, {"r3", {"plans"}, {}}, RemovalAction::trash);
    EXPECT_EQ(model->history().size(), 2u) << "no clean-up starts while an undo runs";
    hold = false;
    settle(*model);
    EXPECT_EQ(Files::read(a), "first");
    // The record sits at index 1, because the clean-up of the plans came later and the newest
    // stands first.
    EXPECT_TRUE(model->history().at(1).restored);
}

TEST_F(StorageCleanup, ASessionStartedAfterThePlanKeepsItsTranscript) {
    const std::string cwd = home + "/work/app";
    const std::string folderName = ZovazozErar::Scanner::folderName(cwd);
    const std::string project = config + "/projects/" + folderName;
    for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
        SCOPED_TRACE(action == RemovalAction::trash ? "trash" : "permanent");
        Files::makeDirectories(cwd);
        // A project folder with nothing but an empty `memory` folder is offered as an empty one,
        // at the safe level. That makes the transcript written later the one thing of value in it.
        Files::makeDirectories(project + "/memory");
        auto model = make();
        scanned(*model);
        const std::string id = "empty:" + folderName;
        ASSERT_TRUE(item(*model, id));
        ASSERT_EQ(item(*model, id)->level, Level::safe);
        const CleanupRequest request{"r1", {id}, {}};
        // Taken before the session starts. No scan follows, so the model's plan keeps this
        // fingerprint and the clean-up is let through: what saves the transcript is the check at
        // the moment of removal.
        const std::string seen = model->plan(request)->fingerprint();

        // The plan is on screen; meanwhile a session starts in the project and writes its chat.
        const std::string session = config + "/sessions/" + std::to_string(::getpid()) + ".json";
        file(".claude/sessions/" + std::to_string(::getpid()) + ".json",
             R"({"sessionId":"late","cwd":")" + cwd + R"("})");
        const std::string transcript = file(".claude/projects/" + folderName + "/late.jsonl", "the chat");
        model->perform(request, action, seen);
        settle(*model);

        EXPECT_EQ(Files::read(transcript), "the chat");
        const CleanupRecord done = model->history().at(0);
        EXPECT_EQ(done.items, 0);
        EXPECT_TRUE(done.moved.empty());
        EXPECT_EQ(done.skipped, 1);
        EXPECT_EQ(model->lastMessage(), "Nothing was removed · app: in use now") << "not “Moved 0 items”";
        EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
        ASSERT_FALSE(posts.empty());
        const std::pair<std::string, std::string> notice("Nothing was removed", "app: in use now");
        EXPECT_EQ(posts.back(), notice);
        // Both actions use the same folders. A session file left here would keep the session open,
        // and in the next round the project would not be offered as safe.
        ASSERT_TRUE(Files::removeAll(session));
        ASSERT_TRUE(Files::removeAll(project));
    }
}

TEST_F(StorageCleanup, TheSafeCleanUpLeavesATempFolderASessionUnderAnotherConfigFolderUses) {
    // The account's temp folder is shared by every config folder: a session of a second setup
    // (its own CLAUDE_CONFIG_DIR) writes into it while this config folder has no session open.
    const std::string cwd = home + "/work/app";
    const std::string folderName = ZovazozErar::Scanner::folderName(cwd);
    const std::string project = tempRoot + "/" + folderName;
    const std::string work = home + "/work-config";
    // The sessions' ids are this tree's own: the account's processes are read whole, and other
    // test programs run stand-in sessions of their own meanwhile.
    const std::string running = dir.own("work1"), closed = dir.own("closed1");
    // Sets both times of a path two hours back. Writing into a folder renews the folder's time, so
    // this has to run after the last write below it; the call doesn't follow links.
    const auto aged = [](const std::string& path) {
        const struct timespec times[2] = {{std::time(nullptr) - 2 * 3600, 0}, {std::time(nullptr) - 2 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    // How the running session tells: its session file names it; it was cleared since (its file
    // names a new id) and a task it started, a child of it, holds its output open; its program
    // is a native install's versioned file, "2.1.346".
    enum class Running { named, cleared, versioned };
    // The fields with defaults let a row name just what sets it apart. `runsAtTheScan` decides
    // which defence is tried: the scan leaving the folder out, or the removal holding it back.
    struct Case {
        const char* name;
        bool runsAtTheScan; // else it starts once the plan is on screen
        Running running = Running::named;
        // The closed session's folder holds a file dated a year ahead (restored from an
        // archive), touched last two hours before the scan.
        bool datedAhead = false;
        // The temp root is a mount point (a tmpfs): earlier clean-ups to the Trash moved their
        // items into its own Trash at its top, root's and this account's.
        bool ownTrash = false;
    };
    const Case cases[] = {
        {"running at the scan", true},
        {"started after the plan was made", false},
        {"cleared, its task holding the old id's output open, at the scan", true, Running::cleared},
        {"cleared, its task holding the old id's output open, after the plan", false, Running::cleared},
        {"its program called 2.1.346, at the scan", true, Running::versioned},
        {"its program called 2.1.346, after the plan", false, Running::versioned},
        {"a closed session's file dated a year ahead", true, Running::named, true},
        {"a temp root with its own Trash", true, Running::named, false, true},
    };
    // A mount's Trash at its top: root's, and this account's.
    const std::vector<std::string> trashes{".Trash-0", ".Trash-" + std::to_string(::getuid())};
    for (const Case& each : cases) {
        for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
            SCOPED_TRACE(std::string(each.name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
            // Filled in the loop's order: index 0 is the running session's output and index 1 the
            // closed one's. Each file holds its session's id, which the checks at the end read
            // back.
            std::vector<std::string> written;
            for (const std::string& session : {running, closed}) {
                const std::string folder = project + "/" + session;
                Files::makeDirectories(folder + "/tasks");
                written.push_back(folder + "/tasks/bash-1.output");
                ASSERT_FALSE(Files::writeAtomically(written.back(), session));
                for (const auto& path : {written.back(), folder + "/tasks", folder}) aged(path);
            }
            std::vector<std::string> trashed;
            for (const std::string& trash : trashes) {
                if (!each.ownTrash) break;
                trashed.push_back(tempRoot + "/" + trash + "/files/closed0/tasks/bash-1.output");
                Files::makeDirectories(Files::parent(trashed.back()));
                ASSERT_FALSE(Files::writeAtomically(trashed.back(), "trashed"));
                Files::makeDirectories(tempRoot + "/" + trash + "/info");
                ASSERT_FALSE(Files::writeAtomically(tempRoot + "/" + trash + "/info/closed0.trashinfo",
                                                    "[Trash Info]\nPath=" + folderName + "/closed0\n"));
                // Goes from the innermost path outwards and ends with the empty string, which is
                // the trash folder itself. All of it is made three days old, so age would not be
                // what keeps it off the list.
                for (const std::string inside : {"/files/closed0/tasks/bash-1.output", "/files/closed0/tasks",
                                                 "/files/closed0", "/files", "/info/closed0.trashinfo", "/info", ""}) {
                    const struct timespec times[2] = {{std::time(nullptr) - 3 * 86400, 0},
                                                      {std::time(nullptr) - 3 * 86400, 0}};
                    ASSERT_EQ(::utimensat(AT_FDCWD, (tempRoot + "/" + trash + inside).c_str(), times, 0), 0);
                }
            }
            if (each.datedAhead) {
                const std::string ahead = project + "/" + closed + "/tasks/bash-2.output";
                ASSERT_FALSE(Files::writeAtomically(ahead, "restored"));
                // A date a year ahead would make the folder look fresh for a year if the file's
                // date alone were asked. The clock set below puts the scan two hours later, and
                // the closed session's folder still has to be offered.
                const struct timespec times[2] = {{std::time(nullptr) + 365 * 86400, 0},
                                                  {std::time(nullptr) + 365 * 86400, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, ahead.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
                // Adding the second file has just renewed the time of `tasks`, so the folder is
                // set back once more.
                aged(project + "/" + closed + "/tasks");
            }
            // Optional so that the process can be started at either of two points below and ended
            // before its folders are removed.
            std::optional<RunningClaude> session;
            const auto start = [&] {
                switch (each.running) {
                case Running::named: session.emplace(dir / "bin", work); break;
                // The task keeps the output file of the old id open, while the session file
                // written next names the id with `-cleared` added. Nothing but the open file then
                // ties the running process to the old folder.
                case Running::cleared: session.emplace(dir / "bin", work, RunningClaude::Task{written[0]}); break;
                case Running::versioned: session.emplace(dir / "versions", work, "", "2.1.346"); break;
                }
                session->session(work, each.running == Running::cleared ? running + "-cleared" : running, cwd);
            };
            // Exactly one of the two calls to `start` runs in a round: this one, before the scan,
            // or the one after the fingerprint was taken.
            if (each.runsAtTheScan) start();
            // With a file dated ahead, the scan runs two hours after anything was touched.
            clock = Instant::now().seconds + (each.datedAhead ? 2 * 3600 : 0);
            auto model = make();
            scanned(*model);
            // What the Overview's "Clean up … of safe items" button asks for.
            std::set<std::string> safe;
            for (const auto& item : model->scan()->items)
                if (item.level == Level::safe && item.bytes > 0) safe.insert(item.id);
            // The closed session's folder must be on offer in every row. Without this, a clean-up
            // that found nothing to do would pass the check that the running session's output
            // stays.
            ASSERT_TRUE(safe.contains("temp:closed:" + folderName));
            model->requestCleanup(safe, {});
            const CleanupRequest request = *model->cleanup();
            const std::string seen = model->plan(request)->fingerprint();
            if (!each.runsAtTheScan) start();
            model->perform(request, action, seen);
            settle(*model);

            EXPECT_EQ(Files::read(written[0]), running) << "the running session's output stays";
            EXPECT_FALSE(Files::exists(written[1])) << "a closed session's goes";
            EXPECT_EQ(model->history().at(0).items, 1);
            for (const auto& path : trashed) EXPECT_EQ(Files::read(path), "trashed") << "never offered";
            session.reset();
            for (const std::string& trash : trashes) ASSERT_TRUE(Files::removeAll(tempRoot + "/" + trash));
            ASSERT_TRUE(Files::removeAll(project));
            ASSERT_TRUE(Files::removeAll(work));
        }
    }
}

TEST_F(StorageCleanup, EverythingHeldBackSaysWhyForEachReason) {
    file(".claude/file-history/s1/a.txt", "edit");
    const std::string project = config + "/projects/-somewhere-gone";
    Files::makeDirectories(project);
    file(".claude/projects/-somewhere-notes/memory/a.md", "a note");
    clock = Instant::now().seconds; // the scan starts after everything above was written
    auto model = make();
    scanned(*model);
    // Three items, each to be held back by a different change: the snapshots by an open session,
    // the empty project by a chat that appears in it, the project with a memory by a second
    // memory.
    const CleanupRequest request{
        "r1", {"file-history:closed", "empty:-somewhere-gone", "memonly:-somewhere-notes"}, {}};
    ASSERT_EQ(model->plan(request)->count(), 3);
    const std::string seen = model->plan(request)->fingerprint();
    // Since the plan was made the session is open again, a chat arrived in the empty folder,
    // and a memory was written beside the one the sheet listed.
    file(".claude/sessions/" + std::to_string(::getpid()) + ".json", R"({"sessionId":"s1"})");
    file(".claude/projects/-somewhere-gone/old.jsonl", "a chat");
    const std::string memory = file(".claude/projects/-somewhere-notes/memory/b.md", "a new note");
    model->perform(request, RemovalAction::trash, seen);
    settle(*model);
    EXPECT_EQ(Files::read(project + "/old.jsonl"), "a chat");
    EXPECT_EQ(Files::read(memory), "a new note");
    // With several items held, titles give way to a count for each reason. One item is in use (s1)
    // and two have changed (the chat and the new memory), and since nothing went, the message is a
    // failure.
    EXPECT_EQ(model->lastMessage(), "Nothing was removed · " + Format::count(1, "item") + " in use now · " +
                                        Format::count(2, "item") + " changed since you looked");
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
}

TEST_F(StorageCleanup, AnOldChatResumedSinceTheScanStaysAndTheMessageSaysSo) {
    const std::string cwd = home + "/work/app";
    const std::string folderName = ZovazozErar::Scanner::folderName(cwd);
    Files::makeDirectories(cwd);
    // The chat's folder of tool output, when it has one, is held with it: still one item kept.
    for (const auto& [action, withFolder] : {std::pair{RemovalAction::trash, false},
                                             {RemovalAction::permanent, false},
                                             {RemovalAction::trash, true},
                                             {RemovalAction::permanent, true}}) {
        SCOPED_TRACE(std::string(action == RemovalAction::trash ? "trash" : "permanent") +
                     (withFolder ? ", the chat with its folder" : ""));
        const std::string line = R"({"type":"user","cwd":")" + cwd + R"("})" + "\n";
        const std::string resumed = file(".claude/projects/" + folderName + "/a.jsonl", line + line);
        const std::string old = file(".claude/projects/" + folderName + "/b.jsonl", line + line);
        const std::string chatFolder = config + "/projects/" + folderName + "/a";
        std::vector<std::string> dated{resumed, old};
        // The folder is named like the chat without its ending and counts as part of it. Its paths
        // are dated from the inside out, after the last write, so that chat and folder both look
        // 40 days old.
        if (withFolder) {
            file(".claude/projects/" + folderName + "/a/tool-results/t.txt", "output");
            dated.insert(dated.end(), {chatFolder + "/tool-results/t.txt", chatFolder + "/tool-results", chatFolder});
        }
        for (const auto& path : dated) {
            const struct timespec times[2] = {{std::time(nullptr) - 40 * 86400, 0},
                                              {std::time(nullptr) - 40 * 86400, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        clock = Instant::now().seconds;
        auto model = make();
        scanned(*model);
        const CleanupRequest request{"r1", {"old:" + folderName}, {}};
        // The plan lists the chat's folder, then the chat, then the other chat. So there are three
        // paths with the folder and two without, though both mean two chats.
        ASSERT_EQ(model->plan(request)->paths,
                  withFolder ? (std::vector{chatFolder, resumed, old}) : (std::vector{resumed, old}));
        const std::string seen = model->plan(request)->fingerprint();
        // Measured now, because the file is gone when the message is checked. It is the whole of
        // what should be freed, as the resumed chat stays.
        const int64_t goes = Remover::sizeOnDisk(old);

        // With the list on screen, the user resumes the first chat, talks, and ends the session.
        const std::string more = R"({"type":"assistant"})" + std::string("\n");
        // Appending keeps the old lines and changes the file's length and time, as a resumed
        // session would. No session file is written, so the reason given must be the change and
        // not use.
        int fd = ::open(resumed.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        ::close(fd);
        model->perform(request, action, seen);
        settle(*model);

        EXPECT_EQ(Files::read(resumed), line + line + more);
        EXPECT_FALSE(Files::exists(old));
        const std::string head = action == RemovalAction::trash ? "Moved " + Format::count(1, "item") + " to the Trash"
                                                                : "Permanently deleted " + Format::count(1, "item");
        EXPECT_EQ(model->lastMessage(), head + " · " + Format::bytes(goes) + " · 1 kept: changed since you looked");
        EXPECT_EQ(model->lastMessageKind(), MessageKind::result);
        // With the folder two paths are held back, without it one, and both cases count as 1: the
        // folder belongs to the chat.
        EXPECT_EQ(model->history().at(0).skipped, 1);
        if (withFolder) {
            EXPECT_EQ(Files::read(chatFolder + "/tool-results/t.txt"), "output");
        }
        ASSERT_TRUE(Files::removeAll(resumed));
        ASSERT_TRUE(Files::removeAll(chatFolder));
    }
}

TEST(CleanupKept, BesideWhatWentTheMessageNamesWhatStayedAndWhy) {
    struct Case {
        const char* name;
        std::vector<Remover::Held> held;
        size_t emptied;
        std::string says;
        size_t pathsEach = 1; // held paths of each planned item
    };
    const Case cases[] = {
        {"nothing stayed", {}, 0, ""},
        {"held for one reason", {Remover::Held::changed}, 0, " · 1 kept: changed since you looked"},
        {"held for each reason, in one order",
         {Remover::Held::protectedPath, Remover::Held::changed, Remover::Held::inUse, Remover::Held::inUse},
         0,
         " · 2 kept: in use now · 1 kept: changed since you looked · 1 kept: protected"},
        {"held where a program that hides its open files works",
         {Remover::Held::mayBeInUse, Remover::Held::inUse},
         0,
         " · 1 kept: in use now · 1 kept: maybe in use by a program that hides its open files"},
        {"a folder a new chat kept", {}, 1, " · " + Format::count(1, "folder") + " kept: something new appeared in it"},
        {"two such folders and a held path",
         {Remover::Held::inUse},
         2,
         " · 1 kept: in use now · " + Format::count(2, "folder") + " kept: something new appeared in them"},
        {"a resumed chat held with its folder: one item",
         {Remover::Held::changed, Remover::Held::changed},
         0,
         " · 1 kept: changed since you looked",
         2},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        RemovalPlan plan;
        Remover::Result result;
        for (size_t i = 0; i < each.held.size(); ++i) {
            // Every `pathsEach` held paths form one planned item. With 2, the paths /h/0 and /h/1
            // both go to item0, so two held paths are told as 1 kept; with 1, each path is an item
            // of its own.
            result.held.push_back("/h/" + std::to_string(i));
            if (i % each.pathsEach == 0) plan.items.push_back({.id = "item" + std::to_string(i)});
            plan.items.back().paths.push_back(result.held.back());
        }
        // The reasons run parallel to the held paths: entry i of one belongs to entry i of the
        // other, so both lists must have the same length.
        result.heldWhy = each.held;
        for (size_t i = 0; i < each.emptied; ++i) result.emptied.push_back("/e/" + std::to_string(i));
        EXPECT_EQ(CleanupKept::beside(plan, result), each.says);
    }
}

TEST_F(StorageHistory, ACleanUpKilledPartWayIsFinishedAtTheNextStart) {
    // The entry being removed when the kill came may have reached the Trash but not the
    // journal, or have its info file written and not have reached the Trash at all.
    struct Case {
        // The rows vary four things: when the kill comes, what the journal knew by then, what the
        // Trash was left with, and the conditions of the next start. `killedAfter` counts the
        // paths that went by this clean-up, not those in `takenBefore`.
        const char* name;
        RemovalAction action;
        bool journalled;                   // the entry being removed at the kill reached the journal
        bool firstOnAccount;               // no support folder yet, and the next start in another time zone
        bool infoWithoutItem = false;      // the next entry's info file was written, its move not made
        const char* restartZone = nullptr; // the next start's time zone, when not this one
        bool anotherCleans = false;        // a second copy, cleaning the same plan, holds its journal at the start
        int killedAfter = 3;               // entries gone when the kill came
        int takenBefore = 0;               // first paths another program took before the clean-up came to them
        bool infoEmpty = false;            // those info files were killed before anything was written in them
    };
    for (const auto& killed : {
             Case{"trash, killed after the journal took the entry", RemovalAction::trash, true, false},
             Case{"trash, killed before the journal took it", RemovalAction::trash, false, false},
             Case{"permanent, killed after the journal took the path", RemovalAction::permanent, true, false},
             Case{"permanent, killed right after a deletion, before the journal took the path",
                  RemovalAction::permanent, false, false},
             Case{"the account's first clean-up, finished in another time zone", RemovalAction::trash, false, true},
             Case{"trash, killed between the next entry's info file and its move", RemovalAction::trash, true, false,
                  true},
             // The next item's first folder: a stray counted as moved would add an item.
             Case{"the same, restarted east of the clean-up's time zone", RemovalAction::trash, true, false, true,
                  "Asia/Tokyo", false, 4},
             Case{"trash, restarted while a second copy cleans the same plan", RemovalAction::trash, true, false, false,
                  nullptr, true},
             // What was already missing at its turn went by another's hand: not journalled, not counted.
             Case{"trash, its first item taken by another program meanwhile", RemovalAction::trash, true, false, false,
                  nullptr, false, 3, 2},
             Case{"trash, killed between the next entry's info file's creation and its write", RemovalAction::trash,
                  true, false, true, nullptr, false, 3, 0, true},
             // Nothing went: no clean-up to record.
             Case{"trash, killed before its first item", RemovalAction::trash, true, false, false, nullptr, false, 0},
             Case{"permanent, killed before its first item", RemovalAction::permanent, true, false, false, nullptr,
                  false, 0},
         }) {
        SCOPED_TRACE(killed.name);
        // Five items of two folders each; the kill comes as the third folder goes.
        RemovalPlan plan;
        plan.roots = {config};
        std::vector<std::string> paths;
        int64_t bytesGone = 0;
        std::vector<std::string> titlesGone;
        for (int i = 0; i < 10; ++i) {
            file(".claude/file-history/s" + std::to_string(i) + "/a.txt", "edit " + std::to_string(i));
            paths.push_back(config + "/file-history/s" + std::to_string(i));
            // The paths that this clean-up removes are those from `takenBefore` up to, but not
            // including, `takenBefore + killedAfter`. Their sizes are taken now, while the files
            // exist.
            if (i >= killed.takenBefore && i < killed.takenBefore + killed.killedAfter)
                bytesGone += Remover::sizeOnDisk(paths.back());
        }
        for (int i = 0; i < 5; ++i) {
            Item item{.id = "item" + std::to_string(i), .title = "Item " + std::to_string(i)};
            item.paths = {paths[static_cast<size_t>(2 * i)], paths[static_cast<size_t>(2 * i + 1)]};
            // Item i holds the paths 2i and 2i+1, and counts if either lies in that range. With
            // none taken and 3 gone, paths 0 to 2 touch items 0 and 1; with 2 taken and 3 gone,
            // paths 2 to 4 touch items 1 and 2.
            if (2 * i + 1 >= killed.takenBefore && 2 * i < killed.takenBefore + killed.killedAfter)
                titlesGone.push_back(item.title);
            plan.items.push_back(item);
        }
        plan.paths = paths;
        if (killed.firstOnAccount) {
            ASSERT_TRUE(Files::removeAll(support));
        }
        // Made before the other program's removals, so the record still plans those paths. They
        // have to be told apart later from what this clean-up took.
        const CleanupRecord running = CleanupHistory::startingRecord(plan, killed.action, Instant::now());
        for (int i = 0; i < killed.takenBefore; ++i) ASSERT_TRUE(Files::removeAll(paths[static_cast<size_t>(i)]));
        const int killedAfter = killed.killedAfter;
        const int takenBefore = killed.takenBefore;
        // A process of its own is needed, since a kill can't be caught and nothing may be tidied
        // up on the way out. The child works on copies of the variables; what the parent learns
        // from it comes through the disk.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As the app's clean-up worker does, until a kill -9 as the third path goes; the
            // Trash writes its deletion dates in this time zone.
            if (killed.firstOnAccount) ::setenv("TZ", "XXX9", 1), ::tzset();
            CleanupHistory::Running journal(historyFile, running);
            if (killedAfter == 0) ::kill(::getpid(), SIGKILL);
            int entries = 0;
            // Counts the entries that went and kills at the wanted one. If `journalled` is false,
            // the last entry has left its place but isn't in the journal, which is the gap the
            // next start has to close by itself.
            const auto went = [&](const std::function<void()>& journalIt) {
                const bool last = ++entries == killedAfter;
                if (!last || killed.journalled) journalIt();
                if (last) ::kill(::getpid(), SIGKILL);
            };
            // In a clean-up to the Trash the count is kept by the callback for moved entries, so
            // the one for removed paths just writes to the journal. Counting in both would bring
            // the kill too early. A permanent deletion has the latter alone.
            Remover::remove(
                plan, killed.action, {}, config, std::nullopt, false,
                [&](const CleanupRecord::Moved& entry) { went([&] { journal.add(entry); }); },
                [&](const std::string& path, int64_t bytes) {
                    if (killed.action == RemovalAction::trash) journal.removed(path, bytes);
                    else went([&] { journal.removed(path, bytes); });
                },
                {}, [&](const std::string& path, int64_t bytes) { journal.going(path, bytes); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that came to its end without the kill would leave with status 0. This makes sure
        // that the rest of the row looks at a clean-up that was really cut short.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The info file the Trash writes before it moves an item; one of another program's too.
        const std::string info = Trash::homeTrash() + "/info/";
        const auto infoFile = [&](const std::string& name, const std::string& original) {
            Files::makeDirectories(info);
            const std::string path = info + name + ".trashinfo";
            EXPECT_FALSE(Files::writeNew(path, killed.infoEmpty
                                                   ? std::string()
                                                   : "[Trash Info]\nPath=" + Files::percentEncoded(original) +
                                                         "\nDeletionDate=" + localNow() + "\n"));
            return path;
        };
        // With 3 gone, this is s3, the path that was next in line: its info file exists while the
        // folder is still in its place. The other file names a path that was in no plan.
        const std::string ours =
            killed.infoWithoutItem ? infoFile("s" + std::to_string(killedAfter), paths[killedAfter]) : std::string();
        const std::string theirs = killed.infoWithoutItem ? infoFile("elsewhere", home + "/elsewhere") : std::string();

        // The second copy, as the app's worker does, over the same plan: what the killed one
        // took is missing to it, the rest it moves; it has not finished when the next start comes.
        std::optional<CleanupHistory::Running> second;
        CleanupRecord secondRecord;
        Remover::Result secondResult;
        if (killed.anotherCleans) {
            secondRecord = CleanupHistory::startingRecord(plan, killed.action, Instant::now());
            second.emplace(historyFile, secondRecord);
            secondResult = Remover::remove(
                plan, killed.action, {}, config, std::nullopt, false,
                [&](const CleanupRecord::Moved& entry) { second->add(entry); },
                [&](const std::string& path, int64_t bytes) { second->removed(path, bytes); });
            // Of the ten paths, the killed copy took 3, so the second finds those missing and
            // moves the other 7. Both copies' items now lie in the same Trash, and each must end
            // up in its own record.
            EXPECT_EQ(secondResult.alreadyGone.size(), static_cast<size_t>(killedAfter)) << "the killed copy's";
            EXPECT_EQ(secondResult.moved.size(), paths.size() - killedAfter);
        }

        // The value is copied into a string, because the pointer from `getenv` may not outlive the
        // next `setenv`.
        const char* zone = std::getenv("TZ");
        const std::optional<std::string> savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        // In this notation the sign counts westwards: XXX9 is nine hours behind UTC and XXX-9 nine
        // hours ahead. Dates written by the child without a zone thus read 18 hours off, and the
        // Trash items must be recognised all the same.
        if (killed.firstOnAccount) ::setenv("TZ", "XXX-9", 1), ::tzset(); // 18 hours east
        if (killed.restartZone) ::setenv("TZ", killed.restartZone, 1), ::tzset();
        auto model = make(); // the next start
        // The zone is put back as soon as the model is made, including the case where none was
        // set, so that the following rows don't run in a foreign one.
        if (savedZone) ::setenv("TZ", savedZone->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
        if (killed.anotherCleans) {
            // Nothing is finished while the second copy cleans: none of its Trash items may go to
            // the killed copy's record.
            EXPECT_TRUE(model->history().empty());
            EXPECT_TRUE(Files::exists(support + "/cleanup-" + running.id + ".journal"));
            settle(*model);
            model.reset();
            // Ends the second clean-up by hand: the record is no longer running and carries its
            // moved entries. It is saved to the history before the journal is given up, so at no
            // moment is it in neither place.
            secondRecord.running = false;
            secondRecord.parts.clear();
            secondRecord.moved = secondResult.moved;
            ASSERT_TRUE(CleanupHistory::merge(historyFile, {secondRecord}, CleanupHistory::maxRecords).saved);
            second->done();
            second.reset();
            model = make(); // a start once it has finished
            ASSERT_EQ(model->history().size(), 2u);
            EXPECT_EQ(model->history()[0].id, secondRecord.id);
            EXPECT_EQ(model->history()[0].moved, secondResult.moved) << "the second copy's own, untouched";
        }
        if (killedAfter == 0) {
            EXPECT_TRUE(model->history().empty());
            EXPECT_TRUE(CleanupHistory::load(historyFile).empty());
            // A clean-up that took nothing leaves no record, but its journal has to go too, or
            // each later start would find it again.
            EXPECT_FALSE(Files::exists(support + "/cleanup-" + running.id + ".journal")) << "finished with";
            for (const auto& path : paths) EXPECT_TRUE(Files::exists(path));
            settle(*model);
            model.reset();
            ASSERT_TRUE(Files::removeAll(historyFile));
            continue;
        }
        ASSERT_EQ(model->history().size(), killed.anotherCleans ? 2u : 1u);
        // The killed clean-up began first, so its record is the last in the list, also when the
        // second copy's stands before it.
        const CleanupRecord done = model->history().back();
        EXPECT_EQ(done.id, running.id);
        EXPECT_FALSE(done.running);
        EXPECT_TRUE(done.planned.empty());
        EXPECT_TRUE(done.parts.empty());
        // Every row that gets here touches exactly two items, though between 3 and 4 paths went
        // and five items were planned.
        EXPECT_EQ(done.items, 2) << "what went, not what was planned";
        EXPECT_EQ(done.titles, titlesGone);
        EXPECT_EQ(done.bytes, bytesGone);
        EXPECT_EQ(done.roots, plan.roots);
        EXPECT_EQ(CleanupHistory::load(historyFile), model->history()) << "finished on disk too";
        if (!killed.anotherCleans) {
            EXPECT_TRUE(Files::exists(paths[takenBefore + killedAfter])) << "the rest was never touched";
        }
        if (killed.infoWithoutItem) {
            // In the row with empty info files neither file says what it belongs to, and still
            // ours has to go and the other to stay.
            EXPECT_FALSE(Files::linkInfo(ours)) << "ours, naming a planned path: tidied";
            EXPECT_TRUE(Files::linkInfo(theirs)) << "not ours: left alone";
            ASSERT_TRUE(Files::removeAll(theirs));
        }
        if (killed.action == RemovalAction::trash) {
            ASSERT_EQ(done.moved.size(), static_cast<size_t>(killedAfter));
            for (int i = 0; i < killedAfter; ++i)
                EXPECT_EQ(done.moved[static_cast<size_t>(i)].original, paths[static_cast<size_t>(takenBefore + i)]);
            // Undo brings back just what this clean-up moved. Paths taken by the other program
            // before it came to them are outside the range checked below.
            undone(*model, done);
            for (int i = takenBefore; i < takenBefore + killedAfter; ++i)
                EXPECT_EQ(Files::read(paths[static_cast<size_t>(i)] + "/a.txt"), "edit " + std::to_string(i));
            EXPECT_TRUE(model->history().back().restored);
        } else {
            EXPECT_TRUE(done.moved.empty());
        }
        settle(*model);
        model.reset();
        ASSERT_TRUE(Files::removeAll(historyFile));
        ASSERT_TRUE(Files::removeAll(Trash::homeTrash())) << "no row finds another's Trash items";
    }
}

// A temp root bind mounted from a folder of the home's filesystem trashes into its own trash:
// a clean-up killed as its first entry went there, before the journal heard of it, is
// finished from that trash at the next start, which no journalled entry names; and the info
// file of the next entry, written just before a kill, is tidied there.
TEST(StorageHistoryAsRoot, ACleanUpCutShortOnABindMountedTempRootIsFinishedFromThatMountsTrash) {
    // Binding a folder needs rights that an ordinary account lacks. The test body gets them inside
    // namespaces of its own, and the mount doesn't show outside.
    inUserNamespace(
        CLONE_NEWNS, [] { return true; },
        [] {
            TempDir dir;
            const std::string root = Paths::real(dir.path());
            const std::string tempRoot = root + "/tmp/claude-" + std::to_string(::getuid());
            const std::string historyFile = CleanupHistory::file(root + "/support");
            const BoundHomeFolder bound(tempRoot);
            ASSERT_EQ(bound.error(), 0) << std::strerror(bound.error());
            RemovalPlan plan;
            plan.roots = {tempRoot};
            for (int i = 0; i < 3; ++i) {
                const std::string session = tempRoot + "/-work-app/closed" + std::to_string(i);
                // `write` takes a path relative to the test's folder, so the root and the slash
                // after it are cut off the session's full path.
                dir.write(session.substr(root.size() + 1) + "/tasks/bash-1.output", "out " + std::to_string(i));
                plan.paths.push_back(session);
                plan.items.push_back(
                    {.id = "item" + std::to_string(i), .title = "Item " + std::to_string(i), .paths = {session}});
            }
            const CleanupRecord running = CleanupHistory::startingRecord(plan, RemovalAction::trash, Instant::now());
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The journal is opened with the plan, but the callback below kills before it adds
                // the entry. So nothing in the journal says which trash took the first folder.
                CleanupHistory::Running journal(historyFile, running);
                // Killed the moment the Trash took the first entry.
                Remover::remove(plan, RemovalAction::trash, {}, root + "/.claude", std::nullopt, false,
                                [](const CleanupRecord::Moved&) { ::kill(::getpid(), SIGKILL); });
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            const std::string ownTrash = tempRoot + "/.Trash-" + std::to_string(::getuid());
            ASSERT_EQ(Files::read(ownTrash + "/files/closed0/tasks/bash-1.output"), "out 0");
            // The path in this info file is relative to the top of the mount, unlike the full
            // paths in the home's Trash. The next start has to resolve it against the temp root to
            // see that it names the second planned folder.
            const std::string next = ownTrash + "/info/closed1.trashinfo";
            ASSERT_FALSE(
                Files::writeNew(next, "[Trash Info]\nPath=-work-app/closed1\nDeletionDate=" + localNow() + "\n"));

            const CleanupHistory::Opened opened = CleanupHistory::open(historyFile); // the next start
            ASSERT_EQ(opened.records->size(), 1u);
            const CleanupRecord done = opened.records->front();
            EXPECT_EQ(done.id, running.id);
            EXPECT_EQ(done.items, 1);
            EXPECT_EQ(done.titles, std::vector<std::string>{"Item 0"});
            ASSERT_EQ(done.moved.size(), 1u);
            EXPECT_EQ(done.moved[0].original, plan.paths[0]);
            EXPECT_EQ(done.moved[0].inTrash, ownTrash + "/files/closed0");
            EXPECT_FALSE(Files::linkInfo(next)) << "ours, naming a planned path: tidied";
            EXPECT_EQ(Remover::restore(done.moved, plan.roots), 1);
            // The first file is back from the mount's trash; the other two were never moved, and
            // finishing the record must not have touched them.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Files::read(plan.paths[static_cast<size_t>(i)] + "/tasks/bash-1.output"),
                          "out " + std::to_string(i));
        });
}

TEST_F(StorageHistory, ARecordStillRunningInAnotherCopyIsLeftToIt) {
    // The account's first clean-up: its folder is made before the journal, so a copy started
    // meanwhile sees the journal held.
    ASSERT_TRUE(Files::removeAll(support));
    // A record as it stands in mid-work: running, with one planned part and nothing moved yet.
    CleanupRecord running{.id = CleanupRecord::newId(),
                          .date = Instant{std::floor(Instant::now().seconds)},
                          .running = true,
                          .parts = {{"Plans", {config + "/plans"}}}};
    CleanupHistory::Running journal(historyFile, running);
    ASSERT_FALSE(journal.error());
    auto model = make();
    // Asks for no finished record with this id. One would mean that the start had taken over a
    // clean-up whose journal is still held.
    EXPECT_TRUE(std::none_of(model->history().begin(), model->history().end(), [&](const CleanupRecord& each) {
        return each.id == running.id && !each.running;
    })) << "its clean-up is still being carried out";
    EXPECT_TRUE(Files::exists(support + "/cleanup-" + running.id + ".journal"));
    // Gives up the journal at the end, after the last check that needs it to be held.
    journal.done();
}

TEST_F(StorageHistory, TwoCopiesOfTheAppKeepEachOthersRecords) {
    file(".claude/file-history/s1/a.txt", "edit");
    file(".claude/plans/plan.md", "plan");
    auto first = make();
    auto second = make(); // a second copy, started while the first runs
    scanned(*first);
    scanned(*second);
    confirm(*first, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*first);
    // The second copy read its history before the first one's clean-up, so its own list has no
    // such record. It must take it from the file when it saves; writing just its own list would
    // lose it.
    confirm(*second, {"r2", {"plans"}, {}}, RemovalAction::trash);
    settle(*second);
    ASSERT_EQ(second->history().size(), 2u);
    EXPECT_EQ(second->history()[0].titles, std::vector<std::string>{"Plans"});
    EXPECT_EQ(second->history()[1].titles, std::vector<std::string>{"Edit snapshots"});
    EXPECT_EQ(ids(CleanupHistory::load(historyFile)), ids(second->history()));

    // The first copy's undo keeps the second's record too, and the mark reaches the file.
    const CleanupRecord firsts = first->history().at(0);
    // The first copy has not seen the second's record either. Its undo changes one mark, and the
    // save must leave the other record in the file with its mark still false.
    undone(*first, firsts);
    settle(*first);
    const auto saved = CleanupHistory::load(historyFile);
    ASSERT_EQ(saved.size(), 2u);
    for (const auto& each : saved) EXPECT_EQ(each.restored, each.id == firsts.id) << each.titles.at(0);
}

TEST_F(StorageHistory, SavesAtTheSameMomentLoseNoRecord) {
    constexpr int perCopy = 25;
    // Each save as from a copy of the app that started with an empty history, saved its one
    // record and quit: only the file can keep the others' records.
    auto copy = [this](std::string name) {
        for (int i = 0; i < perCopy; ++i)
            CleanupHistory::merge(historyFile, {record(name + std::to_string(i), 1)}, CleanupHistory::maxRecords);
    };
    // The names differ by a letter, so no two of the 50 ids are equal and none can replace
    // another. Two threads stand in for two copies and meet in `merge`.
    std::thread a(copy, "a"), b(copy, "b");
    a.join();
    b.join();
    // 2 × 25 = 50 records stay under the limit of 100, so a missing one could not be explained by
    // the cut to the newest.
    EXPECT_EQ(CleanupHistory::load(historyFile).size(), 2u * perCopy);
}

TEST_F(StorageHistory, OneBadRecordAmongGoodOnesLosesNothing) {
    const std::string a = record("a", 1).json();
    const std::string c = record("c", 2).json();
    std::string bad = record("b", 3).json();
    // Drops the 17 characters of `,"restored":false`. The record remains valid JSON, so the array
    // around it can still be split and the good records on both sides be read.
    bad.replace(bad.find(",\"restored\":false"), 17, "");
    const std::string text = "[" + a + "," + bad + "," + c + "]";
    ASSERT_FALSE(Files::writeAtomically(historyFile, text));

    auto model = make();
    EXPECT_EQ(ids(model->history()), (std::vector<std::string>{"a", "c"}));
    auto aside = Files::read(CleanupHistory::asideFile(historyFile));
    ASSERT_TRUE(aside);
    // Searched for as a part, since the aside file may hold more than the one record.
    EXPECT_NE(aside->find(bad), std::string::npos) << "the record that does not read is kept, as it was";

    file(".claude/file-history/s1/a.txt", "edit");
    scanned(*model);
    confirm(*model, {"r1", {"file-history:closed"}, {}}, RemovalAction::trash);
    settle(*model);
    // The good records are written back behind the new one, in their old order, and the bad one is
    // no longer in the file. The aside file stays as it was, so the second save adds no further
    // copy.
    EXPECT_EQ(ids(CleanupHistory::load(historyFile)), (std::vector<std::string>{model->history()[0].id, "a", "c"}));
    EXPECT_EQ(Files::read(CleanupHistory::asideFile(historyFile)), aside) << "kept once";
}

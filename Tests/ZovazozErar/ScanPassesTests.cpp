/*
 * Builds small home folders on disk with ScanHome, scans them and compares the items, listed files
 * and projects that come out with what each tree should give. A test sets up the tree, then `live`
 * and `options`, then calls scan(), because the scanner gets both at that moment; a second scan in
 * a test shows what one changed setting does. Items are looked up by an id that also carries their
 * state, such as `:open`, `:old` or `:recent`. Writing into a folder moves that folder's own date,
 * so a folder whose age matters is dated after its contents.
 */
#include "ScannerSupport.h"

#include <gtest/gtest.h>

using namespace ZovazozErar;

namespace {
// In seconds, the unit of ScanHome's ages. Whole days give whole-second dates, so a file aged
// exactly `day` sits right on the limit and one aged `day + 1` just past it.
constexpr double day = 86400;
using Strings = std::vector<std::string>;
} // namespace

TEST(ScanConfigPass, SessionScratchPlansAndSetup) {
    ScanHome h;
    h.live.ids = {"open1"};
    std::string closedA = h.folder(".claude/file-history/a");
    h.file(".claude/file-history/a/x", 2 * day);
    std::string closedB = h.folder(".claude/file-history/b");
    h.file(".claude/file-history/b/y", 2 * day);
    // These two are separate folders only on a file system that tells letter case apart, which
    // this test needs. The files in both are brand new, so it is the missing session id, not age,
    // that makes OPEN1 closed.
    h.file(".claude/file-history/open1/z");
    h.file(".claude/file-history/OPEN1/w");
    h.file(".claude/session-env/open1/env");
    h.file(".claude/plans", 0, "a plain file named plans");
    h.file(".claude/debug/old.txt", 2 * day);
    h.file(".claude/debug/today.txt", 3600);
    h.file(".claude/debug/edge.txt", day);
    h.file(".claude/shell-snapshots/dir/fresh.sh", 3600);
    // Dated after the file was written, since that write moved the folder's date. The folder is
    // now two days old and the file in it one hour old: the entry is counted as recent, yet its
    // file is still listed as safe.
    h.date(h.home + "/.claude/shell-snapshots/dir", 2 * day);
    h.file(".claude/uploads/u.png");
    h.file(".claude/agents/me.md");
    ::symlink((h.home + "/elsewhere").c_str(), (h.home + "/.claude/projects").c_str());
    Scan scan = h.scan();

    // findItem gives null for an unknown id. ASSERT_TRUE ends the test there, where EXPECT_TRUE
    // would go on to dereference null.
    const Item* closed = findItem(scan, "file-history:closed");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->level, Level::safe);
    // The paths come sorted by byte value, so the capital O of OPEN1 puts it before `a` and `b`.
    EXPECT_EQ(closed->paths, (Strings{h.home + "/.claude/file-history/OPEN1", closedA, closedB}))
        << "an id differing in letter case is another session";
    const Item* open = findItem(scan, "file-history:open");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->level, Level::inUse);
    // An item without paths is shown with its size and level but holds nothing a clean-up could
    // remove.
    EXPECT_TRUE(open->paths.empty());
    EXPECT_TRUE(findItem(scan, "session-env:open"));

    EXPECT_FALSE(findItem(scan, "plans")) << "a plain file named plans is setup";
    // The two are the file named plans and agents/me.md.
    EXPECT_EQ(findItem(scan, "setup")->files, 2);
    EXPECT_TRUE(findItem(scan, "setup")->paths.empty());
    EXPECT_EQ(findItem(scan, "debug:old")->paths, Strings{h.home + "/.claude/debug/old.txt"});
    // today.txt at 3600 seconds and edge.txt at 86400 seconds; old.txt at two days is the one past
    // the limit.
    EXPECT_EQ(findItem(scan, "debug:recent")->files, 2) << "exactly a day old is recent";
    EXPECT_EQ(findItem(scan, "shell-snapshots:recent")->files, 1);
    EXPECT_EQ(findItem(scan, "uploads")->title, "Uploads");
    EXPECT_EQ(findItem(scan, "uploads")->why, "1 file");
    EXPECT_TRUE(scan.projects.empty()) << "a linked projects folder is not looked at";
    auto listed =
        std::find_if(scan.files.begin(), scan.files.end(), [](const auto& f) { return f.name == "fresh.sh"; });
    ASSERT_NE(listed, scan.files.end()) << "files of an old scratch entry are offered even when it is recent";
    EXPECT_EQ(listed->source, "Claude Code scratch");
    EXPECT_EQ(listed->level, Level::safe);
}

TEST(ScanAppPass, CachesVersionsVmAndData) {
    ScanHome h;
    std::string cache = h.file(".config/Claude/Cache/data_1");
    h.file(".config/Claude/GPUCache/g");
    // Differs from Cache in case alone. Cache folders are matched by exact name, so this one falls
    // under the app's data and is not offered. It needs a case-sensitive file system, as above.
    h.file(".config/Claude/cache/lower");
    h.file(".config/Claude/vm_bundles/disk.img");
    h.file(".config/Claude/claude-code/1.0.1/claude");
    // Here the version is a plain file, while 1.0.1 above is a folder with a program inside. Both
    // forms count as a version, and the sole version in a folder is its newest, so it is kept.
    h.file(".config/Claude/claude-code-vm/1.0.2", 0, "bin");
    h.file(".config/Claude/Cookies");
    Scan closed = h.scan();
    EXPECT_EQ(findItem(closed, "app-cache")->paths,
              (Strings{h.home + "/.config/Claude/Cache", h.home + "/.config/Claude/GPUCache"}));
    // Cookies and cache/lower. The disk image and the two versions have items of their own and are
    // not counted again here.
    EXPECT_EQ(findItem(closed, "app-data")->files, 2);
    EXPECT_TRUE(findItem(closed, "vm")->paths.empty());
    EXPECT_EQ(findItem(closed, "versions:" + h.home + "/.config/Claude/claude-code:keep")->title,
              "Current Claude Code for the desktop app");
    EXPECT_EQ(findItem(closed, "versions:" + h.home + "/.config/Claude/claude-code-vm:keep")->group, Group::app);

    // The same tree scanned again with one fact changed. A running app may be using its caches, so
    // they move to an item with another id and no paths, and the removable `app-cache` item is
    // gone.
    h.live.isAppRunning = true;
    Scan running = h.scan();
    EXPECT_FALSE(findItem(running, "app-cache"));
    EXPECT_EQ(findItem(running, "app-cache:running")->level, Level::inUse);
    EXPECT_TRUE(findItem(running, "app-cache:running")->paths.empty());
}

TEST(ScanVersionsPass, NewestOpenAndLinkedVersionsAreKept) {
    ScanHome h;
    std::string folder = h.home + "/.local/share/claude/versions";
    // Ordered as text, 2.0.10 would come before 2.0.7 and 2.0.9 would look newest. Comparing the
    // last part as a number, 10 against 9, is what keeps the right one.
    for (const char* v : {"2.0.8", "2.0.10", "2.0.9", "2.0.7"})
        h.file(std::string(".local/share/claude/versions/") + v, 0, "bin");
    // Neither this name nor tmp is a version. They must not show up among the old versions, nor
    // raise the count of kept ones.
    h.file(".local/share/claude/versions/.DS_Store");
    h.folder(".local/share/claude/versions/tmp");
    Scan plain = h.scan();
    const Item* keep = findItem(plain, "versions:" + folder + ":keep");
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->why, "Version 2.0.10: the newest, or one an open session runs");
    EXPECT_EQ(keep->title, "Current Claude Code for the terminal");
    EXPECT_EQ(findItem(plain, "versions:" + folder + ":old")->paths,
              (Strings{folder + "/2.0.7", folder + "/2.0.8", folder + "/2.0.9"}));

    h.live.versions = {"2.0.8"};
    // symlink() does not create missing parents and its result is not checked here, so without
    // this folder the link would silently be absent.
    h.folder(".local/bin");
    ::symlink((folder + "/2.0.7").c_str(), (h.home + "/.local/bin/claude").c_str());
    Scan used = h.scan();
    EXPECT_EQ(findItem(used, "versions:" + folder + ":old")->paths, Strings{folder + "/2.0.9"})
        << "the version the claude command starts is in use, even when it is not the newest";
    // 2.0.10 as the newest, 2.0.8 because an open session runs it and 2.0.7 because the command
    // links to it. That leaves 2.0.9 alone as old.
    EXPECT_EQ(findItem(used, "versions:" + folder + ":keep")->files, 3);
}

// The sign gives the order: above zero when the first version is newer. Parts are compared as
// numbers, so 14 beats 9; `-` separates parts just as `.` does; missing parts count as zero; and a
// word such as `beta` adds nothing, so a pre-release ties with its release.
TEST(ScanVersionsPass, CompareVersions) {
    EXPECT_GT(Scanner::compareVersions("2.0.14", "2.0.9"), 0);
    EXPECT_EQ(Scanner::compareVersions("2.0.14", "2.0.14-beta"), 0);
    EXPECT_EQ(Scanner::compareVersions("2.1-3", "2.1.3"), 0);
    EXPECT_EQ(Scanner::compareVersions("1.0", "1.0.0.0"), 0);
    EXPECT_LT(Scanner::compareVersions("1.9", "1.10"), 0);
}

// Below the temp root lies a folder for each project, and in it one for each session. Session
// folders and edit copies become removable after an hour, loose files after a day, so the ages
// here lie on both sides of those two limits.
TEST(ScanTempPass, SessionsWorkingFilesEditCopiesAndLooseEntries) {
    ScanHome h;
    h.live.ids = {"open1"};
    // Sessions of the account under another config folder: one named by its session file, and
    // the project of one whose session could not be named.
    h.live.accountIds = {"elsewhere1"};
    h.live.unnamedProjects = {"-Users-ann-notes"};
    h.file("tmp-claude/-Users-ann-shop/open1/shot.png");
    h.file("tmp-claude/-Users-ann-shop/closed1/shot.png", 2 * 3600);
    h.file("tmp-claude/-Users-ann-shop/closed1/notes.txt", 2 * 3600);
    // Called for its date: the two files written before it moved the folder's own date to the
    // machine's clock. The same step follows the other session folders below.
    std::string closed = h.folder("tmp-claude/-Users-ann-shop/closed1", 2 * 3600);
    h.file("tmp-claude/-Users-ann-shop/elsewhere1/tasks/bash-1.output", 2 * 3600);
    h.folder("tmp-claude/-Users-ann-shop/elsewhere1/tasks", 2 * 3600);
    h.folder("tmp-claude/-Users-ann-shop/elsewhere1", 2 * 3600);
    h.file("tmp-claude/-Users-ann-notes/unnamed1/shot.png", 2 * 3600);
    h.folder("tmp-claude/-Users-ann-notes/unnamed1", 2 * 3600);
    // Restored from an archive with a date a year ahead, untouched since.
    std::string synced = h.folder("tmp-claude/-Users-ann-shop/synced1", 2 * 3600);
    // A negative age gives a date after `now`. Writing the file also undoes the folder's date from
    // the line before, which is why it is set once more.
    h.file("tmp-claude/-Users-ann-shop/synced1/notes.txt", -365 * day);
    h.date(synced, 2 * 3600);
    // Closed as far as anyone can tell, but written to in the last hour.
    h.file("tmp-claude/-Users-ann-shop/written1/shot.png", 600);
    h.folder("tmp-claude/-Users-ann-shop/written1", 2 * 3600);
    h.folder("tmp-claude/-empty");
    h.file("tmp-claude/bundled-skills/skill.md", 30 * day);
    h.file("tmp-claude/bash-edit-diff/old/a.diff", 2 * 3600);
    // One second past the hour, the smallest whole-second age at which an edit copy is old.
    h.date(h.home + "/tmp-claude/bash-edit-diff/old", 3601);
    h.file("tmp-claude/bash-edit-diff/touched/b.diff", 2 * 3600);
    // The reverse of the written session: the file is two hours old and the folder ten minutes.
    // The folder's own date is enough to hold the copy back.
    h.date(h.home + "/tmp-claude/bash-edit-diff/touched", 600);
    std::string oldLog = h.file("tmp-claude/old.png", day + 1);
    // Exactly a day old, so still recent, while old.png one second older is offered.
    h.file("tmp-claude/edge.log", day);
    // A temp root that is a mount point keeps its own Trash at its top (the shared one, or the
    // account's), and so does a project's folder that is one: what earlier clean-ups moved
    // there, with their Undo, is never offered.
    for (const std::string trash :
         {"tmp-claude/.Trash-1000", "tmp-claude/.Trash/1000", "tmp-claude/-Users-ann-shop/.Trash-0"}) {
        h.file(trash + "/files/closed0/tasks/bash-1.output", 2 * day);
        h.file(trash + "/info/closed0.trashinfo", 2 * day);
        // The folders are aged as well as the files, down to the empty suffix, which is the Trash
        // folder itself. With everything two days old, age cannot be the reason that none of it is
        // offered.
        for (const std::string inside : {"/files/closed0/tasks", "/files/closed0", "/files", "/info", ""})
            h.folder(trash + inside, 2 * day);
    }
    // Creating `1000` inside it moved its date, so it is aged after the loop.
    h.folder("tmp-claude/.Trash", 2 * day);
    Scan scan = h.scan();

    const Item* open = findItem(scan, "temp:open:-Users-ann-shop");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->title, "Open sessions’ temp files");
    EXPECT_FALSE(open->project);
    EXPECT_EQ(open->files, 2) << "its own session's and the other config folder's";
    // A project listed in `unnamedProjects` has a session whose id is unknown. Any session folder
    // there could be the one, so unnamed1 counts as open and no closed item exists for the
    // project.
    ASSERT_TRUE(findItem(scan, "temp:open:-Users-ann-notes"));
    EXPECT_EQ(findItem(scan, "temp:open:-Users-ann-notes")->level, Level::inUse);
    EXPECT_FALSE(findItem(scan, "temp:closed:-Users-ann-notes"));
    const Item* closedItem = findItem(scan, "temp:closed:-Users-ann-shop");
    EXPECT_EQ(closedItem->paths, (Strings{closed, synced})) << "a date ahead counts as when it was touched";
    EXPECT_EQ(closedItem->title, "Closed sessions’ temp files");
    EXPECT_EQ(scan.seen.count(closed), 1u) << "what it held, for the clean-up to compare";
    // Its file is thirty days old and still kept: age does not matter for this item.
    EXPECT_EQ(findItem(scan, "temp:engine")->level, Level::keep);
    EXPECT_EQ(findItem(scan, "temp:diffs")->paths, Strings{h.home + "/tmp-claude/bash-edit-diff/old"});
    EXPECT_EQ(findItem(scan, "temp:recent")->why, "Changed in the last hour");
    EXPECT_EQ(findItem(scan, "temp:recent")->files, 3) << "an edit copy, a written session folder, a loose log";
    EXPECT_EQ(findItem(scan, "temp:loose")->paths, Strings{oldLog});

    std::map<std::string, std::pair<Level, std::string>> listed;
    // The scan's file list is separate from its items and carries its own level, project and
    // source. A dash stands for a file without a project, as with the loose image below.
    for (const auto& f : scan.files) listed[f.path] = {f.level, f.project.value_or("-") + "/" + f.source};
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/open1/shot.png"],
              std::make_pair(Level::inUse, std::string("shop/Session temp folders")));
    // Same session and same age as notes.txt below, but another kind of file: the image asks for a
    // look first, while the text is safe to remove.
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/closed1/shot.png"].first, Level::review);
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/closed1/notes.txt"].first, Level::safe);
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/elsewhere1/tasks/bash-1.output"].first, Level::inUse);
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-notes/unnamed1/shot.png"].first, Level::inUse);
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/written1/shot.png"].first, Level::inUse);
    EXPECT_EQ(listed[h.home + "/tmp-claude/-Users-ann-shop/synced1/notes.txt"].first, Level::safe);
    EXPECT_EQ(listed[oldLog], std::make_pair(Level::review, std::string("-/Temp files")));
    // Eight different paths were looked up above, and operator[] adds a path that is missing, so a
    // size of eight shows that nothing else was listed: not edge.log, the edit copies, the bundled
    // skill or what lies in the Trash.
    EXPECT_EQ(listed.size(), 8u);
}

TEST(ScanCodexPass, HistoriesArchivesCachesImagesAndSetup) {
    ScanHome h;
    // Matched against the end of the rollout's file name and the name of the shell snapshot. The
    // open rollout is thirty days old, well past the seven-day limit, and is still held back.
    h.live.codexIDs = {"019-open"};
    h.options.historyDays = 7;
    std::string openRollout = h.file(".codex/sessions/2026/12/14/rollout-t-019-open.jsonl", 30 * day);
    std::string oldRollout = h.file(".codex/sessions/2026/11/01/rollout-t-old.jsonl", 8 * day);
    std::string recent = h.file(".codex/sessions/2026/12/14/rollout-t-new.jsonl", day);
    std::string edge = h.file(".codex/sessions/2026/12/07/rollout-t-edge.jsonl", 7 * day);
    // Keyed by the rollout's full path, so the files have to be written first. `/a/app` and
    // `/b/app/` both give the name `app`, the trailing slash making no difference; the edge
    // rollout has no entry and so no project name.
    h.options.codexProjects = {{oldRollout, "/a/app"}, {recent, "/b/app/"}};
    h.file(".codex/archived_sessions/rollout-a.jsonl");
    h.file(".codex/shell_snapshots/019-open.sh");
    h.file(".codex/cache/c.bin");
    h.file(".codex/generated_images/pic.png");
    h.file(".codex/generated_images/more/raw.bin");
    h.file(".codex/config.toml");
    h.file(".codex/sqlite/state.db");
    Scan scan = h.scan();

    EXPECT_TRUE(findItem(scan, "codex-histories:open")->paths.empty());
    // The id holds the age group and the project's name. The eight-day rollout lands here, the
    // one-day rollout in `codex-histories:app`, and the one without a project in the id that ends
    // in a bare colon.
    const Item* old = findItem(scan, "codex-histories:old:app");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title, "Old Codex sessions in app");
    EXPECT_EQ(old->why, "Not used for 7 days. Codex can’t reopen them once they’re gone");
    EXPECT_EQ(findItem(scan, "codex-histories:app")->paths, Strings{recent});
    EXPECT_EQ(findItem(scan, "codex-histories:")->paths, Strings{edge}) << "exactly at the cutoff is recent";
    EXPECT_EQ(findItem(scan, "codex-archived")->level, Level::safe);
    EXPECT_EQ(findItem(scan, "codex-cache:open")->files, 1);
    // The open session's snapshot is missing from these paths because it has been counted under
    // `codex-cache:open`.
    EXPECT_EQ(findItem(scan, "codex-cache")->paths, Strings{h.home + "/.codex/cache/c.bin"});
    // Both files count towards the item, but raw.bin is not shown on its own: the file list below
    // holds just pic.png.
    EXPECT_EQ(findItem(scan, "codex-images")->files, 2);
    EXPECT_EQ(findItem(scan, "codex-setup")->files, 2);
    ASSERT_EQ(scan.files.size(), 1u);
    EXPECT_TRUE(scan.files[0].isCodex);
    EXPECT_EQ(scan.files[0].source, "Images Codex made");
    // Codex projects are told apart by name, so the two different `app` folders become one
    // project.
    ASSERT_EQ(scan.projects.size(), 1u);
    EXPECT_EQ(scan.projects[0].folder, "codex:app");
}

TEST(ScanProjectsPass, CwdFromTranscriptsAndProjectFields) {
    EXPECT_EQ(Scanner::folderName("/a/b"), "-a-b");
    // One dash for the ë and one for the slash. In UTF-8 the ë takes two bytes, so replacing byte
    // by byte would give three dashes and a folder name that matches nothing.
    EXPECT_EQ(Scanner::folderName("/Users/zoë/x"), "-Users-zo--x");
    EXPECT_EQ(Scanner::folderName("/Users/ann/my app.old"), "-Users-ann-my-app-old");
    // A space before the colon is allowed and escapes are undone, so `\/` becomes a plain slash.
    // Two lines down, `cwd` as a value is passed over until it appears as a key; without quotes it
    // is no key at all and the result is nullopt.
    EXPECT_EQ(Scanner::parseCwd(R"({"cwd" : "\/tmp\/x"})"), "/tmp/x");
    EXPECT_EQ(Scanner::parseCwd(R"({"cwd":"a\"b"})"), "a\"b");
    EXPECT_EQ(Scanner::parseCwd(R"({"x":"cwd","cwd":"/p"})"), "/p");
    EXPECT_EQ(Scanner::parseCwd(R"({cwd:"/p"})"), std::nullopt);

    ScanHome h;
    // The two transcripts of this project disagree. The answer expected is `/p`, which the larger
    // one holds and which folderName turns back into `-p`; `/p/sub` would give `-p-sub`.
    h.file(".claude/projects/-p/small.jsonl", 0,
           R"({"cwd":"/p/sub"})"
           "\n");
    h.file(".claude/projects/-p/larger.jsonl", 0,
           R"({"type":"user","cwd":"/p"})"
           "\n");
    // Neither path encodes to `-q`, so nothing favours one over the other and the first in the
    // file is taken.
    h.file(".claude/projects/-q/a.jsonl", 0,
           R"({"cwd":"/elsewhere/one"})"
           "\n"
           R"({"cwd":"/elsewhere/two"})"
           "\n");
    // Kept in a variable because cwdCache() is read after run(); h.scan() would throw the scanner
    // away together with what it learned.
    Scanner scanner = h.scanner();
    Scan scan = scanner.run();
    ASSERT_EQ(scan.projects.size(), 2u);
    std::map<std::string, Project> byFolder;
    for (const auto& p : scan.projects) byFolder[p.folder] = p;
    EXPECT_EQ(byFolder["-p"].cwd, "/p");
    // `/p` lies outside the made-up home, so this relies on the machine having no such folder.
    EXPECT_TRUE(byFolder["-p"].isGone);
    EXPECT_EQ(byFolder["-q"].cwd, "/elsewhere/one");
    EXPECT_EQ(scanner.cwdCache().at("-q"), "/elsewhere/one");
}

TEST(ScanProjectsPass, OldGoneEmptyAndMemoryOnlyFolders) {
    ScanHome h;
    h.options.historyDays = 30;
    // Really created on disk: a project whose folder is missing would be treated as gone and its
    // chats would not be sorted by age.
    std::string live = h.folder("work/live");
    std::string projects = ".claude/projects/";
    // A living project with one old and one recent chat.
    std::string liveFolder = Scanner::folderName(live);
    std::string oldChat = h.file(projects + liveFolder + "/old.jsonl", 31 * day, R"({"cwd":")" + live + "\"}\n");
    h.file(projects + liveFolder + "/new.jsonl", 29 * day, R"({"cwd":")" + live + "\"}\n");
    // The file is brand new, but its folder shares the name of old.jsonl and belongs to that
    // session. Judged by its own date it would stay behind after its chat was removed.
    h.file(projects + liveFolder + "/old/tool-results/out.txt", 0);
    // Synced from a machine whose clock runs a year ahead, untouched since: old by when it was.
    std::string syncedChat =
        h.file(projects + liveFolder + "/synced.jsonl", -365 * day, R"({"cwd":")" + live + "\"}\n");
    // A gone project whose memory folder holds only the index and an empty folder.
    std::string gone = h.home + "/work/gone";
    std::string goneFolder = Scanner::folderName(gone);
    // The folder named here is never created. The chat has age zero and is offered all the same,
    // because the 30-day limit does not apply once the project is gone.
    h.file(projects + goneFolder + "/s.jsonl", 0, R"({"cwd":")" + gone + "\"}\n");
    h.file(projects + goneFolder + "/memory/MEMORY.md");
    h.folder(projects + goneFolder + "/memory/topics");
    // An empty folder and one with only memories.
    h.file(projects + "-nothing/settings.json");
    h.folder(projects + "-nothing/memory");
    h.file(projects + "-mems/memory/MEMORY.md");
    h.file(projects + "-mems/memory/a.md");
    Scan scan = h.scan();

    const Item* old = findItem(scan, "old:" + liveFolder);
    ASSERT_TRUE(old);
    // The two are old.jsonl at 31 days and synced.jsonl. The session's folder is among the paths
    // but is not a chat, hence three paths for two chats; new.jsonl at 29 days stays.
    EXPECT_EQ(old->why, "2 chats older than 30 days");
    EXPECT_EQ(old->paths, (Strings{h.home + "/" + projects + liveFolder + "/old", oldChat, syncedChat}))
        << "a session's folder takes its transcript's age";
    EXPECT_EQ(findItem(scan, "histories:" + liveFolder)->level, Level::keep);

    const Item* goneItem = findItem(scan, "gone:" + goneFolder);
    ASSERT_TRUE(goneItem);
    EXPECT_EQ(goneItem->why, "Its project folder no longer exists");
    EXPECT_EQ(goneItem->paths, Strings{h.home + "/" + projects + goneFolder + "/s.jsonl"})
        << "the memory folder stays even when it holds no countable memory";
    // This second offer, which takes the memories too, exists only where there is a memory to
    // lose.
    EXPECT_FALSE(findItem(scan, "gonemem:" + goneFolder));

    EXPECT_EQ(findItem(scan, "empty:-nothing")->level, Level::safe);
    const Item* mems = findItem(scan, "memonly:-mems");
    ASSERT_TRUE(mems);
    EXPECT_EQ(mems->why, "Only 1 memory file left: no chats") << "the index is no memory";
    auto project =
        std::find_if(scan.projects.begin(), scan.projects.end(), [](const auto& p) { return p.folder == "-mems"; });
    EXPECT_EQ(project->memories, 1);
    // No transcript gives a working folder here, so the name is taken from the project folder's
    // own name.
    EXPECT_EQ(project->name, "mems");
}

TEST(ScanProjectsPass, GoneWithMemoriesAndExcluded) {
    ScanHome h;
    std::string gone = h.home + "/work/gone";
    std::string folder = ".claude/projects/" + Scanner::folderName(gone);
    for (const char* name : {"a", "b", "c"}) h.file(folder + "/" + name + ".jsonl", 0, R"({"cwd":")" + gone + "\"}\n");
    h.file(folder + "/memory/note.md");
    Scan scan = h.scan();
    std::string id = Scanner::folderName(gone);
    EXPECT_EQ(findItem(scan, "gone:" + id)->why, "Folder gone \u00b7 1 memory kept");
    // The three chats. The note is left out of this item and named in its text as kept; `gonemem:`
    // is the separate choice that removes it as well.
    EXPECT_EQ(findItem(scan, "gone:" + id)->files, 3);
    EXPECT_EQ(findItem(scan, "gone:" + id)->paths.size(), 3u);
    EXPECT_EQ(findItem(scan, "gonemem:" + id)->why, "Folder gone \u00b7 removes its 1 memory and everything else left");

    // Excluding a parent covers what lies below it, here work/gone. The chats then appear as kept
    // history, while the project is still reported as gone: exclusion changes what is offered, not
    // what is known.
    h.options.excluded = {h.home + "/work"};
    Scan excluded = h.scan();
    EXPECT_FALSE(findItem(excluded, "gone:" + id));
    EXPECT_EQ(findItem(excluded, "histories:" + id)->level, Level::keep);
    EXPECT_TRUE(excluded.projects[0].isGone);
}

TEST(ScanProjectsPass, OnlyAReallyMissingFolderIsGone) {
    ScanHome h;
    ::symlink("loop", (h.home + "/loop").c_str()); // cannot be resolved: unknown, not missing
    h.file("plain");
    // Both paths fail to resolve, for different reasons: one runs into a link that points to
    // itself, the other passes through a plain file. Just the second proves that the folder is
    // absent, and a wrong `gone` would offer chats of a living project.
    for (const std::string& cwd : {h.home + "/loop/proj", h.home + "/plain/proj"})
        h.file(".claude/projects/" + Scanner::folderName(cwd) + "/s.jsonl", 0, R"({"cwd":")" + cwd + "\"}\n");
    std::map<std::string, bool> gone;
    // The loop keeps the temporary Scan alive, since its range is a member of it. at() below
    // throws for a path that was not scanned, so a lost project cannot pass as one that is not
    // gone.
    for (const auto& project : h.scan().projects) gone[*project.cwd] = project.isGone;
    EXPECT_FALSE(gone.at(h.home + "/loop/proj"));
    EXPECT_TRUE(gone.at(h.home + "/plain/proj")) << "a file where a folder was: ENOTDIR";
}

// What a clean-up would keep because a process that hides its open files works in the
// project is said at the scan, beside each item: it is no longer offered.
TEST(ScanPasses, WhatAProgramThatHidesItsOpenFilesMayUseIsShownAsKept) {
    ScanHome h;
    h.options.historyDays = 30;
    const std::string used = h.home + "/work/used", other = h.home + "/work/other";
    // Holds encoded folder names, not paths. The two projects get identical trees, so any
    // difference between them comes from this one entry.
    h.live.hiddenProjects = {Scanner::folderName(used)};
    for (const std::string& cwd : {used, other}) {
        const std::string folder = Scanner::folderName(cwd);
        // Makes the project folder exist; otherwise both would be gone projects and have no `old:`
        // item.
        h.folder("work/" + Paths::name(cwd));
        h.file(".claude/projects/" + folder + "/old.jsonl", 31 * day, R"({"cwd":")" + cwd + "\"}\n");
        h.file("tmp-claude/" + folder + "/closed1/out.txt", 2 * 3600);
        h.folder("tmp-claude/" + folder + "/closed1", 2 * 3600);
    }
    const Scan scan = h.scan();

    // The old chats keep their usual id and change level, whereas the temp files move to a
    // `temp:hidden:` id in place of `temp:closed:`.
    for (const std::string& id : {"old:" + Scanner::folderName(used), "temp:hidden:" + Scanner::folderName(used)}) {
        SCOPED_TRACE(id);
        const Item* kept = findItem(scan, id);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->level, Level::inUse);
        EXPECT_EQ(kept->why, "Kept: maybe in use by a program that hides its open files");
        EXPECT_TRUE(kept->paths.empty()) << "never planned";
        EXPECT_GT(kept->bytes, 0);
    }
    EXPECT_EQ(findItem(scan, "temp:hidden:" + Scanner::folderName(used))->title, "used \u00b7 session temp files");
    EXPECT_FALSE(findItem(scan, "temp:closed:" + Scanner::folderName(used)));
    EXPECT_EQ(findItem(scan, "old:" + Scanner::folderName(other))->level, Level::review);
    EXPECT_EQ(findItem(scan, "temp:closed:" + Scanner::folderName(other))->level, Level::safe);
}

TEST(ScanWorkspacePass, PlacesWorktreesAndLinksSkipped) {
    ScanHome h;
    std::string work = h.folder("work/site");
    h.file(".claude/projects/" + Scanner::folderName(work) + "/s.jsonl", 0, R"({"cwd":")" + work + "\"}\n");
    h.file("work/site/.playwright-mcp/page.png");
    h.file("work/site/test-results/r.json");
    h.file("work/site/.claude/worktrees/feat/src/a.c");
    h.file("work/site/.claude/worktrees/fix/b.c");
    h.file("work/site/.claude/worktrees/loose-file");
    // The session works two levels down, in feat/src, and that holds the whole worktree. The fix
    // worktree has no such session and can be removed.
    h.live.cwds = {work + "/.claude/worktrees/feat/src"};
    Scan scan = h.scan();
    EXPECT_EQ(findItem(scan, "ws:" + work + "/.playwright-mcp")->title, "site/.playwright-mcp");
    EXPECT_EQ(findItem(scan, "ws:" + work + "/test-results")->level, Level::review);
    EXPECT_EQ(findItem(scan, "wt:" + work + "/.claude/worktrees/feat")->level, Level::inUse);
    EXPECT_EQ(findItem(scan, "wt:" + work + "/.claude/worktrees/fix")->paths, Strings{work + "/.claude/worktrees/fix"});
    int64_t local = 0;
    for (const auto& item : scan.items)
        if (item.group == Group::workspace) local += item.bytes;
    // A project's local bytes are the sum of its workspace items, in-use worktrees included.
    EXPECT_EQ(scan.projects[0].localBytes, local);
    EXPECT_NE(std::find(scan.roots.begin(), scan.roots.end(), work), scan.roots.end());

    // A cloned repository that links its worktrees (or its browser folder) to the home folder.
    ScanHome hostile;
    std::string repo = hostile.folder("repo");
    hostile.file(".claude/projects/" + Scanner::folderName(repo) + "/s.jsonl", 0, R"({"cwd":")" + repo + "\"}\n");
    // What a scan that followed the links would reach. The test expects no workspace item at all,
    // so even the links themselves are not offered.
    hostile.file("private/keys/id");
    hostile.folder("repo/.claude");
    ::symlink(hostile.home.c_str(), (repo + "/.claude/worktrees").c_str());
    ::symlink((hostile.home + "/private").c_str(), (repo + "/.playwright-mcp").c_str());
    Scan bad = hostile.scan();
    for (const auto& item : bad.items) EXPECT_NE(item.group, Group::workspace) << item.id;
}

TEST(ScanWorkspacePass, AFolderInsideAnotherTargetsPlacesIsCountedOnce) {
    ScanHome h;
    std::string work = h.folder("work/site");
    std::string tree = work + "/.claude/worktrees/feat";
    // The project, and a session that ran in its worktree, which makes the worktree a project.
    h.file(".claude/projects/" + Scanner::folderName(work) + "/s.jsonl", 0, R"({"cwd":")" + work + "\"}\n");
    // The worktree is now both an item of the outer project and a project of its own, two ways to
    // arrive at the same files.
    h.file(".claude/projects/" + Scanner::folderName(tree) + "/t.jsonl", 0, R"({"cwd":")" + tree + "\"}\n");
    h.file("work/site/.claude/worktrees/feat/test-results/r.json", 0, std::string(5000, 'x'));
    h.file("work/site/test-results/own/r.json");
    // The user added the worktree's output and a folder inside the project's test output too.
    h.options.extraWorkspaces = {tree + "/test-results", work + "/test-results/own", work};
    Scan scan = h.scan();
    ASSERT_TRUE(findItem(scan, "wt:" + tree));
    for (const auto& item : scan.items) {
        EXPECT_FALSE(item.id.starts_with("ws:" + tree)) << item.id << " is inside the worktree item";
        EXPECT_FALSE(item.id.starts_with("ws:" + work + "/test-results/own")) << item.id;
    }
    // Two separate sums have to agree: all items against the scan's total, and the projects' local
    // bytes against the workspace items. A file credited to both projects would make `local`
    // larger than `workspace`.
    int64_t total = 0, local = 0;
    for (const auto& item : scan.items) total += item.bytes;
    for (const auto& project : scan.projects) local += project.localBytes;
    EXPECT_EQ(scan.totalBytes, total);
    int64_t workspace = 0;
    for (const auto& item : scan.items)
        if (item.group == Group::workspace) workspace += item.bytes;
    EXPECT_EQ(local, workspace) << "the projects' local bytes hold each file once";
}

TEST(ScanWorkspacePass, TargetsSkipHomeRootExcludedAndDuplicates) {
    ScanHome h;
    // A chat started in the root folder or in the home folder must not turn either into a
    // workspace, or the search for test output would cover the whole disk or home.
    h.file(".claude/projects/-a/s.jsonl", 0,
           R"({"cwd":"/"})"
           "\n");
    h.file(".claude/projects/-b/s.jsonl", 0, R"({"cwd":")" + h.home + "\"}\n");
    std::string extra = h.folder("extra");
    h.file("extra/test-results/r.txt");
    h.options.extraWorkspaces = {extra, extra + "/"};
    h.options.excluded = {extra};
    Scan scan = h.scan();
    // The slice assumes four roots before the workspaces and one after them. If ScanHome gains or
    // loses a location, or the order of roots changes, these offsets must follow.
    Strings workspaces(scan.roots.begin() + 4, scan.roots.end() - 1);
    EXPECT_EQ(workspaces, Strings{extra}) << "an extra workspace is walked even inside an excluded folder";
    EXPECT_EQ(findItem(scan, "ws:" + extra + "/test-results")->project, "extra");
}

/*
 * Runs Remover against throwaway trees on the real filesystem and checks both what it reports and
 * what is left on disk. A test builds a tree, makes a RemovalPlan by hand or from a scan, calls
 * Remover::remove with one of the two actions, and compares the removed, held, failed and moved
 * lists with the files; tests of the trash then hand `moved` to Remover::restore. Where a plan
 * carries a scan time, it is taken after the tree is written and before the change under test,
 * because later file times are what tell the two apart. Trashed entries go to a trash folder
 * shared between tests, so they are looked up by the path the result gives. Tests of sessions
 * start helper processes that come to use a planned path before or during the removal.
 */
#include "ZovazozErar/Remover.h"

#include "ZovazozErar/Paths.h"
#include "ZovazozErar/ProjectFolder.h"
#include "ZovazozErar/Scanner.h"

#include "ScannerSupport.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"
#include "Platform/UserAccount.h"
#include "Support/Text.h"
#include "System/CommandRunner.h"
#include "TestSupport/FileEdits.h"
#include "TestSupport/FileHolders.h"
#include "TestSupport/RunningClaude.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/UserNamespace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <thread>

using namespace ZovazozErar;

namespace {

// Every entry below `folder` with its kind and, for files, a checksum of the contents; links
// are listed with their targets, never followed.
std::vector<std::string> listing(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const auto& name : Files::list(folder)) {
        std::string path = folder + "/" + name;
        auto info = Files::linkInfo(path);
        // An entry whose information can't be read, such as one that went since the folder was
        // listed, is left out instead of stopping the listing.
        if (!info) continue;
        char target[4096] = {};
        if (info->isSymlink) {
            // readlink writes no terminating zero, so the string is built from the returned
            // length. A failure returns -1 and gives an empty target.
            ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
            out.push_back(prefix + name + " -> " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0));
        } else if (info->isDirectory) {
            out.push_back(prefix + name + "/");
            // The prefix grows with the depth, so nested entries stay relative to the first
            // folder: Tree's outside folder gives "folder/", "folder/inner.txt <hash>" and
            // "secret.txt <hash>".
            auto inner = listing(path, prefix + name + "/");
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            // std::hash need only agree with itself within one run, which is enough here because
            // two listings are compared inside the same test. A file that can't be read counts as
            // an empty one.
            out.push_back(prefix + name + " " +
                          std::to_string(std::hash<std::string>{}(Files::read(path).value_or(""))));
        }
    }
    // Sorted, so that two listings of the same contents are equal in whatever order the folder
    // gave its entries.
    std::sort(out.begin(), out.end());
    return out;
}

// A scan root with a Claude folder in it, and a tree outside it that must never change.
struct Tree {
    // Must stay the first member: the paths below are initialised from it, in the order of
    // declaration.
    TempDir dir;
    // Resolved through Paths::real, as the temp folder may itself be reached through a link, and
    // the tests compare the remover's paths as plain strings.
    std::string root = Paths::real(dir.path()) + "/root";
    std::string config = root + "/.claude";
    std::string outside = Paths::real(dir.path()) + "/outside";

    // The outside folder is a sibling of the root, not a child, so that a link followed out of the
    // root would reach files whose listing then changes.
    Tree() {
        dir.write("outside/secret.txt", "do not touch");
        dir.write("outside/folder/inner.txt", "nor this");
        Files::makeDirectories(config);
    }
    // `relative` is below the root, not below the temp folder. Callers that hold an absolute path
    // cut off root.size() + 1 characters first, the root and its slash.
    std::string write(const std::string& relative, const std::string& text = "x") const {
        return dir.write("root/" + relative, text);
    }
    // A bare plan: paths and one root, with no items and no scan time. Tests that depend on a
    // category or on changes since the scan add `items` and `scanned` themselves.
    RemovalPlan plan(std::vector<std::string> paths) const {
        RemovalPlan plan;
        plan.paths = std::move(paths);
        plan.roots = {root};
        return plan;
    }
    // The plain call: no Codex folder, and open files not allowed. Tests that need either, or the
    // callbacks, call Remover::remove directly.
    Remover::Result remove(const std::vector<std::string>& paths, RemovalAction action,
                           const LiveSessions& live = {}) const {
        return Remover::remove(plan(paths), action, live, config, std::nullopt, false);
    }
};

// ASSERT_EQ needs a function that returns void and leaves this helper alone: on failure the test
// is marked as failed, but the caller goes on.
void link(const std::string& target, const std::string& at) { ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0); }

// The contents of the file `name` in a held folder, read without resolving its path.
std::optional<std::string> readAt(const Removal::Folder& folder, const std::string& name) {
    // Opened by name from the folder's descriptor, so it works where the whole path is longer than
    // a system call takes. O_NOFOLLOW makes a link at that name an error, which reads as nullopt.
    int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One read of at most 256 bytes, which is plenty for the few words the tests write; a longer
    // file would come back cut.
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return n < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<size_t>(n)));
}

// The counterpart of readAt. It writes straight to the final name, with no temporary name beside
// it, and without O_TRUNC, so it is for new files: a longer file already there would keep its
// tail.
void writeAt(const Removal::Folder& folder, const std::string& name, const std::string& text) {
    int fd = ::openat(folder.fd(), name.c_str(), O_CREAT | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

// The time of a scan made now; returns once files written from then on carry a later time
// (the filesystem's clock is coarser than Instant::now).
Instant scannedNow(const TempDir& dir) {
    // Taken before the first write of the witness, so that the time returned lies before the file
    // time that ends the loop.
    const Instant at = Instant::now();
    const std::string witness = dir.path() + "/clock";
    for (;;) {
        // Written anew on each turn to get a fresh change time. Callers pass the temp folder, and
        // the witness stays there as "clock".
        Files::writeAtomically(witness, "tick");
        struct stat st {};
        // The change time is used because it is set by the system and can't be set by hand.
        // Seconds and nanoseconds are joined in one number: 100 s and 250,000,000 ns give 100.25.
        // An equal time isn't enough, since a file written next could then carry the time of the
        // scan itself.
        if (::lstat(witness.c_str(), &st) == 0 &&
            static_cast<double>(st.st_ctim.tv_sec) + static_cast<double>(st.st_ctim.tv_nsec) / 1e9 > at.seconds)
            return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Goes up two folders from the trashed entry and down into the info folder: ".../Trash/files/old"
// gives ".../Trash/info/old.trashinfo".
std::string trashInfoOf(const std::string& inTrash) {
    std::string trash = Files::parent(Files::parent(inTrash));
    return trash + "/info/" + Paths::name(inTrash) + ".trashinfo";
}

} // namespace

// One removal with a path for each outcome: a live session's folder and the Claude settings are
// held, a folder is moved, a path already missing counts as removed, and a path below a file
// fails. The second half follows the moved folder through its info file and the cache of folder
// sizes, and back again.
TEST(Remover, HeldRemovedAndFailedToTheTrash) {
    Tree t;
    // The folder is named like the session made live below; a path component equal to a live id is
    // enough to hold the path.
    std::string held = t.write("proj/s1/out.txt");
    std::string settings = t.write(".claude/settings.json", "{}");
    std::string folder = t.write("proj/old/a.txt", "aaa");
    t.write("proj/old/b/c.txt", "ccc");
    // Below a file: the parent cannot be held, so nothing proves the path gone.
    std::string belowAFile = t.write("proj/file.txt") + "/child";
    LiveSessions live;
    live.ids = {"s1"};
    // Taken before the removal and compared after it, so a touched file outside the root shows as
    // a different line.
    auto before = listing(t.outside);

    auto result = t.remove({Files::parent(held), settings, t.root + "/proj/old", belowAFile, t.root + "/proj/gone"},
                           RemovalAction::trash, live);
    // The lists keep the order in which the plan named the paths, so they are compared as whole
    // vectors.
    EXPECT_EQ(result.held, (std::vector<std::string>{Files::parent(held), settings}));
    EXPECT_EQ(result.removed, (std::vector<std::string>{t.root + "/proj/old", t.root + "/proj/gone"}));
    EXPECT_EQ(result.failed, std::vector<std::string>{belowAFile});
    ASSERT_EQ(result.moved.size(), 1u) << "a path already missing leaves nothing to undo";
    EXPECT_TRUE(Files::exists(held));
    EXPECT_TRUE(Files::exists(settings));
    // Despite its name, `folder` is the path of the file a.txt inside the trashed folder.
    EXPECT_FALSE(Files::exists(folder));
    EXPECT_EQ(listing(t.outside), before);

    const auto& moved = result.moved[0];
    EXPECT_TRUE(moved.inTrash.starts_with(Trash::homeTrash() + "/files/"));
    auto info = Files::read(trashInfoOf(moved.inTrash));
    ASSERT_TRUE(info);
    // The home trash records the absolute original path. The date is checked no further than its
    // century, as the rest depends on when the test runs.
    EXPECT_TRUE(info->starts_with("[Trash Info]\nPath=" + t.root + "/proj/old\nDeletionDate=20")) << *info;
    auto sizes = Files::read(Trash::homeTrash() + "/directorysizes").value_or("");
    // The name ends its line in the cache, after a space. Searching with both the space and the
    // line break matches the whole name, so an entry like "old.2" can't stand in for "old".
    EXPECT_NE(sizes.find(" " + Paths::name(moved.inTrash) + "\n"), std::string::npos) << sizes;

    EXPECT_EQ(Remover::stillInTrash(result.moved), 1);
    // Returns how many entries were put back. The whole folder is one entry, though two files come
    // back with it.
    EXPECT_EQ(Remover::restore(result.moved, {t.root}), 1);
    EXPECT_EQ(Files::read(folder), "aaa");
    EXPECT_EQ(Files::read(t.root + "/proj/old/b/c.txt"), "ccc");
    EXPECT_FALSE(Files::exists(trashInfoOf(moved.inTrash)));
    EXPECT_EQ(Remover::stillInTrash(result.moved), 0);
    // Restoring also drops the folder's line from the cache of sizes, so that none is left for a
    // name no longer in the trash.
    EXPECT_EQ(Files::read(Trash::homeTrash() + "/directorysizes").value_or("").find(Paths::name(moved.inTrash)),
              std::string::npos);
}

// Three files are trashed and then their old places change in three ways. Only the one whose place
// is free, though its folder is gone, comes back; the other two stay in the trash, so that nothing
// is lost.
TEST(Remover, RestoreNeverOverwrites) {
    Tree t;
    std::string a = t.write("a.txt", "trashed");
    std::string b = t.write("b.txt", "trashed too");
    std::string c = t.write("deep/er/c.txt", "c");
    auto result = t.remove({a, b, c}, RemovalAction::trash);
    ASSERT_EQ(result.moved.size(), 3u);
    t.write("a.txt", "new");            // the place is taken again
    // A dangling link makes the place look free to a check that follows links, so this proves that
    // the link itself counts as taking the place.
    link(t.root + "/nowhere", b);       // by a dangling link
    Files::removeAll(t.root + "/deep"); // the parent folder was deleted
    EXPECT_EQ(Remover::restore(result.moved, {t.root}), 1);
    EXPECT_EQ(Files::read(a), "new");
    EXPECT_TRUE(Files::linkInfo(b)->isSymlink);
    // The restore had to make both "deep" and "deep/er" again before it could put the file back.
    EXPECT_EQ(Files::read(c), "c");
    EXPECT_EQ(Remover::stillInTrash(result.moved), 2) << "both copies kept in the Trash";
    EXPECT_EQ(Files::read(result.moved[0].inTrash), "trashed");
}

// Runs the same plan twice. The first call holds both paths and leaves them in place, which is
// what lets the second call reuse the plan with open files allowed.
TEST(Remover, OpenSessionPathsOnlyWhenAllowedAsOpenFiles) {
    Tree t;
    // The file name without its extension is the live session's id, which makes it a path in use.
    std::string open = t.write("proj/s1.jsonl");
    LiveSessions live;
    live.ids = {"s1"};
    // The working folder lies below the planned path, so removing "work" would take the session's
    // folder with it.
    live.cwds = {t.root + "/work/here"};
    Files::makeDirectories(t.root + "/work/here");
    RemovalPlan plan = t.plan({open, t.root + "/work"});
    EXPECT_EQ(Remover::remove(plan, RemovalAction::permanent, live, t.config, std::nullopt, false).held.size(), 2u);
    // Two things together let an open file go: it is listed in openFiles, and the last argument is
    // true. The folder isn't listed and is held for its own reason.
    plan.openFiles = {FileEntry{.path = open, .level = Level::inUse}};
    auto allowed = Remover::remove(plan, RemovalAction::permanent, live, t.config, std::nullopt, true);
    EXPECT_EQ(allowed.removed, std::vector<std::string>{open});
    EXPECT_EQ(allowed.held, std::vector<std::string>{t.root + "/work"}) << "a session's working folder stays";
}

// Links to the outside are tried in three positions: inside a folder that goes, as a planned path
// itself, and as the parent of planned paths. The first two are removed as links; below the third,
// the paths are held. The pipes make sure that special files are removed without being read.
TEST(Remover, PermanentRemovalNeverFollowsLinksOut) {
    for (auto action : {RemovalAction::permanent, RemovalAction::trash}) {
        // A new tree for each action, as the first removal uses up the entries.
        Tree t;
        auto before = listing(t.outside);
        t.write("proj/old/a.txt");
        link(t.outside + "/folder", t.root + "/proj/old/into-outside");
        link(t.outside + "/secret.txt", t.root + "/proj/old/secret-link");
        link(t.outside, t.root + "/proj/linked-parent");
        link(t.outside + "/folder", t.root + "/proj/link-itself");
        ::mkfifo((t.root + "/proj/old/pipe").c_str(), 0600);
        ::mkfifo((t.root + "/proj/pipe").c_str(), 0600);
        std::string replaced = t.write("proj/replaced.txt");

        RemovalPlan plan = t.plan({t.root + "/proj/old", t.root + "/proj/linked-parent/folder",
                                   t.root + "/proj/linked-parent/secret.txt", t.root + "/proj/link-itself",
                                   t.root + "/proj/pipe", replaced});
        // Between plan and removal the file becomes a link to the outside.
        ::unlink(replaced.c_str());
        // Same path, but now a link: the removal has to act on what stands there at that moment
        // and take the link, not the file it points to.
        link(t.outside + "/secret.txt", replaced);

        auto result = Remover::remove(plan, action, {}, t.config, std::nullopt, false);
        // The parent resolves to a place outside the root, so these are held. They are not
        // failures, as no removal was tried.
        EXPECT_EQ(result.held, (std::vector<std::string>{t.root + "/proj/linked-parent/folder",
                                                         t.root + "/proj/linked-parent/secret.txt"}));
        // The four are the folder "old", "link-itself", the pipe and the replaced file.
        EXPECT_EQ(result.removed.size(), 4u);
        EXPECT_TRUE(result.failed.empty());
        EXPECT_EQ(listing(t.outside), before) << "action " << StoredJson::nameOf(action);
        // linkInfo looks at the link itself, so no information means that the link is gone,
        // whatever became of its target.
        EXPECT_FALSE(Files::linkInfo(replaced));
        EXPECT_FALSE(Files::linkInfo(t.root + "/proj/link-itself"));
    }
}

// Checks two limits: roots that are unusable cover nothing, and a usable root is not removed
// itself, however its path is spelled.
TEST(Remover, RootsAndUnusableRootsAreNeverRemoved) {
    Tree t;
    t.write("a.txt");
    auto before = listing(t.dir.path());
    RemovalPlan plan = t.plan({t.root, t.root + "/", t.root + "/a.txt"});
    // "/" would cover the whole system and an empty root names nothing, so even a.txt, which does
    // lie below "/", is held.
    plan.roots = {"/", ""};
    auto result = Remover::remove(plan, RemovalAction::permanent, {}, t.config, std::nullopt, false);
    EXPECT_EQ(result.held.size(), 3u);
    plan.roots = {t.root};
    // Three spellings of the root and one of its parent. Compared as plain text, three of them
    // differ from the root or seem to lie inside it, so the paths have to be taken for what they
    // mean.
    plan.paths = {t.root, t.root + "/", t.root + "/.", t.root + "/.."};
    result = Remover::remove(plan, RemovalAction::permanent, {}, t.config, std::nullopt, false);
    EXPECT_EQ(result.held.size(), 4u);
    EXPECT_EQ(listing(t.dir.path()), before);
}

// The Codex folder lies inside the plan's root, so the root alone would let the three paths go.
// Given as the Codex folder, it narrows this: a file directly in it and the sessions folder itself
// are held, and a file below sessions goes.
TEST(Remover, CodexHomeOnlyItsCleanableFolders) {
    Tree t;
    std::string codex = t.root + "/.codex";
    std::string config = t.write(".codex/config.toml");
    std::string rollout = t.write(".codex/sessions/2026/r.jsonl");
    auto result = Remover::remove(t.plan({config, codex + "/sessions", rollout}), RemovalAction::permanent, {},
                                  t.config, codex, false);
    EXPECT_EQ(result.held.size(), 2u);
    EXPECT_EQ(result.removed, std::vector<std::string>{rollout});
}

// Uses /dev/shm as the second filesystem and is skipped where it is missing, not writable, or on
// the same device as the temp folder.
TEST(Remover, AnotherFilesystemUsesItsOwnTrash) {
    struct stat shm {
    }, tmp{};
    TempDir home;
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable filesystem";
    std::string trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // Noted before the removal, so that the end of the test clears away a trash folder only if
    // there was none before.
    bool hadTrash = Files::linkInfo(trash).has_value();
    // A folder of this test's own: a pid is no name of its own where another run of the tests
    // in a pid namespace of its own writes the same /dev/shm.
    std::string base = "/dev/shm/tarrow-test-XXXXXX";
    // mkdtemp replaces the X's in the string's own buffer, so from here on `base` holds the name
    // of the folder made.
    ASSERT_NE(::mkdtemp(base.data()), nullptr) << std::strerror(errno);
    Files::makeDirectories(base + "/item");
    RemovalPlan plan;
    plan.paths = {base + "/item"};
    plan.roots = {base};
    // The Claude folder given here lies nowhere near the planned path, so it has no part in the
    // outcome.
    auto result = Remover::remove(plan, RemovalAction::trash, {}, "/nowhere/.claude", std::nullopt, false);
    ASSERT_EQ(result.moved.size(), 1u);
    EXPECT_TRUE(result.moved[0].inTrash.starts_with(trash + "/files/"));
    auto info = Files::read(trashInfoOf(result.moved[0].inTrash)).value_or("");
    // A trash at the top of a mount records paths relative to that top: "/dev/shm/x/item" is
    // written as "x/item". The prefix cut off here includes the slash.
    EXPECT_NE(info.find("Path=" + base.substr(std::string("/dev/shm/").size()) + "/item\n"), std::string::npos) << info;
    // Readable by its owner alone, as /dev/shm is shared with other accounts.
    EXPECT_EQ(Files::linkInfo(trash)->mode & 0777, 0700u);
    EXPECT_EQ(Remover::restore(result.moved, {base}), 1);
    Files::removeAll(base);
    // Its cache of folder sizes aside, only while empty: another run may have made it too, and be
    // using it now.
    if (!hadTrash) {
        ::unlink((trash + "/directorysizes").c_str());
        // rmdir refuses a folder that isn't empty, so a trash in use by another run stays. The two
        // inner folders come first, because the outer one can't go while they are there.
        for (const std::string& folder : {trash + "/files", trash + "/info", trash}) ::rmdir(folder.c_str());
    }
}

// A temp root that is a folder of the home's filesystem bind mounted elsewhere: the home trash
// is on the same filesystem, yet nothing is renamed into it from another mount. What goes
// goes to the mount's own trash at its top, as from another filesystem, and comes back.
TEST(RemoverAsRoot, ATempRootBindMountedFromTheHomesFilesystemGoesToItsOwnTrash) {
    // The new mount namespace keeps the bind mount away from the rest of the machine. It needs no
    // further preparation, so the second argument just reports success.
    inUserNamespace(
        CLONE_NEWNS, [] { return true; },
        [] {
            Tree t;
            const std::string tempRoot = t.root + "/tmp/claude-" + std::to_string(::getuid());
            // Declared after the tree, so it is destroyed before the tree whose folder it is
            // mounted in.
            const BoundHomeFolder bound(tempRoot);
            ASSERT_EQ(bound.error(), 0) << std::strerror(bound.error());
            // Made up front so that its device can be compared below.
            Files::makeDirectories(Trash::homeTrash());
            struct stat source {
            }, trash{};
            ASSERT_EQ(::stat(bound.source().c_str(), &source), 0);
            ASSERT_EQ(::stat(Trash::homeTrash().c_str(), &trash), 0);
            // The point of the setup: by device number the home trash would do, though a rename
            // from one mount to another fails with EXDEV. If the devices differed, this would
            // merely repeat the test of another filesystem.
            ASSERT_EQ(source.st_dev, trash.st_dev) << "the home trash is on the bound folder's filesystem";
            const std::string session = tempRoot + "/-work-app/closed1";
            t.write(session.substr(t.root.size() + 1) + "/tasks/bash-1.output", "out");
            const std::string loose = t.write(tempRoot.substr(t.root.size() + 1) + "/old.log", "log");
            RemovalPlan plan = t.plan({session, loose});
            plan.items = {Item{.id = "t", .category = Category::temp, .level = Level::safe, .paths = {session, loose}}};
            plan.scanned = scannedNow(t.dir);

            // Counted before the removal, to show that no info file is left in the home trash by
            // an attempt given up halfway.
            const size_t homeInfos = Files::list(Trash::homeTrash() + "/info").size();
            const auto result = Remover::remove(plan, RemovalAction::trash, {}, t.config, std::nullopt, false);
            EXPECT_TRUE(result.failed.empty());
            EXPECT_EQ(result.removed, (std::vector{session, loose}));
            ASSERT_EQ(result.moved.size(), 2u);
            const std::string ownTrash = tempRoot + "/.Trash-" + std::to_string(::getuid());
            EXPECT_EQ(result.moved[0].inTrash, ownTrash + "/files/closed1");
            // The match has to begin at position 12, the length of "[Trash Info]": its first
            // character is the line break that ends the heading. A path found further down, or not
            // at all, fails.
            EXPECT_EQ(Files::read(trashInfoOf(result.moved[0].inTrash)).value_or("").find("\nPath=-work-app/closed1\n"),
                      std::string("[Trash Info]").size())
                << "relative to the mount's top";
            // Turns the relative path of the info file back into the absolute one, which needs the
            // top of the mount that holds the trash.
            EXPECT_EQ(Trash::originalOf(result.moved[0].inTrash), session);
            // Reads the same file through the folder that was bound, past the mount, to show that
            // the data stayed on the home's filesystem.
            EXPECT_EQ(Files::read(bound.source() + "/.Trash-" + std::to_string(::getuid()) +
                                  "/files/closed1/tasks/bash-1.output"),
                      "out")
                << "on the home's filesystem, in the bound folder";
            EXPECT_EQ(Files::list(Trash::homeTrash() + "/info").size(), homeInfos) << "none written in the home trash";
            EXPECT_EQ(Trash::folderFor(session), ownTrash) << "where a clean-up cut short looks for it";

            EXPECT_EQ(Remover::restore(result.moved, {t.root}), 2);
            EXPECT_EQ(Files::read(session + "/tasks/bash-1.output"), "out");
            EXPECT_EQ(Files::read(loose), "log");
        });
}

// Checks the trash from the desktop's side: what the remover wrote has to be understood by gio,
// not just by this program's own code.
TEST(Remover, DesktopTrashListsWhatWasTrashed) {
    // A first listing tells whether gio works here at all; where it doesn't, the test is skipped.
    // After a good first listing, a failing second one is an error.
    auto probe = CommandRunner::tool("gio", {"trash", "--list"}, 10);
    if (!probe || !probe->ok()) GTEST_SKIP() << "gio cannot list the Trash here";
    Tree t;
    std::string file = t.write("listed.txt");
    auto result = t.remove({file}, RemovalAction::trash);
    ASSERT_EQ(result.moved.size(), 1u);
    auto listed = CommandRunner::tool("gio", {"trash", "--list"}, 10);
    ASSERT_TRUE(listed && listed->ok());
    EXPECT_NE(listed->out.find(file), std::string::npos) << listed->out;
    EXPECT_EQ(Remover::restore(result.moved, {t.root}), 1);
}

// Builds a tree too deep for a path to be passed to a system call, and checks that both actions
// still work on it and report the truth. The test itself works through held folders, as checks by
// path would fail for the length alone.
TEST(Remover, PathsLongerThanPathMaxAreRemovedForRealAndPutBack) {
    for (auto action : {RemovalAction::permanent, RemovalAction::trash}) {
        Tree t;
        std::string relative;
        // 22 folders named with 200 times "a" to "v", each with a slash, give 22 * 201 = 4422
        // characters, more than the 4096 of PATH_MAX on Linux before the root is added.
        for (char c = 'a'; c < 'a' + 22; ++c) relative += "/" + std::string(200, c);
        const std::string deepPath = t.root + relative;
        ASSERT_GT(deepPath.size(), static_cast<size_t>(PATH_MAX));
        Removal::Folder rootFolder(t.root);
        // The leading slash is cut off, as the path is relative to the held root. With the last
        // argument true the missing folders are made on the way; with false, as for "sub" below,
        // the folder has to exist.
        Removal::Folder deep(rootFolder, relative.substr(1), true);
        ASSERT_TRUE(deep.isOpen()) << deep.error();
        writeAt(deep, "leaf.txt", "deep");
        ASSERT_EQ(::mkdirat(deep.fd(), "sub", 0755), 0);
        Removal::Folder sub(deep, "sub", false);
        writeAt(sub, "inner.txt", "inner");

        const std::vector<std::string> paths{deepPath + "/leaf.txt", deepPath + "/sub"};
        auto result = t.remove(paths, action);
        EXPECT_EQ(result.removed, paths) << "action " << StoredJson::nameOf(action);
        EXPECT_TRUE(result.failed.empty());
        // Asked through the held folder: by path, the lookup would fail for its length, and an
        // entry still there could pass for a missing one.
        EXPECT_TRUE(Removal::isMissing(deep, "leaf.txt")) << "reported removed, so gone";
        EXPECT_TRUE(Removal::isMissing(deep, "sub"));
        if (action == RemovalAction::trash) {
            ASSERT_EQ(result.moved.size(), 2u);
            EXPECT_EQ(Remover::restore(result.moved, {t.root}), 2);
            EXPECT_EQ(readAt(deep, "leaf.txt"), "deep");
            EXPECT_EQ(readAt(Removal::Folder(deep, "sub", false), "inner.txt"), "inner");
        }
        // The 200 characters after the slash are the name of the topmost folder, and the whole
        // chain goes with it.
        Removal::removeEntry(rootFolder, relative.substr(1, 200)); // too deep for removal by path
    }
}

// A race on purpose: while 50 files are being removed, another thread keeps swapping their parent
// for a link to the outside. Which files go is left to chance. What must hold in each round is
// that a file reported as removed is gone, that no path drops out of the result, and that the
// outside stays as it was.
TEST(Remover, AParentSwappedForALinkIsNeverReportedRemovedWhileStillThere) {
    Tree t;
    auto before = listing(t.outside);
    const std::string swapped = t.root + "/swap";
    const std::string away = t.root + "/swap-away";
    for (int round = 0; round < 20; ++round) {
        std::vector<std::string> paths;
        // The files are made before the swapping starts, so they surely land in the real folder.
        for (int i = 0; i < 50; ++i) paths.push_back(t.write("swap/f" + std::to_string(i) + ".txt"));
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop) {
                // If the folder can't be moved away, the turn starts over; no link is placed
                // without it.
                if (::rename(swapped.c_str(), away.c_str()) != 0) continue;
                ::symlink(t.outside.c_str(), swapped.c_str());
                std::this_thread::yield();
                ::unlink(swapped.c_str());
                ::rename(away.c_str(), swapped.c_str());
            }
        });
        // Even rounds delete for good and odd ones use the trash, which makes ten of each.
        auto action = round % 2 == 0 ? RemovalAction::permanent : RemovalAction::trash;
        auto result = t.remove(paths, action);
        stop = true;
        // The flag is read between turns, so the thread finishes its turn and puts the folder back
        // first. The checks after the join then look into the real folder, not through the link.
        swapper.join();
        for (const auto& path : result.removed)
            EXPECT_FALSE(Files::linkInfo(path)) << "reported removed but still there: " << path;
        // The three lists together account for the 50 paths; a path lost in the race would make
        // the sum too small.
        EXPECT_EQ(result.removed.size() + result.failed.size() + result.held.size(), paths.size());
        // Clears what failed or was held, so that the next round starts with its own 50 files.
        Files::removeAll(swapped);
    }
    EXPECT_EQ(listing(t.outside), before);
}

// Some systems have /home as a link to /var/home. The plan uses the resolved path while HOME goes
// through the link, and the two still have to be seen as the same place.
TEST(Remover, TheTrashWorksWhenTheHomeIsReachedThroughALink) {
    TempDir dir;
    const std::string base = Paths::real(dir.path());
    dir.write("var/home/u/root/proj/old.txt", "old");
    // A relative target, resolved from the folder that holds the link.
    link("var/home", base + "/home");
    ScopedEnvironment home("HOME", (base + "/home/u").c_str());
    // Unset, so that the trash is found through HOME, under .local/share, and not in a data folder
    // of the caller's.
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    const std::string root = base + "/var/home/u/root";
    RemovalPlan plan;
    plan.paths = {root + "/proj/old.txt"};
    plan.roots = {root};

    auto result = Remover::remove(plan, RemovalAction::trash, {}, root + "/.claude", std::nullopt, false);
    EXPECT_EQ(result.removed, plan.paths);
    EXPECT_TRUE(result.failed.empty());
    ASSERT_EQ(result.moved.size(), 1u);
    // The trash is reported by its resolved path, through var/home, although HOME names it through
    // the link.
    EXPECT_EQ(result.moved[0].inTrash, base + "/var/home/u/.local/share/Trash/files/old.txt");
    EXPECT_EQ(Remover::restore(result.moved, {root}), 1);
    EXPECT_EQ(Files::read(plan.paths[0]), "old");
}

// A name takes at most 255 bytes and ".trashinfo" needs 10 of them, so a name in the trash may
// have 245. The five entries are longer than that and each brings its own difficulty: a shared
// beginning, characters of two bytes, a folder, and an extension to keep.
TEST(Remover, NamesTooLongForAnInfoFileAreShortenedInTheTrashAndPutBack) {
    Tree t;
    // With five digits added, two names of 250 bytes differ only after byte 245. Simply cut there,
    // both would get the same name in the trash.
    const std::string shared(245, 'n');
    std::string accents;
    // 245 is odd, so a cut at exactly that byte would split a character; whole characters end at
    // 244.
    for (int i = 0; i < 125; ++i) accents += "é"; // 250 bytes, two to a character
    // Written in place: a temporary name beside them would be too long.
    Files::makeDirectories(t.root + "/proj/" + std::string(250, 'd'));
    Removal::Folder proj(t.root + "/proj");
    writeAt(proj, shared + "12345", "first");
    writeAt(proj, shared + "67890", "second");
    writeAt(proj, accents, "accents");
    writeAt(Removal::Folder(proj, std::string(250, 'd'), false), "inner.txt", "inner");
    // 250 letters and ".png" make 254 bytes: a valid file name, but too long once the info file's
    // ending is added.
    const std::string picture = std::string(250, 'p') + ".png";
    writeAt(proj, picture, "picture");
    const std::vector<std::string> paths{t.root + "/proj/" + shared + "12345", t.root + "/proj/" + shared + "67890",
                                         t.root + "/proj/" + accents, t.root + "/proj/" + std::string(250, 'd'),
                                         t.root + "/proj/" + picture};
    auto result = t.remove(paths, RemovalAction::trash);
    EXPECT_EQ(result.removed, paths);
    EXPECT_TRUE(result.failed.empty());
    ASSERT_EQ(result.moved.size(), paths.size());
    std::set<std::string> names;
    for (const auto& moved : result.moved) {
        std::string name = Paths::name(moved.inTrash);
        names.insert(name);
        // 245 bytes and the 10 of ".trashinfo" are exactly the 255 that a file name may have.
        EXPECT_LE(name.size(), 245u) << name;
        EXPECT_EQ(Text::validUtf8(name), name) << "cut between characters";
        auto info = Files::read(trashInfoOf(moved.inTrash));
        ASSERT_TRUE(info) << name;
        // The short name is used in the trash alone. The info file keeps the full original path,
        // percent-encoded, and that is what makes putting it back possible.
        EXPECT_NE(info->find("\nPath=" + Files::percentEncoded(moved.original) + "\n"), std::string::npos) << *info;
    }
    EXPECT_EQ(names.size(), paths.size()) << "each its own name";
    EXPECT_TRUE(Paths::name(result.moved[4].inTrash).ends_with(".png")) << "cut short, its type kept";

    EXPECT_EQ(Remover::restore(result.moved, {t.root}), static_cast<int>(paths.size()));
    EXPECT_EQ(Files::read(paths[0]), "first");
    EXPECT_EQ(Files::read(paths[1]), "second");
    EXPECT_EQ(Files::read(paths[2]), "accents");
    EXPECT_EQ(Files::read(paths[3] + "/inner.txt"), "inner");
    EXPECT_EQ(Files::read(paths[4]), "picture");
    for (const auto& moved : result.moved) EXPECT_FALSE(Files::linkInfo(trashInfoOf(moved.inTrash)));
}

TEST(Remover, NamesThatAreNotUtf8AreUndoneByteForByteFromTheRecord) {
    Tree t;
    // The bytes 0xff and 0xfe don't occur in UTF-8, yet Linux accepts them in a file name.
    const std::string bad = t.write("proj/bad\xff\xfe name.txt", "bytes");
    auto result = t.remove({bad}, RemovalAction::trash);
    ASSERT_EQ(result.moved.size(), 1u);
    CleanupRecord record{.id = CleanupRecord::newId(),
                         .date = Instant{1'800'000'000},
                         .moved = result.moved,
                         .roots = {Files::parent(bad)}};
    // Goes through the stored text and back, as an undo after a restart would. JSON text has to be
    // UTF-8, so the bytes of this name survive only if the record writes them in a form of its
    // own.
    auto stored = CleanupRecord::fromJson(nlohmann::json::parse(record.json()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->roots, record.roots);
    EXPECT_EQ(Remover::stillInTrash(stored->moved), 1);
    // Restores from what was read back, the roots included, and not from the result still in
    // memory.
    EXPECT_EQ(Remover::restore(stored->moved, stored->roots), 1);
    EXPECT_EQ(Files::read(bad), "bytes");
    EXPECT_EQ(Remover::stillInTrash(stored->moved), 0);
}

// Runs the restore three times on the same entries: with their parents swapped for links, with
// roots that don't contain them, and with the parents free again. The first two must leave the
// entries in the trash, or the last would have nothing to put back.
TEST(Remover, RestoreOnlyIntoRealFoldersInsideTheRoots) {
    Tree t;
    auto before = listing(t.outside);
    const std::string a = t.write("proj/a.txt", "a");
    const std::string b = t.write("other/b.txt", "b");
    const std::string c = t.write("third/deep/c.txt", "c");
    auto result = t.remove({a, b, c}, RemovalAction::trash);
    ASSERT_EQ(result.moved.size(), 3u);
    // Each parent is replaced by a link: out of the roots, to another folder inside them, and
    // a deeper one to a folder outside.
    ASSERT_EQ(::rename((t.root + "/proj").c_str(), (t.root + "/proj-away").c_str()), 0);
    link(t.outside, t.root + "/proj");
    Files::makeDirectories(t.root + "/elsewhere");
    ASSERT_EQ(::rename((t.root + "/other").c_str(), (t.root + "/other-away").c_str()), 0);
    // This link stays inside the root, so a check that the resolved place is inside would let it
    // pass. It is refused all the same, as the file would land in a folder it didn't come from.
    link(t.root + "/elsewhere", t.root + "/other");
    Files::removeAll(t.root + "/third/deep");
    link(t.outside + "/folder", t.root + "/third/deep");

    EXPECT_EQ(Remover::restore(result.moved, {t.root}), 0);
    EXPECT_EQ(listing(t.outside), before);
    EXPECT_TRUE(Files::list(t.root + "/elsewhere").empty());
    EXPECT_EQ(Remover::stillInTrash(result.moved), 3) << "kept in the Trash";

    // Takes the links away. The renamed folders stay where they are, so the parents are now
    // missing and the restore makes them again.
    for (const char* swapped : {"/proj", "/other", "/third/deep"}) ::unlink((t.root + swapped).c_str());
    EXPECT_EQ(Remover::restore(result.moved, {t.outside}), 0) << "not inside the given roots";
    EXPECT_EQ(Remover::restore(result.moved, {t.root + "/"}), 3) << "a root written with a trailing slash";
    EXPECT_EQ(Files::read(a), "a");
    EXPECT_EQ(Files::read(b), "b");
    EXPECT_EQ(Files::read(c), "c");
}

namespace {

// A project folder of Claude Code's, planned as an empty one; `cwd` is the working folder it
// belongs to.
struct ProjectTree : Tree {
    std::string cwd = root + "/work/my app";
    // Derived from `cwd`, which has to be declared before it. Claude Code names a project's folder
    // after its working folder, and this name is what ties the two together.
    std::string folder = config + "/projects/" + Scanner::folderName(cwd);
    // A session id of this tree's own. A path component that is the id of a live session of the
    // account counts as in use, and the account runs other tests' stand-in sessions meanwhile.
    std::string sessionId(const std::string& name) const { return dir.own(name); }
    // The account's temp folder, shared by every config folder, with a session's folder in it.
    std::string temp = root + "/tmp/claude-1000/" + Scanner::folderName(cwd) + "/" + sessionId("new-session");

    ProjectTree() {
        // The working folder exists, so the project counts as still there; tests of a gone project
        // remove it again.
        Files::makeDirectories(cwd);
        Files::makeDirectories(folder + "/memory"); // Claude Code makes one in every project
        // A leftover that doesn't keep the folder from counting as empty.
        // AFolderPlannedAsEmptyGoesOnlyWhileItIsStillEmpty finds it again as the one entry moved
        // to the trash.
        write(".claude/projects/" + Paths::name(folder) + "/settings.json", "{}");
    }
    // Plans one path as one item: the temp folder for the temp category, the project folder for
    // the others. The item carries the category, which a bare path doesn't.
    RemovalPlan planned(Category category) const {
        const std::string path = category == Category::temp ? temp : folder;
        RemovalPlan out = plan({path});
        out.items = {Item{.id = "p", .category = category, .level = Level::safe, .paths = {path}}};
        return out;
    }
};

// How the account's processes tell, where nothing given to the remover does, that the
// planned temp folder is in use.
enum class Elsewhere {
    // No process has to be found: the session shows in the LiveSessions handed over or in the
    // files of the cleaned config folder.
    no,
    configFolder, // a session under another config folder of the account, writing into it
    cleared,      // a session cleared since (its file names a new id) whose task holds its output open
    versioned,    // a session whose program is a native install's versioned file, "2.1.346"
    // Already running when the clean-up began, and using the folder once its first entry went:
    opens,       // a task that opens its output, as an editor or a viewer does
    execsTail,   // a shell that execs `tail -f` into the output
    reopens,     // a task that closes an unrelated file and opens its output under the same descriptor
    execsAsMany, // a task that execs a program holding its output among as many descriptors
    movesIn,     // a shell that `cd`s into the folder
    resumes,     // a session under another config folder that resumes the folder's session in place
    resumesHere, // a session of the cleaned config folder that does
    hidden,      // a process that hides its open files, started in the project, holding the output open
};
// One row of the table. The last two members have defaults, so rows with an ordinary session end
// after `midRun`.
struct SessionCase {
    const char* name;
    Category category;
    bool transcript;  // the new session has written its transcript into the folder
    bool cwdIsListed; // its session file names its working folder
    bool midRun;      // it starts while the clean-up runs, once the plan's first entry went (cwd listed)
    Elsewhere elsewhere = Elsewhere::no;
    // The reason expected in the result. A process whose open files can't be read gives
    // mayBeInUse; the other cases are certain.
    Remover::Held why = Remover::Held::inUse;
};

// Plans the case's project folder or temp folder, then a session starts in it as the case has
// it, before the clean-up or once its first entry went; the folder must be held.
void checkSessionStartedAfterThePlan(const SessionCase& each, RemovalAction action) {
    SCOPED_TRACE(std::string(each.name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
    ProjectTree t;
    // A gone project is planned for its chats, so it needs one. The other categories start without
    // a transcript.
    if (each.category == Category::goneHistories) t.write(".claude/projects/" + Paths::name(t.folder) + "/old.jsonl");
    const std::string output = t.write(t.temp.substr(t.root.size() + 1) + "/tasks/bash-1.output", "out");
    // Quiet for two hours, as a server's log is while nothing asks it anything.
    for (const auto& path : {output, Files::parent(output), t.temp}) {
        // Sets access and modification times two hours back on the output and both folders above
        // it, so that the running process has to give the use away and not a recent write.
        const struct timespec times[2] = {{::time(nullptr) - 2 * 3600, 0}, {::time(nullptr) - 2 * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    RemovalPlan plan = t.planned(each.category);
    plan.scanned = scannedNow(t.dir); // the temp folder is as the scan saw it
    const std::string first = t.write("plans/first.md");
    // Put in front so that it goes first; its removal is the signal that starts the session. It
    // belongs to no item and so has no category.
    if (each.midRun) plan.paths.insert(plan.paths.begin(), first);
    // The plan was made; now a session starts in the project: as Claude Code does it
    // (its session file, then its chat), or as the remover was handed it.
    const std::string transcript = t.folder + "/" + t.sessionId("new-session") + ".jsonl";
    // Filled in by the cases that need them. They live until the function ends, so the processes
    // run through the removal and the checks, and they are destroyed before the tree, which was
    // declared earlier.
    std::optional<RunningClaude> elsewhere;
    std::optional<LateOpener> opener;
    std::optional<HiddenHolder> hidden;
    // The test process itself plays the session: the file is named after its pid, which belongs to
    // a running process.
    const std::string sessionHere = t.config + "/sessions/" + std::to_string(::getpid()) + ".json";
    const auto sessionOf = [&](pid_t pid, const std::string& id) {
        return nlohmann::json{{"pid", pid}, {"sessionId", id}, {"cwd", t.cwd}, {"version", "2.1.346"}}.dump();
    };
    // What runs before the clean-up begins.
    switch (each.elsewhere) {
    // Started now but not yet using the output, so the process is already there when the clean-up
    // first looks. openNow makes it use the file later.
    case Elsewhere::opens: opener.emplace(output, LateOpener::How::opens); break;
    case Elsewhere::execsTail: opener.emplace(output, LateOpener::How::execsTail); break;
    case Elsewhere::reopens: opener.emplace(output, LateOpener::How::reopens); break;
    case Elsewhere::execsAsMany: opener.emplace(output, LateOpener::How::execsAsMany); break;
    case Elsewhere::movesIn: opener.emplace(output, LateOpener::How::movesIn); break;
    case Elsewhere::resumes:
        // The session begins under another id, which has nothing to do with the planned folder. It
        // takes on the folder's id once `start` runs.
        elsewhere.emplace(t.dir / "bin", t.dir / "work-config");
        elsewhere->session(t.dir / "work-config", t.sessionId("another-session"), t.cwd);
        break;
    case Elsewhere::resumesHere:
        t.write(sessionHere.substr(t.root.size() + 1), sessionOf(::getpid(), t.sessionId("another-session")));
        // Long enough for the sessions folder's times to tell that nothing changed since.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        break;
    case Elsewhere::hidden: hidden.emplace(t.cwd, output); break;
    default: break;
    }
    // Makes the folder used. It runs either just before the removal or from the callback during
    // it. Cases with a process of their own return early; the plain case goes on to write the
    // session's files.
    const auto start = [&] {
        switch (each.elsewhere) {
        case Elsewhere::no: break;
        case Elsewhere::opens:
        case Elsewhere::execsTail:
        case Elsewhere::reopens:
        case Elsewhere::execsAsMany:
        case Elsewhere::movesIn: ASSERT_TRUE(opener->openNow()); return;
        case Elsewhere::resumes:
            // The pid stays and the id changes, within the file that is already there. No process
            // starts and no session file is added, so the contents are the one thing that tells.
            rewriteInPlace(t.dir / ("work-config/sessions/" + std::to_string(elsewhere->pid()) + ".json"),
                           sessionOf(elsewhere->pid(), t.sessionId("new-session")));
            return;
        case Elsewhere::resumesHere:
            rewriteInPlace(sessionHere, sessionOf(::getpid(), t.sessionId("new-session")));
            return;
        case Elsewhere::hidden: ASSERT_GT(hidden->pid(), 0); return;
        case Elsewhere::configFolder:
            elsewhere.emplace(t.dir / "bin", t.dir / "work-config");
            elsewhere->session(t.dir / "work-config", t.sessionId("new-session"), t.cwd);
            return;
        case Elsewhere::cleared:
            // The task holds the output open while the session file names a different id. The open
            // file is what links the process to the planned folder.
            elsewhere.emplace(t.dir / "bin", t.dir / "work-config", RunningClaude::Task{output});
            elsewhere->session(t.dir / "work-config", t.sessionId("after-clear"), t.cwd);
            return;
        case Elsewhere::versioned:
            // The program's file is called by its version, so the process can't be recognised by
            // the usual name.
            elsewhere.emplace(t.dir / "versions", t.dir / "work-config", "", "2.1.346");
            elsewhere->session(t.dir / "work-config", t.sessionId("new-session"), t.cwd);
            return;
        }
        const nlohmann::json session{{"pid", ::getpid()},     {"sessionId", t.sessionId("new-session")},
                                     {"cwd", t.cwd},          {"version", "2.1.346"},
                                     {"kind", "interactive"}, {"entrypoint", "cli"},
                                     {"status", "busy"}};
        // During the run the session has to be found from its file. Started before the run, it is
        // told through `live` instead, and no session file is written.
        if (each.midRun) t.write(".claude/sessions/" + std::to_string(::getpid()) + ".json", session.dump());
        if (each.transcript)
            t.write(".claude/projects/" + Paths::name(t.folder) + "/" + t.sessionId("new-session") + ".jsonl", "chat");
    };
    LiveSessions live;
    if (!each.midRun) {
        // Only the plain case hands the id over. For the others the remover gets no hint and has
        // to find the process by itself.
        if (each.elsewhere == Elsewhere::no) live.ids = {t.sessionId("new-session")};
        if (each.cwdIsListed) live.cwds = {t.cwd};
        start();
    }
    // Root sees what such a process hides: not so without its ptrace capability, as
    // an ordinary account sees it.
    std::optional<WithoutPtraceCapability> asAnAccount;
    if (each.elsewhere == Elsewhere::hidden) asAnAccount.emplace();
    // Once the plan's first entry went, trashed or deleted for good.
    auto result =
        Remover::remove(plan, action, live, t.config, std::nullopt, false, {}, [&](const std::string& path, int64_t) {
            // Called after a path has gone. The comparison makes the session start once, after the
            // first entry and before the planned folder is dealt with.
            if (each.midRun && path == first) start();
        });
    // Ends before the checks, so that the missing capability affects the removal alone.
    asAnAccount.reset();
    // Taken from the item, not from plan.paths, where the first entry may be the file put in
    // front.
    EXPECT_EQ(result.held, std::vector<std::string>{plan.items[0].paths[0]});
    EXPECT_EQ(result.heldWhy, std::vector<Remover::Held>{each.why}) << processesUsing(t.root);
    EXPECT_EQ(Files::read(output), "out");
    // A session found midway holds its own folder but doesn't undo what went before it: the first
    // entry stays removed.
    EXPECT_EQ(result.removed, each.midRun ? std::vector{first} : std::vector<std::string>{});
    EXPECT_EQ(result.moved.size(), each.midRun && action == RemovalAction::trash ? 1u : 0u);
    EXPECT_TRUE(Files::isDirectory(t.folder + "/memory"));
    if (each.transcript) {
        EXPECT_EQ(Files::read(transcript), "chat");
    }
}

} // namespace

// Runs a table of ways for a session to begin using a planned folder, each with both actions. The
// flags after the category are, in order: transcript written, working folder listed, started
// during the clean-up.
TEST(Remover, ASessionThatStartedAfterThePlanKeepsItsChats) {
    const SessionCase cases[] = {
        {"empty folder, transcript written", Category::emptyProjects, true, false, false},
        {"empty folder, nothing written yet", Category::emptyProjects, false, true, false},
        {"gone project's folder, transcript written", Category::goneHistories, true, false, false},
        {"gone project's folder, working folder back", Category::goneHistories, false, true, false},
        {"gone project's folder, started during the clean-up", Category::goneHistories, true, true, true},
        {"memories-only folder, started during the clean-up", Category::memoryOnlyProjects, true, true, true},
        {"temp folder, a session under another config folder", Category::temp, false, false, false,
         Elsewhere::configFolder},
        {"temp folder, one under another config folder started during the clean-up", Category::temp, false, false, true,
         Elsewhere::configFolder},
        {"temp folder, a session cleared since whose task holds its output open", Category::temp, false, false, false,
         Elsewhere::cleared},
        {"temp folder, such a task started during the clean-up", Category::temp, false, false, true,
         Elsewhere::cleared},
        {"temp folder, a session whose program is called 2.1.346", Category::temp, false, false, false,
         Elsewhere::versioned},
        {"temp folder, one called 2.1.346 started during the clean-up", Category::temp, false, false, true,
         Elsewhere::versioned},
        {"temp folder, a running task that opens its output during the clean-up", Category::temp, false, false, true,
         Elsewhere::opens},
        {"temp folder, a running shell that execs tail -f into it during the clean-up", Category::temp, false, false,
         true, Elsewhere::execsTail},
        {"temp folder, a running task that reopens its output under an unrelated file's descriptor during the "
         "clean-up",
         Category::temp, false, false, true, Elsewhere::reopens},
        {"temp folder, a running task that execs a program holding its output among as many descriptors during the "
         "clean-up",
         Category::temp, false, false, true, Elsewhere::execsAsMany},
        {"temp folder, a running shell that cds into it during the clean-up", Category::temp, false, false, true,
         Elsewhere::movesIn},
        {"temp folder, a running session under another config folder that resumes it during the clean-up",
         Category::temp, false, false, true, Elsewhere::resumes},
        {"temp folder, a running session of this config folder that resumes it during the clean-up", Category::temp,
         false, false, true, Elsewhere::resumesHere},
        {"temp folder, a process that hides its open files, started in the project", Category::temp, false, false,
         false, Elsewhere::hidden, Remover::Held::mayBeInUse},
    };
    for (const auto& each : cases)
        for (auto action : {RemovalAction::trash, RemovalAction::permanent})
            checkSessionStartedAfterThePlan(each, action);
}

// Each loose entry of the temp folder is a temp item of its own: a task already running that
// comes to use the second once the first went, as a count of its descriptors would not tell,
// keeps it.
TEST(Remover, ALooseTempEntryGoesOnlyWhileNoProcessUsesItAsItIsNow) {
    // Ways to use the file that leave the process and, in the first two cases, its number of
    // descriptors as they were. A remover that compared counts between two looks would miss them.
    const std::pair<const char*, LateOpener::How> cases[] = {
        {"reopened under an unrelated file's descriptor", LateOpener::How::reopens},
        {"held by a program execed with as many descriptors", LateOpener::How::execsAsMany},
        {"moved into", LateOpener::How::movesIn},
    };
    for (const auto& [name, how] : cases) {
        for (const auto action : {RemovalAction::trash, RemovalAction::permanent}) {
            SCOPED_TRACE(std::string(name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
            Tree t;
            const std::string temp = t.root + "/tmp/claude-1000";
            const std::string first = t.write("tmp/claude-1000/task-0/out.log", "first");
            const std::string output = t.write("tmp/claude-1000/task-1/out.log", "out");
            // Quiet for two days, as old loose entries are.
            for (const auto& path : {first, Files::parent(first), output, Files::parent(output)}) {
                const struct timespec times[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            }
            RemovalPlan plan = t.plan({Files::parent(first), Files::parent(output)});
            // The temp folder is a root of its own besides the tree's root, and the two planned
            // entries lie directly in it.
            plan.roots.push_back(temp);
            // Both paths share one item, yet they are judged one by one: the first goes and the
            // second stays.
            plan.items = {Item{.id = "loose", .category = Category::temp, .level = Level::safe, .paths = plan.paths}};
            plan.scanned = scannedNow(t.dir);
            // Running before the removal begins, so it isn't a new process by the time it starts
            // to use the second entry.
            LateOpener opener(output, how);
            auto result = Remover::remove(plan, action, {}, t.config, std::nullopt, false, {},
                                          [&](const std::string& path, int64_t) {
                                              // The first entry has just gone and the second is
                                              // still to come: the moment at which an earlier look
                                              // at the processes is out of date.
                                              if (path == plan.paths[0]) {
                                                  ASSERT_TRUE(opener.openNow());
                                              }
                                          });
            EXPECT_EQ(result.removed, std::vector{plan.paths[0]});
            EXPECT_EQ(result.held, std::vector{plan.paths[1]});
            EXPECT_EQ(result.heldWhy, std::vector{Remover::Held::inUse});
            EXPECT_EQ(Files::read(output), "out");
        }
    }
}

// A process that hides its open files (an agent, a set-id program) may use the projects it, or
// the shell that started it, works inside: never by the home folder, where a desktop session
// starts one for every login (ssh-agent, its parent the session manager), nor by "/".
TEST(Remover, AProcessThatHidesItsOpenFilesHoldsOnlyTheProjectsItWorksInside) {
    const std::string home = Paths::real(UserAccount::homeFromEnvironment().value_or(""));
    // Without a home in the environment the path is empty, and this stops the test before a folder
    // is made in the wrong place.
    ASSERT_TRUE(Paths::isUsableRoot(home));
    // Lies in the home folder itself and not in the temp tree, as the rule tested is about where a
    // project lies relative to home.
    const std::string app = home + "/hides-its-files/app";
    struct Case {
        const char* name;
        std::string project; // the working folder of the planned chat's and temp folder's project
        std::string works;   // where the shell that started the hidden process works
        bool held;
    };
    const Case cases[] = {
        {"the home folder's project, its shell in the home folder", home, home, false},
        {"the home folder's project, its shell in /", home, "/", false},
        {"a project inside the home folder, its shell in the home folder", app, home, false},
        {"a project, its shell in it", app, app, true},
        {"a project, its shell in a folder inside it", app, app + "/src", true},
    };
    for (const auto& each : cases) {
        for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
            SCOPED_TRACE(std::string(each.name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
            // Made again for each run, as the end of the loop removes the whole "hides-its-files"
            // folder.
            Files::makeDirectories(app + "/src");
            Tree t;
            const std::string folderName = Scanner::folderName(each.project);
            const std::string chat = t.write(".claude/projects/" + folderName + "/old.jsonl", "chat");
            // The parent of the file written, which is the closed session's folder in the
            // project's temp folder.
            const std::string temp = Files::parent(t.write("tmp/claude-1000/" + folderName + "/closed/out.txt", "out"));
            RemovalPlan plan = t.plan({chat, temp});
            // One chat and one temp folder of the same project, in two categories, to show that
            // both are held or let go together.
            plan.items = {
                Item{.id = "old", .category = Category::oldHistories, .level = Level::review, .paths = {chat}},
                Item{.id = "temp", .category = Category::temp, .level = Level::safe, .paths = {temp}}};
            plan.scanned = scannedNow(t.dir);
            // It holds a file of its own open, nothing of the plan's.
            const HiddenHolder hidden(each.works, t.dir.write("agent.log", ""));
            ASSERT_GT(hidden.pid(), 0);
            std::optional<WithoutPtraceCapability> asAnAccount(std::in_place);
            auto result = Remover::remove(plan, action, {}, t.config, std::nullopt, false);
            // Gives the capability back as soon as the removal is done, before the checks.
            asAnAccount.reset();
            if (each.held) {
                EXPECT_EQ(result.held, (std::vector{chat, temp}));
                // The reason stays a "may": the process works inside the project, but which files
                // it has open can't be seen.
                EXPECT_EQ(result.heldWhy, (std::vector{Remover::Held::mayBeInUse, Remover::Held::mayBeInUse}));
                EXPECT_EQ(Files::read(chat), "chat");
            } else {
                EXPECT_TRUE(result.held.empty());
                EXPECT_EQ(result.removed, (std::vector{chat, temp}));
                EXPECT_FALSE(Files::exists(chat));
                EXPECT_FALSE(Files::exists(temp));
            }
            ASSERT_TRUE(Files::removeAll(home + "/hides-its-files"));
        }
    }
}

namespace {

// Runs `body` where the account's user namespace allows no inotify watch at all, as where the
// account's watches are used up.
void withoutFolderWatches(const std::function<void()>& body) {
    const auto noWatches = [] {
        // With a limit of 0 inotify_add_watch fails. The function returns whether the 0 was
        // written, so that a limit left as it was isn't taken for a lowered one.
        const int fd = ::open("/proc/sys/user/max_inotify_watches", O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, "0", 1) == 1;
        if (fd >= 0) ::close(fd);
        return written;
    };
    // No further namespace is asked for; the user namespace alone carries the limit.
    inUserNamespace(0, noWatches, body);
}

} // namespace

// Where a sessions folder can't be watched, its files' own times tell that a running session
// resumed the planned temp folder's session in place while the clean-up ran.
TEST(Remover, WhereNoSessionsFolderCanBeWatchedASessionResumedInPlaceIsSeen) {
    withoutFolderWatches([] {
        // The three cases that rest on session files changing or appearing during the run, which
        // is what a folder watch would have reported.
        const SessionCase cases[] = {
            {"under another config folder", Category::temp, false, false, true, Elsewhere::resumes},
            {"of this config folder", Category::temp, false, false, true, Elsewhere::resumesHere},
            {"one started during the clean-up", Category::temp, false, false, true, Elsewhere::configFolder},
        };
        for (const auto& each : cases)
            for (auto action : {RemovalAction::trash, RemovalAction::permanent})
                checkSessionStartedAfterThePlan(each, action);
    });
}

// Changes a project folder between plan and removal in the ways its category cares about: new
// chats, memories beyond those listed, or the working folder made again. A folder that changed
// must stay complete, so its listing is compared as a whole.
TEST(Remover, AProjectFolderGoesOnlyWhileItIsAsPlanned) {
    struct Case {
        const char* name;
        Category category;
        bool gone;                       // its working folder was gone at the scan
        std::vector<std::string> before; // in the project folder at the scan
        std::vector<std::string> shown;  // the memories the sheet listed
        std::vector<std::string> since;  // written between the plan and the confirm ("cwd": the working folder)
        bool goes;
    };
    // In the row with the unlisted memory nothing is written after the scan: "memory/topics/b.md"
    // was there before, but the list held "a.md" alone. It is held because the user wasn't shown
    // what would go.
    const Case cases[] = {
        {"empty folder, a chat arrived", Category::emptyProjects, false, {}, {}, {"a.jsonl"}, false},
        {"memories only, as listed", Category::memoryOnlyProjects, false, {"memory/a.md"}, {"a.md"}, {}, true},
        {"memories only, a memory written",
         Category::memoryOnlyProjects,
         false,
         {"memory/a.md"},
         {"a.md"},
         {"memory/b.md"},
         false},
        {"memories only, a memory the sheet did not list",
         Category::memoryOnlyProjects,
         false,
         {"memory/a.md", "memory/topics/b.md"},
         {"a.md"},
         {},
         false},
        {"gone project, as seen", Category::goneHistories, true, {"old.jsonl"}, {}, {}, true},
        {"gone project, its working folder made again",
         Category::goneHistories,
         true,
         {"old.jsonl"},
         {},
         {"cwd"},
         false},
        {"gone project, a session ran and ended in its folder made again",
         Category::goneHistories,
         true,
         {"old.jsonl"},
         {},
         {"cwd", "new.jsonl"},
         false},
        {"gone with memories, a chat written since",
         Category::memoryOnlyProjects,
         true,
         {"old.jsonl", "memory/a.md"},
         {"a.md"},
         {"old.jsonl"},
         false},
    };
    for (const auto& each : cases) {
        for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
            SCOPED_TRACE(std::string(each.name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
            ProjectTree t;
            const std::string inProjects = ".claude/projects/" + Paths::name(t.folder) + "/";
            if (each.gone) {
                ASSERT_TRUE(Files::removeAll(t.cwd));
            }
            for (const auto& name : each.before) t.write(inProjects + name, "seen");
            RemovalPlan plan = t.planned(each.category);
            // Falls between the files seen by the scan and those written since, so that the latter
            // carry later times.
            plan.scanned = scannedNow(t.dir);
            // Keyed by the project folder, with the memories named relative to its memory folder:
            // "memory/a.md" is listed as "a.md".
            if (each.category == Category::memoryOnlyProjects) plan.memories[t.folder] = each.shown;
            if (each.gone) plan.goneCwds[t.folder] = t.cwd;
            for (const auto& name : each.since) {
                // The word "cwd" stands for the working folder, which is made and not written as a
                // file.
                if (name == "cwd") Files::makeDirectories(t.cwd);
                else t.write(inProjects + name, "since");
            }
            // Listed after the late changes, so it describes what a held folder has to look like
            // afterwards.
            const auto before = listing(t.folder);

            auto result = Remover::remove(plan, action, {}, t.config, std::nullopt, false);
            if (each.goes) {
                EXPECT_EQ(result.removed, std::vector<std::string>{t.folder});
                EXPECT_FALSE(Files::linkInfo(t.folder));
            } else {
                EXPECT_EQ(result.held, std::vector<std::string>{t.folder});
                // No session runs in these cases, so the reason is the change and not use.
                EXPECT_EQ(result.heldWhy, std::vector<Remover::Held>{Remover::Held::changed});
                EXPECT_EQ(listing(t.folder), before) << "it stays, whole";
            }
        }
    }
}

TEST(Remover, AFolderPlannedAsEmptyGoesOnlyWhileItIsStillEmpty) {
    for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
        SCOPED_TRACE(action == RemovalAction::trash ? "trash" : "permanent");
        // Still empty: it goes, its leftovers to the Trash with it, so undo makes it again.
        ProjectTree empty;
        // The folder goes, but what reaches the trash is the file found in it, not the folder.
        auto gone =
            Remover::remove(empty.planned(Category::emptyProjects), action, {}, empty.config, std::nullopt, false);
        EXPECT_EQ(gone.removed, std::vector<std::string>{empty.folder});
        EXPECT_FALSE(Files::linkInfo(empty.folder));
        if (action == RemovalAction::trash) {
            ASSERT_EQ(gone.moved.size(), 1u);
            EXPECT_EQ(gone.moved[0].original, empty.folder + "/settings.json");
            // One entry is put back, and the project folder is made again to hold it.
            EXPECT_EQ(Remover::restore(gone.moved, {empty.root}), 1);
            EXPECT_EQ(Files::read(empty.folder + "/settings.json"), "{}");
        } else {
            EXPECT_TRUE(gone.moved.empty());
        }
    }
}

// Two files of the same name pass through the trash, with the trash emptied in between. The first
// clean-up's record then points at a path where the second file now lies, and must not be taken
// for it.
TEST(Remover, UndoAfterTheTrashWasEmptiedLeavesALaterFileOfTheSameNameAlone) {
    Tree t;
    std::string first = t.write("uploads/a/image.png", "first picture");
    std::string second = t.write("uploads/b/image.png", "second picture");
    auto earlier = t.remove({first}, RemovalAction::trash);
    ASSERT_EQ(earlier.moved.size(), 1u);
    EXPECT_EQ(Remover::stillInTrash(earlier.moved), 1);

    // The user empties the Trash; a later clean-up's file of the same name takes the free name.
    ASSERT_TRUE(Files::removeAll(Trash::homeTrash()));
    auto later = t.remove({second}, RemovalAction::trash);
    ASSERT_EQ(later.moved.size(), 1u);
    ASSERT_EQ(later.moved[0].inTrash, earlier.moved[0].inTrash) << "the case to guard against";
    // One more of that name while the Trash holds one: a name of its own that keeps its type.
    std::string third = t.write("uploads/c/image.png", "third picture");
    auto another = t.remove({third}, RemovalAction::trash);
    ASSERT_EQ(another.moved.size(), 1u);
    // The number goes before the extension: with "image.png" taken, the next one is "image.2.png".
    EXPECT_EQ(Paths::name(another.moved[0].inTrash), "image.2.png");

    EXPECT_EQ(Remover::stillInTrash(earlier.moved), 0);
    // A file does stand at the recorded path, so its existence alone isn't proof that it is the
    // one the record means.
    EXPECT_FALSE(Remover::isInTrash(earlier.moved[0]));
    EXPECT_EQ(Remover::restore(earlier.moved, {t.root}), 0);
    EXPECT_FALSE(Files::linkInfo(first)) << "the other file was not moved into the old one's folder";
    EXPECT_EQ(Files::read(later.moved[0].inTrash), "second picture");

    // The record that does belong to the file still works after the failed attempt with the old
    // one.
    EXPECT_EQ(Remover::stillInTrash(later.moved), 1);
    EXPECT_EQ(Remover::restore(later.moved, {t.root}), 1);
    EXPECT_EQ(Files::read(second), "second picture");
}

TEST(Remover, ALongProjectFolderNameIsComparedByItsStart) {
    EXPECT_TRUE(ProjectFolder::isFolderOf("-home-u-work-my-app", "/home/u/work/my-app"));
    // A short name has to match in full: the folder of "my-app2" isn't taken for that of "my-app".
    EXPECT_FALSE(ProjectFolder::isFolderOf("-home-u-work-my-app2", "/home/u/work/my-app"));
    // A slash and 250 letters give a folder name of 251 characters, well past the 200 after which
    // a name is cut.
    const std::string deep = "/" + std::string(250, 'a');
    EXPECT_TRUE(ProjectFolder::isFolderOf(Scanner::folderName(deep).substr(0, 200) + "-1x2y3z", deep))
        << "Claude Code cuts a long name and adds a suffix";
    // The 200th character is a "b" where the path has an "a", so the names differ just before the
    // suffix and don't match.
    EXPECT_FALSE(ProjectFolder::isFolderOf(Scanner::folderName(deep).substr(0, 199) + "b-1x2y3z", deep));
}

namespace {

// Three projects as a scan lists them, all planned as the sheet shows them: old chats of a
// project still worked in (one with its tool output folder), a gone project's chats, and a
// project with only a memory left; and an old Codex session.
struct ScannedProjects {
    // Declared first, as the paths below are built from its home.
    ScanHome h;
    std::string config = h.home + "/.claude";
    std::string app = config + "/projects/" + Scanner::folderName(h.home + "/work/app");
    std::string gone = config + "/projects/" + Scanner::folderName(h.home + "/work/gone");
    std::string notes = config + "/projects/" + Scanner::folderName(h.home + "/work/notes");
    std::string rollout = h.home + "/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-c1.jsonl";
    std::string temp = h.home + "/tmp-claude/" + Scanner::folderName(h.home + "/work/app") + "/closed1";
    RemovalPlan plan;

    // `beforeScan` changes the projects just before the scan, which is made `laterBy` seconds
    // after that (the clock moved on, nothing touched).
    explicit ScannedProjects(const std::function<void(const ScannedProjects&)>& beforeScan = {}, double laterBy = 0) {
        // Files are dated by their age relative to `now`, so it has to be set before the first one
        // is written.
        h.now = Instant::now();
        const double old = 40 * 86400.0;
        // Folders are made for "app" and "notes" but not for "gone", and that absence is what
        // makes the third project a gone one.
        h.folder("work/app");
        h.folder("work/notes");
        const auto chat = [&](const std::string& folder, const std::string& name, const std::string& cwd) {
            // Gives one line of JSON such as {"type":"user","cwd":"<home>/work/app"}. The working
            // folder in it ties the chat to its project.
            const std::string line = R"({"type":"user","cwd":")" + h.home + "/work/" + cwd + R"("})" + "\n";
            h.file(".claude/projects/" + Paths::name(folder) + "/" + name, old, line + line + line);
        };
        chat(app, "a.jsonl", "app");
        // The folder "a" next to "a.jsonl" belongs to the same chat, so the two are planned, and
        // held, together.
        h.file(".claude/projects/" + Paths::name(app) + "/a/tool-results/t.txt", old, "a long output");
        chat(app, "b.jsonl", "app");
        chat(gone, "old.jsonl", "gone");
        h.file(".claude/projects/" + Paths::name(notes) + "/memory/a.md", old, "a note");
        h.file(rollout.substr(h.home.size() + 1), old, "{\"type\":\"session_meta\"}\n");
        // A closed session's temp folder.
        h.file(temp.substr(h.home.size() + 1) + "/tasks/bash-1.output", old, "output");
        // The folders are dated after the file in them, the inner one first, because adding an
        // entry gives its folder a new time.
        h.folder(temp.substr(h.home.size() + 1) + "/tasks", old);
        h.folder(temp.substr(h.home.size() + 1), old);
        // Runs when the projects are complete and before the scan; the plan is still empty then.
        if (beforeScan) beforeScan(*this);
        // Taken from scannedNow, so that changes made after the constructor carry a later time
        // than the scan.
        h.now = scannedNow(h.dir) + laterBy;
        const Scan scan = h.scan();
        plan =
            RemovalPlan::make(scan,
                              {"old:" + Paths::name(app), "gone:" + Paths::name(gone), "memonly:" + Paths::name(notes),
                               "codex-histories:old:", "temp:closed:" + Paths::name(Files::parent(temp))},
                              {}, false);
        // Stands for the list of memories that the user was shown; without it the notes project
        // would have a memory nobody saw.
        plan.memories[notes] = {"a.md"};
    }
    Remover::Result remove(RemovalAction action) const {
        return Remover::remove(plan, action, {}, config, std::nullopt, false);
    }
    // Every file and folder of the projects and of the temp folder, and the Codex session.
    std::vector<std::string> everything() const {
        std::vector<std::string> out{rollout};
        // The iterator gives what lies below the two folders, not the folders themselves.
        for (const auto& folder : {config + "/projects", h.home + "/tmp-claude"})
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
                out.push_back(entry.path().string());
        return out;
    }
};

// Runs `change`, then sets the modification times it moved back to what they were.
void withTimesKept(const std::vector<std::string>& paths, const std::function<void()>& change) {
    std::vector<struct stat> before(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) ASSERT_EQ(::lstat(paths[i].c_str(), &before[i]), 0);
    change();
    for (size_t i = 0; i < paths.size(); ++i) {
        const struct timespec times[2] = {before[i].st_atim, before[i].st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, paths[i].c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
}

} // namespace

// Works on the plan of a real scan and changes the projects afterwards. Changed contents must hold
// a path even if its times were set back, while changes of status alone, such as permissions or a
// hard link, must not. A remover that went by change times alone would fail the second group; one
// that went by modification times alone, the first.
TEST(Remover, ChatsAndMemoriesGoOnlyWhileTheirContentsAreWhatTheScanSaw) {
    struct Case {
        const char* name;
        // Changes the projects after the plan was made; false when this filesystem can't.
        std::function<bool(const ScannedProjects&)> change;
        std::function<std::vector<std::string>(const ScannedProjects&)> held; // changed since the scan
        std::function<void(const ScannedProjects&)> beforeScan = {};
        double scannedLaterBy = 0;
    };
    const auto none = [](const ScannedProjects&) { return std::vector<std::string>{}; };
    // The chat's folder and its transcript are held together, whichever of the two changed.
    const auto chatA = [](const ScannedProjects& p) { return std::vector{p.app + "/a", p.app + "/a.jsonl"}; };
    const Case cases[] = {
        {"nothing changed", [](const ScannedProjects&) { return true; }, none},
        {"an old chat resumed and ended: its transcript grew",
         [](const ScannedProjects& p) {
             append(p.app + "/a.jsonl", "{\"type\":\"user\"}\n");
             return true;
         },
         chatA},
        {"an old chat grew and its time was set back",
         [](const ScannedProjects& p) {
             withTimesKept({p.app + "/a.jsonl"}, [&] { append(p.app + "/a.jsonl", "{\"type\":\"user\"}\n"); });
             return true;
         },
         chatA},
        {"an old chat's folder got new output, the times set back",
         [](const ScannedProjects& p) {
             const std::string results = p.app + "/a/tool-results";
             withTimesKept({results, p.app + "/a"}, [&] { Files::writeAtomically(results + "/new.txt", "output"); });
             // The new file is dated 40 days back as well, like its neighbours, so that its own
             // modification time doesn't give it away.
             p.h.date(results + "/new.txt", 40 * 86400.0);
             return true;
         },
         chatA},
        {"a gone project's chat grew, its time set back",
         [](const ScannedProjects& p) {
             withTimesKept({p.gone + "/old.jsonl"}, [&] { append(p.gone + "/old.jsonl", "{\"type\":\"user\"}\n"); });
             return true;
         },
         [](const ScannedProjects& p) { return std::vector{p.gone}; }},
        {"an old Codex session resumed: its rollout grew",
         [](const ScannedProjects& p) {
             append(p.rollout, "{\"type\":\"turn_context\"}\n");
             return true;
         },
         [](const ScannedProjects& p) { return std::vector{p.rollout}; }},
        {"files dated ahead of the clock, untouched since", [](const ScannedProjects&) { return true; }, none,
         [](const ScannedProjects& p) {
             // Another machine's clock, an archive or a sync tool: an hour ahead of the scan.
             p.h.file(".claude/projects/" + Paths::name(p.gone) + "/notes.txt", -3600, "synced");
             // A negative age is a date ahead of `now`, here by an hour. Later than the scan, it
             // looks like a change made since, though nothing was touched.
             p.h.file(".claude/projects/" + Paths::name(p.app) + "/a/tool-results/ahead.txt", -3600, "output");
         }},
        {"files dated a year ahead, touched last 41 days before the scan", [](const ScannedProjects&) { return true; },
         none,
         [](const ScannedProjects& p) {
             // Restored from an archive, or synced from a machine whose clock runs a year ahead:
             // a closed session's output and an old chat. Both go once the clock tells they are
             // old, not a year from now.
             const double yearAhead = -365 * 86400.0 - 41 * 86400.0;
             // The date lies 365 + 41 = 406 days ahead of the time of writing. The scan is made 41
             // days later, so it still sees the files dated 365 days ahead, but last touched 41
             // days ago.
             p.h.date(p.temp + "/tasks/bash-1.output", yearAhead);
             p.h.date(p.app + "/b.jsonl", yearAhead);
         },
         41 * 86400.0},
        {"a closed session's temp folder got new output, the times set back",
         [](const ScannedProjects& p) {
             withTimesKept({p.temp + "/tasks", p.temp},
                           [&] { Files::writeAtomically(p.temp + "/tasks/bash-2.output", "more"); });
             p.h.date(p.temp + "/tasks/bash-2.output", 40 * 86400.0);
             return true;
         },
         [](const ScannedProjects& p) { return std::vector{p.temp}; }},
        {"status only: access times reset as a backup tool does",
         [](const ScannedProjects& p) {
             for (const auto& path : p.everything()) {
                 struct stat st {};
                 ::lstat(path.c_str(), &st);
                 // The access time moves back by 1000 seconds and the modification time is written
                 // unchanged. The contents are the same, but the change time is new.
                 const struct timespec times[2] = {{st.st_atim.tv_sec - 1000, 0}, st.st_mtim};
                 ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
             }
             return true;
         },
         none},
        {"status only: an extended attribute written",
         [](const ScannedProjects& p) {
             // Not each filesystem takes user attributes. A refusal ends the change with false,
             // and the case is skipped with a note.
             for (const auto& path : p.everything())
                 if (::lsetxattr(path.c_str(), "user.indexed", "1", 1, 0) != 0) return false;
             return true;
         },
         none},
        {"status only: permissions changed",
         [](const ScannedProjects& p) {
             // Flips the read permission for others and leaves the remaining bits as they were, so
             // the mode surely differs from the one at the scan.
             for (const auto& path : p.everything()) {
                 struct stat st {};
                 ::lstat(path.c_str(), &st);
                 ::chmod(path.c_str(), (st.st_mode & 07777) ^ S_IROTH);
             }
             return true;
         },
         none},
        {"status only: a hard-link snapshot",
         [](const ScannedProjects& p) {
             int n = 0;
             Files::makeDirectories(p.h.home + "/snapshot");
             // A hard link raises the file's link count and renews its change time without
             // touching the contents. Folders can't be linked this way and are passed over.
             for (const auto& path : p.everything())
                 if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
                     ::link(path.c_str(), (p.h.home + "/snapshot/" + std::to_string(n++)).c_str());
             return n > 0;
         },
         none},
    };
    for (const auto& each : cases) {
        for (auto action : {RemovalAction::trash, RemovalAction::permanent}) {
            SCOPED_TRACE(std::string(each.name) + (action == RemovalAction::trash ? ", trash" : ", permanent"));
            ScannedProjects p(each.beforeScan, each.scannedLaterBy);
            // Makes sure that the scan planned the seven paths, in this order. Otherwise a path
            // that isn't planned would stay in place and look like one that was held.
            ASSERT_EQ(p.plan.paths, (std::vector{p.app + "/a", p.app + "/a.jsonl", p.app + "/b.jsonl", p.gone, p.notes,
                                                 p.temp, p.rollout}));
            if (!each.change(p)) {
                std::cerr << "skipped \"" << each.name << "\": this filesystem can't do it\n";
                continue;
            }
            const std::vector<std::string> held = each.held(p);
            std::map<std::string, std::vector<std::string>> kept;
            // Lists the parent, as a held path may be a file, and `listing` takes folders.
            for (const auto& path : held) kept[path] = listing(Files::parent(path));

            auto result = p.remove(action);
            std::vector<std::string> removed;
            // What isn't expected to be held is expected to go, in the order of the plan.
            for (const auto& path : p.plan.paths)
                if (std::find(held.begin(), held.end(), path) == held.end()) removed.push_back(path);
            EXPECT_EQ(result.removed, removed);
            EXPECT_EQ(result.held, held);
            EXPECT_EQ(result.heldWhy, std::vector<Remover::Held>(held.size(), Remover::Held::changed));
            EXPECT_TRUE(result.failed.empty());
            for (const auto& path : removed) EXPECT_FALSE(Files::linkInfo(path)) << path;
            for (const auto& path : held) {
                auto now = listing(Files::parent(path));
                // Siblings that went are dropped from the parent's listing before comparing. For
                // the folder "a" the prefix also keeps the line of "a.jsonl", which does no harm,
                // as both are held together.
                std::erase_if(now, [&](const std::string& line) { return !line.starts_with(Paths::name(path)); });
                auto before = kept[path];
                std::erase_if(before, [&](const std::string& line) { return !line.starts_with(Paths::name(path)); });
                EXPECT_EQ(now, before) << path << " stays as it is";
            }
        }
    }
}

// Lets a new chat appear at the last moment, when a folder has been emptied and is about to be
// removed. The folder then stays with the new file in it, and the result reports it as emptied,
// neither removed nor failed nor held.
TEST(Remover, APermanentDeletionThatANewChatInterruptsCountsWhatWentAndKeepsTheNew) {
    struct Case {
        const char* name;
        std::string arrivesIn; // below the planned folder, when it is about to go; "" for the folder itself
    };
    for (const Case& each :
         {Case{"a transcript in the folder", ""}, Case{"a subagent's transcript in a folder inside", "s1/subagents"}}) {
        SCOPED_TRACE(each.name);
        Tree t;
        const std::string folder = t.root + "/.claude/projects/-gone";
        t.write(".claude/projects/-gone/s1.jsonl", std::string(300'000, 'x'));
        t.write(".claude/projects/-gone/s1/subagents/agent-1.jsonl", std::string(100'000, 'y'));
        t.write(".claude/projects/-gone/s1/tool-results/out.txt", "output");
        // Measured before the removal, to be compared with the bytes reported as freed.
        const int64_t before = Remover::sizeOnDisk(folder);
        const std::string arrives = each.arrivesIn.empty() ? folder : folder + "/" + each.arrivesIn;
        const std::string transcript = arrives + "/new-session.jsonl";

        auto result = Remover::remove(t.plan({folder}), RemovalAction::permanent, {}, t.config, std::nullopt, false, {},
                                      {}, [&](const std::string& emptied) {
                                          // The callback is given the folder just emptied. The
                                          // file written now makes the removal of that folder
                                          // fail, as it isn't empty any more, and so the folders
                                          // above it stay too.
                                          if (emptied == arrives) Files::writeAtomically(transcript, "the new chat");
                                      });
        EXPECT_TRUE(result.removed.empty());
        EXPECT_TRUE(result.failed.empty()) << "not “couldn’t be removed”";
        EXPECT_TRUE(result.held.empty());
        EXPECT_EQ(result.emptied, std::vector<std::string>{folder});
        // The whole former size counts, though the folder itself is still there. The new chat's
        // own size isn't taken off.
        EXPECT_EQ(result.bytes, before) << "what it held went";
        EXPECT_EQ(Files::read(transcript), "the new chat");
        std::vector<std::string> left;
        // Folders may remain on the way to the new chat, so just the regular files are collected.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) left.push_back(entry.path().string());
        EXPECT_EQ(left, std::vector<std::string>{transcript}) << "only the new chat is left";
    }
}

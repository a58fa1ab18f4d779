/*
 * Checks that a watch on a folder names the entries that changed in it and notices when the folder
 * itself is gone from its path. Each case runs on a fresh temporary folder and a fresh watch: set
 * up the files, start the watch, make one change, then ask for the changes. Asking uses up what
 * was reported, so a second call has to come back with nothing.
 */
#include "Platform/FolderWatch.h"

#include "Platform/Files.h"
#include "TestSupport/FileEdits.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

namespace {

// Drops the folder of each pair and merges repeats, since one change can report the same name
// several times.
std::set<std::string> namesOf(const FolderWatch::Changes& changes) {
    std::set<std::string> names;
    for (const auto& [folder, name] : changes.named) names.insert(name);
    return names;
}

} // namespace

// Each change to an entry names it, one that leaves the file's size and times as they were
// too; nothing happening names nothing.
TEST(FolderWatch, EveryChangeToAnEntryNamesIt) {
    struct Case {
        const char* name;
        // An ASSERT that fails inside one of these functions leaves only that function; the
        // failure is recorded and the loop goes on.
        std::function<void(const std::string& folder)> change;
        std::set<std::string> named;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, {}},
        {"rewritten in place, its size and times put back",
         [](const std::string& folder) {
             const std::string file = folder + "/1.json";
             struct stat before {};
             // The times must be read before the rewrite so that they can be put back after it.
             ASSERT_EQ(::stat(file.c_str(), &before), 0);
             // "busy" is as long as "idle", so the size stays the same too, and comparing size and
             // modification time would miss this change.
             rewriteInPlace(file, R"({"status":"busy"})");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         },
         {"1.json"}},
        {"written by rename",
         [](const std::string& folder) {
             // The temporary lies in the watched folder as well, so its own name may be reported
             // next to "1.json".
             const std::string temporary = folder + "/.1.json.tmp";
             rewriteInPlace(temporary, "{}");
             ASSERT_EQ(::rename(temporary.c_str(), (folder + "/1.json").c_str()), 0);
         },
         {"1.json"}},
        {"made", [](const std::string& folder) { rewriteInPlace(folder + "/2.json", "{}"); }, {"2.json"}},
        {"removed",
         [](const std::string& folder) { ASSERT_EQ(::unlink((folder + "/1.json").c_str()), 0); },
         {"1.json"}},
        {"its mode changed",
         [](const std::string& folder) { ASSERT_EQ(::chmod((folder + "/1.json").c_str(), 0600), 0); },
         {"1.json"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir dir;
        const std::string folder = dir / "sessions";
        // Written before the watch starts, so that making this file is not itself among the
        // changes.
        dir.write("sessions/1.json", R"({"status":"idle"})");
        FolderWatch watch;
        ASSERT_TRUE(watch.watch(folder));
        EXPECT_TRUE(watch.watches(folder));
        each.change(folder);
        const FolderWatch::Changes changes = watch.changes();
        EXPECT_FALSE(changes.lost);
        const std::set<std::string> named = namesOf(changes);
        // Extra names are accepted here, such as that of a temporary file; only a missing one
        // fails.
        for (const auto& name : each.named) {
            EXPECT_TRUE(named.contains(name)) << name;
        }
        // The loop above checks nothing when no name is expected, so the quiet case needs its own
        // test.
        if (each.named.empty()) {
            EXPECT_TRUE(named.empty());
        }
        for (const auto& [watched, name] : changes.named) EXPECT_EQ(watched, folder);
        // Told once.
        EXPECT_TRUE(watch.changes().named.empty());
    }
}

// A folder removed, moved away, or whose path leads to another since is lost and watched no
// more; one that isn't there, or isn't a folder, can't be watched. The kernel tells of the
// folder itself removed or moved; only a look at its path tells that a parent moved.
TEST(FolderWatch, AFolderThatIsNoLongerWhereItWasIsLost) {
    struct Case {
        const char* name;
        std::function<void(const TempDir& dir)> change;
        bool toldByTheKernel;
    };
    const Case cases[] = {
        {"removed", [](const TempDir& dir) { ASSERT_TRUE(Files::removeAll(dir / "config/sessions")); }, true},
        {"moved away, another made in its place",
         [](const TempDir& dir) {
             // The rename has to come first, to free the path for the new folder. The watched
             // folder lives on as "old", and the one now at the path is a different folder.
             ASSERT_EQ(::rename((dir / "config/sessions").c_str(), (dir / "config/old").c_str()), 0);
             Files::makeDirectories(dir / "config/sessions");
         },
         true},
        {"its parent moved away, another made in its place",
         [](const TempDir& dir) {
             ASSERT_EQ(::rename((dir / "config").c_str(), (dir / "old-config").c_str()), 0);
             Files::makeDirectories(dir / "config/sessions");
         },
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir dir;
        dir.write("config/sessions/1.json", "{}");
        const std::string folder = dir / "config/sessions";
        FolderWatch watch;
        ASSERT_TRUE(watch.watch(folder));
        each.change(dir);
        // `Check::told` asks only for what the kernel reported, without the look at the path that
        // a plain `changes()` adds.
        const bool told = watch.changes(FolderWatch::Check::told).lost;
        EXPECT_EQ(told, each.toldByTheKernel);
        // When only a parent moved, the watch still seems good until the full check finds that the
        // path leads elsewhere.
        if (!told) {
            EXPECT_TRUE(watch.watches(folder));
            EXPECT_TRUE(watch.changes().lost);
        }
        EXPECT_FALSE(watch.watches(folder));
        // The loss is reported once, and the call that reports it also ends the watch.
        EXPECT_FALSE(watch.changes().lost);
        // Taken up again where there is a folder, and told from then on.
        if (Files::isDirectory(folder)) {
            // The two cases that made a new folder get here; after a plain removal there is
            // nothing to watch again.
            ASSERT_TRUE(watch.watch(folder));
            dir.write("config/sessions/2.json", "{}");
            EXPECT_TRUE(namesOf(watch.changes()).contains("2.json"));
        }
    }

    TempDir dir;
    const std::string file = dir.write("file", "");
    FolderWatch watch;
    EXPECT_FALSE(watch.watch(dir / "missing"));
    EXPECT_FALSE(watch.watch(file));
    EXPECT_FALSE(watch.watches(file));
    // A refused watch leaves nothing behind that could later be reported as lost.
    EXPECT_FALSE(watch.changes().lost);
}

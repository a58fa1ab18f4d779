// Swapping install folders: a swap killed before, between or after the exchange leaves a whole
// folder of one version or the other, and the next start tidies the staging it left and nothing
// else, a folder the user made read-only in the old folder included (run as its owner, not as
// root), and tells what it couldn't remove; nothing is tidied while another copy holds the lock;
// the swap program waits for the app to end (a zombie has) and tells the app it starts when the
// swap failed.

#include "Update/FolderSwap.h"

#include "Platform/Files.h"
#include "TestSupport/OwnerPermissions.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using FolderSwap::Step;

struct Holder {
    TempDir dir;
    std::string dest = dir / "opt/tarrow";
    std::string staging = dir / "opt/.tarrow-update-AbC123";
    std::string replacement = staging + "/unpacked/tarrow";

    Holder() {
        makeApp(dest, "1.0");
        makeApp(replacement, "1.1");
    }
    // Read-only with a read-only folder in it, as `chmod -R a-w` leaves it.
    static void makeReadOnly(const std::string& folder) {
        Files::makeDirectories(folder + "/kept");
        Files::writeAtomically(folder + "/kept/notes.txt", "mine", 0444);
        ::chmod((folder + "/kept").c_str(), 0555);
        ::chmod(folder.c_str(), 0555);
    }
    static void makeApp(const std::string& folder, const std::string& version) {
        Files::makeDirectories(folder + "/bin");
        Files::makeDirectories(folder + "/share/tarrow");
        Files::writeAtomically(folder + "/bin/tarrow", "app " + version, 0755);
        Files::writeAtomically(folder + "/share/tarrow/version", version);
    }
    // The version of the whole app at `folder`; none when any part is missing or they differ.
    static std::optional<std::string> version(const std::string& folder) {
        const std::optional<std::string> app = Files::read(folder + "/bin/tarrow");
        const std::optional<std::string> version = Files::read(folder + "/share/tarrow/version");
        if (!app || !version || *app != "app " + *version) return std::nullopt;
        return version;
    }
    std::vector<std::string> beside() const {
        std::vector<std::string> names = Files::list(dir / "opt");
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Runs the swap in a child process that is killed with SIGKILL when it reaches `killAt`.
void swapKilledAt(const Holder& holder, std::optional<Step> killAt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FolderSwap::swap(holder.dest, holder.replacement, [killAt](Step step) {
            if (step == killAt) ::raise(SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (killAt) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(FolderSwap, AKillAtAnyStepLeavesAWholeFolderAndTheNextStartTidiesUp) {
    struct Case {
        const char* what;
        std::optional<Step> killAt;
        const char* version;
        bool readOnlyFolder; // in the old folder: the user made one read-only
    };
    const std::vector<Case> cases = {
        {"before the exchange", Step::started, "1.0", false},
        {"between the exchange and the removal", Step::exchanged, "1.1", false},
        {"after the removal", Step::removed, "1.1", false},
        {"never", std::nullopt, "1.1", false},
        {"between the exchange and the removal, a read-only folder in the old one", Step::exchanged, "1.1", true},
        {"never, a read-only folder in the old one", std::nullopt, "1.1", true},
    };
    for (const Case& c : cases) {
        Holder holder;
        if (c.readOnlyFolder) Holder::makeReadOnly(holder.dest + "/share");
        OwnerPermissions asOwner;
        swapKilledAt(holder, c.killAt);
        EXPECT_EQ(Holder::version(holder.dest), c.version) << c.what;
        if (!c.killAt) {
            EXPECT_EQ(holder.beside(), std::vector<std::string>{"tarrow"}) << c.what << ": the swap's own removal";
        }
        const std::optional<FolderSwap::Leftover> left = FolderSwap::tidy(holder.dest);
        EXPECT_FALSE(left) << c.what << ": " << left.value_or(FolderSwap::Leftover{}).folder;
        EXPECT_EQ(Holder::version(holder.dest), c.version) << c.what;
        EXPECT_EQ(holder.beside(), std::vector<std::string>{"tarrow"}) << c.what;
    }
}

TEST(FolderSwap, AMissingNewFolderChangesNothing) {
    Holder holder;
    Files::removeAll(holder.replacement);
    EXPECT_EQ(FolderSwap::swap(holder.dest, holder.replacement), ENOENT);
    EXPECT_EQ(Holder::version(holder.dest), "1.0");
}

// Only the staging a kill left (the app's or install.sh's) goes; whatever else sits beside the
// folder is the user's, a kept previous version named tarrow.old included.
TEST(FolderSwap, StartTidiesOnlyTheStagingAKillLeft) {
    struct Case {
        const char* what;
        std::function<void(const Holder&)> leave;
        std::vector<std::string> beside;
    };
    const std::vector<Case> cases = {
        {"an update killed while unpacking", [](const Holder&) {}, {"tarrow"}},
        {"install.sh killed while copying",
         [](const Holder& h) { Holder::makeApp(h.dir / "opt/.tarrow-install-Xy12Zq/tarrow", "1.1"); },
         {"tarrow"}},
        {"a user's previous version, with notes",
         [](const Holder& h) {
             Holder::makeApp(h.dest + ".old", "0.9");
             Files::writeAtomically(h.dest + ".old/notes.txt", "mine");
         },
         {"tarrow", "tarrow.old"}},
        {"a user's previous version, as released",
         [](const Holder& h) { Holder::makeApp(h.dest + ".old", "0.9"); },
         {"tarrow", "tarrow.old"}},
        {"a user's notes under that name",
         [](const Holder& h) {
             Files::makeDirectories(h.dest + ".old");
             Files::writeAtomically(h.dest + ".old/notes.txt", "mine");
         },
         {"tarrow", "tarrow.old"}},
        {"an old folder with a read-only folder in it, left by a swap killed before removing it",
         [](const Holder& h) { Holder::makeReadOnly(h.replacement + "/share"); },
         {"tarrow"}},
        {"a read-only staging folder", [](const Holder& h) { ::chmod(h.staging.c_str(), 0500); }, {"tarrow"}},
    };
    for (const Case& c : cases) {
        Holder holder;
        c.leave(holder);
        const std::optional<std::string> notes = Files::read(holder.dest + ".old/notes.txt");
        const std::optional<std::string> kept = Holder::version(holder.dest + ".old");
        OwnerPermissions asOwner;
        const std::optional<FolderSwap::Leftover> left = FolderSwap::tidy(holder.dest);
        EXPECT_FALSE(left) << c.what << ": " << left.value_or(FolderSwap::Leftover{}).folder;
        EXPECT_EQ(holder.beside(), c.beside) << c.what;
        EXPECT_EQ(Holder::version(holder.dest), "1.0") << c.what;
        EXPECT_EQ(Files::read(holder.dest + ".old/notes.txt"), notes) << c.what;
        EXPECT_EQ(Holder::version(holder.dest + ".old"), kept) << c.what;
    }
}

// What stays is told: a folder in the staging that is another user's can't be opened up.
TEST(FolderSwapAsRoot, ATidyTellsOfTheStagingItCouldNotRemove) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    Holder holder;
    const std::string theirs = holder.replacement + "/share";
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ::chmod(theirs.c_str(), 0555);
    {
        OwnerPermissions asOwner;
        const std::optional<FolderSwap::Leftover> left = FolderSwap::tidy(holder.dest);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->folder, holder.staging);
        EXPECT_EQ(left->error, EACCES);
        EXPECT_EQ(Holder::version(holder.dest), "1.0");
    }
    EXPECT_FALSE(FolderSwap::tidy(holder.dest)) << "root removes it";
}

TEST(FolderSwap, NothingIsTidiedWhileAnotherCopyHoldsTheLock) {
    Holder holder;
    {
        std::optional<FolderSwap::Lock> other = FolderSwap::Lock::tryTake(holder.dest);
        ASSERT_TRUE(other);
        EXPECT_FALSE(FolderSwap::Lock::tryTake(holder.dest)) << "one copy at a time";
        Holder::makeApp(holder.dir / "opt/.tarrow-install-Xy12Zq/tarrow", "1.1");
        FolderSwap::tidy(holder.dest);
        EXPECT_EQ(Holder::version(holder.replacement), "1.1") << "its staging is in use";
        EXPECT_EQ(Holder::version(holder.dir / "opt/.tarrow-install-Xy12Zq/tarrow"), "1.1") << "install.sh's too";
    }
    FolderSwap::tidy(holder.dest);
    EXPECT_EQ(holder.beside(), std::vector<std::string>{"tarrow"});
}

} // namespace

namespace {

// The swap program run in a child process for the app `pid`; what the app it starts records, or
// none when the program hasn't ended within 20 s (it is then killed).
std::optional<std::string> finishUpdateFor(Holder& holder, pid_t pid) {
    // The old and the new app record their version and the swap's failure when there is one.
    for (const auto& [folder, version] : {std::pair{holder.dest, "1.0"}, std::pair{holder.replacement, "1.1"}})
        if (Files::isDirectory(folder))
            Files::writeAtomically(folder + "/bin/tarrow",
                                   std::string("#!/bin/sh\necho \"") + version + " $" + FolderSwap::failureVariable +
                                       "\" > '" + (holder.dir / "started") + "'\n",
                                   0755);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        std::string pidText = std::to_string(pid);
        char* argv[] = {const_cast<char*>("tarrow-swap"), pidText.data(), holder.dest.data(), holder.replacement.data(),
                        nullptr};
        ::_exit(FolderSwap::finishUpdate(4, argv));
    }
    for (int waited = 0; waited < 2'000; ++waited) {
        int status = 0;
        if (::waitpid(swapper, &status, WNOHANG) == swapper) return Files::read(holder.dir / "started");
        ::usleep(10'000);
    }
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    return std::nullopt;
}

} // namespace

TEST(FolderSwap, TheSwapProgramStartsTheAppOnceTheOldOneHasEnded) {
    struct Case {
        const char* what;
        bool zombie; // the app's launcher hasn't collected it
        bool missingNewFolder;
        const char* started; // what the app it started recorded
    };
    const std::vector<Case> cases = {
        {"an app collected by its launcher", false, false, "1.1 \n"},
        {"an app its launcher hasn't collected", true, false, "1.1 \n"},
        {"a swap that fails starts the old app and tells it why", false, true, "1.0 No such file or directory\n"},
    };
    for (const Case& c : cases) {
        Holder holder;
        if (c.missingNewFolder) Files::removeAll(holder.replacement);
        const pid_t app = ::fork();
        if (app == 0) ::_exit(0);
        if (!c.zombie) ::waitpid(app, nullptr, 0);
        EXPECT_EQ(finishUpdateFor(holder, app), c.started) << c.what;
        if (c.zombie) ::waitpid(app, nullptr, 0);
    }
}

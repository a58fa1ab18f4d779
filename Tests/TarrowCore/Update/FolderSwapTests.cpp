// Swapping install folders: a swap killed before, between or after the exchange leaves a whole
// folder of one version or the other, and the next start tidies what it left; an older copy's
// half-done swap is repaired; nothing is tidied while another copy holds the lock.

#include "Update/FolderSwap.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    };
    const std::vector<Case> cases = {
        {"before the exchange", Step::started, "1.0"},
        {"between the exchange and the removal", Step::exchanged, "1.1"},
        {"after the removal", Step::removed, "1.1"},
        {"never", std::nullopt, "1.1"},
    };
    for (const Case& c : cases) {
        Holder holder;
        swapKilledAt(holder, c.killAt);
        EXPECT_EQ(Holder::version(holder.dest), c.version) << c.what;
        FolderSwap::tidy(holder.dest);
        EXPECT_EQ(Holder::version(holder.dest), c.version) << c.what;
        EXPECT_EQ(holder.beside(), std::vector<std::string>{"tarrow"}) << c.what;
    }
}

TEST(FolderSwap, AMissingNewFolderChangesNothing) {
    Holder holder;
    Files::removeAll(holder.replacement);
    EXPECT_FALSE(FolderSwap::swap(holder.dest, holder.replacement));
    EXPECT_EQ(Holder::version(holder.dest), "1.0");
}

TEST(FolderSwap, AnOlderCopysHalfDoneSwapIsRepaired) {
    // Killed between its two moves: the folder aside, nothing in its place.
    Holder between;
    ::rename(between.dest.c_str(), (between.dest + ".old").c_str());
    FolderSwap::tidy(between.dest);
    EXPECT_EQ(Holder::version(between.dest), "1.0");
    EXPECT_EQ(between.beside(), std::vector<std::string>{"tarrow"});

    // Killed before removing the old folder: the new one is in place.
    Holder after;
    ::rename(after.dest.c_str(), (after.dest + ".old").c_str());
    ::rename(after.replacement.c_str(), after.dest.c_str());
    FolderSwap::tidy(after.dest);
    EXPECT_EQ(Holder::version(after.dest), "1.1");
    EXPECT_EQ(after.beside(), std::vector<std::string>{"tarrow"});

    // A folder of the user's that happens to carry the name is not the app's.
    Holder mine;
    Files::removeAll(mine.staging);
    Files::makeDirectories(mine.dest + ".old/notes");
    FolderSwap::tidy(mine.dest);
    EXPECT_TRUE(Files::isDirectory(mine.dest + ".old/notes"));
}

TEST(FolderSwap, NothingIsTidiedWhileAnotherCopyHoldsTheLock) {
    Holder holder;
    {
        std::optional<FolderSwap::Lock> other = FolderSwap::Lock::tryTake(holder.dest);
        ASSERT_TRUE(other);
        EXPECT_FALSE(FolderSwap::Lock::tryTake(holder.dest)) << "one copy at a time";
        FolderSwap::tidy(holder.dest);
        EXPECT_EQ(Holder::version(holder.replacement), "1.1") << "its staging is in use";
    }
    FolderSwap::tidy(holder.dest);
    EXPECT_EQ(holder.beside(), std::vector<std::string>{"tarrow"});
}

} // namespace

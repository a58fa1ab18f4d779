// The setup lock's folder: made for the lock where it is missing, gone again with the lock
// when nothing was put in it, and never left to two holders at once.

#include "Setup/SetupLock.h"

#include "Platform/Files.h"
#include "TestSupport/FolderState.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

ClaudePaths pathsIn(const std::string& home) {
    return {home, home + "/.claude", home + "/.config/Claude", home + "/.local/share/Tarrow"};
}

// Whether a process other than this one could take the lock on `folder` now.
bool lockable(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

// Whether this process waits for a file lock, as /proc/locks shows a waiter ("N: -> FLOCK …").
bool waitingForALock() {
    std::istringstream locks(Files::read("/proc/locks").value_or(""));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, mode, holder;
        fields >> number >> arrow >> kind >> advisory >> mode >> holder;
        if (arrow == "->" && holder == std::to_string(::getpid())) return true;
    }
    return false;
}

TEST(SetupLock, TheFoldersItMadeGoWithItUnlessSomethingWasPutIn) {
    TempDir home;
    const ClaudePaths paths = pathsIn(home.path());
    {
        const SetupLock lock(paths);
        EXPECT_TRUE(Files::exists(home / ".local/share"));
        EXPECT_FALSE(lockable(home / ".local/share"));
    }
    EXPECT_EQ(folderState(home.path()), (std::map<std::string, std::string>{}));

    // Something put in the folder keeps it, and the folders above it.
    {
        const SetupLock lock(paths);
        Files::makeDirectories(paths.supportDir);
    }
    EXPECT_TRUE(Files::exists(paths.supportDir));

    // A folder that was there before is never removed, empty or not.
    TempDir other;
    Files::makeDirectories(other / ".local/share");
    { const SetupLock lock(pathsIn(other.path())); }
    EXPECT_TRUE(Files::exists(other / ".local/share"));
}

// A lock that waited while its holder removed the folder holds the folder made again: an
// install waiting for an uninstall that found nothing still keeps out the next one.
TEST(SetupLock, AWaiterWhoseFolderWentLocksTheOneMadeAgain) {
    TempDir home;
    const ClaudePaths paths = pathsIn(home.path());
    std::atomic<bool> locked{false}, release{false};
    std::thread waiter;
    {
        const SetupLock first(paths);
        waiter = std::thread([&] {
            const SetupLock second(paths);
            locked = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!waitingForALock() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(waitingForALock()) << "the second lock never waited";
        EXPECT_FALSE(locked);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!locked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(locked);
    EXPECT_TRUE(Files::exists(home / ".local/share"));
    EXPECT_FALSE(lockable(home / ".local/share")) << "the folder at the path is nobody's";
    release = true;
    waiter.join();
    EXPECT_EQ(folderState(home.path()), (std::map<std::string, std::string>{}));
}

} // namespace

/*
 * Tests how a run finds out through a socket file whether it is the first, and where that file
 * lies by default. The claims use a socket in a temporary folder, so an app already running on the
 * machine is not disturbed. Two instances in one process stand for two runs.
 */
#include "Model/SingleInstance.h"

#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

TEST(SingleInstance, ALaterRunAsksTheFirstToShowItselfAndStops) {
    TempDir dir;
    QString socket = QString::fromStdString(dir / "tarrow.socket");
    SingleInstance first(socket);
    ASSERT_TRUE(first.claim());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(socket);
    EXPECT_FALSE(second.claim());
    // The first instance lives on this same thread, so it hears the second only while the event
    // loop turns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, Patience::milliseconds));
}

TEST(SingleInstance, ASocketLeftByACrashedRunIsTakenOver) {
    TempDir dir;
    QString socket = QString::fromStdString(dir / "tarrow.socket");
    // A plain file at the socket's path plays the leftover: something is there, but nobody
    // answers.
    dir.write("tarrow.socket", "left behind");
    SingleInstance only(socket);
    EXPECT_TRUE(only.claim());
}

// A runtime folder named by a relative path counts as unset: the socket would lie below
// wherever the app was started.
TEST(SingleInstance, ARelativeRuntimeFolderCountsAsUnset) {
    TempDir dir;
    std::filesystem::create_directory(dir / "runtime");
    const std::string temporary = QDir::tempPath().toStdString() + "/tarrow-" + std::to_string(::getuid()) + ".socket";
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", (dir / "runtime").c_str());
        EXPECT_EQ(SingleInstance::standardSocket().toStdString(), dir / "runtime/tarrow.socket");
    }
    const auto testCwd = std::filesystem::current_path();
    // From here "runtime" names a folder that exists, so it is turned down for being relative and
    // not for being missing.
    std::filesystem::current_path(dir.path());
    for (const char* relative : {"runtime", "./runtime"}) {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", relative);
        EXPECT_EQ(SingleInstance::standardSocket().toStdString(), temporary) << relative;
    }
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(testCwd);
}

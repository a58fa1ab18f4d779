// The app ended by a signal (logout's SIGHUP, Ctrl+C's SIGINT, kill's SIGTERM) quits as its
// Quit does: the demo's folder, the single-instance socket and its lock file are gone, and
// the demo left the home folder as it found it.

#include "Platform/Files.h"
#include "TestSupport/BuildPaths.h"
#include "TestSupport/FolderState.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>

namespace {

struct Signal {
    int number;
    const char* name;
};

TEST(QuitSignals, EachSignalQuitsTheDemoAndLeavesNothingBehind) {
    for (const Signal& s : {Signal{SIGTERM, "SIGTERM"}, Signal{SIGINT, "SIGINT"}, Signal{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        const std::string home = dir / "home";
        const std::string runtime = dir / "runtime";
        QDir().mkpath(QString::fromStdString(home + "/.config/Tarrow"));
        QDir().mkpath(QString::fromStdString(runtime));
        ::chmod(runtime.c_str(), 0700);
        // The user's own settings, readable by others as many files are: the demo must
        // neither rewrite them nor change their mode.
        const std::string settings = dir.write("home/.config/Tarrow/settings.json", R"({"refreshSeconds": 5})");
        ::chmod(settings.c_str(), 0644);
        const auto before = folderState(home);
        const std::string input = dir.write("stdin", "");
        const std::vector<std::string> environment = environmentWith({
            "HOME=" + home,
            "XDG_RUNTIME_DIR=" + runtime,
            "CLAUDE_CONFIG_DIR=",
            "CODEX_HOME=",
            "QT_QPA_PLATFORM=offscreen",
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus"),
            "ASAN_OPTIONS=detect_leaks=0",
        });
        const std::string app = BuildPaths::appProgram();
        const pid_t pid = startProgram(app, {app, "--demo"}, input, dir / "output", environment);
        ASSERT_GT(pid, 0);
        // Running: the socket listens and the demo has written its files. However slowly it
        // starts, until then or until it has ended; the test's time limit names one that does
        // neither.
        const QDir folder(QString::fromStdString(runtime));
        const auto running = [&] {
            return folder.exists(QStringLiteral("tarrow.socket")) &&
                   !folder.entryList({QStringLiteral("tarrow-demo-*")}, QDir::Dirs).isEmpty();
        };
        const bool started =
            QTest::qWaitFor([&] { return running() || programEnded(pid); }, std::numeric_limits<int>::max()) &&
            running();
        ::kill(pid, s.number);
        const int status = waitForProgram(pid);
        ASSERT_TRUE(started);
        EXPECT_EQ(status, 0) << Files::read(dir / "output").value_or("");
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(folderState(home), before);
    }
}

} // namespace

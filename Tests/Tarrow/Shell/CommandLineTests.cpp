// The app's command line: help and version print and end, mistakes end with the usage and
// status 2, and the app itself answers them before it touches a window system; with Tarrow
// already running, only a plain start brings it forward.

#include "Shell/CommandLine.h"

#include "Model/SingleInstance.h"

#include "TestSupport/BuildPaths.h"
#include "TestSupport/Patience.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/UnlistedAccount.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

TEST(CommandLine, HelpVersionAndMistakes) {
    struct Case {
        QStringList arguments;
        std::optional<int> status;
        QString outStart; // what standard output starts with
        QString errStart; // what standard error starts with
    };
    const QString usage = QStringLiteral("Usage: tarrow [options]\n");
    const std::vector<Case> cases = {
        {{"tarrow"}, std::nullopt, {}, {}},
        {{"tarrow", "--help"}, 0, usage, {}},
        {{"tarrow", "-h"}, 0, usage, {}},
        {{"tarrow", "--version"}, 0, "Tarrow 1.2.3\n", {}},
        {{"tarrow", "-v"}, 0, "Tarrow 1.2.3\n", {}},
        {{"tarrow", "--frobnicate"}, 2, {}, "tarrow: Unknown option 'frobnicate'.\n" + usage},
        {{"tarrow", "stray"}, 2, {}, QString::fromUtf8("tarrow: unexpected argument ‘stray’.\n") + usage},
        {{"tarrow", "--demo"}, 1, {}, "tarrow: this build has no demonstration data (--demo).\n"},
        // Qt's own options are left to the application object.
        {{"tarrow", "-platform", "offscreen", "-style", "Fusion", "-reverse"}, std::nullopt, {}, {}},
        // The tour needs a folder, and an option after it is none.
        {{"tarrow", "--snapshot"}, 2, {}, "tarrow: Missing value after '--snapshot'.\n" + usage},
        {{"tarrow", "--snapshot", "--demo"},
         2,
         {},
         "tarrow: --snapshot needs the folder to save the screenshots in.\n" + usage},
        {{"tarrow", "--snapshot", ""},
         2,
         {},
         "tarrow: --snapshot needs the folder to save the screenshots in.\n" + usage},
        {{"tarrow", "--snapshot", "shots"}, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Answer answer = CommandLine::read(c.arguments, "1.2.3", false);
        EXPECT_EQ(answer.exitStatus, c.status);
        EXPECT_TRUE(answer.out.startsWith(c.outStart)) << answer.out.toStdString();
        EXPECT_TRUE(answer.err.startsWith(c.errStart)) << answer.err.toStdString();
        EXPECT_EQ(answer.out.isEmpty(), c.outStart.isEmpty());
        EXPECT_EQ(answer.err.isEmpty(), c.errStart.isEmpty());
    }
    const QString help = CommandLine::read({"tarrow", "--help"}, "1.2.3", false).out;
    for (const char* option : {"--help", "--version", "--demo"}) EXPECT_TRUE(help.contains(option)) << option;
    EXPECT_FALSE(help.contains("platform"));
    EXPECT_EQ(CommandLine::read({"tarrow", "--demo"}, "1.2.3", true).exitStatus, std::nullopt);
}

TEST(CommandLine, SnapshotFolder) {
    struct Case {
        QStringList arguments;
        std::optional<QString> folder;
    };
    const std::vector<Case> cases = {
        {{"tarrow"}, std::nullopt},
        {{"tarrow", "--demo"}, std::nullopt},
        {{"tarrow", "--snapshot", "~/shots/../x y"}, QStringLiteral("~/shots/../x y")}, // taken unchanged
        {{"tarrow", "--snapshot", "first", "--demo", "--snapshot", "second"}, QStringLiteral("first")},
        {{"tarrow", "--snapshot=shots"}, QStringLiteral("shots")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Answer answer = CommandLine::read(c.arguments, "1.2.3", true);
        EXPECT_EQ(answer.exitStatus, std::nullopt);
        EXPECT_EQ(answer.snapshotFolder, c.folder);
    }
}

// However the option is spelt, the parser's answer is the one the app follows: the model and
// the tour never look at the raw words again.
TEST(CommandLine, DemoIsTheParsersAnswer) {
    struct Case {
        QStringList arguments;
        bool demo;
    };
    const std::vector<Case> cases = {
        {{"tarrow"}, false},
        {{"tarrow", "--demo"}, true},
        {{"tarrow", "-demo"}, true},
        {{"tarrow", "--snapshot", "shots", "-demo"}, true},
        {{"tarrow", "--snapshot", "-demo"}, false}, // refused: no folder
        {{"tarrow", "--snapshot", "demo"}, false},  // a folder named demo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine::Answer answer = CommandLine::read(c.arguments, "1.2.3", true);
        EXPECT_EQ(answer.demo, c.demo);
    }
    EXPECT_EQ(CommandLine::read({"tarrow", "-demo"}, "1.2.3", false).exitStatus, 1);
}

// The program itself, with no display to open: it answers and ends without trying one.
TEST(CommandLine, TheAppAnswersBeforeItOpensAWindow) {
    TempDir home;
    const std::string input = home.write("stdin", "");
    const std::vector<std::string> environment = environmentWith(
        {"HOME=" + home.path(), "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=", "ASAN_OPTIONS=detect_leaks=0"});
    const std::string app = BuildPaths::appProgram();
    struct Case {
        std::string argument;
        int status;
        std::string outputStart;
    };
    for (const Case& c : std::vector<Case>{{"--help", 0, "Usage: Tarrow [options]\n"},
                                           {"--version", 0, "Tarrow " TARROW_VERSION "\n"},
                                           {"--no-such-option", 2,
                                            "Tarrow: Unknown option 'no-such-option'.\n"
                                            "Usage: Tarrow [options]\n"}}) {
        SCOPED_TRACE(c.argument);
        const ProgramRun run = runProgram(app, {app, c.argument}, input, environment);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output.substr(0, c.outputStart.size()), c.outputStart) << run.output;
    }
}

// Without a home folder (no HOME, or one that is not a full path, and an account /etc/passwd
// doesn't list: a container's arbitrary user id) the app says what is missing and starts
// nothing, least of all its folders below the one it was started in.
TEST(CommandLineAsRoot, WithoutAHomeFolderTheAppStartsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the app as a user /etc/passwd doesn’t list";
    ASSERT_FALSE(listedIn("/etc/passwd", unlistedAccount)) << unlistedAccount << " is listed";
    TempDir dir;
    const std::string here = dir / "here";
    ASSERT_TRUE(Files::makeDirectories(here));
    ASSERT_EQ(::chown(dir.path().c_str(), unlistedAccount, unlistedAccount), 0);
    ASSERT_EQ(::chown(here.c_str(), unlistedAccount, unlistedAccount), 0);
    const std::string input = dir.write("stdin", "");
    const std::string app = BuildPaths::appProgram();
    for (const char* home : {static_cast<const char*>(nullptr), "", "home"}) {
        SCOPED_TRACE(home ? "HOME \"" + std::string(home) + "\"" : "HOME unset");
        // No display either: an app that went on would end at its first window.
        std::vector<std::string> environment;
        for (const auto& entry :
             environmentWith({"QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=", "ASAN_OPTIONS=detect_leaks=0"}))
            if (!entry.starts_with("HOME=")) environment.push_back(entry);
        if (home) environment.push_back(std::string("HOME=") + home);
        const ProgramRun run = runUnlisted(app, {app}, input, environment, here);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "Tarrow: No home folder: HOME isn\u2019t set to a full path, and user " +
                                  std::to_string(unlistedAccount) +
                                  " has no home folder on record. Nothing was started.\n");
        EXPECT_EQ(Files::list(here), std::vector<std::string>{});
    }
}

// With Tarrow running, a plain start brings it forward and ends; the demo and the tour, runs
// of their own, say the running one must be closed and end with status 1 without touching it.
TEST(CommandLine, WhileTheAppRunsOnlyAPlainStartBringsItForward) {
    TempDir home;
    const std::string runtime = home / "runtime";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.c_str());
    SingleInstance running(SingleInstance::standardSocket());
    ASSERT_TRUE(running.claim());
    QSignalSpy shown(&running, &SingleInstance::showRequested);

    const std::string input = home.write("stdin", "");
    const std::vector<std::string> environment =
        environmentWith({"HOME=" + home.path(), "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen",
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus"), "ASAN_OPTIONS=detect_leaks=0"});
    const std::string app = BuildPaths::appProgram();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
    };
    // The plain start comes last: its request, the one awaited, follows any the others made.
    const Case cases[] = {
        {{"--demo"}, 1, "Tarrow: Tarrow? is already running; quit it to see the demo.\n"},
        {{"--snapshot", home / "shots"}, 1, "Tarrow: Tarrow? is already running; quit it to take the screenshots.\n"},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "plain" : c.arguments.front());
        std::vector<std::string> arguments{app};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = runProgram(app, arguments, input, environment);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.output, c.output);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 1; }, Patience::milliseconds));
    EXPECT_EQ(shown.count(), 1) << "only the plain start asked for the window";
    EXPECT_FALSE(std::filesystem::exists(home / "shots"));
}

} // namespace

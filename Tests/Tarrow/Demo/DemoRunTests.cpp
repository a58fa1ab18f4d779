// The app started as "--demo" is (the model over the real monitor, the shell and its main
// window, offscreen): the model holds the made-up picture and nothing of this machine, and
// refreshes, volume deletion and pausing change none of it. With TARROW_SCREENSHOT_DIR set,
// every screen of the main window at three sizes in light and dark, to look at.

#include "Tarrow/Demo/DemoApp.h"
#include "Tarrow/Model/Drain.h"

#include "Demo/DemoPicture.h"

#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/OffGuiThread.h"
#include "Model/Settings.h"
#include "Screens/Settings/SetupSheetScreen.h"
#include "Screens/Settings/SetupSheetView.h"
#include "Shell/AppController.h"
#include "Shell/MainWindow/DetailToolbar.h"
#include "Shell/MainWindow/LiveIndicator.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Storage/StorageModel.h"

#include "Platform/ProcessInfo.h"
#include "Setup/Uninstaller.h"
#include "TestSupport/FolderState.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TempDir.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Remover.h"
#include "ZovazozErar/Scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkReply>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

// The home with whatever the demo's settings hold written out: a change saved by mistake
// reaches the file only once changes settle, after a check made at once would have looked.
std::map<std::string, std::string> homeOnceSaved(DemoApp& app, const std::string& home) {
    app.settings->flush();
    return folderState(home);
}

TEST(DemoRun, TheModelHoldsTheDemoAndNothingOfThisMachine) {
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    std::string demoFiles;
    {
        DemoApp app(QString::fromStdString(runtime.path()));
        AppModel& model = *app.model;
        demoFiles = app.folder->path();
        EXPECT_EQ(std::filesystem::path(demoFiles).parent_path(), runtime.path());
        EXPECT_TRUE(std::filesystem::exists(app.folder->codexFolder() + "/session_index.jsonl"));

        const ActivitySnapshot before = model.activity();
        EXPECT_EQ(before.sessions.size(), 5u);
        EXPECT_EQ(before.codexSessions.size(), 2u);
        EXPECT_EQ(model.machine().home, "/home/demo");
        EXPECT_EQ(model.machine().processorCount, 16);
        EXPECT_TRUE(model.timerIntervals().empty()) << "nothing is monitored";
        // Every process shown is a made-up one.
        for (const auto& list : {before.topCPU, before.topMemory})
            for (const ProcessEntry& entry : list) EXPECT_FALSE(ProcessInfo::couldExist(entry.pid)) << entry.pid;
        for (const SessionInfo& session : before.sessions) EXPECT_FALSE(ProcessInfo::couldExist(session.live.pid));
        for (int32_t pid : before.claudePIDs) EXPECT_FALSE(ProcessInfo::couldExist(pid)) << pid;
        EXPECT_FALSE(before.claudePIDs.contains(static_cast<int32_t>(::getpid())));

        // Refreshes, deleting a volume and pausing change nothing.
        const Volumes::Scan volumes = *model.volumeScan();
        const std::optional<Aggregate> usage = model.agg();
        model.refreshActivity(true);
        model.refreshEnvironments(true);
        model.refreshUsage();
        model.refreshVolumes();
        model.deleteVolumes({volumes.volumes.front()});
        model.setIsPaused(true);
        model.setIsPaused(false);
        // Nor is anything written into a made-up project folder.
        const std::string project = app.dir / "data-pipeline";
        std::filesystem::create_directory(project);
        model.performContainerHook(ContainerHookRequest{QUuid::createUuid(), project, "data-pipeline", false});
        EXPECT_FALSE(std::filesystem::exists(project + "/.claude"));
        // Whatever they started has run and handed its result back.
        drain(model);
        OffGuiThread::settle();
        EXPECT_EQ(model.activity().sessions, before.sessions);
        EXPECT_EQ(model.activity().date, before.date);
        EXPECT_EQ(model.volumeScan()->volumes, volumes.volumes);
        EXPECT_EQ(model.agg(), usage);
        EXPECT_FALSE(model.volumesDeleting());
    }
    EXPECT_FALSE(std::filesystem::exists(demoFiles)) << "the demo's files go when the app quits";
}

// What the screens say of the demo agrees with what they show: its made-up Docker listed
// its volumes and their containers (so unused ones may be chosen), Codex was found in the
// demo user's folder and is on, and the toolbar offers no live updates to pause.
TEST(DemoRun, TheScreensSayWhatTheDemoShows) {
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    DemoApp app(QString::fromStdString(runtime.path()));
    AppModel& model = *app.model;
    ASSERT_TRUE(model.volumeScan());
    EXPECT_TRUE(model.volumeScan()->listed);
    EXPECT_TRUE(model.volumeScan()->usersKnown);
    EXPECT_TRUE(model.codexEnabled());
    EXPECT_TRUE(model.codexAvailable());
    EXPECT_EQ(model.codexBeta(), true);
    EXPECT_EQ(model.machine().codexHome, "/home/demo/.codex");
    EXPECT_EQ(app.shell->settingsDesktop(nullptr).codexHome, "/home/demo/.codex");
    MainWindow* window = app.shell->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->toolbar()->liveIndicator()->text().startsWith("Demo"); },
                                Patience::milliseconds));
    EXPECT_EQ(window->toolbar()->liveIndicator()->text(), QString::fromUtf8("Demo · made-up data"));
    EXPECT_FALSE(window->toolbar()->pauseButton()->isEnabled());
}

TEST(DemoRun, TheSetupSheetShowsTheDemoUsersFolders) {
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    DemoApp app(QString::fromStdString(runtime.path()));
    EXPECT_EQ(app.model->paths().home, "/home/demo");
    // As if the hook were not in, so that the sheet tells of Claude Code's folder too.
    app.model->setHookInstalled(false);
    const std::unique_ptr<SetupSheetView> sheet(setupSheet(*app.model));
    // The preview is there at once; the model reads the made-up user's settings file off the
    // GUI thread.
    EXPECT_NE(sheet->shown().preview.indexOf("'/home/demo/.local/share/Tarrow/hook/tarrow-hook'"), -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->shown().settingsNote.has_value(); }, Patience::milliseconds));
    const SetupSheetViewModel& shown = sheet->shown();
    EXPECT_NE(shown.preview.indexOf("'/home/demo/.local/share/Tarrow/hook/tarrow-hook'"), -1)
        << shown.preview.toStdString();
    EXPECT_EQ(shown.preview.indexOf(QString::fromStdString(app.dir.path())), -1) << shown.preview.toStdString();
    EXPECT_TRUE(shown.changeIntro.contains(" ~/.claude/settings.json,")) << shown.changeIntro.toStdString();
    EXPECT_TRUE(shown.settingsNote->text.startsWith(QString::fromUtf8("There\u2019s no ~/.claude folder yet")))
        << shown.settingsNote->text.toStdString();
    EXPECT_TRUE(shown.pluginNote.contains(" ~/.local/share/Tarrow.")) << shown.pluginNote.toStdString();
}

// The storage screens show this computer's storage, but nothing done there changes it: a
// clean-up of its safe items, moving one of its files to the Trash, undoing a clean-up made
// before, and a never-touch mark leave its home (the Trash and the clean-up history in it
// included) as they were, and each says why.
TEST(DemoRun, ItsStorageScreensChangeNothingInTheHome) {
    TempDir real;
    const std::string home = ZovazozErar::Paths::real(real.path());
    const ScopedEnvironment variables[] = {{"HOME", home.c_str()},       {"CLAUDE_CONFIG_DIR", nullptr},
                                           {"CODEX_HOME", nullptr},      {"XDG_DATA_HOME", nullptr},
                                           {"XDG_CONFIG_HOME", nullptr}, {"XDG_CACHE_HOME", nullptr}};
    // A clean-up the user made earlier, outside the demo: its record and its copy in the Trash,
    // and the settings file that run saved as it ended.
    real.write(".claude/file-history/s1/a.txt", "first edit");
    {
        Settings ownSettings(Settings::standardFile(home));
        StorageModel earlier(ownSettings, StorageModel::Services::standard({home + "/tmp"}));
        earlier.scanNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return earlier.scan() && !earlier.isScanning(); }, 60'000));
        earlier.requestCleanup({"file-history:closed"}, {});
        const CleanupRequest request = *earlier.cleanup();
        earlier.perform(request, ZovazozErar::RemovalAction::trash, earlier.plan(request)->fingerprint());
        ASSERT_TRUE(QTest::qWaitFor([&] { return earlier.history().size() == 1 && !earlier.isScanning(); }, 60'000));
        earlier.waitForExecutorsForTests();
        ASSERT_EQ(ZovazozErar::Remover::stillInTrash(earlier.history()[0].moved), 1);
    }
    // What a new clean-up would take, and a project worked on since, whose folder the demo's
    // scan adds to the settings it keeps.
    real.write(".claude/file-history/s2/b.txt", "second edit");
    const std::string upload = real.write(".claude/uploads/shot.png", "png");
    const std::string workedOn = home + "/Code/app";
    real.write(".claude/projects/" + ZovazozErar::Scanner::folderName(workedOn) + "/s3.jsonl",
               R"({"type":"user","sessionId":"s3","cwd":")" + workedOn + "\"}\n");
    const auto before = folderState(home);

    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    std::optional<DemoApp> app;
    app.emplace(QString::fromStdString(runtime.path()), DemoApp::Computer{.home = home});
    StorageModel& storage = *app->storage;
    ASSERT_TRUE(QTest::qWaitFor([&] { return storage.scan() && !storage.isScanning(); }, 60'000));
    storage.waitForExecutorsForTests();
    ASSERT_TRUE(storage.scan()->items.size() > 0);
    ASSERT_EQ(storage.history().size(), 1u);
    ASSERT_TRUE(app->settings->value("projectFolders")
                    .value_or(nlohmann::json::object())
                    .contains(ZovazozErar::Scanner::folderName(workedOn)));
    EXPECT_EQ(homeOnceSaved(*app, home), before) << "as the demo started";

    struct Action {
        const char* name;
        std::function<void()> run;
        std::string message;
    };
    const auto cleanUp = [&](std::set<std::string> items, std::set<std::string> files) {
        storage.requestCleanup(std::move(items), std::move(files));
        ASSERT_TRUE(storage.cleanup());
        const CleanupRequest request = *storage.cleanup();
        ASSERT_TRUE(storage.plan(request));
        ASSERT_FALSE(storage.plan(request)->paths.empty());
        storage.perform(request, ZovazozErar::RemovalAction::trash, storage.plan(request)->fingerprint());
        EXPECT_FALSE(storage.cleanup()) << "the sheet closes";
    };
    ZovazozErar::Project project;
    project.name = "app";
    project.cwd = workedOn;
    const std::string says = ": the demo changes nothing on this computer.";
    const Action actions[] = {
        {"clean-up", [&] { cleanUp({"file-history:closed"}, {}); }, "Nothing was removed" + says},
        {"file to the Trash", [&] { cleanUp({}, {upload}); }, "Nothing was removed" + says},
        {"undo", [&] { storage.undo(storage.history()[0]); }, "Nothing was put back" + says},
        {"never touch", [&] { storage.setNeverTouch(project, true); }, "Nothing was changed" + says},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        storage.setLastMessage(std::nullopt);
        action.run();
        storage.waitForExecutorsForTests();
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !storage.isCleaning() && !storage.isScanning(); }, 60'000));
        storage.waitForExecutorsForTests();
        EXPECT_EQ(storage.lastMessage(), action.message);
        EXPECT_EQ(storage.lastMessageKind(), MessageKind::failure) << "nothing was done: no check mark";
        EXPECT_EQ(homeOnceSaved(*app, home), before);
    }
    EXPECT_EQ(storage.history().size(), 1u);
    EXPECT_TRUE(storage.excluded().empty());
    app.reset();
    EXPECT_EQ(folderState(home), before) << "as the demo quit";
}

// The sockets of this process that reach another end, on any address family's TCP or UDP:
// every one but a listening one.
int connectedSockets() {
    std::set<std::string> own;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:[")) own.insert(target.substr(8, target.size() - 9));
    }
    int connected = 0;
    for (const char* table :
         {"/proc/self/net/tcp", "/proc/self/net/tcp6", "/proc/self/net/udp", "/proc/self/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
            if (field.size() < 10 || !own.contains(field[9])) continue;
            const bool listening = std::string(table).find("tcp") != std::string::npos && field[3] == "0A";
            if (!listening) ++connected;
        }
    }
    return connected;
}

// Every action the demo offers, over a home as a user of the app has it: Claude Code's folder
// with the hook in its settings, Tarrow's settings and data folder, the app installed with the
// staging an interrupted update left beside it, the desktop Trash, and a `claude` on the PATH
// that notes each call in the home. None of them changes a file, mode or link of it, none
// posts a notification (a storage warning about this computer's disk included), none reaches
// the update feed, and each says what it did not do.
TEST(DemoRun, NoActionChangesTheComputerOrReachesTheNetwork) {
    TempDir real;
    const std::string home = ZovazozErar::Paths::real(real.path());
    const ScopedEnvironment variables[] = {{"HOME", home.c_str()},       {"CLAUDE_CONFIG_DIR", nullptr},
                                           {"CODEX_HOME", nullptr},      {"XDG_DATA_HOME", nullptr},
                                           {"XDG_CONFIG_HOME", nullptr}, {"XDG_CACHE_HOME", nullptr}};
    const std::string hook = home + "/.local/share/Tarrow/hook/tarrow-hook";
    real.write(".claude/settings.json", R"({"model":"opus","hooks":{"PreToolUse":[{"matcher":"*","hooks":[)"
                                        R"({"type":"command","command":"')" +
                                            hook + R"('"}]}]}})");
    real.write(".claude/projects/-home-me-app/s1.jsonl", R"({"type":"user","sessionId":"s1"})"
                                                         "\n");
    real.write(".claude/plugins/installed_plugins.json", R"({"version":2,"plugins":{}})");
    real.write(".config/Tarrow/settings.json", R"({"refreshSeconds":2,"notifyLimits":true})");
    real.write(".local/share/Tarrow/hook/version", "0.2.16");
    ::chmod(real.write(".local/share/Tarrow/hook/tarrow-hook", "#!/bin/sh\nexit 0\n").c_str(), 0755);
    real.write(".local/share/Tarrow/connector/state.json", "{}");
    real.write(".local/share/Trash/files/notes.txt", "thrown away");
    real.write(".local/share/Trash/info/notes.txt.trashinfo", "[Trash Info]\nPath=/tmp/notes.txt\n");
    const std::string installed = home + "/.local/opt/tarrow";
    ::chmod(real.write(".local/opt/tarrow/bin/tarrow", "#!/bin/sh\n").c_str(), 0755);
    real.write(".local/opt/.tarrow-update-1a2b/bin/tarrow", "half an update");
    // A `claude` that leaves a line in the home for every call.
    ::chmod(real.write(".local/bin/claude", "#!/bin/sh\necho \"$*\" >> \"$HOME/claude-calls\"\n").c_str(), 0755);
    std::filesystem::create_symlink(installed + "/bin/tarrow", home + "/.local/bin/tarrow");

    const auto before = folderState(home);

    LocalHttpServer feed;
    std::vector<std::string> posted;
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    std::optional<DemoApp> app;
    app.emplace(
        QString::fromStdString(runtime.path()),
        DemoApp::Computer{.home = home,
                          .post = [&](const std::string& title, const std::string&) { posted.push_back(title); },
                          .userPath = {home + "/.local/bin"},
                          .feedURL = feed.url(QStringLiteral("/updates.json")).toStdString(),
                          .installFolder = installed});
    AppModel& model = *app->model;
    StorageModel& storage = *app->storage;
    Updater& updater = *app->updater;
    ASSERT_TRUE(QTest::qWaitFor([&] { return storage.scan() && !storage.isScanning(); }, 60'000));
    storage.waitForExecutorsForTests();
    EXPECT_EQ(homeOnceSaved(*app, home), before) << "as the demo started";

    const auto session = [&](const std::string& id) {
        for (const SessionInfo& s : model.activity().sessions)
            if (s.id() == id) return s;
        ADD_FAILURE() << id;
        return SessionInfo{};
    };
    std::vector<std::string> report;
    const auto outcome = [](const std::optional<AppModel::SetupOutcome>& o) {
        return o && !o->ok ? o->message : std::string("(done)");
    };
    const std::string says = ": the demo changes nothing on this computer.";
    struct Action {
        const char* name;
        std::function<void()> run;
        std::function<std::string()> said; // what the action says for itself
        std::string expected;
    };
    const auto message = [&] { return model.lastMessage().value_or(""); };
    const Action actions[] = {
        // The setup sheet and Settings › Monitoring.
        {"add the hook", [&] { model.installHook(true); }, [&] { return outcome(model.hookOutcome()); },
         "Nothing was installed" + says},
        {"reinstall the hook", [&] { model.reinstallHook(); }, [&] { return outcome(model.hookOutcome()); },
         "Nothing was installed" + says},
        {"remove the hook", [&] { model.removeHook(); }, message, "Nothing was removed" + says},
        {"install the plugin", [&] { model.installConnector(); }, [&] { return outcome(model.pluginOutcome()); },
         "Nothing was installed" + says},
        {"reinstall the plugin", [&] { model.reinstallConnector(); }, [&] { return outcome(model.pluginOutcome()); },
         "Nothing was installed" + says},
        {"remove the plugin", [&] { model.removeConnector(); }, message, "Nothing was removed" + says},
        {"plan limits on", [&] { model.choosePlanLimits(true); }, message, "Nothing was changed" + says},
        {"plan limits off", [&] { model.choosePlanLimits(false); }, message, "Nothing was changed" + says},
        // Uninstall…: everything, then the hook and plug-in only.
        {"uninstall and quit", [&] { model.uninstall(true, [&](const Uninstaller::Report& r) { report = r.lines; }); },
         [&] { return report.empty() ? std::string() : report.front(); }, "Nothing was removed" + says},
        {"remove hook and plugin only",
         [&] {
             model.removeHook();
             model.removeConnector();
         },
         message, "Nothing was removed" + says},
        // Settings › General and the others: kept for the run only.
        {"open at login", [&] { model.setOpenAtLogin(true); }, message, "Nothing was changed" + says},
        {"settings",
         [&] {
             model.setLastMessage(std::nullopt);
             model.setAppearance(AppAppearance::dark);
             model.setRefreshSeconds(5);
             model.setCodexBeta(false);
             model.setSetupDismissed(true);
             storage.setScanHours(1);
             updater.setAutoCheck(false);
         },
         message, ""},
        // Sessions, environments and volumes.
        {"stop a session",
         [&] {
             model.requestStop(session("s1"));
             ASSERT_TRUE(model.stopRequest());
             model.perform(*model.stopRequest());
         },
         message, "Nothing was stopped" + says},
        {"dev-container hook",
         [&] {
             model.performContainerHook(
                 ContainerHookRequest{QUuid::createUuid(), "/home/demo/Code/data-pipeline", "data-pipeline", false});
         },
         message, "Nothing was changed" + says},
        {"delete a volume", [&] { model.deleteVolumes({model.volumeScan()->volumes.back()}); }, message,
         "Nothing was deleted" + says},
        {"open Claude", [&] { model.openInClaude(session("s1")); }, message,
         "The demo can\u2019t open Claude: the Claude desktop app has no Linux version."},
        {"show a folder", [&] { model.openInClaude(session("s5")); }, message,
         "The demo can\u2019t show ~/Code/data-pipeline: its folders are made up."},
        // Updates: none is checked for, so none is offered; one asked for by hand goes nowhere.
        {"check for updates", [&] { updater.check(true); },
         [&] { return std::string(updater.state().kind == Updater::State::Kind::idle ? "idle" : "busy"); }, "idle"},
        {"install an update",
         [&] {
             UpdateFeed::Release release;
             release.version = "9.9.9";
             release.url = feed.url(QStringLiteral("/tarrow.tar.gz")).toStdString();
             release.size = 10;
             updater.install(release);
         },
         [] { return std::string(); }, ""},
        // Notifications: limit alerts armed, and a storage warning about this computer's disk.
        {"notifications",
         [&] {
             model.setNotifyLeftovers(true);
             model.setNotifyLimits(true);
             model.rearmAlerts();
             storage.setFreeGB(1'000'000'000);
             storage.scanNow();
             ASSERT_TRUE(QTest::qWaitFor([&] { return storage.scan() && !storage.isScanning(); }, 60'000));
             model.setLastMessage(std::nullopt);
         },
         message, ""},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        model.setLastMessage(std::nullopt);
        action.run();
        drain(model);
        storage.waitForExecutorsForTests();
        OffGuiThread::settle();
        drainEvents();
        EXPECT_EQ(action.said(), action.expected);
        // What the demo refused shows as a notice: nothing was done, so no check mark.
        if (model.lastMessage()) {
            EXPECT_EQ(model.lastMessageKind(), MessageKind::failure) << *model.lastMessage();
        }
        EXPECT_EQ(homeOnceSaved(*app, home), before);
        EXPECT_TRUE(updater.findChildren<QNetworkReply*>().isEmpty());
    }
    EXPECT_EQ(app->terminations, 0);
    EXPECT_TRUE(posted.empty()) << posted.front();
    EXPECT_TRUE(feed.requests().isEmpty()) << feed.requests().front().path.toStdString();
    EXPECT_EQ(connectedSockets(), 0);
    EXPECT_FALSE(updater.available());
    EXPECT_FALSE(updater.checksForUpdates());
    EXPECT_FALSE(std::filesystem::exists(home + "/claude-calls"));
    app.reset();
    EXPECT_EQ(folderState(home), before) << "as the demo quit";
}

TEST(DemoRun, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    TempDir runtime;
    ::chmod(runtime.path().c_str(), 0700);
    DemoApp app(QString::fromStdString(runtime.path()));
    AppModel& model = *app.model;
    MainWindow* window = app.shell->window();
    ASSERT_NE(window, nullptr);
    window->resize(MainWindow::defaultWindowSize);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.storage->isScanning(); }, Patience::milliseconds));

    struct Shot {
        const char* name;
        AppSection section;
        std::optional<StorageSection> storage;
    };
    const Shot shots[] = {
        {"activity", AppSection::activity, std::nullopt},
        {"system", AppSection::system, std::nullopt},
        {"sessions", AppSection::sessions, std::nullopt},
        {"environments", AppSection::environments, std::nullopt},
        {"usage", AppSection::usage, std::nullopt},
        {"codex-sessions", AppSection::codexSessions, std::nullopt},
        {"codex-usage", AppSection::codexUsage, std::nullopt},
        {"storage-overview", AppSection::storage, StorageSection::overview},
        {"storage-projects", AppSection::storage, StorageSection::projects},
        {"storage-files", AppSection::storage, StorageSection::files},
        {"storage-locations", AppSection::storage, StorageSection::storage},
        {"storage-history", AppSection::storage, StorageSection::history},
    };
    // The smallest window, the default one and a full-HD screen's.
    for (const QSize size : {MainWindow::minimumWindowSize, MainWindow::defaultWindowSize, QSize(1920, 1080)}) {
        window->resize(size);
        const QString folderAtSize = folder + QStringLiteral("/%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(folderAtSize);
        for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
            const QString suffix = appearance == AppAppearance::dark ? "dark" : "light";
            app.shell->setAppearance(appearance);
            for (const Shot& shot : shots) {
                if (shot.storage) app.storage->setSection(*shot.storage);
                model.setSection(shot.section);
                QTest::qWait(150); // the window follows once per turn of the event loop
                const QString file = folderAtSize + "/demo-" + shot.name + "-" + suffix + ".png";
                EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
            }
        }
    }
}

} // namespace

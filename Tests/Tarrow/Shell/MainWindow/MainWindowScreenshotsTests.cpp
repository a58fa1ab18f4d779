// Screenshots of the whole main window on the app model over the real monitor, in a temporary
// home that holds the files the real Claude Code and Codex wrote: one Claude session open in a
// process of ours with a child, the other transcript closed, and the Codex rollouts with one
// session held open by a process named codex. Runs only with TARROW_SCREENSHOT_DIR set, to
// look at.

#include "Shell/AppController.h"

#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionsView.h"
#include "Storage/StorageModel.h"
#include "Tarrow/Shell/WholeApp.h"

#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/Patience.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/RecordedClaude.h"
#include "TestSupport/TempDir.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

// The closed one was started from the terminal: an SDK's sessions are not listed as closed.
const std::string openClaude = "69870fd3-e890-4cfa-9fc2-e99973f82550";
const std::string closedClaude = "993c603c-eac6-4935-8253-d98d7b0f28b0";
const std::string openCodex = "01a273a4-fe21-7743-963c-f768d0b42b80";

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, Patience::milliseconds); }

TEST(MainWindow, ScreenshotsOfTheSessionScreensOnRecordedFiles) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    TempDir dir;
    const ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};

    // Codex's folder, with the lock file its process holds open while a session is open in it.
    const std::string codexHome = dir / ".codex";
    std::filesystem::copy(recordedCodexDir() + "/.codex", codexHome, std::filesystem::copy_options::recursive);
    ScopedEnvironment codexEnvironment("CODEX_HOME", codexHome.c_str());
    Files::makeDirectories(codexHome + "/thread-writer-locks");
    const int lock =
        ::open((codexHome + "/thread-writer-locks/" + openCodex + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(lock, 0);
    ProcessChain codex({"codex"}, sleepCopy(dir / "codex")); // inherits the lock
    ::close(lock);

    // Claude Code: an open session whose process has a child, and a closed one an hour old.
    ProcessChain claude({"claude", "node"}, sleepCopy(dir / "node"), dir.path());
    const Instant start = Instant::now();
    writeRecordedSession(paths, claude.top(), openClaude, "busy", start);
    writeRecordedTranscript(paths, closedClaude, start - 3600);

    auto settings = std::make_shared<Settings>(dir / ".config/Tarrow/settings.json");
    settings->set("setupDismissed", true);
    settings->set("codexBeta", true);
    ModelServices services;
    services.paths = paths;
    services.monitor = std::make_shared<LiveMonitor>(paths);
    services.settings = settings;
    WholeApp app(services, *settings);
    AppModel& model = *app.model;
    app.start();
    MainWindow* window = app.shell->window();
    ASSERT_NE(window, nullptr);
    // The offscreen screen is smaller than a desktop's: show the window at its size on one.
    window->resize(MainWindow::defaultWindowSize);

    auto closedListed = [&] {
        const auto& records = model.sessionRecords();
        return std::any_of(records.begin(), records.end(),
                           [](const SessionRecord& record) { return record.id == closedClaude; });
    };
    // Three polls give the CPU and memory trail its charts.
    ASSERT_TRUE(waitFor([&] {
        return model.activity().sessions.size() == 1 && model.activity().codexSessions.size() == 1 &&
               !model.timeline().empty() && closedListed() && model.samples().count(openClaude) &&
               model.samples().at(openClaude).size() >= 3;
    })) << "sessions "
        << model.activity().sessions.size() << ", Codex " << model.activity().codexSessions.size() << ", timeline "
        << model.timeline().size() << ", closed listed " << closedListed() << ", samples "
        << (model.samples().count(openClaude) ? model.samples().at(openClaude).size() : 0);

    auto save = [&](const QString& name) {
        QTest::qWait(100); // the window follows once per turn of the event loop
        EXPECT_TRUE(window->grab().save(folder + "/" + name + ".png")) << name.toStdString();
    };
    model.setSection(AppSection::sessions);
    ASSERT_EQ(model.selectedSession(), openClaude);
    save("main-sessions-open");
    ASSERT_NE(qobject_cast<SessionsView*>(window->screenWidget()), nullptr);

    model.select(closedClaude);
    ASSERT_TRUE(waitFor([&] { return !model.timeline().empty(); }));
    save("main-sessions-closed");

    model.setSection(AppSection::codexSessions);
    model.setSelectedCodexSession(openCodex);
    save("main-codex-sessions");
    ASSERT_NE(qobject_cast<CodexSessionsView*>(window->screenWidget()), nullptr);

    model.setSection(AppSection::activity);
    save("main-activity");

    // The smallest window the user can make.
    window->resize(MainWindow::minimumWindowSize);
    model.setSection(AppSection::sessions);
    model.select(openClaude);
    save("main-sessions-smallest");
    model.setSection(AppSection::codexSessions);
    save("main-codex-sessions-smallest");
}

} // namespace

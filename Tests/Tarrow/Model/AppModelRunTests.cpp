// The model on the real monitor for a whole minute, in a temporary home that holds the files
// a real Claude Code session wrote and a live session of a running process. Too slow for
// every run of the suite: run it with --gtest_also_run_disabled_tests.

#include "Model/AppModel.h"
#include "Model/LiveMonitor.h"
#include "Model/Settings.h"

#include "Platform/Files.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace {

std::mutex messagesLock;
std::vector<std::string> messages;

void keepMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::lock_guard guard(messagesLock);
    messages.push_back(text.toStdString());
}

} // namespace

TEST(AppModelRun, DISABLED_AMinuteOnARealSessionRunsEveryLoopAtItsInterval) {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    std::filesystem::create_directories(paths.configDir);
    std::filesystem::copy(recordedClaudeDir() + "/.claude/projects", paths.configDir + "/projects",
                          std::filesystem::copy_options::recursive);
    ProcessChain claude({"claude"}, {}, dir.path());
    ASSERT_GT(claude.top(), 0);
    const std::string session = "993c603c-eac6-4935-8253-d98d7b0f28b0";
    auto ms = std::to_string(static_cast<long long>(Instant::now().milliseconds()));
    dir.write(".claude/sessions/" + std::to_string(claude.top()) + ".json",
              R"({"pid":)" + std::to_string(claude.top()) + R"(,"sessionId":")" + session +
                  R"(","cwd":"/home/dev/app","startedAt":)" + ms + R"(,"kind":"interactive","entrypoint":"cli",)" +
                  R"("status":"idle","updatedAt":)" + ms + R"(,"statusUpdatedAt":)" + ms + "}");

    ModelServices services;
    services.paths = paths;
    services.monitor = std::make_shared<LiveMonitor>(paths);
    services.settings = std::make_shared<Settings>(dir / ".config/Tarrow/settings.json");
    auto previous = qInstallMessageHandler(keepMessage);
    {
        AppModel model(services);
        QSignalSpy polls(&model, &AppModel::activityChanged);
        QSignalSpy scans(&model, &AppModel::environmentsChanged);
        model.start();
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        loop.exec();

        // The first refresh of each at start, then one per interval: 2 s and 10 s.
        EXPECT_GE(polls.count(), 28);
        EXPECT_LE(polls.count(), 31);
        EXPECT_GE(scans.count(), 6);
        EXPECT_LE(scans.count(), 7);
        ASSERT_FALSE(model.activity().sessions.empty());
        EXPECT_EQ(model.activity().sessions.front().live.sessionId, session);
        EXPECT_EQ(model.selectedSession(), session);
        EXPECT_EQ(model.samples().at(session).size(), static_cast<size_t>(polls.count()));
        EXPECT_FALSE(model.timeline().empty()) << "the transcript's tool calls";
        EXPECT_GE(model.metricHistory().size(), 25u);
    }
    qInstallMessageHandler(previous);
    std::lock_guard guard(messagesLock);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

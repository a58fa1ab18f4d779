// Screenshots of the Activity and System screens on this machine's own readings: a temporary
// home holding the session files and transcripts the real Claude Code wrote, two processes
// standing in for Claude Code with a child each, and the samplers the app uses. Runs only with
// TARROW_SCREENSHOT_DIR set, to look at.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/SystemView.h"
#include "Tarrow/Screens/Activity/ScreenData.h"

#include "Kit/Theme.h"

#include "Activity/SnapshotBuilder.h"
#include "Activity/SystemSampler.h"
#include "Claude/LiveSession.h"
#include "Claude/Transcript.h"
#include "Platform/Files.h"
#include "Support/ClaudePaths.h"
#include "System/ProcessSampler.h"

#include "TestSupport/Fixtures.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/RecordedClaude.h"
#include "TestSupport/TempDir.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using ActivityFixtures::present;
using ActivityFixtures::readingCores;

// Two readings from the same samplers, half a second apart, feed one snapshot, which both views
// then draw in light and in dark. Besides the count of sessions, only the saving of the images is
// checked; whether the picture is right is left to the eye.
TEST(ActivityWidgets, ScreenshotsOfThisMachine) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    const ClaudePaths paths = ClaudePaths::standard();
    TempDir dir;
    const std::string node = sleepCopy(dir / "node");
    // The top pid of each chain goes into the session file written below, which ties a session to
    // a process that really runs while the table is sampled.
    ProcessChain first({"claude", "node"}, node, dir.path()), second({"claude", "node"}, node, dir.path());
    const std::vector<std::pair<pid_t, std::string>> sessions{{first.top(), "993c603c-eac6-4935-8253-d98d7b0f28b0"},
                                                              {second.top(), "69870fd3-e890-4cfa-9fc2-e99973f82550"}};
    ProcessSampler processes;
    SystemSampler system;
    // These first readings are discarded. Rates come from the difference between two readings, so
    // the same two sampler objects must be asked again after the wait.
    processes.sample(Instant::now());
    system.sample(std::nullopt, Instant::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // one sampling interval for the rates

    // The second samples, the session files, the snapshot and the views all share this instant, so
    // the ages on screen agree with each other.
    const Instant now = Instant::now();
    std::unordered_map<std::string, ToolEvent> lastEvents;
    for (const auto& [pid, id] : sessions) {
        writeRecordedSession(paths, pid, id, pid == first.top() ? "busy" : "idle", now);
        // An unreadable transcript becomes empty text, and a session without events simply gets no
        // entry in the map.
        const auto events = Transcript::events(
            Files::read(paths.projectsDir() + "/-home-dev-app/" + id + ".jsonl").value_or(""), id, false);
        if (!events.empty()) lastEvents.emplace(id, events.back());
    }
    const ProcessTable table = processes.sample(now);
    ActivitySnapshot snapshot = Activity::build(now, table, LiveSession::load(paths), {}, std::nullopt, {}, nullptr,
                                                lastEvents, {}, std::nullopt);
    // Stops here if a session was not recognised, before the application palette has been touched.
    ASSERT_EQ(snapshot.sessions.size(), 2u);
    const SystemReading reading = system.sample(std::nullopt, now);
    snapshot.system = reading.sample;
    snapshot.perCore = reading.perCore;
    const SystemSampler::Top top = SystemSampler::top(table, 8);
    snapshot.topCPU = top.cpu;
    snapshot.topMemory = top.memory;

    const QPalette original = QApplication::palette();
    // The palette is set before the views are constructed, and each pass builds new ones, so
    // nothing carries over from light to dark.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        ActivityView activity(readingCores<ActivityView>());
        activity.resize(1060, 1000);
        activity.show();
        ActivityViewModel::Inputs data;
        data.snapshot = snapshot;
        data.activeCores = MachineFacts::current().processorCount;
        present(activity, data, now);
        for (const SessionInfo& info : snapshot.sessions) activity.toggle(info.id());
        // Runs the pending layout and paint events, so that the grab shows the toggled rows.
        QApplication::processEvents();
        // A failed save is only recorded: an ASSERT would return from the test and skip restoring
        // the palette at the end.
        EXPECT_TRUE(activity.widget()->grab().save(folder + "/activity-live-" + suffix + ".png"));

        SystemView view(readingCores<SystemView>());
        view.resize(1060, 900);
        view.show();
        SystemViewModel::Inputs systemData;
        systemData.snapshot = snapshot;
        systemData.chart = {reading.sample};
        systemData.activeCores = MachineFacts::current().processorCount;
        view.apply(SystemViewModel::build(systemData, now));
        QApplication::processEvents();
        EXPECT_TRUE(view.widget()->grab().save(folder + "/system-live-" + suffix + ".png"));
    }
    // The palette belongs to the whole application, so without this later tests in the same
    // process would run in dark.
    QApplication::setPalette(original);
}

} // namespace

/*
 * Drives an AppModel against a fake monitor and fake windows, and checks the timers, polls,
 * selections, histories and saved files that result. A test sets up the monitor in its rig first,
 * makes the model from the rig, and then takes one of two paths. A refresh ends some time after
 * the call, so its effect is awaited with settle, and work that must not happen is ruled out by
 * draining the model before the monitor's call counts are compared. A poll built by hand goes
 * straight into publishActivity, and most of its effects can be checked as soon as the call
 * returns. The connector tests watch a real file in the rig's directory but replace its reader, so
 * the file's time alone decides whether a read takes place.
 */
#include "FakeMonitor.h"
#include "FakeWindows.h"
#include "TestSupport/TimerWitness.h"

#include "Model/StorageFeed.h"
#include "Setup/HookInstaller.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <thread>

namespace {

// Sets the id and the processor figure and leaves the rest at its defaults, which is why a trail
// point made from such a session is expected as its time, its cpu and 0.
SessionInfo session(const std::string& id, double cpu = 0) {
    SessionInfo info;
    info.live.sessionId = id;
    ProcessEntry process;
    process.cpu = cpu;
    info.process = process;
    return info;
}

} // namespace

TEST(AppModelLoops, StartTellsWhatBecameOfTheIndexStore) {
    ModelRig rig;
    rig.monitor->notice = "The index was damaged; it was kept as index.damaged and a new one was started.";
    auto model = rig.model();
    EXPECT_EQ(model->lastMessage(), std::nullopt) << "told at start, not when the model is made";
    // Connected before start, because the message is checked without waiting: it has to be set,
    // and signalled exactly once, by the time start returns.
    QSignalSpy told(model.get(), &AppModel::lastMessageChanged);
    model->start();
    EXPECT_EQ(model->lastMessage(), rig.monitor->notice);
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure) << "shown as a notice, not as a result";
    EXPECT_EQ(told.count(), 1);
}

TEST(AppModelLoops, StartIsQuietAboutASoundIndexStore) {
    ModelRig rig;
    auto model = rig.model();
    model->start();
    EXPECT_EQ(model->lastMessage(), std::nullopt);
}

TEST(AppModelLoops, TimerIntervalsFollowTheSettingsWithTheirFloors) {
    ModelRig rig;
    auto model = rig.model();
    EXPECT_TRUE(model->timerIntervals().empty()) << "nothing runs before start";
    model->setHookInstalled(true);
    model->start();
    // In milliseconds, with the refresh setting first and the usage setting third. The second and
    // fourth stay at 10000 and 3000 whatever the two settings become below.
    EXPECT_EQ(model->timerIntervals(), (std::vector<int>{2000, 10000, 60000, 3000}));

    // Both values lie under their floors: 0.25 s would give 250 ms and is held at 1000, and 5 s
    // would give 5000 ms and is held at 15000.
    model->setRefreshSeconds(0.25);
    model->setUsageRefreshSeconds(5);
    EXPECT_EQ(model->timerIntervals(), (std::vector<int>{1000, 10000, 15000, 3000}));
    // NaN compares false with every number, so a floor written as a plain comparison can let it
    // through. It has to end at the floor like any value that is too small.
    model->setRefreshSeconds(std::nan(""));
    EXPECT_EQ(model->timerIntervals()[0], 1000);
    // Values above the floors pass unchanged: 7 s gives 7000 ms and 90 s gives 90000 ms.
    model->setRefreshSeconds(7);
    model->setUsageRefreshSeconds(90);
    EXPECT_EQ(model->timerIntervals(), (std::vector<int>{7000, 10000, 90000, 3000}));

    // An unchanged value still rebuilds all four.
    auto before = model->findChildren<QTimer*>();
    QSignalSpy changed(model.get(), &AppModel::refreshSecondsChanged);
    // The setting is 7 already, so no change is signalled, yet the timers are made anew.
    model->setRefreshSeconds(7);
    EXPECT_EQ(changed.count(), 0);
    auto after = model->findChildren<QTimer*>();
    for (QTimer* timer : after) {
        // Of the four intervals (7000, 10000, 90000 and 3000) this one belongs to the refresh
        // setting. Had its timer merely been kept, the same pointer would be in the earlier list.
        if (timer->interval() == 7000) {
            EXPECT_FALSE(before.contains(timer));
        }
    }
}

TEST(AppModelLoops, APollPublishesTheRecordsAndPluginWritersOnlyWhenTheyChanged) {
    ModelRig rig;
    SessionRecord record;
    record.id = "past";
    rig.monitor->recordList = {record};
    PluginWriters::Writer writer;
    writer.sessionId = "s1";
    writer.version = "0.2.0";
    rig.monitor->writers = {writer};
    auto model = rig.model();
    QSignalSpy records(model.get(), &AppModel::sessionRecordsChanged);
    QSignalSpy writers(model.get(), &AppModel::pluginWritersChanged);
    QSignalSpy activity(model.get(), &AppModel::activityChanged);
    model->refreshActivity(true);
    // The first poll has to be over before the second is asked for, since a refresh that meets a
    // running one is dropped.
    settle([&] { return activity.count() == 1; });
    model->refreshActivity(true);
    settle([&] { return activity.count() == 2; });
    // activityChanged comes with both polls, though the second brings nothing new. That makes it
    // the signal to wait for, while the records and the writers must still stand at one signal.
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(writers.count(), 1);
    EXPECT_EQ(model->pluginWriters(), rig.monitor->writers);
    EXPECT_EQ(model->sessionRecords(), rig.monitor->recordList);
}

TEST(AppModelLoops, ASecondActivityRefreshWhileOneRunsIsDropped) {
    ModelRig rig;
    auto model = rig.model();
    QSignalSpy published(model.get(), &AppModel::activityChanged);
    // Keeps the coming poll inside the monitor until release, so that the next two refreshes are
    // certain to meet a running one.
    rig.monitor->hold();
    model->refreshActivity(true);
    // The call is counted on entry, while the poll is still held. Releasing before this point
    // could let the poll end before the other refreshes are asked for.
    settle([&] { return rig.monitor->activityCalls == 1; });
    model->refreshActivity(true);
    model->refreshActivity(false);
    rig.monitor->release();
    settle([&] { return published.count() == 1; });
    // Gives a refresh that was queued instead of dropped the time to reach the monitor, where it
    // would make the count 2.
    drain(*model);
    EXPECT_EQ(rig.monitor->activityCalls, 1);
    // Shows that the dropped calls left nothing behind: once the running poll has ended, even an
    // unforced refresh goes through.
    model->refreshActivity(false);
    settle([&] { return published.count() == 2; });
}

TEST(AppModelLoops, AnActivityPollThatWantsEnvironmentsScansAtOnce) {
    ModelRig rig;
    auto model = rig.model();
    model->refreshActivity(true);
    settle([&] { return rig.monitor->activityCalls == 1; });
    drain(*model);
    // A poll by itself starts no scan; the monitor has to ask for one, as it does from the next
    // line on.
    EXPECT_EQ(rig.monitor->scanCalls, 0);
    rig.monitor->wantsEnvironments = true;
    model->refreshActivity(true);
    settle([&] { return rig.monitor->scanCalls == 1; });
    // Only the user's refresh lists every product.
    EXPECT_EQ(rig.monitor->everythingScans, 0);
    // Withdrawn and drained first, so that the scan awaited next comes from the direct call and
    // not from a poll.
    rig.monitor->wantsEnvironments = false;
    drain(*model);
    model->refreshEnvironments(true);
    settle([&] { return rig.monitor->everythingScans == 1; });
}

TEST(AppModelLoops, PollsReadEveryProcessOnlyWhileTheSystemScreenIsShown) {
    ModelRig rig;
    auto model = rig.model();
    FakeWindows windows;
    model->windows = &windows;
    struct Case {
        AppSection section;
        bool windowShown;
        bool everyProcess;
    };
    // The system screen counts only together with a visible window, and a visible window only with
    // that screen. The last case repeats the first, to show that the flag comes back on after it
    // has been off.
    for (const Case& c : {Case{AppSection::system, true, true}, Case{AppSection::system, false, false},
                          Case{AppSection::activity, true, false}, Case{AppSection::system, true, true}}) {
        model->setSection(c.section);
        windows.visible = c.windowShown;
        // The monitor serves all the cases, so its count is compared with where this case began.
        int calls = rig.monitor->activityCalls;
        model->refreshActivity(true);
        settle([&] { return rig.monitor->activityCalls == calls + 1; });
        // Lets the poll end completely; otherwise the next case's refresh could be dropped because
        // this one still runs.
        drain(*model);
        EXPECT_EQ(rig.monitor->everyProcessShown, c.everyProcess)
            << static_cast<int>(c.section) << " " << c.windowShown;
    }
    // The windows object was declared after the model and so is destroyed before it. Without this
    // line the model would hold a dangling pointer while it is torn down.
    model->windows = nullptr;
}

TEST(AppModelLoops, PausedStopsTimerPollsButNotForcedOnes) {
    ModelRig rig;
    auto model = rig.model();
    model->setIsPaused(true);
    QSignalSpy activity(model.get(), &AppModel::activityChanged);
    QSignalSpy environments(model.get(), &AppModel::environmentsChanged);
    model->refreshActivity(false);
    model->refreshEnvironments(false);
    // Draining before the counts are read lets a poll that was wrongly started show itself;
    // without it the zeros would prove little.
    drain(*model);
    EXPECT_EQ(rig.monitor->activityCalls, 0);
    EXPECT_EQ(rig.monitor->scanCalls, 0);
    model->refreshActivity(true);
    model->refreshEnvironments(true);
    settle([&] { return activity.count() == 1 && environments.count() == 1; });
    // The forced refreshes also lead to one command call, which is awaited by itself because the
    // two signals above do not vouch for it.
    settle([&] { return rig.monitor->commandCalls == 1; });
    // Both flags were cleared: the next forced calls run again.
    drain(*model);
    model->refreshActivity(true);
    model->refreshEnvironments(true);
    settle([&] { return activity.count() == 2 && environments.count() == 2; });
}

TEST(AppModelLoops, UsageStepsRepeatWhileTheTokenScanHasBytesLeft) {
    ModelRig rig;
    rig.monitor->usageStepsWithBytesLeft = 3;
    auto model = rig.model();
    model->refreshUsage();
    // Three steps report bytes left and the fourth reports none, so the single refreshUsage call
    // ends in 4 steps.
    settle([&] { return rig.monitor->usageCalls == 4; });
    // A further step would come by the retry timer, which draining does not wait for.
    drain(*model);
    // Waits out the retry delay, so that a fifth step, if one were scheduled, has come due; the
    // drain after it lets that step reach the monitor and be counted.
    waitForATimerOf(rig.services().usageRetry);
    drain(*model);
    EXPECT_EQ(rig.monitor->usageCalls, 4) << "no more steps once everything is read";
}

TEST(AppModelLoops, DemoStartsNothingAndEveryRefreshReturns) {
    ModelRig rig;
    bool loaded = false;
    auto services = rig.services(true);
    services.loadDemo = [&](AppModel&) { loaded = true; };
    AppModel model(services);
    model.start();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(model.timerIntervals().empty());
    model.refreshActivity(true);
    model.refreshEnvironments(true);
    model.refreshUsage();
    model.watchConnector();
    drain(model);
    // The counts cannot be negative, so a sum of 0 means that none of the three kinds of call was
    // made, even though the refreshes above were forced.
    EXPECT_EQ(rig.monitor->activityCalls + rig.monitor->scanCalls + rig.monitor->usageCalls, 0);
    EXPECT_FALSE(model.showSetup());
}

TEST(AppModelLoops, StartRunsEachLoopOnceLoadsTheLastFiveMinutesAndRaisesOnePrompt) {
    ModelRig rig;
    rig.monitor->installed = true; // Codex is present and the user was never asked
    // With five minutes, or 300 s, to load, the sample 400 s old is left out and the one 200 s old
    // is kept.
    rig.monitor->claude = {MetricsSample{rig.clock - 400}, MetricsSample{rig.clock - 200}};
    rig.monitor->system = {SystemSample{rig.clock - 100}};
    auto model = rig.model();
    model->start();
    drain(*model); // the prompts wait for what is installed to be read
    // Both prompts would apply here, as Codex is installed too. Setup takes precedence and the
    // Codex prompt stays down, so that only one is raised.
    EXPECT_TRUE(model->showSetup()) << "no hook and setup not dismissed";
    EXPECT_FALSE(model->showCodexPrompt());
    ASSERT_EQ(model->metricHistory().size(), 1u);
    EXPECT_EQ(model->metricHistory()[0].t, rig.clock - 200);
    EXPECT_EQ(model->systemHistory().size(), 1u);
    settle(
        [&] { return rig.monitor->activityCalls == 1 && rig.monitor->scanCalls == 1 && rig.monitor->usageCalls == 1; });

    // Hook installed, Codex present, never asked: the Codex prompt.
    ModelRig hooked;
    hooked.monitor->installed = true;
    // With the hook in place setup has no reason to appear, which leaves the way free for the
    // Codex prompt. The script is a mere stub.
    HookInstaller::install(hooked.paths(), hooked.dir.write("tarrow-hook", "#!/bin/sh\n"), false, "1", hooked.clock);
    auto second = hooked.model();
    second->start();
    drain(*second);
    EXPECT_FALSE(second->showSetup());
    EXPECT_TRUE(second->showCodexPrompt());

    // Either answer counts as having been asked: a stored false keeps the prompt away just as a
    // stored true does. The stored setupDismissed does the same for setup, although no hook is
    // installed.
    for (bool answer : {false, true}) {
        ModelRig answered;
        answered.monitor->installed = true;
        answered.dir.write(".config/Tarrow/settings.json", std::string(R"({"setupDismissed": true, "codexBeta": )") +
                                                               (answer ? "true" : "false") + "}");
        auto third = answered.model();
        third->start();
        drain(*third);
        EXPECT_FALSE(third->showSetup());
        EXPECT_FALSE(third->showCodexPrompt());
    }
}

TEST(AppModelLoops, HistoriesKeepFiveMinutesAndTrailsHalfAnHour) {
    ModelRig rig;
    auto model = rig.model();
    Instant t0 = rig.clock;
    // Without readings the poll carries neither a metrics nor a system sample, which leaves just
    // the session trails to be extended.
    auto snapshot = [&](Instant date, std::vector<SessionInfo> sessions, bool readings) {
        AppModel::ActivityPoll poll;
        poll.snapshot.date = date;
        poll.snapshot.sessions = std::move(sessions);
        if (readings) {
            poll.snapshot.metrics = MetricsSample{date};
            poll.snapshot.system = SystemSample{date};
        }
        return poll;
    };
    model->publishActivity(snapshot(t0, {session("a", 10), session("b", 20)}, true));
    model->publishActivity(snapshot(t0 + 301, {session("a", 30), session("b", 40)}, true));
    ASSERT_EQ(model->metricHistory().size(), 1u) << "a sample 301 s older drops out";
    EXPECT_EQ(model->metricHistory()[0].t, t0 + 301);
    EXPECT_EQ(model->systemHistory().size(), 1u);

    QSignalSpy metrics(model.get(), &AppModel::metricHistoryChanged);
    // Session b is missing from this poll. Session a now has points at t0, t0 + 301 and t0 + 600,
    // because trails outlast the 300 s that already cost the history its first sample.
    model->publishActivity(snapshot(t0 + 600, {session("a", 50)}, false));
    EXPECT_EQ(metrics.count(), 0) << "a snapshot without readings leaves the history alone";
    EXPECT_EQ(model->samples().count("b"), 0u) << "a session that left loses its trail";
    ASSERT_EQ(model->samples().at("a").size(), 3u);
    EXPECT_EQ(model->samples().at("a").back(), (Sample{t0 + 600, 50, 0}));

    // A session listed twice (a dev container's row beside the host's) keeps one trail, whose
    // newest point is the later row's.
    model->publishActivity(snapshot(t0 + 700, {session("a", 70), session("a", 80)}, false));
    // The two rows for a add one point between them, so the trail grows from 3 to 4 and not to 5.
    ASSERT_EQ(model->samples().at("a").size(), 4u);
    EXPECT_EQ(model->samples().at("a").back().cpu, 80);

    // At t0 + 1800 the point at t0 is exactly 1800 s old: dropped.
    model->publishActivity(snapshot(t0 + 1800, {session("a", 60)}, false));
    const auto& trail = model->samples().at("a");
    // Left are the points at t0 + 301, 600, 700 and 1800. The oldest of them is 1499 s old and so
    // well inside the half hour.
    ASSERT_EQ(trail.size(), 4u);
    EXPECT_EQ(trail.front().t, t0 + 301);
}

TEST(AppModelLoops, PublicationSelectsAndReloadsTheSelectedTimeline) {
    ModelRig rig;
    rig.monitor->timelines["a"] = {ToolEvent{}};
    auto model = rig.model();
    AppModel::ActivityPoll poll;
    poll.snapshot.date = rig.clock;
    poll.snapshot.sessions = {session("a"), session("b")};
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedSession(), "a") << "nothing was selected: the first session";
    settle([&] { return rig.monitor->timelineCalls == 1; });

    // The poll began with "a" selected; "b" was chosen while it ran: no reload of either.
    poll.asked = "a";
    // Choosing a session loads its timeline by itself, which accounts for the second call.
    model->select("b");
    settle([&] { return rig.monitor->timelineCalls == 2; });
    // The poll asked for a while b is selected, so what it brings does not concern the shown
    // timeline and the count has to stay at 2.
    model->publishActivity(poll);
    drain(*model);
    EXPECT_EQ(rig.monitor->timelineCalls, 2);
    EXPECT_EQ(model->selectedSession(), "b") << "a live selection stays";

    // Now the poll asked for the session that is still selected, and publishing it reloads that
    // timeline.
    poll.asked = "b";
    model->publishActivity(poll);
    settle([&] { return rig.monitor->timelineCalls == 3; });

    // A selection that is neither live nor recent moves to the first live session.
    model->select("gone");
    // The poll still says it asked for b, but the replacement is the first session in the
    // snapshot, a.
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedSession(), "a");
    SessionRecord recent;
    recent.id = "recent";
    // A record is enough to keep a selection, even when no live session has that id.
    poll.records = {recent};
    model->select("recent");
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedSession(), "recent");
}

TEST(AppModelLoops, CodexSelectionPrefersAnOpenSessionThenTheLatestListed) {
    ModelRig rig;
    auto model = rig.model();
    auto codex = [](const char* id, double last) {
        CodexSession s;
        s.id = id;
        s.path = std::string("/r/") + id;
        s.lastActivity = Instant{last};
        return s;
    };
    AppModel::ActivityPoll poll;
    poll.codexOn = true;
    // y and z are both last active at 30 and x at 10, so the latest time is shared and the order
    // of the list decides for y.
    poll.codexList = {codex("x", 10), codex("y", 30), codex("z", 30)};
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedCodexSession(), "y") << "the earlier of two equally late sessions";

    // x is the least recent of the three, so it would not be picked anew; being listed is enough
    // to keep it.
    model->setSelectedCodexSession("x");
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedCodexSession(), "x") << "a listed selection stays";

    // By time and order y would win again, as it did above. z is chosen because it is open, which
    // outranks both.
    poll.snapshot.codexSessions = {session("z")};
    model->setSelectedCodexSession("unlisted");
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedCodexSession(), "z") << "the open session";

    poll.codexList.clear();
    poll.snapshot.codexSessions.clear();
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedCodexSession(), std::nullopt);

    // Both lists are still empty, which cleared the selection a moment ago. With Codex off the
    // selection is not looked at, so even an id that is listed nowhere survives.
    poll.codexOn = false;
    model->setSelectedCodexSession("kept");
    model->publishActivity(poll);
    EXPECT_EQ(model->selectedCodexSession(), "kept") << "untouched while Codex is off";
}

namespace {

// Counts the calls and keeps the last folder map, so a test can tell a repeated message from a
// single one as well as check what was said.
struct RecordingFeed : StorageFeed {
    int enabledCalls = 0, openCalls = 0, projectCalls = 0;
    std::map<std::string, std::string> folders;
    void setCodexEnabled(bool) override { ++enabledCalls; }
    void setCodexOpen(const std::set<std::string>&) override { ++openCalls; }
    void setCodexProjects(const std::map<std::string, std::string>& value) override {
        ++projectCalls;
        folders = value;
    }
};

} // namespace

TEST(AppModelLoops, StorageIsToldOnlyOfRealChangesOfOpenSessionsAndFolders) {
    ModelRig rig;
    auto model = rig.model();
    RecordingFeed feed;
    model->setStorageFeed(&feed);
    AppModel::ActivityPoll poll;
    poll.codexOn = true;
    CodexSession running;
    running.id = "r";
    running.path = "/rollouts/r.jsonl";
    running.cwd = "/work/project";
    poll.codexList = {running};
    poll.snapshot.codexOpenIDs = {"r"};
    model->publishActivity(poll);
    EXPECT_EQ(feed.openCalls, 1);
    EXPECT_EQ(feed.projectCalls, 1);
    // The map leads from the path of a session's file to the folder the session works in.
    EXPECT_EQ(feed.folders, (std::map<std::string, std::string>{{"/rollouts/r.jsonl", "/work/project"}}));

    // A running session's activity time moves on every poll; its folder does not.
    for (int i = 1; i <= 30; ++i) {
        // The list differs on every round and the model has to take it over, as the last activity
        // time checked below shows. The open ids and the folder map come out equal each time, so
        // the feed hears nothing.
        poll.codexList[0].lastActivity = Instant{static_cast<double>(i)};
        model->publishActivity(poll);
    }
    EXPECT_EQ(feed.openCalls, 1);
    EXPECT_EQ(feed.projectCalls, 1);
    EXPECT_EQ(model->codexSessions()[0].lastActivity, Instant{30});

    // Two changes in one poll, a new folder and a session no longer open, bring one further call
    // of each kind.
    poll.codexList[0].cwd = "/work/other";
    poll.snapshot.codexOpenIDs.clear();
    model->publishActivity(poll);
    EXPECT_EQ(feed.openCalls, 2);
    EXPECT_EQ(feed.projectCalls, 2);
}

TEST(AppModelLoops, TurningCodexOffLeavesTheCodexSectionsAndForcesARefresh) {
    ModelRig rig;
    rig.monitor->installed = true;
    auto model = rig.model();
    // While paused, unforced polls do not run, so the polls counted below must have been forced by
    // the Codex switch itself.
    model->setIsPaused(true);
    model->refreshSetupStatus();
    model->setCodexBeta(true);
    settle([&] { return rig.monitor->activityCalls == 1; });
    // The poll started by switching on has to end first, or the one forced by switching off would
    // be dropped.
    drain(*model);
    // A section that makes sense only with Codex on; switching off has to move the model to the
    // activity section before the call returns.
    model->setSection(AppSection::codexUsage);
    model->setCodexBeta(false);
    EXPECT_EQ(model->section(), AppSection::activity);
    EXPECT_FALSE(rig.monitor->codexOn);
    settle([&] { return rig.monitor->activityCalls == 2; });
}

namespace {

// A model whose connector file reads as whatever the test puts in `state`.
struct ConnectorRig {
    ModelRig rig;
    // Atomic, because the reader may run on another thread than the test that checks the count.
    std::atomic<int> reads{0};
    // Not guarded, so change it only between watches: watch() returns once the read is over.
    std::optional<ConnectorState> state = ConnectorState{};
    // Declared after the count and the state so that it is destroyed before them, as its reader
    // uses both through the captured pointer. That pointer also means the rig must stay where it
    // was built.
    std::unique_ptr<AppModel> model;
    std::string file = rig.paths().connectorFile();
    time_t time = 1'700'000'000;

    ConnectorRig() {
        auto services = rig.services();
        // Ignores its arguments and what the file holds. The file can therefore be a bare {} while
        // a test decides the result through the state field.
        services.readConnector = [this](const std::string&, Instant, bool) {
            ++reads;
            return state;
        };
        model = std::make_unique<AppModel>(services);
    }
    void setTime(time_t seconds) {
        // Sets the access and the modification time to a whole second with no nanoseconds, so the
        // same value given twice yields exactly equal times.
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    // Writes the file with a new time, so the next watch reads it.
    void touch() {
        if (!Files::exists(file)) rig.dir.write(".local/share/Tarrow/connector/state.json", "{}");
        // Raised before use, so the first file gets 1'700'000'001, and each touch gives a time not
        // used by an earlier one.
        setTime(++time);
    }
    void watch() {
        model->watchConnector();
        settle([&] { return !model->isWatchingConnector(); });
    }
};

// Has one window because a plan without any is not taken over. The time decides whether it counts
// as newer than the shown plan.
Plan appPlan(double at, double percent) {
    Plan plan;
    plan.source = Plan::Source::app;
    plan.at = Instant{at};
    plan.windows = {PlanWindow{"five_hour", "5h", percent, std::nullopt}};
    return plan;
}

} // namespace

TEST(AppModelLoops, ConnectorFileIsReadAgainOnlyWhenItsTimeChanges) {
    ConnectorRig c;
    c.watch();
    EXPECT_EQ(c.reads, 0) << "no file";
    c.touch();
    c.watch();
    EXPECT_EQ(c.reads, 1);
    c.watch();
    c.watch();
    EXPECT_EQ(c.reads, 1) << "unchanged time: not read again";
    // Earlier than the 1'700'000'001 set by touch. Times are compared for being different, not for
    // being later, so a file put back from an older copy is read too.
    c.setTime(1'600'000'000);
    c.watch();
    EXPECT_EQ(c.reads, 2) << "an older time is a change too";

    // The file goes away and comes back with the same time: read at once.
    ::unlink(c.file.c_str());
    // This watch finds no file and has to forget the remembered time. If it kept it, the file
    // coming back with the same time would look unchanged and the count would stay at 2.
    c.watch();
    c.rig.dir.write(".local/share/Tarrow/connector/state.json", "{}");
    c.setTime(1'600'000'000);
    c.watch();
    EXPECT_EQ(c.reads, 3);
}

TEST(AppModelLoops, ConnectorFileHandsOverANewerAppPlanOnly) {
    ConnectorRig c;
    Plan shown = appPlan(1000, 10);
    c.model->setPlan(shown);
    // One second older than the shown plan, which is from 1000.
    c.state->appPlan = appPlan(999, 50);
    c.touch();
    c.watch();
    EXPECT_EQ(c.model->plan(), shown) << "not later than the shown plan";

    // New enough at 1001, but emptied on the next line, so the missing windows alone must cause
    // the refusal.
    c.state->appPlan = appPlan(1001, 50);
    c.state->appPlan->windows.clear();
    c.touch();
    c.watch();
    EXPECT_EQ(c.model->plan(), shown) << "a plan view without windows";

    c.state->appPlan = appPlan(1001, 50);
    // Later than the app plan, at 2000 against 1001, and still passed over: the file hands over
    // its app plan alone.
    c.state->sessionPlan = appPlan(2000, 90);
    c.state->sessionPlan->source = Plan::Source::session;
    c.touch();
    c.watch();
    EXPECT_EQ(c.model->plan(), c.state->appPlan);
    auto saved = Files::read(c.rig.paths().supportDir + "/last-plan.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(Plan::fromJsonText(*saved), c.state->appPlan) << "kept for the next start";
}

TEST(AppModelLoops, ConnectorFileKeepsTheSidebarItReadAndPatchesTheShownState) {
    ConnectorRig c;
    SidebarSession row;
    row.sessionId = "desk-1";
    row.title = "Fix the build";
    // Gives the model a shown state to begin with, so that the checks below see it being patched.
    c.model->setConnector(ConnectorState{});
    QSignalSpy sidebarChanged(c.model.get(), &AppModel::lastSidebarChanged);
    QSignalSpy connectorChanged(c.model.get(), &AppModel::connectorChanged);

    // The list is filled but not marked as read, so it must not be taken for the real sidebar.
    c.state->sidebar = {row};
    c.touch();
    c.watch();
    EXPECT_EQ(sidebarChanged.count(), 0) << "neither the sidebar nor the groups were read";
    EXPECT_EQ(connectorChanged.count(), 0);

    c.state->sidebarRead = true;
    c.touch();
    c.watch();
    ASSERT_TRUE(c.model->lastSidebar());
    EXPECT_EQ(c.model->lastSidebar()->sidebar, std::vector<SidebarSession>{row});
    // Absent rather than an empty list: the groups have not been read yet, which differs from
    // having read that there are none.
    EXPECT_EQ(c.model->lastSidebar()->groupOrder, std::nullopt);
    ASSERT_TRUE(c.model->connector());
    EXPECT_EQ(c.model->connector()->sidebar, std::vector<SidebarSession>{row});
    EXPECT_TRUE(c.model->connector()->sidebarRead);

    // The groups alone now: the sidebar list comes from the kept copy.
    c.state->sidebarRead = false;
    // Empty because it was not read this time, not because the sidebar is empty. Taking it at its
    // word would wipe the kept row.
    c.state->sidebar.clear();
    c.state->groupsRead = true;
    c.state->groupOrder = {"Work", "Home"};
    c.touch();
    c.watch();
    EXPECT_EQ(c.model->lastSidebar()->sidebar, std::vector<SidebarSession>{row});
    EXPECT_EQ(c.model->lastSidebar()->groupOrder, (std::vector<std::string>{"Work", "Home"}));
    auto saved = Files::read(c.rig.paths().supportDir + "/last-sidebar.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(SavedSidebar::fromJsonText(*saved), c.model->lastSidebar());

    // The same again: nothing changes.
    int changes = sidebarChanged.count() + connectorChanged.count();
    // The new time makes the file be read again, so it is the comparison of the contents that
    // keeps both signals quiet.
    c.touch();
    c.watch();
    EXPECT_EQ(sidebarChanged.count() + connectorChanged.count(), changes);

    // A model started afterwards shows the kept sidebar.
    EXPECT_EQ(c.rig.model()->lastSidebar(), c.model->lastSidebar());
}

TEST(AppModelLoops, AResultArrivingAfterTheModelIsGoneIsDropped) {
    ModelRig rig;
    auto model = rig.model();
    rig.monitor->hold();
    model->refreshActivity(true);
    // The poll must be inside the monitor before the model goes, or there would be no running job
    // to wait for.
    settle([&] { return rig.monitor->activityCalls == 1; });
    // The model waits for its running jobs as it goes; let the poll finish meanwhile.
    std::thread releaser([&] {
        // The pause makes it likely that the model is already being destroyed when the poll is let
        // go. The release needs a thread of its own, because the test's thread is blocked in the
        // reset until the held poll ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rig.monitor->release();
    });
    model.reset();
    // The thread uses the rig by reference, so it has to finish before the rig goes out of scope.
    releaser.join();
    drainEvents(); // the hop, if any, finds no model
    // Getting here without a crash or a hang is the result; no model is left to be asked.
    SUCCEED();
}

// Stop requests and their confirmation texts, carrying them out against a faked process
// table and tool path, the dev-container hook, and the session actions.

#include "FakeMonitor.h"
#include "TermStandIns.h"

#include "Setup/ContainerHook.h"
#include "TestSupport/Patience.h"
#include "TestSupport/ThreadFileCalls.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The process table and the tools a stop reaches: what it ran and signalled is recorded. A
// process signalled ends, but one of `runsOn`.
struct FakeStops {
    // Each tool takes the lock, as a stop may call them away from the test's thread. The tests
    // touch the fields without it, but only before perform or after it has returned.
    std::mutex lock;
    std::map<int32_t, Instant> table; // pid → start of the process that has it now
    std::set<std::string> installed;  // tools on the search path, each exiting with `status`
    int status = 0;
    // These pids stay in the table after the signal, so awaitEnds reports them as not ended.
    std::set<int32_t> runsOn;
    std::vector<std::string> ran; // "tool arg …"
    std::vector<int32_t> signalled;

    // The lambdas keep a pointer to this object, so it must stay in place and outlive the model
    // that receives them.
    StopWork::Tools tools() {
        StopWork::Tools tools;
        tools.run = [this](const std::string& tool, const std::vector<std::string>& arguments,
                           double) -> std::optional<CommandRunner::Result> {
            std::lock_guard guard(lock);
            // A tool that is not installed gives no result and leaves no record. One that fails is
            // recorded like any other and shows its failure only through the status.
            if (!installed.count(tool)) return std::nullopt;
            std::string line = tool;
            for (const auto& argument : arguments) line += " " + argument;
            ran.push_back(line);
            CommandRunner::Result result;
            result.status = status;
            return result;
        };
        // Signals the pid only while it still belongs to the process that started at the given
        // time. Erasing the table entry is how the fake ends a process.
        tools.terminate = [this](int32_t pid, Instant started) {
            std::lock_guard guard(lock);
            auto found = table.find(pid);
            // A pid alone does not identify a process. If 4242 was recorded with start 1000 and
            // the table now has 9000, another process holds the pid and must be left alone.
            if (found == table.end() || found->second.seconds != started.seconds) return Processes::Signalled::gone;
            signalled.push_back(pid);
            if (!runsOn.contains(pid)) table.erase(found);
            return Processes::Signalled::sent;
        };
        // Answers at once, whatever the time limit, with one flag per process in the order they
        // were passed in.
        tools.awaitEnds = [this](const std::vector<Processes::Started>& processes, std::chrono::milliseconds) {
            std::lock_guard guard(lock);
            std::vector<bool> ended;
            for (const Processes::Started& process : processes) {
                auto found = table.find(process.pid);
                // A pid that has passed to a process with another start counts as ended, since the
                // one asked about is gone.
                ended.push_back(found == table.end() || found->second.seconds != process.started);
            }
            return ended;
        };
        // No value means that no process has this pid now, so there is no start to record for it.
        tools.startOf = [this](int32_t pid) -> std::optional<Instant> {
            std::lock_guard guard(lock);
            auto found = table.find(pid);
            if (found == table.end()) return std::nullopt;
            return found->second;
        };
        return tools;
    }
};

// Builds an AppModel whose desktop actions end in the fakes and recorders held here. Tests set
// those fields, act through the model, then read what was recorded.
struct ActionRig {
    ModelRig rig;
    FakeStops stops;
    std::vector<std::string> revealed;
    std::vector<std::string> launched;
    std::optional<std::string> claudeApp;
    std::string gone = "/work/gone"; // a folder the file manager no longer finds
    // Declared last so that it is destroyed first, while the rig, the stops and the fields that
    // its callbacks point to still exist.
    std::unique_ptr<AppModel> model;

    // With `stopTools`, stops reach those instead of `stops`.
    explicit ActionRig(std::optional<StopWork::Tools> stopTools = std::nullopt) {
        ModelServices services = rig.services();
        services.desktop.stop = stopTools ? std::move(*stopTools) : stops.tools();
        // Records the path before answering, so a failed attempt shows in the list as well.
        services.desktop.reveal = [this](const std::string& path) {
            revealed.push_back(path);
            return path != gone;
        };
        // Reads the field at each call, so a test can set claudeApp after the model has been
        // built.
        services.desktop.findClaudeApp = [this] { return claudeApp; };
        services.desktop.launch = [this](const std::string& entry) { launched.push_back(entry); };
        model = std::make_unique<AppModel>(std::move(services));
    }

    // Carries the request out and waits for its result.
    std::string perform(const StopRequest& request) {
        model->perform(request);
        // The model must be busy as soon as perform returns. Otherwise the wait below could pass
        // before the work had begun, and the message read would be an older one.
        EXPECT_TRUE(model->isBusy());
        settle([&] { return !model->isBusy(); });
        return model->lastMessage().value_or("");
    }
};

// The name doubles as the id. With neither a pid nor a stop command the result is a target that
// cannot be stopped, which some tests rely on.
TrackedResource resource(const std::string& name, Resource::Kind kind, std::optional<int32_t> pid = std::nullopt,
                         std::optional<std::vector<std::string>> stop = std::nullopt,
                         std::optional<Instant> started = std::nullopt) {
    Resource r{.id = name, .kind = kind, .name = name, .started = started, .pid = pid, .stop = std::move(stop)};
    return TrackedResource{r, std::nullopt, false};
}

// The default start of 1000 is the one that tests put in the process table for 4242, so a stop
// finds the process it recorded. Passing no start leaves out the process entry.
SessionInfo session(const std::string& title, int32_t pid, std::optional<Instant> started = Instant{1000}) {
    SessionInfo info;
    info.live.pid = pid;
    info.live.sessionId = "s-" + title;
    info.live.cwd = "/work/" + title;
    info.title = title;
    if (started) info.process = ProcessEntry{.pid = pid, .ppid = 1, .started = *started, .command = "claude"};
    return info;
}

} // namespace

TEST(AppModelStop, RequestTexts) {
    ActionRig a;
    a.model->requestStop({resource("web", Resource::Kind::container)}, std::nullopt);
    ASSERT_TRUE(a.model->stopRequest());
    EXPECT_EQ(a.model->stopRequest()->title, "Stop \u201cweb\u201d?");
    EXPECT_EQ(a.model->stopRequest()->button, "Stop");
    EXPECT_EQ(a.model->stopRequest()->detail,
              "\u201cweb\u201d stops: anything it holds in memory is lost, but it can be started again and its data in "
              "volumes is kept.");
    EXPECT_FALSE(a.model->stopRequest()->session);

    // The VM is second in the list but comes first in the text, and the mixed request takes its
    // "Suspend" for the button. The containers follow in list order and share one sentence in the
    // plural.
    a.model->requestStop({resource("web", Resource::Kind::container), resource("dev", Resource::Kind::vm),
                          resource("db", Resource::Kind::container)},
                         std::nullopt);
    EXPECT_EQ(a.model->stopRequest()->title, "Stop 3 items?");
    EXPECT_EQ(a.model->stopRequest()->button, "Suspend");
    EXPECT_EQ(a.model->stopRequest()->detail,
              "\u201cdev\u201d is suspended, so it can carry on later where it left off. \u201cweb\u201d and "
              "\u201cdb\u201d stop: anything they hold in memory is lost, but they can be started again and their "
              "data in volumes is kept.");
    EXPECT_EQ(a.model->stopRequest()->targets.size(), 3u);

    // A title passed in replaces the one that would be built from the targets.
    a.model->requestStop({resource("web", Resource::Kind::container)}, "Stop everything \u201cFix\u201d started?");
    EXPECT_EQ(a.model->stopRequest()->title, "Stop everything \u201cFix\u201d started?");

    // A plain process, and what is left running: each named, in words that fit its kind.
    a.model->requestStop({resource("jest --watch", Resource::Kind::process)}, std::nullopt);
    EXPECT_EQ(a.model->stopRequest()->button, "Stop");
    EXPECT_EQ(a.model->stopRequest()->detail,
              "\u201cjest --watch\u201d ends, and anything it holds in memory is lost.");
    // Containers and processes get separate sentences, because a container can be started again
    // with its volumes while a process just ends.
    a.model->requestStop({resource("mailhog", Resource::Kind::container), resource("node", Resource::Kind::process),
                          resource("vite", Resource::Kind::process)},
                         "Stop 3 items left running?");
    EXPECT_EQ(a.model->stopRequest()->detail,
              "\u201cmailhog\u201d stops: anything it holds in memory is lost, but it can be started again and its "
              "data in volumes is kept. \u201cnode\u201d and \u201cvite\u201d end, and anything they hold in "
              "memory is lost.");

    // Each request is a new confirmation.
    QUuid before = a.model->stopRequest()->id;
    a.model->requestStop({resource("web", Resource::Kind::container)}, std::nullopt);
    EXPECT_NE(a.model->stopRequest()->id, before);

    // Nothing to stop, nothing asked: the pending request stays.
    a.model->requestStop(std::vector<TrackedResource>{}, std::nullopt);
    // A pid of 0 means that the session has no process, so this asks for nothing, like the empty
    // list above.
    a.model->requestStop(session("Quiet", 0));
    EXPECT_EQ(a.model->stopRequest()->title, "Stop \u201cweb\u201d?");

    a.model->requestStop(session("Fix the build", 4242));
    const StopRequest& request = *a.model->stopRequest();
    EXPECT_EQ(request.title, "Stop \u201cFix the build\u201d?");
    EXPECT_EQ(request.detail,
              "This ends the Claude Code process for this session, as closing it would. Anything "
              "Claude is doing now is interrupted. Its chat history is kept, so you can resume it "
              "later.");
    EXPECT_EQ(request.button, "Stop session");
    // A session stop travels in the session member and leaves the targets empty.
    EXPECT_TRUE(request.targets.empty());
    ASSERT_TRUE(request.session);
    // The start is recorded when the stop is requested, so that carrying it out later can tell
    // this process from another that has taken the pid.
    EXPECT_EQ(request.starts.at(4242).seconds, 1000);
}

TEST(AppModelStop, OneOfThreeCouldNotBeStopped) {
    ActionRig a;
    a.stops.installed = {"docker"};
    // Must equal the start on the target below, or the fake would answer that the process is gone.
    a.stops.table[501] = Instant{2000};
    a.rig.monitor->snapshot = [](Instant now) {
        ActivitySnapshot s;
        s.date = now;
        return s;
    };
    a.model->setIsPaused(true);
    // Counted before the stop, so that the passes it causes show as an increase.
    int polls = a.rig.monitor->activityCalls, scans = a.rig.monitor->scanCalls;
    // One target for each path: the container goes through its command, the process gets a signal,
    // and the VM has neither a command nor a pid and is the one that fails.
    a.model->requestStop(
        {resource("web", Resource::Kind::container, std::nullopt, std::vector<std::string>{"docker", "stop", "abc"}),
         resource("npm run dev", Resource::Kind::process, 501, std::nullopt, Instant{2000}),
         resource("vm", Resource::Kind::vm)},
        std::nullopt);
    StopRequest request = *a.model->stopRequest();
    EXPECT_EQ(a.perform(request), "1 of 3 couldn\u2019t be stopped.");
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::failure);
    // Carrying out a request also takes it off the model.
    EXPECT_FALSE(a.model->stopRequest());
    EXPECT_EQ(a.stops.ran, std::vector<std::string>{"docker stop abc"});
    EXPECT_EQ(a.stops.signalled, std::vector<int32_t>{501});
    // The lists show the result at once, also while live updates are paused.
    settle([&] { return a.rig.monitor->activityCalls > polls && a.rig.monitor->scanCalls > scans; });
}

// A regular poll and scan under way when a stop ends may have read the world before it: each
// loop runs once more after its pass, so what was stopped does not stay listed as running
// until the timers come round again.
TEST(AppModelStop, TheRefreshAfterAStopFollowsAPassUnderWay) {
    ActionRig a;
    a.stops.installed = {"docker"};
    FakeMonitor& monitor = *a.rig.monitor;
    // Holds both loops inside a pass, so that the stop ends while each is still under way.
    monitor.hold();
    monitor.holdScans();
    a.model->refreshActivity(false);
    a.model->refreshEnvironments(false);
    // Both passes must have begun before the stop is requested. Otherwise they could run after it,
    // and no repeat would be needed.
    settle([&] { return monitor.activityCalls == 1 && monitor.scanCalls == 1; });
    a.model->requestStop(
        {resource("web", Resource::Kind::container, std::nullopt, std::vector<std::string>{"docker", "stop", "abc"})},
        std::nullopt);
    // The result arrives while the poll and the scan are still held, so it does not wait for the
    // lists to refresh.
    EXPECT_EQ(a.perform(*a.model->stopRequest()), "Stopped 1 item.");
    EXPECT_EQ(a.stops.ran, std::vector<std::string>{"docker stop abc"});
    monitor.release();
    monitor.releaseScans();
    // Besides the number of passes, this asks for a scan that covers everything.
    settle([&] { return monitor.activityCalls == 2 && monitor.everythingScans == 1; });
    // The wait above returns as soon as its counts are reached. Draining before the counts are
    // read again gives a surplus third pass the chance to show.
    drain(*a.model);
    EXPECT_EQ(monitor.activityCalls, 2) << "one pass after the one under way";
    EXPECT_EQ(monitor.scanCalls, 2);
}

TEST(AppModelStop, ResultMessages) {
    struct Case {
        const char* what;
        std::vector<TrackedResource> targets;
        bool withSession;
        std::string message;
        MessageKind kind = MessageKind::failure;
    };
    // The container in the case without a stop command has pid 4242, which is live in the table,
    // so its failure shows that a container's pid is not used for a signal. The process that is
    // already gone has 777, which the table lacks.
    const std::vector<Case> cases = {
        {"a session alone", {}, true, "Stopped 1 item.", MessageKind::result},
        {"a session and a container",
         {resource("web", Resource::Kind::container, {}, std::vector<std::string>{"docker", "stop", "w"})},
         true,
         "Stopped 2 items.",
         MessageKind::result},
        {"a tool that is not installed",
         {resource("box", Resource::Kind::vm, {}, std::vector<std::string>{"limactl", "stop", "b"})},
         false,
         "1 of 1 couldn\u2019t be stopped."},
        {"a tool that fails",
         {resource("db", Resource::Kind::container, {}, std::vector<std::string>{"docker", "fail"})},
         false,
         "1 of 1 couldn\u2019t be stopped."},
        {"a container with a pid but no stop command",
         {resource("c", Resource::Kind::container, 4242)},
         false,
         "1 of 1 couldn\u2019t be stopped."},
        {"a process that is already gone",
         {resource("old", Resource::Kind::process, 777)},
         false,
         "1 of 1 couldn\u2019t be stopped."},
        {"a process that runs on after the signal",
         {resource("node", Resource::Kind::process, 4242)},
         false,
         "1 of 1 couldn\u2019t be stopped."},
        {"a session whose process runs on after the signal", {}, true, "1 of 1 couldn\u2019t be stopped."},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps messages, recorded calls and the fake's settings from
        // carrying over.
        ActionRig a;
        a.stops.installed = {"docker"};
        // The same start that session() gives by default, so the stop of the session finds its
        // process.
        a.stops.table[4242] = Instant{1000};
        std::vector<TrackedResource> targets = c.targets;
        StopRequest request;
        if (c.withSession) {
            a.model->requestStop(session("Fix", 4242));
            // Copied, because the next requestStop replaces the pending request.
            request = *a.model->stopRequest();
        }
        if (!targets.empty()) {
            a.model->requestStop(targets, std::nullopt);
            // A session and resources are requested by separate calls, so the mixed case is put
            // together by hand: the session's request is the base, and the targets and starts of
            // the second request are added to it.
            request.targets = a.model->stopRequest()->targets;
            // insert keeps a start already recorded for the same pid, so the session's own entry
            // is not overwritten.
            request.starts.insert(a.model->stopRequest()->starts.begin(), a.model->stopRequest()->starts.end());
        }
        // The case texts also steer the fake. Rewording "a tool that fails" or dropping "runs on"
        // from a text would change what that case tests.
        if (std::string(c.what) == "a tool that fails") a.stops.status = 1;
        if (std::string(c.what).find("runs on") != std::string::npos) a.stops.runsOn = {4242};
        EXPECT_EQ(a.perform(request), c.message) << c.what;
        EXPECT_EQ(a.model->lastMessageKind(), c.kind) << c.what << ": a failure shows as a notice";
    }
}

// Sending the signal is not stopping: a process that ignores it runs on, and the stop says so
// as a failure, for what was left running as for a session.
TEST(AppModelStop, AProcessThatRunsOnAfterTheSignalIsNotStopped) {
    using Takes = TermStandIn::Takes;
    struct Case {
        const char* what;
        std::optional<Takes> session;
        std::vector<Takes> targets;
        std::string message;
        MessageKind kind = MessageKind::failure;
    };
    const Case cases[] = {
        {"left running, one ends and one ignores it",
         std::nullopt,
         {Takes::ends, Takes::ignores},
         "1 of 2 couldn\u2019t be stopped."},
        {"left running, it ignores it", std::nullopt, {Takes::ignores}, "1 of 1 couldn\u2019t be stopped."},
        {"a session whose process ignores it", Takes::ignores, {}, "1 of 1 couldn\u2019t be stopped."},
        {"a session whose process ends", Takes::ends, {}, "Stopped 1 item.", MessageKind::result},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held by pointer, so that the addresses in `ends` and the references that standIn returns
        // stay valid when the vector grows.
        std::vector<std::unique_ptr<TermStandIn>> processes;
        std::set<const TermStandIn*> ends;
        const auto standIn = [&](Takes takes) -> const TermStandIn& {
            processes.push_back(std::make_unique<TermStandIn>(takes));
            if (takes == Takes::ends) ends.insert(processes.back().get());
            return *processes.back();
        };
        std::optional<SessionInfo> own;
        if (c.session) {
            const TermStandIn& process = standIn(*c.session);
            ASSERT_GT(process.pid(), 0);
            own = session("Fix", process.pid(), process.started());
        }
        std::vector<TrackedResource> targets;
        for (Takes takes : c.targets) {
            const TermStandIn& process = standIn(takes);
            ASSERT_GT(process.pid(), 0);
            targets.push_back(resource("sleep", Resource::Kind::process, process.pid()));
        }
        // Whatever the bound, one that ignores the signal never ends within it.
        ActionRig a(standInTools(std::chrono::milliseconds(50), ends));
        // Each case has either a session or targets, so one request covers it.
        if (own) a.model->requestStop(*own);
        else a.model->requestStop(targets, "Stop what was left running?");
        ASSERT_TRUE(a.model->stopRequest());
        EXPECT_EQ(a.perform(*a.model->stopRequest()), c.message);
        EXPECT_EQ(a.model->lastMessageKind(), c.kind);
        for (const auto& process : processes)
            EXPECT_EQ(process->runs(), !ends.contains(process.get())) << "nothing but the signal was sent";
    }
}

TEST(AppModelStop, APidGivenToAnotherProcessIsNotSignalled) {
    ActionRig a;
    // These starts agree with the ones in the snapshot below, so at first each pid belongs to the
    // process shown.
    a.stops.table = {{4242, Instant{1000}}, {501, Instant{2000}}, {502, Instant{2100}}};
    SessionInfo fix = session("Fix", 4242);
    fix.children = {ProcessEntry{.pid = 501, .ppid = 4242, .started = Instant{2000}, .command = "node server.js"},
                    ProcessEntry{.pid = 502, .ppid = 4242, .started = Instant{2100}, .command = "vite"}};
    a.rig.monitor->snapshot = [fix](Instant now) {
        ActivitySnapshot s;
        s.date = now;
        s.sessions = {fix};
        return s;
    };
    a.model->refreshActivity(true);
    // The session has to be in the model's activity before the stop is requested, because the
    // children's starts are looked up there.
    settle([&] { return a.model->activity().sessions.size() == 1; });

    // A notable child's stop carries no start of its own: the one shown is recorded.
    TrackedResource node = resource("node", Resource::Kind::process, 501);
    TrackedResource vite = resource("vite", Resource::Kind::process, 502);
    a.model->requestStop({node, vite}, std::nullopt);
    // A copy, since the request for the session replaces this one on the model. Both confirmations
    // are carried out later, from what they recorded here.
    StopRequest children = *a.model->stopRequest();
    EXPECT_EQ(children.starts.at(501).seconds, 2000);
    a.model->requestStop(fix);
    StopRequest own = *a.model->stopRequest();

    // While the confirmation stayed open, the session and one child ended and their pids
    // went to new processes.
    a.stops.table[4242] = Instant{9000};
    a.stops.table[501] = Instant{9001};
    // The request holds start 1000 and the table now has 9000, so no signal goes out and the stop
    // counts as failed.
    EXPECT_EQ(a.perform(own), "1 of 1 couldn\u2019t be stopped.");
    // 501 was recorded with 2000 and is now 9001, so it is left alone. 502 still has 2100 and is
    // signalled, which makes one failure out of two.
    EXPECT_EQ(a.perform(children), "1 of 2 couldn\u2019t be stopped.");
    EXPECT_EQ(a.stops.signalled, std::vector<int32_t>{502});
}

TEST(AppModelStop, AProcessGoneBeforeTheRequestIsNeverSignalled) {
    ActionRig a;
    // Not in the snapshot and not in the table: no start is known, so whatever takes the
    // pid later is safe.
    a.model->requestStop({resource("gone", Resource::Kind::process, 888)}, std::nullopt);
    // An unknown start is left out rather than filled with a placeholder value.
    EXPECT_TRUE(a.model->stopRequest()->starts.empty());
    a.stops.table[888] = Instant{5000};
    // The pid is live again by now, but with no recorded start to compare, the target fails
    // instead of being signalled.
    EXPECT_EQ(a.perform(*a.model->stopRequest()), "1 of 1 couldn\u2019t be stopped.");
    EXPECT_TRUE(a.stops.signalled.empty());
}

// Carries out a dev-container hook request and waits for its outcome.
void changeContainerHook(ActionRig& a, ContainerHookRequest request) {
    // The request is taken by value because callers pass the model's pending one, which is cleared
    // by performing it.
    a.model->performContainerHook(request);
    settle([&] {
        // A folder with no entry yet counts as still waiting. The wait ends on success and on
        // failure alike, so callers check which it was.
        auto change = a.model->containerHookChanges().find(request.folder);
        return change != a.model->containerHookChanges().end() &&
               change->second.state != ContainerHookChange::State::underWay;
    });
}

TEST(AppModelStop, ContainerHookAddAndRemove) {
    using State = ContainerHookChange::State;
    ActionRig a;
    TempDir project;
    int scans = a.rig.monitor->scanCalls;
    a.model->setContainerHookRequest(ContainerHookRequest{QUuid::createUuid(), project.path(), "web", false});
    changeContainerHook(a, *a.model->containerHookRequest());
    EXPECT_FALSE(a.model->containerHookRequest());
    EXPECT_EQ(a.model->lastMessage(),
              "web reports Claude sessions that start from now. Restart any already running there to include them.");
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::result);
    // Changes are keyed by the project folder. The leading false says that the hook was added and
    // not removed.
    EXPECT_EQ(a.model->containerHookChanges().at(project.path()), (ContainerHookChange{false, State::done, ""}));
    EXPECT_TRUE(ContainerHook::isInstalled(project.path()));
    // The change brings on a new scan, counted from before the request.
    settle([&] { return a.rig.monitor->scanCalls > scans; });
    // The row shows the outcome until a scan shows the hook in.
    const auto publishDevContainer = [&](bool hookInstalled, const std::string& folder) {
        // Publishes a hand-made poll straight to the model, so the test decides what a scan
        // reports and when.
        AppModel::ActivityPoll poll;
        TrackedResource dev = resource("web", Resource::Kind::container);
        dev.resource.devContainer = DevContainer("Dev container", std::nullopt, folder);
        dev.resource.devContainer->hookInstalled = hookInstalled;
        poll.snapshot.resources = {dev};
        a.model->publishActivity(std::move(poll));
    };
    publishDevContainer(false, project.path());
    EXPECT_TRUE(a.model->containerHookChanges().count(project.path())) << "a scan from before the change";
    // Now the scan agrees with the change, so the row no longer needs its own entry.
    publishDevContainer(true, project.path());
    EXPECT_FALSE(a.model->containerHookChanges().count(project.path()));

    changeContainerHook(a, ContainerHookRequest{QUuid::createUuid(), project.path(), "web", true});
    EXPECT_EQ(a.model->lastMessage(), "web no longer reports its Claude sessions.");
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::result);
    // Checked in the project folder itself, since the message alone would not show that the hook
    // is out.
    EXPECT_FALSE(ContainerHook::isInstalled(project.path()));

    // A project folder that is a file: the installer's own sentence follows, on the row too.
    std::string file = project.write("not-a-folder", "x");
    // The settings would have to lie inside this path, which is impossible for a plain file, so
    // the change fails.
    changeContainerHook(a, ContainerHookRequest{QUuid::createUuid(), file, "api", false});
    ASSERT_TRUE(a.model->lastMessage());
    EXPECT_TRUE(a.model->lastMessage()->starts_with("Couldn\u2019t change api\u2019s settings: "))
        << *a.model->lastMessage();
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::failure);
    const ContainerHookChange failed = a.model->containerHookChanges().at(file);
    EXPECT_EQ(failed.state, State::failed);
    // The row keeps only the reason, and the message puts the sentence with the project's name in
    // front of it.
    EXPECT_EQ("Couldn\u2019t change api\u2019s settings: " + failed.message, *a.model->lastMessage());
    // The dev container is still listed, so a failed change keeps its entry, unlike the finished
    // one above.
    publishDevContainer(false, file);
    EXPECT_EQ(a.model->containerHookChanges().at(file).state, State::failed) << "until the user asks again";
    // An empty poll lists no dev container for the folder, and with that even a failed entry is
    // dropped.
    a.model->publishActivity({});
    EXPECT_FALSE(a.model->containerHookChanges().count(file)) << "its dev container gone";
}

// The click that confirms the change returns at once, whatever another program saving the
// project's settings makes the edit wait for: it reads and writes nothing on the GUI thread,
// and the row says the change is under way until its outcome comes.
TEST(AppModelStop, AContainerHookChangeLeavesTheGuiThreadUntouched) {
    using State = ContainerHookChange::State;
    ActionRig a;
    TempDir project;
    // An existing settings file gives the edit something to read and keep.
    project.write(".claude/settings.local.json", R"({"model": "opus"})");
    const std::thread::id guiThread = std::this_thread::get_id();
    // The order matters: the second round removes the hook that the first one added.
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "add");
        // The edit waits as for another program's save, until the click has come back.
        std::promise<void> clicked;
        std::shared_future<void> back = clicked.get_future().share();
        std::vector<std::thread::id> readOn;
        HookInstaller::BetweenReadAndSave held(
            [&] {
                readOn.push_back(std::this_thread::get_id());
                // The wait has a limit, so if the edit ever ran on the GUI thread the test would
                // fail instead of hanging on a promise that this same thread has yet to set.
                back.wait_for(std::chrono::milliseconds(Patience::milliseconds));
            },
            HookInstaller::BetweenReadAndSave::Moment::beforeRead);
        // Created right before the click, so the file calls made while setting up are not counted.
        const ThreadFileCalls calls;
        a.model->performContainerHook(
            ContainerHookRequest{QUuid::createUuid(), project.path(), "web", remove, project.path()});
        // Read before anything else touches a file on this thread. The isInstalled check further
        // down has to come later for that reason.
        EXPECT_EQ(calls.since(), 0u) << "file calls on the GUI thread";
        EXPECT_EQ(a.model->containerHookChanges().at(project.path()),
                  (ContainerHookChange{remove, State::underWay, ""}));
        // Released only after the checks above. An edit let go earlier could finish first, and the
        // state would no longer be under way.
        clicked.set_value();
        settle([&] { return a.model->containerHookChanges().at(project.path()).state != State::underWay; });
        EXPECT_EQ(a.model->containerHookChanges().at(project.path()).state, State::done);
        EXPECT_EQ(ContainerHook::isInstalled(project.path()), !remove);
        // If the edit never reached the callback, the loop below would have nothing to compare and
        // would pass unnoticed.
        ASSERT_FALSE(readOn.empty());
        for (const auto& thread : readOn) EXPECT_NE(thread, guiThread) << "read on the GUI thread";
    }
}

TEST(AppModelActions, ShowOpensClaudeAndCodexSessions) {
    ActionRig a;
    CodexSession codex;
    codex.id = "cx-1";
    // The model tells the two kinds apart by this list: an id found in it opens the Codex section,
    // and another id is taken for a Claude session, even one the model does not hold, like
    // "claude-1".
    a.model->setCodexSessions({codex});
    a.model->show("cx-1");
    EXPECT_EQ(a.model->section(), AppSection::codexSessions);
    EXPECT_EQ(a.model->selectedCodexSession(), "cx-1");
    EXPECT_FALSE(a.model->selectedSession());

    // Attached after the switch to Codex, so it counts one change for "claude-1" and none for
    // "claude-2", which stays in the same section.
    QSignalSpy section(a.model.get(), &AppModel::sectionChanged);
    a.model->show("claude-1");
    EXPECT_EQ(a.model->section(), AppSection::sessions);
    EXPECT_EQ(a.model->selectedSession(), "claude-1");
    a.model->show("claude-2");
    EXPECT_EQ(a.model->selectedSession(), "claude-2");
    EXPECT_EQ(section.count(), 1);
}

TEST(AppModelActions, OpenInClaude) {
    struct Case {
        const char* what;
        std::optional<std::string> entrypoint;
        std::optional<std::string> devFolder;
        bool appInstalled;
        std::vector<std::string> revealed;
        std::vector<std::string> launched;
    };
    // Only a desktop session with the app installed launches it; the others show a folder. A dev
    // container comes before that choice and shows its devFolder instead of the session's working
    // directory, even with the app there.
    const std::vector<Case> cases = {
        {"terminal session", "cli", std::nullopt, true, {"/work/Fix"}, {}},
        {"no entry point", std::nullopt, std::nullopt, false, {"/work/Fix"}, {}},
        {"desktop session with the app", "claude-desktop", std::nullopt, true, {}, {"claude-desktop.desktop"}},
        {"desktop session without the app", "claude-desktop", std::nullopt, false, {"/work/Fix"}, {}},
        {"dev container", "claude-desktop", "/home/me/api", true, {"/home/me/api"}, {}},
    };
    for (const Case& c : cases) {
        ActionRig a;
        if (c.appInstalled) a.claudeApp = "claude-desktop.desktop";
        SessionInfo info = session("Fix", 4242);
        info.live.entrypoint = c.entrypoint;
        info.devFolder = c.devFolder;
        a.model->openInClaude(info);
        EXPECT_EQ(a.revealed, c.revealed) << c.what;
        EXPECT_EQ(a.launched, c.launched) << c.what;
    }
}

// "Show Folder" on a folder that no longer exists says why nothing opens.
TEST(AppModelActions, ShowingAFolderThatIsGoneSaysSo) {
    ActionRig a;
    // The title makes the working directory "/work/gone", the folder that the fake reports as
    // missing.
    SessionInfo info = session("gone", 4242);
    a.model->openInClaude(info);
    EXPECT_EQ(a.revealed, std::vector<std::string>{"/work/gone"});
    EXPECT_EQ(a.model->lastMessage(), "Couldn\u2019t show /work/gone: the folder no longer exists.");
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::failure);

    // Clearing the message also resets its kind, so an earlier failure does not colour what comes
    // next.
    a.model->setLastMessage(std::nullopt);
    EXPECT_EQ(a.model->lastMessageKind(), MessageKind::result) << "no message, no failure";
    // A folder that opens leaves no message, so only the failure speaks.
    a.model->showFolder("/work/here");
    EXPECT_FALSE(a.model->lastMessage());
    a.model->showFolder("/work/gone");
    EXPECT_EQ(a.model->lastMessage(), "Couldn\u2019t show /work/gone: the folder no longer exists.");
}

TEST(AppModelActions, DockerVMPID) {
    ActionRig a;
    EXPECT_FALSE(a.model->dockerVMPID());
    EnvironmentScan scan;
    Resource plain{.id = "vm:a", .kind = Resource::Kind::vm, .pid = 10};
    Resource measured{.id = "vm:b", .kind = Resource::Kind::vm, .cores = 4, .pid = 20};
    Resource container{.id = "c", .kind = Resource::Kind::container, .cores = 2, .pid = 30};
    // The container is skipped for its kind and "vm:a" because it has no cores, which leaves
    // "vm:b" with pid 20, whatever the order of the list.
    scan.resources = {container, plain, measured};
    a.model->setEnvironments(scan);
    EXPECT_EQ(a.model->dockerVMPID(), 20);
    // The first VM with cores settles the answer. It has no pid here, and the search does not go
    // on to the 20 of the next one.
    scan.resources = {Resource{.id = "vm:c", .kind = Resource::Kind::vm, .cores = 2}, measured};
    a.model->setEnvironments(scan);
    EXPECT_FALSE(a.model->dockerVMPID()) << "the first measured VM has no pid";
}

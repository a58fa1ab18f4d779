#include "FakeMonitor.h"
#include "HookOutcome.h"

#include "Setup/ConnectorInstaller.h"
#include "Setup/Uninstaller.h"
#include "Setup/HookInstaller.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/Patience.h"
#include "TestSupport/TestTimeLimit.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace {

using Outcome = AppModel::SetupOutcome;
using SetupAction = AppModel::SetupAction;

std::string connectorResource() { return sourceTreePath("Resources/connector"); }

const std::string installed = "Installed. Sessions pick it up when they next start, or after /reload-plugins.";
const std::string reinstalled = "Reinstalled. Sessions pick it up when they next start, or after /reload-plugins.";

// Runs a plug-in action and waits for the outcome the model publishes.
Outcome outcomeOf(AppModel& model, void (AppModel::*action)()) {
    std::optional<Outcome> got;
    QObject witness;
    QObject::connect(&model, &AppModel::pluginOutcomeChanged, &witness, [&] { got = model.pluginOutcome(); });
    (model.*action)();
    settle([&] { return got.has_value(); });
    return got.value_or(Outcome{});
}

// Records Claude Code's registry as holding the plug-in at `version`.
void registerPlugin(const ModelRig& rig, const std::string& version) {
    rig.dir.write(".claude/plugins/installed_plugins.json", R"({"plugins": {")" + std::string(ConnectorInstaller::key) +
                                                                R"(": [{"version": ")" + version + R"("}]}})");
}

// The plug-in's wrapper standing in for the user's own status line, as the plug-in's script
// leaves it, the user's own kept in the connector folder.
void wrapperStandsIn(const ModelRig& rig) {
    rig.dir.write(".local/share/Tarrow/connector/statusline.json", R"({"type": "command", "command": "mine"})");
    rig.dir.write(".claude/settings.json", R"({"statusLine": {"type": "command", "command": "sh '/gone/marketplace/)"
                                           R"(plugins/quenby-tarrow-connector/scripts/statusline.sh'"}})");
}

// Another process changing the hook's setup: it holds the lock as such a process does, flock
// on the folder that holds the data folder, on a descriptor of its own.
class OtherSetup {
public:
    explicit OtherSetup(const ModelRig& rig) {
        const std::string folder = Files::parent(rig.paths().supportDir);
        Files::makeDirectories(folder);
        lock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(lock_, 0);
    }
    ~OtherSetup() { ::close(lock_); }
    OtherSetup(const OtherSetup&) = delete;
    OtherSetup& operator=(const OtherSetup&) = delete;

    // Whether it has let go of the lock since the last press.
    bool released() const { return released_; }
    // Takes the lock, runs `press`, lets go once the GUI thread has turned with the lock held
    // or, should the press wait for the lock itself, after a while (however slow a crowded
    // machine makes the press, far longer), so that the test fails instead of hanging; then
    // waits until `done`. Whether the press returned while held.
    bool pressWhileHeld(const std::function<void()>& press, const std::function<bool()>& done) {
        EXPECT_EQ(::flock(lock_, LOCK_EX), 0);
        released_ = false;
        std::promise<void> turned;
        std::thread other([&] {
            turned.get_future().wait_for(std::chrono::milliseconds(Patience::milliseconds));
            released_ = true;
            ::flock(lock_, LOCK_UN);
        });
        press();
        const bool returnedWhileHeld = !released_;
        QObject witness;
        QTimer::singleShot(0, &witness, [&] { turned.set_value(); });
        settle(done);
        other.join();
        return returnedWhileHeld;
    }

private:
    int lock_ = -1;
    std::atomic<bool> released_{false};
};

} // namespace

TEST(AppModelSetup, HookActionsTellWhatHappened) {
    ModelRig rig;
    const std::string program = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
    const std::string missing = "The hook program is missing from the app.";
    {
        auto model = rig.model();
        drain(*model);                 // the model's first read of what is installed
        rig.monitor->installed = true; // only a status refresh would notice
        hookOutcomeOf(*model, [&] { model->reinstallHook(); });
        EXPECT_EQ(model->lastMessage(), missing);
        EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
        EXPECT_FALSE(model->codexAvailable()) << "nothing was refreshed";
        EXPECT_EQ(hookOutcomeOf(*model, [&] { model->installHook(true); }),
                  (Outcome{SetupAction::addHook, false, missing}));
        rig.monitor->installed = false;
    }
    {
        auto services = rig.services();
        services.hookSource = program;
        services.appVersion = "1.4.0";
        AppModel model(services);
        EXPECT_EQ(model.hookSource(), program);
        EXPECT_EQ(model.appVersion(), "1.4.0");
        EXPECT_EQ(hookOutcomeOf(model, [&] { model.installHook(false); }), (Outcome{SetupAction::addHook, true, ""}));
        EXPECT_TRUE(model.hookInstalled());
        EXPECT_EQ(model.hookVersion(), "1.4.0");
        EXPECT_TRUE(model.hookCurrent());
        const std::string reinstalledHook = "Hook reinstalled. Sessions use it from their next tool call.";
        EXPECT_EQ(hookOutcomeOf(model, [&] { model.reinstallHook(); }),
                  (Outcome{SetupAction::reinstallHook, true, reinstalledHook}));
        EXPECT_EQ(model.lastMessage(), reinstalledHook);
        EXPECT_EQ(model.lastMessageKind(), MessageKind::result);

        // Settings that are not JSON are left alone, and the installer's sentence is shown.
        const std::string settings = rig.dir.write(".claude/settings.json", "{ not json");
        const std::string unreadable = HookInstaller::Failure::unreadable(settings).what();
        EXPECT_EQ(hookOutcomeOf(model, [&] { model.installHook(true); }),
                  (Outcome{SetupAction::addHook, false, unreadable}));
        EXPECT_EQ(hookOutcomeOf(model, [&] { model.reinstallHook(); }),
                  (Outcome{SetupAction::reinstallHook, false, unreadable}));
        EXPECT_EQ(model.lastMessage(), unreadable);
        EXPECT_EQ(model.lastMessageKind(), MessageKind::failure);
        EXPECT_EQ(Files::read(settings), "{ not json");
    }
}

TEST(AppModelSetup, ClaudeCodesSettingsAreReadOffTheGuiThreadWhenAskedAndAfterEachAction) {
    using State = HookInstaller::SettingsCheck::State;
    ModelRig rig;
    const std::string program = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
    auto services = rig.services();
    services.hookSource = program;
    AppModel model(services);
    const auto readAs = [&](State state) {
        settle([&] { return model.hookSettings() && model.hookSettings()->check.state == state; });
    };
    readAs(State::noClaudeFolder);

    // Changed behind the model's back: read again when a sheet asks.
    rig.dir.write(".claude/settings.json", "{}");
    model.checkHookSettings();
    readAs(State::readable);
    // And after an action, whether it worked or not, before its outcome comes.
    rig.dir.write(".claude/settings.json", "{ not json");
    ASSERT_FALSE(hookOutcomeOf(model, [&] { model.installHook(false); })->ok);
    EXPECT_EQ(model.hookSettings()->check.state, State::invalid);
    rig.dir.write(".claude/settings.json", "{}");
    ASSERT_TRUE(hookOutcomeOf(model, [&] { model.installHook(false); })->ok);
    EXPECT_EQ(model.hookSettings()->check.state, State::readable);
}

TEST(AppModelSetup, HookActionsWaitForAnotherSetupOffTheGuiThread) {
    ModelRig rig;
    auto services = rig.services();
    services.hookSource = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
    AppModel model(services);
    OtherSetup other(rig);
    struct Case {
        const char* name;
        std::function<void()> press;
        Outcome outcome;
        bool installed;
    };
    for (const auto& c : std::vector<Case>{
             {"add", [&] { model.installHook(false); }, {SetupAction::addHook, true, ""}, true},
             {"reinstall",
              [&] { model.reinstallHook(); },
              {SetupAction::reinstallHook, true, "Hook reinstalled. Sessions use it from their next tool call."},
              true},
             {"remove",
              [&] { model.removeHook(); },
              {SetupAction::removeHook, true, "Hook removed. Sessions stop using it when they next start."},
              false},
         }) {
        SCOPED_TRACE(c.name);
        std::optional<bool> cameAfterRelease;
        QObject witness;
        QObject::connect(&model, &AppModel::hookOutcomeChanged, &witness, [&] { cameAfterRelease = other.released(); });
        const bool pressReturnedWhileHeld = other.pressWhileHeld(c.press, [&] { return cameAfterRelease.has_value(); });
        EXPECT_TRUE(pressReturnedWhileHeld) << "the press waited for the lock on the GUI thread";
        EXPECT_EQ(cameAfterRelease, true) << "the outcome came before the other setup was done";
        EXPECT_EQ(model.hookOutcome(), c.outcome);
        EXPECT_EQ(model.hookInstalled(), c.installed) << "read again before the outcome came";
    }
}

TEST(AppModelSetup, StartAndTheReadsAfterAnActionWaitAndReadOffTheGuiThread) {
    ModelRig rig;
    FakeClaude claude(rig.dir, "exit 0");
    auto services = rig.services();
    services.hookSource = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
    services.connectorSource = connectorResource();
    std::optional<AppModel> model(std::in_place, services);
    OtherSetup other(rig);
    struct Case {
        const char* name;
        std::function<void()> press;
        std::function<bool()> shown; // what the user sees once the reads have come
    };
    for (const auto& c : std::vector<Case>{
             // The hook's program is brought up to date under the lock; the setup sheet rises
             // once what is installed has been read.
             {"start", [&] { model->start(); }, [&] { return model->showSetup(); }},
             {"a plug-in installed",
              [&] {
                  registerPlugin(rig, "0.2.0"); // as the command does
                  model->installConnector();
              },
              [&] { return model->pluginOutcome().has_value() && model->connectorInstalled(); }},
         }) {
        SCOPED_TRACE(c.name);
        drain(*model);
        rig.monitor->forgetInstallLooks();
        const bool pressReturnedWhileHeld = other.pressWhileHeld(c.press, c.shown);
        EXPECT_TRUE(pressReturnedWhileHeld) << "the GUI thread waited for the lock";
        EXPECT_TRUE(c.shown());
        const auto looks = rig.monitor->installLooks();
        EXPECT_FALSE(looks.empty()) << "what is installed was not read";
        for (const auto& look : looks) EXPECT_NE(look, std::this_thread::get_id()) << "read on the GUI thread";
    }
}

TEST(AppModelSetup, PluginActionsHandBackTheSheetsTexts) {
    using Action = void (AppModel::*)();
    struct Case {
        const char* name;
        Action action;
        bool carried;    // the app carries the plug-in folder
        const char* cli; // the stand-in claude's body; none: no claude at all
        Outcome outcome;
    };
    const char* failingInstall = "case \"$*\" in \"plugin install\"*) echo 'Plugin not found' >&2; exit 1;; esac";
    for (const auto& c : std::vector<Case>{
             {"install", &AppModel::installConnector, true, "exit 0", {SetupAction::installPlugin, true, installed}},
             {"reinstall",
              &AppModel::reinstallConnector,
              true,
              "exit 0",
              {SetupAction::reinstallPlugin, true, reinstalled}},
             {"install fails",
              &AppModel::installConnector,
              true,
              failingInstall,
              {SetupAction::installPlugin, false, "Installing the plugin failed: Plugin not found"}},
             {"reinstall fails",
              &AppModel::reinstallConnector,
              true,
              failingInstall,
              {SetupAction::reinstallPlugin, false, "Installing the plugin failed: Plugin not found"}},
             {"no claude",
              &AppModel::installConnector,
              true,
              nullptr,
              {SetupAction::installPlugin, false, "Couldn’t find Claude Code’s command-line tool."}},
             {"install, not carried",
              &AppModel::installConnector,
              false,
              "exit 0",
              {SetupAction::installPlugin, false, "The plugin is missing from the app."}},
             {"reinstall, not carried",
              &AppModel::reinstallConnector,
              false,
              "exit 0",
              {SetupAction::reinstallPlugin, false, "The plugin is missing from the app."}},
         }) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        std::optional<FakeClaude> claude;
        std::optional<CommandRunner::SearchPathOverride> nothing;
        if (c.cli) claude.emplace(rig.dir, c.cli);
        else nothing.emplace(std::vector<std::string>{rig.dir / "empty"});
        auto services = rig.services();
        if (c.carried) services.connectorSource = connectorResource();
        AppModel model(services);
        EXPECT_EQ(outcomeOf(model, c.action), c.outcome);
        if (!c.carried) {
            EXPECT_TRUE(claude->calls().empty()) << "nothing runs";
        }
    }
}

TEST(AppModelSetup, RemovingThePluginSaysSoInTheBanner) {
    struct Case {
        const char* cli;
        std::string message;
        MessageKind kind;
    };
    for (const auto& c : std::vector<Case>{
             {"exit 0", "Companion plugin removed.", MessageKind::result},
             {"case \"$*\" in \"plugin uninstall\"*) echo 'Plugin not installed' >&2; exit 1;; esac",
              "Couldn’t remove the plugin: Plugin not installed", MessageKind::failure},
         }) {
        ModelRig rig;
        FakeClaude claude(rig.dir, c.cli);
        registerPlugin(rig, "0.2.0");
        auto model = rig.model();
        drain(*model);
        EXPECT_TRUE(model->connectorInstalled());
        rig.dir.write(".claude/plugins/installed_plugins.json", R"({"plugins": {}})"); // as the command does
        model->removeConnector();
        settle([&] { return model->lastMessage().has_value(); });
        EXPECT_EQ(model->lastMessage(), c.message);
        EXPECT_EQ(model->lastMessageKind(), c.kind);
        settle([&] { return model->pluginOutcome().has_value(); });
        EXPECT_EQ(model->pluginOutcome()->action, SetupAction::removePlugin);
        EXPECT_FALSE(model->connectorInstalled()) << "the status was read again";
    }
}

TEST(AppModelSetup, PluginActionsSearchTheUsersOwnPath) {
    ModelRig rig;
    FakeClaude claude(rig.dir);
    const std::string npm = rig.dir / "npm-global/bin";
    claude.install(npm + "/claude", "exit 0");
    CommandRunner::SearchPathOverride nothing({rig.dir / "empty"});
    auto services = rig.services();
    services.connectorSource = connectorResource();
    services.userPath = [npm] { return std::vector<std::string>{npm}; };
    AppModel model(services);
    EXPECT_EQ(outcomeOf(model, &AppModel::installConnector), (Outcome{SetupAction::installPlugin, true, installed}));
}

TEST(AppModelSetup, StartUpdatesAnOlderPluginAndTellsHowItWent) {
    struct Case {
        const char* cli;
        std::string message;
        MessageKind kind;
    };
    for (const auto& c : std::vector<Case>{
             {"exit 0", "Companion plugin updated. Sessions use it when they next start, or after /reload-plugins.",
              MessageKind::result},
             {"case \"$*\" in \"plugin marketplace add\"*) echo 'Invalid schema' >&2; exit 1;; esac",
              "Couldn’t update the companion plugin: Adding the plugin failed: Invalid schema", MessageKind::failure},
         }) {
        ModelRig rig;
        FakeClaude claude(rig.dir, c.cli);
        registerPlugin(rig, "0.0.1");
        auto services = rig.services();
        services.connectorSource = connectorResource();
        AppModel model(services);
        model.start();
        settle([&] { return model.lastMessage().has_value(); });
        EXPECT_EQ(model.lastMessage(), c.message);
        EXPECT_EQ(model.lastMessageKind(), c.kind);
    }
}

TEST(AppModelSetup, StartPutsTheUsersStatusLineBackOrSaysWhyItCannot) {
    // The plug-in was removed with Claude Code's own commands while its wrapper stood in for
    // the user's status line, and the files that would put it back are gone too.
    ModelRig rig;
    wrapperStandsIn(rig);
    auto model = rig.model();
    model->start();
    settle([&] { return model->lastMessage().has_value(); });
    EXPECT_TRUE(
        model->lastMessage()->starts_with("Couldn’t put your status line back: the plugin’s files are missing from "))
        << *model->lastMessage();
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
}

// A run of the plug-in's status-line script killed with the user's settings taken aside, and a
// newer settings.json saved since: the start keeps the old file where nothing puts it back,
// and says where.
// The start keeps an older settings file aside; where, the user is told until they have read
// it: a later message doesn't take it away, a new start shows it again, and only dismissing
// it does.
TEST(AppModelSetup, StartSaysWhereAnOlderSettingsFileSetAsideIsKeptUntilDismissed) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    ModelRig rig;
    const std::string beside = ".claude/settings.json.tarrow-" + std::to_string(ended);
    const std::string taken = rig.dir.write(beside + ".taken.json", R"({"model": "opus"})");
    const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, taken.c_str(), anHourAgo, 0), 0);
    rig.dir.write(".claude/settings.json", R"({"model": "sonnet"})");
    auto services = rig.services();
    services.hookSource = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
    const std::string kept = rig.dir / (beside + ".kept.json");
    const std::string sentence =
        "Tarrow’s own edit of Claude Code’s settings was cut short; the older copy it had set aside is kept in " +
        kept + ".";
    {
        AppModel model(services);
        model.start();
        settle([&] { return !model.notices().empty(); });
        ASSERT_EQ(model.notices().size(), 1u);
        EXPECT_EQ(model.notices()[0].text, sentence);
        EXPECT_EQ(Files::read(kept), R"({"model": "opus"})");
        EXPECT_FALSE(Files::exists(taken));
        model.setLastMessage("Stopped 1 item.");
        EXPECT_EQ(model.notices().size(), 1u) << "a later message leaves it";
    }
    {
        AppModel model(services);
        model.start();
        settle([&] { return !model.notices().empty(); });
        ASSERT_EQ(model.notices().size(), 1u) << "told again at the next start";
        EXPECT_EQ(model.notices()[0].text, sentence);
        model.dismissNotice();
        EXPECT_TRUE(model.notices().empty());
        drain(model);
        EXPECT_TRUE(Files::list(rig.dir / ".local/share/Tarrow/notices").empty()) << "its file deleted";
    }
}

TEST(AppModelSetup, PlanLimitsChoiceIsReadBackAndAFailureSaysWhy) {
    ModelRig rig;
    auto model = rig.model();
    rig.dir.write(".local/share/Tarrow/connector/options.json", R"({"planLimits": true})");
    EXPECT_FALSE(model->planLimits());
    model->checkSetupStatus();
    drain(*model);
    EXPECT_TRUE(model->planLimits()) << "read with the setup status";

    // Off while the wrapper stands in and the plug-in's files that would put the user's own
    // status line back are gone: the choice is saved, and the banner says what went wrong.
    wrapperStandsIn(rig);
    model->choosePlanLimits(false);
    settle([&] { return model->lastMessage().has_value(); });
    EXPECT_TRUE(model->lastMessage()->starts_with("Couldn’t put your status line back")) << *model->lastMessage();
    EXPECT_EQ(model->lastMessageKind(), MessageKind::failure);
    EXPECT_FALSE(model->planLimits());

    model->setLastMessage(std::nullopt);
    model->choosePlanLimits(true);
    // What the plug-in's options say is read with the choice, off the GUI thread: a change made
    // after that read, before its result is handed back, is not what the model shows.
    model->waitForExecutorsForTests();
    rig.dir.write(".local/share/Tarrow/connector/options.json", R"({"planLimits": false})");
    drain(*model);
    EXPECT_TRUE(model->planLimits()) << "the options were read on the GUI thread";
    EXPECT_FALSE(model->lastMessage());

    // Off where the plug-in's script finds its copy of the user's own line unfit to put back
    // (emptied here): the banner says the script's sentence.
    const ClaudePaths paths = rig.paths();
    std::filesystem::copy(connectorResource(), ConnectorInstaller::marketplaceDir(paths),
                          std::filesystem::copy_options::recursive);
    const std::string connector = paths.supportDir + "/connector";
    rig.dir.write(".claude/settings.json", R"({"statusLine": {"type": "command", "command": "mine"}})");
    auto on = CommandRunner::run(
        "/bin/sh",
        {ConnectorInstaller::marketplaceDir(paths) + "/plugins/quenby-tarrow-connector/scripts/statusline-setting.sh",
         "on", paths.settingsFile(), connector},
        TestTimeLimit::programSeconds);
    ASSERT_TRUE(on.ok()) << on.err;
    std::string copy;
    for (const std::string& name : Files::list(connector))
        if (name.starts_with("statusline-")) copy = connector + "/" + name;
    ASSERT_FALSE(Files::writeAtomically(copy, ""));
    model->setLastMessage(std::nullopt);
    model->choosePlanLimits(false);
    settle([&] { return model->lastMessage().has_value(); });
    EXPECT_EQ(model->lastMessage(), "Couldn’t put your status line back: Tarrow’s copy of it, " + copy +
                                        ", is empty. The plugin’s status line stays in " + paths.settingsFile() +
                                        "; set yours again with /statusline in Claude Code, or in that file.");
    EXPECT_FALSE(model->planLimits());
}

namespace {

// What one uninstall leaves: its report, and whether the app was asked to end.
struct Uninstalled {
    Uninstaller::Report report;
    int terminated = 0;
};

Uninstalled uninstall(ModelRig& rig, AppModel& model, bool moveToTrash) {
    std::optional<Uninstaller::Report> report;
    model.uninstall(moveToTrash, [&](Uninstaller::Report got) { report = std::move(got); });
    settle([&] { return report.has_value(); });
    return {report.value_or(Uninstaller::Report{}), rig.terminated};
}

} // namespace

TEST(AppModelSetup, UninstallWithWorkUnderWayLeavesNothingBehind) {
    // A loop's work still running when the uninstall starts must finish before anything is
    // deleted, and neither it nor its result arriving later may bring the data folder back.
    struct Case {
        const char* name;
        bool activityHeld;
        bool connectorHeld;
    };
    for (const auto& c : std::vector<Case>{
             {"activity poll", true, false}, {"connector file read", false, true}, {"both", true, true}}) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        const std::string data = rig.paths().supportDir;
        rig.dir.write(".local/share/Tarrow/index.sqlite", "rows");
        rig.dir.write(".local/share/Tarrow/connector/state.json", "{}");
        rig.monitor->writesOnRelease = data + "/index.sqlite";
        std::promise<void> letConnectorGo;
        std::shared_future<void> connectorGoes = letConnectorGo.get_future().share();
        std::atomic<bool> connectorReading{false};
        auto services = rig.services();
        services.readConnector = [&, connectorGoes](const std::string&, Instant, bool) {
            connectorReading = true;
            if (c.connectorHeld) connectorGoes.wait();
            ConnectorState state;
            Plan plan;
            plan.source = Plan::Source::app;
            plan.at = Instant{1'900'000'000};
            plan.windows = {PlanWindow{"five_hour", "5h", 40, std::nullopt}};
            state.appPlan = plan;
            return std::optional<ConnectorState>(state);
        };
        AppModel model(services);
        model.setIsPaused(true); // a setting written before: it goes too
        rig.settings->flush();
        ASSERT_TRUE(Files::exists(rig.settingsFile()));

        if (c.activityHeld) rig.monitor->hold();
        model.refreshActivity(true);
        model.watchConnector();
        settle([&] { return rig.monitor->activityCalls == 1 && connectorReading; });

        std::optional<Uninstaller::Report> report;
        // The uninstall waits for the loops by posting a job behind the held one; one that did
        // not wait would send its report instead. Results already on their way, which may post
        // loads of their own, arrive first.
        drainEvents();
        const uint64_t posted = model.loopJobsPostedForTests();
        model.uninstall(false, [&](Uninstaller::Report got) { report = std::move(got); });
        settle([&] { return report.has_value() || model.loopJobsPostedForTests() > posted; });
        drainEvents();
        EXPECT_FALSE(report) << "waits for the work under way";
        rig.monitor->release();
        letConnectorGo.set_value();
        settle([&] { return report.has_value(); });
        drain(model); // results still on their way back

        EXPECT_FALSE(report->failed) << ::testing::PrintToString(report->lines);
        EXPECT_TRUE(rig.monitor->closed);
        EXPECT_FALSE(Files::exists(data));
        EXPECT_FALSE(Files::exists(rig.settingsFile()));
        EXPECT_EQ(rig.terminated, 1);
        // Quitting saves nothing again (the main window's placement, say).
        model.setIsPaused(false);
        EXPECT_FALSE(Files::exists(rig.settingsFile())) << "the preferences came back after the uninstall";

        // Nothing starts again: a forced refresh, the loops, a late retry.
        model.refreshActivity(true);
        model.refreshEnvironments(true);
        model.refreshUsage();
        model.watchConnector();
        model.refreshVolumes();
        drain(model);
        EXPECT_EQ(rig.monitor->activityCalls, 1);
        EXPECT_EQ(rig.monitor->scanCalls, 0);
        EXPECT_EQ(rig.monitor->usageCalls, 0);
        EXPECT_FALSE(Files::exists(data));
    }
}

TEST(AppModelSetup, UninstallReportsEachStepAndEndsTheAppOnlyWhenAllWent) {
    {
        ModelRig rig;
        rig.dir.write(".local/share/Tarrow/hook/events-2026-12-14.jsonl", "{}\n");
        auto model = rig.model();
        model->start();
        auto done = uninstall(rig, *model, true);
        EXPECT_FALSE(done.report.failed);
        ASSERT_EQ(done.report.lines.size(), 4u) << ::testing::PrintToString(done.report.lines);
        EXPECT_EQ(done.report.lines[1], "The companion plugin wasn’t installed.");
        EXPECT_TRUE(done.report.lines[2].starts_with("Deleted ")) << done.report.lines[2];
        // The program itself belongs to whoever put it in place.
        EXPECT_TRUE(done.report.lines[3].starts_with("Tarrow itself stays installed at ")) << done.report.lines[3];
        EXPECT_EQ(done.terminated, 1);
        EXPECT_EQ(model->timerIntervals().size(), 4u);
        for (QTimer* timer : model->findChildren<QTimer*>()) {
            if (timer->interval() != 30'000) {
                EXPECT_FALSE(timer->isActive()) << "loop timers stopped";
            }
        }
    }
    {
        // A hook that cannot be taken out: the report says so, the settings are gone anyway,
        // and the app stays open with its loops stopped.
        ModelRig rig;
        const std::string settings = rig.dir.write(".claude/settings.json", "{ not json");
        auto model = rig.model();
        model->setIsPaused(true);
        auto done = uninstall(rig, *model, true);
        EXPECT_TRUE(done.report.failed);
        EXPECT_TRUE(done.report.lines.front().starts_with("Couldn’t remove the hook: ")) << done.report.lines.front();
        for (const auto& line : done.report.lines)
            EXPECT_FALSE(line.starts_with("Tarrow itself")) << "no word on removing the program";
        EXPECT_EQ(done.terminated, 0);
        EXPECT_FALSE(Files::exists(rig.settingsFile()));
        EXPECT_EQ(Files::read(settings), "{ not json");
    }
    {
        // A copy of a status line whose settings file nobody can tell: kept and named, and the
        // uninstall reports the failure instead of ending the app.
        ModelRig rig;
        const std::string copy = rig.dir.write(".local/share/Tarrow/connector/statusline-0123456789abcdef.json",
                                               R"({"file": true, "previous": {"command": "echo 9"}})");
        auto model = rig.model();
        auto done = uninstall(rig, *model, true);
        EXPECT_TRUE(done.report.failed);
        EXPECT_TRUE(std::any_of(done.report.lines.begin(), done.report.lines.end(), [](const std::string& line) {
            return line.starts_with("Kept ");
        })) << ::testing::PrintToString(done.report.lines);
        EXPECT_EQ(done.terminated, 0);
        EXPECT_TRUE(Files::exists(copy));
    }
}

TEST(AppModelSetup, UninstallDeletesTheAutostartEntryAndNothingElse) {
    // The entry as opening at login wrote it, a link the user made to one kept elsewhere, and a
    // folder of that name, which is no entry of ours.
    enum class Entry { file, link, folder };
    for (Entry kind : {Entry::file, Entry::link, Entry::folder}) {
        SCOPED_TRACE(static_cast<int>(kind));
        ModelRig rig;
        const std::string autostart = rig.dir / ".config/autostart";
        const std::string entry = autostart + "/tarrow.desktop";
        const std::string other = rig.dir.write(".config/autostart/editor.desktop", "[Desktop Entry]\n");
        const std::string kept = rig.dir.write("dotfiles/tarrow.desktop", "[Desktop Entry]\n");
        ModelServices services = rig.services();
        services.desktop.autostartFile = entry;
        services.desktop.executable = "/usr/bin/tarrow";
        AppModel model(std::move(services));
        if (kind == Entry::file) model.setOpenAtLogin(true);
        if (kind == Entry::link) {
            ASSERT_EQ(::symlink(kept.c_str(), entry.c_str()), 0);
        }
        if (kind == Entry::folder) rig.dir.write(".config/autostart/tarrow.desktop/inside", "x");

        auto done = uninstall(rig, model, false);
        const std::string& last = done.report.lines.back();
        if (kind == Entry::folder) {
            EXPECT_TRUE(done.report.failed);
            EXPECT_EQ(last, "Couldn’t delete " + entry + ": Is a directory.");
            EXPECT_EQ(Files::read(entry + "/inside"), "x");
            EXPECT_EQ(done.terminated, 0) << "a failed step keeps the app open";
        } else {
            EXPECT_FALSE(done.report.failed) << ::testing::PrintToString(done.report.lines);
            EXPECT_EQ(last, "Deleted " + entry + ", so Tarrow no longer opens at login.");
            EXPECT_FALSE(Files::linkInfo(entry));
            EXPECT_FALSE(model.openAtLogin());
            EXPECT_EQ(done.terminated, 1);
        }
        // Never what a link points to, nor the user's other entries.
        EXPECT_EQ(Files::read(kept), "[Desktop Entry]\n");
        EXPECT_EQ(Files::read(other), "[Desktop Entry]\n");
    }
}

#pragma once
// The app model's setup side: what is installed, the hook and plug-in actions behind the
// setup and settings sheets, a dev container's hook, the uninstall, and bringing the carried
// copies up to date at start-up. The hook actions and the start-up upgrade copy a file and
// rewrite settings.json, quick but behind a lock another process may hold (SetupLock), so they
// run on the settings-check executor with the reads of what is installed, never on the GUI
// thread, and so does a dev container's hook, which waits out another program's save; the
// plug-in actions and the uninstall run Claude Code's commands and wait on the loops, so they
// run on the setup executor, never in front of those. Results reach the model through its
// setters, each action's outcome in `hookOutcome` or `pluginOutcome`. In the demo every action
// changes nothing and its outcome says so.

#include "Model/AppModel.h"
#include "Model/SerialExecutor.h"

#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"
#include "Setup/Uninstaller.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MonitorService;
class PlanFiles;
class RefreshLoops;
class WindowPolicy;

class SetupActions {
public:
    using SetupOutcome = AppModel::SetupOutcome;

    SetupActions(AppModel& model, const ModelServices& services, RefreshLoops& loops, PlanFiles& planFiles,
                 WindowPolicy& window);

    // Reads what is installed again on the GUI thread: only as the model is made, before any
    // window shows (it takes no lock), and as the benchmark's baseline. Every other read goes
    // through `checkSetupStatus`.
    void refreshSetupStatus();
    // Reads what is installed again (the hook, the plug-in, Codex; then the settings file) on
    // the settings-check executor, after the hook actions and upgrade posted before it. The
    // model's fields change when it is done, unless a read that began later was shown first;
    // `then` is called next on the GUI thread either way, while the model lives.
    void checkSetupStatus(std::function<void(AppModel&)> then = {});
    void checkHookSettings();
    // At start-up, off the GUI thread: the carried plug-in and hook brought up to date, then
    // the user's own status line put back if a plug-in removed outside the app left its
    // wrapper behind.
    void upgradeCarriedCopies();
    void restoreUsersStatusLine();

    void reinstallHook();
    void removeHook();
    void installHook(bool backup);
    void installConnector();
    void reinstallConnector();
    void removeConnector();
    void choosePlanLimits(bool on);
    // Adds or removes the dev-container hook of a confirmed request on the settings-check
    // executor; its row shows the change under way, then its outcome, also said in the banner.
    void performContainerHook(const ContainerHookRequest& request);
    void uninstall(bool moveToTrash, std::function<void(Uninstaller::Report)> done);
    // The sentence on removing the running program, which the uninstall leaves in place.
    static std::string programStaysNote();

    // Blocks until every job posted so far has run. Call from another thread.
    void waitForPosted() {
        setupQueue_.waitForPosted();
        checkQueue_.waitForPosted();
    }

private:
    using Action = AppModel::SetupAction;
    // In the demo: publishes the action's outcome as not done, saying why, and returns true.
    bool refusedInDemo(Action action, std::string_view nothingWas);
    // What is installed, read in one go; `began` numbers the read (`statusReadsBegun_`).
    struct SetupStatus {
        uint64_t began = 0;
        HookInstaller::Status hook;
        bool connectorInstalled = false;
        std::optional<std::string> connectorVersion;
        std::vector<ConnectorInstaller::CachedVersion> connectorHistory;
        std::optional<std::string> connectorBundledVersion;
        bool codexAvailable = false;
        bool desktopAppPresent = false;
        bool planLimits = false;
    };
    // A read of what is installed, to run on any thread; it takes its number as it starts.
    std::function<SetupStatus()> statusReader();
    // Shows `status` unless what is shown came from a read that began later.
    void applySetupStatus(SetupStatus status);
    // Runs a hook action on the settings-check executor: `act` returns its failure's sentence,
    // if any. What is installed is read again after a success, the settings file always, both
    // there; then, on the GUI thread, the banner told (`banner`), the reads shown and the
    // outcome (`done` when it worked) published, in that order.
    void runHookAction(Action action, std::function<std::optional<std::string>()> act, std::string done, bool banner);
    // Runs a plug-in action on the setup executor; its outcome (`ok`, the sentence) is published.
    void runPluginAction(Action action, std::function<std::string(const std::vector<std::string>& userPath)> run);
    using CarriedPluginInstaller = std::string (*)(const ClaudePaths&, const std::string& source,
                                                   const std::vector<std::string>& userPath);
    void installCarriedPlugin(Action action, CarriedPluginInstaller installer);

    AppModel& model_;
    const ModelServices& services_;
    RefreshLoops& loops_;
    PlanFiles& planFiles_;
    WindowPolicy& window_;
    // Numbers the reads of what is installed as they begin, on any thread, and the number of
    // the one shown (GUI thread): only a read that began later replaces it. Before the
    // executors, whose jobs use it and which stop first.
    std::atomic<uint64_t> statusReadsBegun_{0};
    uint64_t statusShown_ = 0;
    // Installer runs, one at a time.
    SerialExecutor setupQueue_{"setup"};
    // Reads of Claude Code's settings file and of what is installed, and the hook's edits of
    // that file: quick, kept apart from the plug-in installers' minute.
    SerialExecutor checkQueue_{"settings check"};
};

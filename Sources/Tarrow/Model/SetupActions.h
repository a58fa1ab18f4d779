#pragma once
// The app model's setup side: what is installed, the hook and plug-in actions behind the
// setup and settings sheets, the uninstall, and bringing the carried copies up to date at
// start-up. The hook actions only copy a file and rewrite settings.json, so they run on the
// GUI thread; the plug-in actions and the uninstall run Claude Code's commands and wait on
// the loops, so they run on the setup executor, and the settings file's check on one of its
// own, never behind them. Results reach the model through its setters, each action's
// outcome in `hookOutcome` or `pluginOutcome`. In the demo every action changes nothing and
// its outcome says so.

#include "Model/AppModel.h"
#include "Model/SerialExecutor.h"

#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"
#include "Setup/Uninstaller.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MonitorService;
class PlanFiles;
class RefreshLoops;

class SetupActions {
public:
    using SetupOutcome = AppModel::SetupOutcome;

    SetupActions(AppModel& model, const ModelServices& services, RefreshLoops& loops, PlanFiles& planFiles);

    // Re-reads what is installed: the hook, the plug-in, Codex; then the settings file.
    void refreshSetupStatus();
    // As `refreshSetupStatus`, with every read on the settings-check executor; the model's
    // fields change when it is done, unless a newer read came first.
    void checkSetupStatus();
    void checkHookSettings();
    // At start-up: the carried plug-in and hook brought up to date, then the user's own
    // status line put back if a plug-in removed outside the app left its wrapper behind.
    void upgradeCarriedCopies();
    void restoreUsersStatusLine();

    void reinstallHook();
    void removeHook();
    void installHook(bool backup);
    void installConnector();
    void reinstallConnector();
    void removeConnector();
    void choosePlanLimits(bool on);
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
    // What is installed, read in one go.
    struct SetupStatus {
        HookInstaller::Status hook;
        bool connectorInstalled = false;
        std::optional<std::string> connectorVersion;
        std::vector<ConnectorInstaller::CachedVersion> connectorHistory;
        std::optional<std::string> connectorBundledVersion;
        bool codexAvailable = false;
        bool desktopAppPresent = false;
        bool planLimits = false;
    };
    static SetupStatus readSetupStatus(const ClaudePaths& paths, const MonitorService& monitor,
                                       const std::optional<std::string>& hookSource,
                                       const std::optional<std::string>& connectorSource);
    void applySetupStatus(SetupStatus status);
    // Runs a plug-in action on the setup executor; its outcome (`ok`, the sentence) is published.
    void runPluginAction(Action action, std::function<std::string(const std::vector<std::string>& userPath)> run);
    using CarriedPluginInstaller = std::string (*)(const ClaudePaths&, const std::string& source,
                                                   const std::vector<std::string>& userPath);
    void installCarriedPlugin(Action action, CarriedPluginInstaller installer);

    AppModel& model_;
    const ModelServices& services_;
    RefreshLoops& loops_;
    PlanFiles& planFiles_;
    // Installer runs, one at a time.
    SerialExecutor setupQueue_{"setup"};
    // Reads of Claude Code's settings file and of what is installed, quick, kept apart from
    // the installers' minute.
    SerialExecutor checkQueue_{"settings check"};
    // Counts the reads of what is installed; only the latest one's result is shown.
    uint64_t statusReads_ = 0;
};

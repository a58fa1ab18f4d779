#include "Model/SetupActions.h"

#include "Model/DemoRefusal.h"
#include "Model/MonitorService.h"
#include "Model/PlanFiles.h"
#include "Model/RefreshLoops.h"
#include "Model/Settings.h"
#include "Model/WindowPolicy.h"
#include "Setup/Autostart.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/ContainerHook.h"
#include "Setup/HookInstaller.h"
#include "Setup/Notices.h"
#include "Support/UserError.h"

namespace {

using SetupOutcome = AppModel::SetupOutcome;

// What an action tells the user: its own sentence, or its failure's.
SetupOutcome attempt(const std::function<std::string()>& action) {
    try {
        return {.ok = true, .message = action()};
    } catch (const std::exception& failure) {
        return {.ok = false, .message = failure.what()};
    }
}

// The failure's sentence of an action that has nothing to say when it works.
std::optional<std::string> failureOf(const std::function<void()>& action) {
    SetupOutcome outcome = attempt([&] {
        action();
        return std::string();
    });
    if (outcome.ok) return std::nullopt;
    return outcome.message;
}

// Copies the carried hook program and writes its entries; the failure's sentence, if any.
std::optional<std::string> putHookIn(const ClaudePaths& paths, const std::optional<std::string>& hookSource,
                                     bool backup, const std::optional<std::string>& version, Instant now) {
    if (!hookSource) return HookInstaller::Failure::noBinary().what();
    return failureOf([&] { HookInstaller::install(paths, *hookSource, backup, version, now); });
}

const std::string pluginMissing = "The plugin is missing from the app.";

} // namespace

SetupActions::SetupActions(AppModel& model, const ModelServices& services, RefreshLoops& loops, PlanFiles& planFiles,
                           WindowPolicy& window)
    : model_(model), services_(services), loops_(loops), planFiles_(planFiles), window_(window) {}

std::function<SetupActions::SetupStatus()> SetupActions::statusReader() {
    return [begun = &statusReadsBegun_, paths = services_.paths, monitor = services_.monitor,
            hookSource = services_.hookSource, connectorSource = services_.connectorSource] {
        SetupStatus status;
        status.began = ++*begun;
        status.hook = HookInstaller::status(paths, hookSource);
        status.connectorInstalled = ConnectorInstaller::isInstalled(paths);
        if (status.connectorInstalled) status.connectorVersion = ConnectorInstaller::installedVersion(paths);
        status.connectorHistory = ConnectorInstaller::installHistory(paths);
        if (connectorSource)
            status.connectorBundledVersion = ConnectorInstaller::versionInMarketplace(*connectorSource);
        status.codexAvailable = monitor->codexInstalled();
        status.desktopAppPresent = paths.hasDesktopApp();
        status.planLimits = ConnectorInstaller::planLimits(paths);
        return status;
    };
}

void SetupActions::applySetupStatus(SetupStatus status) {
    // A read that began earlier may end later: it would bring back what the shown one replaced.
    if (status.began <= statusShown_) return;
    statusShown_ = status.began;
    model_.setHookInstalled(status.hook.installed);
    model_.setConnectorInstalled(status.connectorInstalled);
    model_.setCodexAvailable(status.codexAvailable);
    model_.shareCodexChoice();
    model_.setHookVersion(std::move(status.hook.version));
    model_.setHookCurrent(status.hook.current);
    model_.setConnectorVersion(std::move(status.connectorVersion));
    model_.setConnectorHistory(std::move(status.connectorHistory));
    model_.setConnectorBundledVersion(std::move(status.connectorBundledVersion));
    model_.setDesktopAppPresent(status.desktopAppPresent);
    model_.setPlanLimits(status.planLimits);
}

void SetupActions::refreshSetupStatus() {
    if (model_.isDemo()) return;
    applySetupStatus(statusReader()());
    checkHookSettings();
}

void SetupActions::checkSetupStatus(std::function<void(AppModel&)> then) {
    if (model_.isDemo()) return;
    checkQueue_.run(&model_, statusReader(),
                    // Called only while the model lives.
                    [this, then = std::move(then)](AppModel& model, SetupStatus status) {
                        applySetupStatus(std::move(status));
                        if (then) then(model);
                    });
    checkHookSettings();
}

void SetupActions::checkHookSettings() {
    checkQueue_.run(
        &model_, [paths = services_.paths] { return AppModel::HookSettings{HookInstaller::checkSettings(paths)}; },
        [](AppModel& model, AppModel::HookSettings settings) { model.setHookSettings(std::move(settings)); });
}

// ---- Start-up.

void SetupActions::upgradeCarriedCopies() {
    // The companion plug-in, when the app carries a newer one; the outcome told in the banner.
    if (services_.connectorSource) {
        setupQueue_.run(
            &model_,
            [paths = services_.paths, source = *services_.connectorSource,
             userPath = services_.userPath]() -> std::optional<SetupOutcome> {
                if (!ConnectorInstaller::needsUpdate(paths, source)) return std::nullopt;
                return attempt([&] { return ConnectorInstaller::install(paths, source, userPath()); });
            },
            [this](AppModel& model, std::optional<SetupOutcome> outcome) {
                if (!outcome) return;
                model.setLastMessage(outcome->ok ? "Companion plugin updated. Sessions use it when they next start, "
                                                   "or after /reload-plugins."
                                                 : "Couldn’t update the companion plugin: " + outcome->message,
                                     outcome->ok ? MessageKind::result : MessageKind::failure);
                checkSetupStatus();
            });
    }

    // The hook waits for any other process changing its setup (SetupLock); on the executor
    // that reads what is installed, so a read posted after it finds the upgraded hook.
    if (!services_.hookSource) return;
    checkQueue_.run(
        &model_,
        [paths = services_.paths, source = *services_.hookSource, version = services_.appVersion,
         now = services_.now()] {
            if (HookInstaller::needsUpgrade(paths)) {
                try {
                    HookInstaller::upgrade(paths, source, version, now);
                } catch (const std::exception&) {
                    // The settings sheet shows the hook's state; nothing more to say at start-up.
                }
            } else {
                HookInstaller::refreshProgram(paths, source, version);
            }
            return true; // done
        },
        // Either leaves a notice of where it kept an older settings file a killed edit had taken
        // aside (Notices): read now, it shows until the user dismisses it.
        [this](AppModel&, bool) { loops_.watchConnector(); });
}

void SetupActions::restoreUsersStatusLine() {
    // A plug-in removed with Claude Code's own commands may have left its status-line wrapper
    // standing in for the user's own; after any update above has run.
    setupQueue_.run(
        &model_,
        [paths = services_.paths]() -> std::optional<std::string> {
            try {
                ConnectorInstaller::restoreStatusLineIfRemoved(paths);
            } catch (const UserError& failure) {
                return failure.what();
            }
            return std::nullopt;
        },
        [](AppModel& model, std::optional<std::string> failure) {
            if (failure) model.setLastMessage(std::move(failure), MessageKind::failure);
        });
}

bool SetupActions::refusedInDemo(Action action, std::string_view nothingWas) {
    if (!model_.isDemo()) return false;
    SetupOutcome outcome{action, false, DemoRefusal::sentence(nothingWas)};
    model_.setLastMessage(outcome.message, MessageKind::failure);
    const bool plugin =
        action == Action::installPlugin || action == Action::reinstallPlugin || action == Action::removePlugin;
    if (plugin) model_.publishPluginOutcome(std::move(outcome));
    else model_.publishHookOutcome(std::move(outcome));
    return true;
}

void SetupActions::choosePlanLimits(bool on) {
    if (model_.isDemo()) {
        model_.setLastMessage(DemoRefusal::sentence("Nothing was changed"), MessageKind::failure);
        // The box the user ticked shows the setting again.
        emit model_.planLimitsChanged();
        return;
    }
    // Off runs the plug-in's own script to put the user's status line back. What the plug-in's
    // options say afterwards is read there too.
    struct Done {
        std::optional<std::string> failure;
        bool planLimits = false;
    };
    setupQueue_.run(
        &model_,
        [paths = services_.paths, on] {
            Done result;
            try {
                ConnectorInstaller::setPlanLimits(paths, on);
            } catch (const UserError& failure) {
                result.failure = failure.what();
            }
            result.planLimits = ConnectorInstaller::planLimits(paths);
            return result;
        },
        [](AppModel& model, Done result) {
            if (result.failure) model.setLastMessage(std::move(result.failure), MessageKind::failure);
            model.setPlanLimits(result.planLimits);
        });
}

// ---- The dev-container hook.

void SetupActions::performContainerHook(const ContainerHookRequest& confirmed) {
    ContainerHookRequest request = confirmed;
    model_.setContainerHookRequest(std::nullopt);
    // The demo's project folders are made up: nothing is written into them.
    if (model_.isDemo())
        return model_.setLastMessage(DemoRefusal::sentence("Nothing was changed"), MessageKind::failure);
    using State = ContainerHookChange::State;
    model_.setContainerHookChange(request.folder, ContainerHookChange{request.remove, State::underWay, {}});
    // An edit of a project's settings file waits out another program's save: never on the GUI
    // thread.
    checkQueue_.run(
        &model_,
        [request, paths = services_.paths] {
            // A save kept aside is told where until the user has read it, as the hook's edit tells.
            const auto keptAside = [&paths](const std::string& sentence) { Notices::add(paths, sentence); };
            return failureOf([&] {
                if (request.remove) ContainerHook::remove(request.folder, request.realFolder, keptAside);
                else ContainerHook::install(request.folder, request.realFolder, keptAside);
            });
        },
        // Called only while the model lives.
        [this, request](AppModel& model, std::optional<std::string> failure) {
            model.setContainerHookChange(request.folder,
                                         ContainerHookChange{request.remove, failure ? State::failed : State::done,
                                                             failure.value_or(std::string())});
            if (failure)
                model.setLastMessage("Couldn\u2019t change " + request.name + "\u2019s settings: " + *failure,
                                     MessageKind::failure);
            else if (request.remove) model.setLastMessage(request.name + " no longer reports its Claude sessions.");
            else
                model.setLastMessage(request.name +
                                     " reports Claude sessions that start from now. Restart any already running "
                                     "there to include them.");
            // Whether a dev container reports its sessions is part of the environment scan.
            loops_.refreshEnvironmentsAfterChange();
        });
}

// ---- The hook.

void SetupActions::runHookAction(Action action, std::function<std::optional<std::string>()> act, std::string done,
                                 bool banner) {
    struct Done {
        std::optional<std::string> failure;
        std::optional<SetupStatus> status;
        AppModel::HookSettings settings;
    };
    checkQueue_.run(
        &model_,
        [act = std::move(act), read = statusReader(), paths = services_.paths] {
            Done result;
            result.failure = act();
            if (!result.failure) result.status = read();
            result.settings.check = HookInstaller::checkSettings(paths);
            return result;
        },
        // Called only while the model lives.
        [this, action, done = std::move(done), banner](AppModel& model, Done result) {
            const std::string message = result.failure.value_or(done);
            if (banner) model.setLastMessage(message, result.failure ? MessageKind::failure : MessageKind::result);
            if (result.status) applySetupStatus(std::move(*result.status));
            model.setHookSettings(std::move(result.settings));
            model.publishHookOutcome({action, !result.failure, message});
        });
}

void SetupActions::reinstallHook() {
    if (refusedInDemo(Action::reinstallHook, "Nothing was installed")) return;
    runHookAction(
        Action::reinstallHook,
        [paths = services_.paths, source = services_.hookSource, version = services_.appVersion,
         now = services_.now()] { return putHookIn(paths, source, true, version, now); },
        "Hook reinstalled. Sessions use it from their next tool call.", true);
}

void SetupActions::removeHook() {
    if (refusedInDemo(Action::removeHook, "Nothing was removed")) return;
    runHookAction(
        Action::removeHook,
        [paths = services_.paths, now = services_.now()] {
            return failureOf([&] { HookInstaller::remove(paths, now); });
        },
        "Hook removed. Sessions stop using it when they next start.", true);
}

void SetupActions::installHook(bool backup) {
    if (refusedInDemo(Action::addHook, "Nothing was installed")) return;
    // Its outcome is the sheet's to tell.
    runHookAction(
        Action::addHook,
        [paths = services_.paths, source = services_.hookSource, version = services_.appVersion, now = services_.now(),
         backup] { return putHookIn(paths, source, backup, version, now); },
        std::string(), false);
}

// ---- The companion plug-in.

void SetupActions::runPluginAction(Action action,
                                   std::function<std::string(const std::vector<std::string>& userPath)> run) {
    setupQueue_.run(
        &model_,
        [action, run = std::move(run), userPath = services_.userPath] {
            SetupOutcome outcome = attempt([&] { return run(userPath()); });
            outcome.action = action;
            return outcome;
        },
        // Called only while the model lives.
        [this](AppModel& model, SetupOutcome outcome) {
            if (outcome.action == Action::removePlugin)
                model.setLastMessage(
                    outcome.ok ? "Companion plugin removed." : "Couldn’t remove the plugin: " + outcome.message,
                    outcome.ok ? MessageKind::result : MessageKind::failure);
            // What is installed is shown before the outcome, which ends the sheet's wait.
            checkSetupStatus([outcome = std::move(outcome)](AppModel& model) mutable {
                model.publishPluginOutcome(std::move(outcome));
            });
        });
}

void SetupActions::installCarriedPlugin(Action action, CarriedPluginInstaller installer) {
    if (refusedInDemo(action, "Nothing was installed")) return;
    if (!services_.connectorSource) {
        model_.publishPluginOutcome({action, false, pluginMissing});
        return;
    }
    runPluginAction(action,
                    [installer, paths = services_.paths, source = *services_.connectorSource](
                        const std::vector<std::string>& userPath) { return installer(paths, source, userPath); });
}

void SetupActions::installConnector() { installCarriedPlugin(Action::installPlugin, &ConnectorInstaller::install); }

void SetupActions::reinstallConnector() {
    installCarriedPlugin(Action::reinstallPlugin, &ConnectorInstaller::reinstall);
}

void SetupActions::removeConnector() {
    if (refusedInDemo(Action::removePlugin, "Nothing was removed")) return;
    runPluginAction(Action::removePlugin, [paths = services_.paths](const std::vector<std::string>& userPath) {
        ConnectorInstaller::remove(paths, userPath);
        return std::string();
    });
}

// ---- Uninstall.

std::string SetupActions::programStaysNote() {
    return "Tarrow itself stays installed at " + QCoreApplication::applicationFilePath().toStdString() +
           ": remove it with your package manager, or delete it if you put it there yourself.";
}

void SetupActions::uninstall(bool moveToTrash, std::function<void(Uninstaller::Report)> done) {
    // The demo keeps running with everything in place; its report says why.
    if (model_.isDemo()) {
        if (done) done(Uninstaller::Report{{DemoRefusal::sentence("Nothing was removed")}, false});
        return;
    }
    // Stopping the timers is not enough: work under way, or a result still on its way back,
    // could write into the data folder after it was deleted. So no loop starts from here on,
    // the work already posted is waited for, and the index store is closed before anything
    // is deleted; the settings file is not written while it is being deleted. The loops
    // outlive this executor, so waiting on them from here is safe.
    loops_.close();
    planFiles_.close();
    services_.settings->holdWrites();
    struct Done {
        Uninstaller::Report report;
        SetupStatus status;
        bool openAtLogin = false;
    };
    // What is left installed is read there too, once the steps have run: the app may be
    // quitting by the time a read posted later would come back.
    setupQueue_.run(
        &model_,
        [loops = &loops_, window = &window_, monitor = services_.monitor, paths = services_.paths, now = services_.now,
         userPath = services_.userPath, autostart = WindowPolicy::autostartFile(services_),
         preferences = services_.settings->file(), read = statusReader()] {
            loops->waitForPosted();
            // An autostart entry still being written would come back after its removal.
            window->waitForPosted();
            monitor->close();
            Done result;
            result.report = Uninstaller::run(paths, now(), userPath(), autostart, preferences);
            result.status = read();
            result.openAtLogin = Autostart::isEnabled(autostart);
            return result;
        },
        [this, moveToTrash, done = std::move(done)](AppModel&, Done result) {
            Uninstaller::Report& report = result.report;
            // Every setting goes, whether or not a step failed. After a full uninstall the app
            // quits, and nothing it saves on the way out may bring the file back.
            if (report.failed) services_.settings->clear();
            else services_.settings->clearForGood();
            if (!report.failed) {
                // A program a package manager put in place is not the app's to delete.
                if (moveToTrash) report.lines.push_back(programStaysNote());
                services_.terminate();
            }
            applySetupStatus(std::move(result.status));
            model_.setOpenAtLoginFound(result.openAtLogin);
            checkHookSettings();
            if (done) done(std::move(report));
        });
}

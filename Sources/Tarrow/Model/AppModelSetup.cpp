// The setup side of the app model: what is installed, the hook and plug-in actions behind
// the setup and settings sheets, the uninstall, and bringing the carried copies up to date at
// start-up. The hook actions only copy a file and rewrite settings.json, so they run on the
// GUI thread; the plug-in actions and the uninstall run Claude Code's commands and wait on
// the loops, so they run on the setup executor.

#include "Model/AppModel.h"

#include "Model/PlanFiles.h"
#include "Setup/HookInstaller.h"
#include "Support/UserError.h"

#include <QTimer>

namespace {

// What an action tells the user: its own sentence, or its failure's.
AppModel::SetupOutcome attempt(const std::function<std::string()>& action) {
    try {
        return {true, action()};
    } catch (const std::exception& failure) {
        return {false, failure.what()};
    }
}

// Copies the carried hook program and writes its entries; the failure's sentence, if any.
std::optional<std::string> putHookIn(const ClaudePaths& paths, const ModelServices& services, bool backup) {
    if (!services.hookSource) return HookInstaller::Failure::noBinary().what();
    auto outcome = attempt([&] {
        HookInstaller::install(paths, *services.hookSource, backup, services.appVersion, services.now());
        return std::string();
    });
    if (outcome.ok) return std::nullopt;
    return outcome.message;
}

const std::string pluginMissing = "The plugin is missing from the app.";

} // namespace

void AppModel::refreshSetupStatus() {
    if (isDemo()) return;
    setHookInstalled(HookInstaller::isInstalled(paths_));
    setConnectorInstalled(ConnectorInstaller::isInstalled(paths_));
    setCodexAvailable(monitor_->codexInstalled());
    bool enabled = codexEnabled();
    monitor_->setCodexEnabled(enabled);
    if (storage_) storage_->setCodexEnabled(enabled);
    setHookVersion(hookInstalled_ ? HookInstaller::installedVersion(paths_) : std::nullopt);
    setHookCurrent(services_.hookSource && HookInstaller::isCurrent(paths_, *services_.hookSource));
    setConnectorVersion(connectorInstalled_ ? ConnectorInstaller::installedVersion(paths_) : std::nullopt);
    setConnectorHistory(ConnectorInstaller::installHistory(paths_));
    setConnectorBundledVersion(services_.connectorSource
                                   ? ConnectorInstaller::versionInMarketplace(*services_.connectorSource)
                                   : std::nullopt);
    setDesktopAppPresent(paths_.hasDesktopApp());
}

// ---- Start-up.

void AppModel::upgradeCarriedCopies() {
    // The companion plug-in, when the app carries a newer one; the outcome told in the banner.
    if (services_.connectorSource && ConnectorInstaller::needsUpdate(paths_, *services_.connectorSource)) {
        setupQueue_.run(
            this,
            [paths = paths_, source = *services_.connectorSource, userPath = services_.userPath] {
                return attempt([&] { return ConnectorInstaller::install(paths, source, userPath()); });
            },
            [](AppModel& model, SetupOutcome outcome) {
                model.setLastMessage(outcome.ok ? "Companion plugin updated. Sessions use it when they next start, "
                                                  "or after /reload-plugins."
                                                : "Couldn’t update the companion plugin: " + outcome.message);
                model.refreshSetupStatus();
            });
    }

    if (!services_.hookSource) return;
    if (HookInstaller::needsUpgrade(paths_)) {
        try {
            HookInstaller::upgrade(paths_, *services_.hookSource, services_.appVersion, services_.now());
        } catch (const std::exception&) {
            // The settings sheet shows the hook's state; nothing more to say at start-up.
        }
    } else {
        HookInstaller::refreshProgram(paths_, *services_.hookSource, services_.appVersion);
    }
}

void AppModel::restoreUsersStatusLine() {
    // A plug-in removed with Claude Code's own commands may have left its status-line wrapper
    // standing in for the user's own; after any update above has run.
    setupQueue_.run(
        this,
        [paths = paths_]() -> std::optional<std::string> {
            try {
                ConnectorInstaller::restoreStatusLineIfRemoved(paths);
            } catch (const UserError& failure) {
                return failure.what();
            }
            return std::nullopt;
        },
        [](AppModel& model, std::optional<std::string> failure) {
            if (failure) model.setLastMessage(std::move(failure));
        });
}

// ---- The hook.

void AppModel::reinstallHook() {
    auto failure = putHookIn(paths_, services_, true);
    setLastMessage(failure ? *failure : "Hook reinstalled. Sessions use it from their next tool call.");
    if (services_.hookSource) refreshSetupStatus();
}

std::optional<std::string> AppModel::installHook(bool backup) {
    auto failure = putHookIn(paths_, services_, backup);
    if (!failure) refreshSetupStatus();
    return failure;
}

// ---- The companion plug-in.

void AppModel::runPluginAction(std::function<std::string(const std::vector<std::string>& userPath)> action,
                               std::function<void(SetupOutcome)> done) {
    setupQueue_.run(
        this,
        [action = std::move(action), userPath = services_.userPath] {
            return attempt([&] { return action(userPath()); });
        },
        [done = std::move(done)](AppModel& model, SetupOutcome outcome) {
            model.refreshSetupStatus();
            if (done) done(std::move(outcome));
        });
}

void AppModel::installCarriedPlugin(CarriedPluginInstaller installer, std::function<void(SetupOutcome)> done) {
    if (!services_.connectorSource) {
        if (done) done({false, pluginMissing});
        return;
    }
    runPluginAction([installer, paths = paths_, source = *services_.connectorSource](
                        const std::vector<std::string>& userPath) { return installer(paths, source, userPath); },
                    std::move(done));
}

void AppModel::installConnector(std::function<void(SetupOutcome)> done) {
    installCarriedPlugin(&ConnectorInstaller::install, std::move(done));
}

void AppModel::reinstallConnector(std::function<void(SetupOutcome)> done) {
    installCarriedPlugin(&ConnectorInstaller::reinstall, std::move(done));
}

void AppModel::removeConnector() {
    runPluginAction(
        [paths = paths_](const std::vector<std::string>& userPath) {
            ConnectorInstaller::remove(paths, userPath);
            return std::string();
        },
        // Called only while the model lives.
        [this](SetupOutcome outcome) {
            setLastMessage(outcome.ok ? "Companion plugin removed." : "Couldn’t remove the plugin: " + outcome.message);
        });
}

// ---- Uninstall.

void AppModel::uninstall(bool moveToTrash, std::function<void(Uninstaller::Report)> done) {
    // Stopping the timers is not enough: work under way, or a result still on its way back,
    // could write into the data folder after it was deleted. So no loop starts from here on,
    // the work already posted is waited for, and the index store is closed before anything
    // is deleted.
    closed_ = true;
    planFiles_->close();
    for (QTimer* timer : timers_) timer->stop();
    std::vector<SerialExecutor*> loops = {&activityQueue_, &envQueue_,    &usageQueue_,
                                          &timelineQueue_, &volumeQueue_, &connectorQueue_};
    setupQueue_.run(
        this,
        [loops, monitor = monitor_, paths = paths_, now = services_.now, userPath = services_.userPath,
         autostart = autostartFile()] {
            for (SerialExecutor* loop : loops) loop->waitForPosted();
            monitor->close();
            return Uninstaller::run(paths, now(), userPath(), autostart);
        },
        [moveToTrash, done = std::move(done)](AppModel& model, Uninstaller::Report report) {
            // Every setting goes, whether or not a step failed.
            model.settings_->clear();
            if (!report.failed) {
                // A program a package manager put in place is not the app's to delete.
                if (moveToTrash)
                    report.lines.push_back("Tarrow itself stays installed at " +
                                           QCoreApplication::applicationFilePath().toStdString() +
                                           ": remove it with your package manager, or delete it if you put it "
                                           "there yourself.");
                model.services_.terminate();
            }
            model.refreshSetupStatus();
            if (done) done(std::move(report));
        });
}

#pragma once
// What the settings sheet keeps for its Monitoring tab while it is open: the lines the hook's
// and the plug-in's buttons leave, whether a plug-in action runs, the uninstall's
// confirmation and the report of an uninstall that stopped at a failed step. It carries out
// the tab's buttons through the app model, learns their outcomes from the model's
// `hookOutcome` and `pluginOutcome`, and says when what the tab shows has changed. Made with
// the sheet and gone with it: a plug-in action still running then finishes in the model, and
// its outcome is not shown.

#include "Screens/Settings/SettingsMonitoringView.h"

#include "Model/AppModel.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class SettingsMonitoringController : public QObject {
    Q_OBJECT

public:
    // `codexHome`: Codex's folder as the monitor reads it. `changed` is called after every
    // change of the kept state; `dialogParent` carries the confirmation.
    SettingsMonitoringController(AppModel& model, QString codexHome, std::function<void()> changed,
                                 QWidget* dialogParent);

    SettingsMonitoringViewModel::Inputs inputs() const;
    SettingsMonitoringView::Actions actions();

    // The confirmation while it is up.
    QMessageBox* confirmation() const { return confirmation_; }
    bool pluginBusy() const { return pluginBusy_; }

    // The buttons.
    void reinstallHook();
    void removeHook();
    void reinstallPlugin();
    void removePlugin();
    void offerSetup();
    void askToUninstall();
    void uninstallEverything();
    void removeHookAndPlugin();

private:
    using Action = AppModel::SetupAction;
    // Busy until the action's outcome comes, its last result gone.
    void startHookAction(Action action);
    void startPluginAction(Action action);
    // An outcome of one of the tab's own actions ends it; any other is not the tab's to show.
    void hookOutcomeArrived();
    void pluginOutcomeArrived();

    AppModel& model_;
    QString codexHome_;
    std::function<void()> changed_;
    QWidget* dialogParent_;
    std::optional<Action> hookAwaited_;
    std::optional<Action> pluginAwaited_;
    std::optional<QString> hookResult_;
    std::optional<QString> pluginResult_;
    bool pluginBusy_ = false;
    // "Remove Hook and Plugin Only": the plug-in's removal waits for the hook's outcome.
    bool removePluginAfterHook_ = false;
    std::vector<std::string> uninstallReport_;
    QPointer<QMessageBox> confirmation_;
};

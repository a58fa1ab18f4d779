/*
 * Runs the buttons of the Monitoring tab and keeps what they leave behind. A button first records
 * which action it awaits and calls changed_, so that the tab can show it as busy, and then starts
 * the work in the model. The model's signal later leads to an outcome handler, which ignores
 * outcomes of other actions, clears the busy state, stores a result line where one is due and
 * calls changed_ again. inputs() joins this kept state with the model's current facts for the view
 * model.
 */
#include "Screens/Settings/SettingsMonitoringController.h"

#include "Setup/ConnectorInstaller.h"
#include "Setup/Uninstaller.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

// The dialog's widget becomes the QObject parent, so it deletes this controller along with itself.
// The model is held by reference and must outlive the controller.
SettingsMonitoringController::SettingsMonitoringController(AppModel& model, QString codexHome,
                                                           std::function<void()> changed, QWidget* dialogParent)
    : QObject(dialogParent),
      model_(model),
      codexHome_(std::move(codexHome)),
      changed_(std::move(changed)),
      dialogParent_(dialogParent) {
    // With this object as receiver, Qt drops both connections when it is destroyed, and a late
    // outcome reaches nobody.
    connect(&model, &AppModel::hookOutcomeChanged, this, &SettingsMonitoringController::hookOutcomeArrived);
    connect(&model, &AppModel::pluginOutcomeChanged, this, &SettingsMonitoringController::pluginOutcomeArrived);
}

// Builds a fresh snapshot on each call. The hook's busy state is derived from hookAwaited_, while
// the plug-in's has its own flag, set and cleared together with pluginAwaited_.
SettingsMonitoringViewModel::Inputs SettingsMonitoringController::inputs() const {
    const AppModel& m = model_;
    std::vector<PluginWriters::Install> history;
    for (const auto& install : m.connectorHistory()) history.push_back({install.version, install.at});
    std::optional<CodexMonitoringViewModel::Inputs> codex;
    // Left empty while Codex is off, which makes the view model omit its part and the view hide
    // the section.
    if (m.codexEnabled())
        codex = CodexMonitoringViewModel::Inputs{m.codexSessions(), QString::fromStdString(m.codexPlanNote()),
                                                 m.codexRecognised(), codexHome_.toStdString(), m.paths().home};
    return {
        .hookInstalled = m.hookInstalled(),
        .hookVersion = m.hookVersion(),
        .hookCurrent = m.hookCurrent(),
        .appVersion = m.appVersion(),
        .carriesHook = m.hookSource().has_value(),
        .hookLastSeen = m.activity().hookLastSeen,
        .connectorInstalled = m.connectorInstalled(),
        .connectorVersion = m.connectorVersion(),
        .connectorBundledVersion = m.connectorBundledVersion(),
        .carriesPlugin = m.connectorSource().has_value(),
        .sessions = m.activity().sessions,
        .writers = m.pluginWriters(),
        .history = std::move(history),
        .planSourceNote = QString::fromStdString(m.planSourceNote()),
        .desktopAppPresent = m.desktopAppPresent(),
        .appAccess = m.connector() ? std::optional<std::string>(m.connector()->appAccess) : std::nullopt,
        .codex = std::move(codex),
        .programNote = QString::fromStdString(m.programStaysNote()),
        .hookResult = hookResult_,
        .hookBusy = hookAwaited_.has_value(),
        .pluginResult = pluginResult_,
        .pluginBusy = pluginBusy_,
        .uninstallReport = uninstallReport_,
    };
}

// The callbacks capture this object, so they must not be called after it is gone. Adding the hook
// and installing the plug-in both lead to the setup sheet.
SettingsMonitoringView::Actions SettingsMonitoringController::actions() {
    return {
        .reinstallHook = [this] { reinstallHook(); },
        .removeHook = [this] { removeHook(); },
        .addHook = [this] { offerSetup(); },
        .reinstallPlugin = [this] { reinstallPlugin(); },
        .removePlugin = [this] { removePlugin(); },
        .installPlugin = [this] { offerSetup(); },
        .uninstall = [this] { askToUninstall(); },
    };
}

// Call this before the model's own method. An outcome reported while that method is still running
// would otherwise find nothing awaited and be dropped.
void SettingsMonitoringController::startHookAction(Action action) {
    hookAwaited_ = action;
    hookResult_.reset();
    changed_();
}

void SettingsMonitoringController::reinstallHook() {
    startHookAction(Action::reinstallHook);
    model_.reinstallHook();
}

void SettingsMonitoringController::removeHook() {
    startHookAction(Action::removeHook);
    model_.removeHook();
}

void SettingsMonitoringController::hookOutcomeArrived() {
    const std::optional<AppModel::SetupOutcome>& outcome = model_.hookOutcome();
    // Comparing with an empty optional counts as unequal, so an outcome that arrives when this tab
    // awaits nothing is ignored too.
    if (!outcome || outcome->action != hookAwaited_) return;
    hookAwaited_.reset();
    // The reinstall's sentence, also in the banner, shows under the hook too; the removal's
    // is in the banner only.
    hookResult_.reset();
    if (outcome->action == Action::reinstallHook) hookResult_ = QString::fromStdString(outcome->message);
    changed_();
    // The second half of removeHookAndPlugin, started whether or not the hook's removal succeeded.
    // The flag is cleared before the call, so a later hook outcome does not remove the plug-in
    // again.
    if (std::exchange(removePluginAfterHook_, false)) model_.removeConnector();
}

void SettingsMonitoringController::startPluginAction(Action action) {
    pluginAwaited_ = action;
    pluginBusy_ = true;
    pluginResult_.reset();
    changed_();
}

void SettingsMonitoringController::reinstallPlugin() {
    startPluginAction(Action::reinstallPlugin);
    model_.reinstallConnector();
}

void SettingsMonitoringController::removePlugin() {
    startPluginAction(Action::removePlugin);
    // Its outcome in the banner only.
    model_.removeConnector();
}

void SettingsMonitoringController::pluginOutcomeArrived() {
    const std::optional<AppModel::SetupOutcome>& outcome = model_.pluginOutcome();
    // Filters like the hook's handler: a removal or reinstall started elsewhere leaves this tab's
    // state alone unless the same action is awaited here.
    if (!outcome || outcome->action != pluginAwaited_) return;
    pluginAwaited_.reset();
    pluginBusy_ = false;
    if (outcome->action == Action::reinstallPlugin) {
        const QString message = QString::fromStdString(outcome->message);
        // The demo's refusal says what happened itself.
        const bool told = outcome->ok || model_.isDemo();
        // A failure "X" outside the demo reads "Couldn’t reinstall the plugin: X"; a success, or
        // any answer in the demo, shows the message as it is.
        pluginResult_ = told ? message : QStringLiteral("Couldn\u2019t reinstall the plugin: ") + message;
    }
    changed_();
}

// Nothing is awaited here, so the tab does not turn busy and leaves its earlier result lines in
// place.
void SettingsMonitoringController::offerSetup() { model_.setShowSetup(true); }

void SettingsMonitoringController::askToUninstall() {
    // One confirmation at a time. The box deletes itself on closing, which sets this QPointer to
    // null and lets the next request through.
    if (confirmation_) return;
    const UninstallConfirmation texts = UninstallConfirmation::build();
    auto* box = new QMessageBox(QMessageBox::Warning, texts.title, texts.title, QMessageBox::NoButton, dialogParent_);
    box->setObjectName(QStringLiteral("uninstallConfirmation"));
    box->setInformativeText(texts.message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* everything = box->addButton(texts.everything, QMessageBox::DestructiveRole);
    QPushButton* only = box->addButton(texts.hookAndPluginOnly, QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Enter on the freshly opened box
    // nor Escape removes anything.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Cancel matches neither test and simply closes the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, everything, only](QAbstractButton* pressed) {
        if (pressed == everything) uninstallEverything();
        if (pressed == only) removeHookAndPlugin();
    });
    confirmation_ = box;
    // open() returns at once, so the answer arrives through the connection above and not as a
    // return value.
    box->open();
}

void SettingsMonitoringController::uninstallEverything() {
    // Returns only when a step failed; otherwise the app ends.
    model_.uninstall(true, [self = QPointer(this)](const Uninstaller::Report& report) {
        if (!self) return;
        // The report tells what became of the hook and the plug-in; a line about an earlier
        // action of theirs would contradict it.
        self->hookResult_.reset();
        self->pluginResult_.reset();
        self->uninstallReport_ = report.lines;
        self->changed_();
    });
}

void SettingsMonitoringController::removeHookAndPlugin() {
    // The hook first, then the plug-in, whose sentence replaces the hook's in the banner.
    pluginAwaited_ = Action::removePlugin;
    // The plug-in is marked busy by hand because startHookAction below already calls changed_;
    // both controls turn busy in one redraw.
    pluginBusy_ = true;
    // Must be set before the hook's removal starts, since hookOutcomeArrived reads it to decide
    // whether to go on with the plug-in.
    removePluginAfterHook_ = true;
    startHookAction(Action::removeHook);
    model_.removeHook();
}

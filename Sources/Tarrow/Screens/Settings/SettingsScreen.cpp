/*
 * Builds the settings sheet and the body of each tab from the models. settingsSheet hands the
 * sheet a factory that picks a tab function; that function reads the models into an Inputs value,
 * builds a view model from it, makes the view with callbacks that write back, and returns the view
 * with a function that refreshes it. A change travels from a control to a model setter and comes
 * back through the model's signals as a newly built view model. The models and the updater are
 * held by reference or plain pointer, so they must outlive the sheet.
 */
#include "Screens/Settings/SettingsScreen.h"

#include "Screens/Settings/SettingsAboutView.h"
#include "Screens/Settings/SettingsGeneralView.h"
#include "Screens/Settings/SettingsMonitoringController.h"
#include "Screens/Settings/SettingsMonitoringView.h"
#include "Screens/Settings/SettingsStorageView.h"
#include "Screens/Settings/SettingsUsageView.h"
#include "Screens/Settings/SettingsView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Storage/StorageModel.h"

#include <memory>

namespace {

// Takes a snapshot of what the General tab shows. codexHome and sidePanelUnavailable come from the
// desktop, which stays const once the sheet is made, so no signal is followed for them. A
// changeable model value read here needs its changed signal in the first follow list of
// settingsSheet, or the open tab is not told of the change.
SettingsGeneralViewModel::Inputs generalInputs(const AppModel& model, const SettingsDesktop& desktop) {
    return {
        .appearance = model.appearance(),
        .openAtLogin = model.openAtLogin(),
        .showInMenuBar = model.showInMenuBar(),
        .showInTaskbar = model.showInTaskbar(),
        .codexBeta = model.codexBeta(),
        .codexAvailable = model.codexAvailable(),
        .codexHome = desktop.codexHome,
        .home = QString::fromStdString(model.paths().home),
        .sidePanelEnabled = model.sidePanelEnabled(),
        .sidePanelEdge = model.sidePanelEdge(),
        .sidePanelMode = model.sidePanelMode(),
        .sidePanelPinned = model.sidePanelPinned(),
        .sidePanelPosition = model.sidePanelPosition(),
        .sidePanelUnavailable = desktop.sidePanelUnavailable,
        .refreshSeconds = model.refreshSeconds(),
        .notifyLeftovers = model.notifyLeftovers(),
    };
}

// Fills the Inputs by position, so the order here must stay that of the fields. connectorInstalled
// is read besides the usage settings, which is one reason why settingsSheet follows
// connectorInstalledChanged.
SettingsUsageViewModel::Inputs usageInputs(const AppModel& model) {
    return {model.usageSettings(), model.notifyLimits(), model.usageRefreshSeconds(), model.planLimits(),
            model.connectorInstalled()};
}

// Filled by position. limitGB, freeGB, scanHours and historyDays are neighbouring int64_t fields,
// so swapping two of them would still compile and show, for example, a limit of 20 GB as the
// free-space threshold.
SettingsStorageViewModel::Inputs storageInputs(const StorageModel& storage) {
    return {storage.defaultAction(), storage.limitGB(),     storage.freeGB(),
            storage.scanHours(),     storage.historyDays(), storage.extraWorkspaces()};
}

// Gives none without an updater, so the view model can tell "no updater" from an updater that has
// not checked yet. The values are filled by position here too.
std::optional<SettingsAboutViewModel::UpdateInputs> updateInputs(const AppModel& model, const Updater* updater) {
    if (!updater) return std::nullopt;
    return SettingsAboutViewModel::UpdateInputs{
        updater->state(), updater->lastCheck(),        updater->autoCheck(),
        updater->now(),   updater->checksForUpdates(), updater->lastCheckFailed(),
        model.isDemo()};
}

// Both lambdas keep `desktop` by reference, so the caller must pass an object that lives as long
// as the view; settingsSheet passes the one held in its shared pointer.
SettingsBody generalTab(AppModel& m, const SettingsDesktop& desktop, SettingsView& sheet) {
    // One function serves the first build and each later refresh, so the two cannot drift apart.
    auto build = [&m, &desktop] { return SettingsGeneralViewModel::build(generalInputs(m, desktop)); };
    auto* view = new SettingsGeneralView(build(),
                                         {
                                             .appearance = [&m](AppAppearance value) { m.setAppearance(value); },
                                             .openAtLogin = [&m](bool on) { m.setOpenAtLogin(on); },
                                             .showInMenuBar = [&m](bool on) { m.setShowInMenuBar(on); },
                                             .showInTaskbar = [&m](bool on) { m.setShowInTaskbar(on); },
                                             .codexBeta = [&m](bool on) { m.setCodexBeta(on); },
                                             .sidePanelEnabled = [&m](bool on) { m.setSidePanelEnabled(on); },
                                             .sidePanelEdge = [&m](SidePanelEdge value) { m.setSidePanelEdge(value); },
                                             .sidePanelMode = [&m](SidePanelMode value) { m.setSidePanelMode(value); },
                                             .sidePanelPinned = [&m](bool on) { m.setSidePanelPinned(on); },
                                             .sidePanelPosition = [&m](double value) { m.setSidePanelPosition(value); },
                                             .refreshSeconds = [&m](double value) { m.setRefreshSeconds(value); },
                                             .notifyLeftovers = [&m](bool on) { m.setNotifyLeftovers(on); },
                                         },
                                         &sheet);
    // `build` is copied into the refresh function because the local one ends with this call; the
    // view pointer stays valid only while the sheet, its parent, lives.
    return {view, [view, build] { view->apply(build()); }};
}

// The work-day, amber, red and recent-hours controls share one UsageSettings value in the model,
// while the alert, refresh and plan-limit controls each have a setter or method of their own.
SettingsBody usageTab(AppModel& m, QWidget* parent) {
    // Replaces one field of the settings as they are at the moment of the call. Because the whole
    // value is written back, reading it anew matters: if red was changed first and amber after,
    // the second write still carries the new red. The generic parameters let it take int64_t and
    // double fields alike.
    auto usage = [&m](auto field, auto value) {
        m.setUsageSettings(SettingsUsageViewModel::with(m.usageSettings(), field, value));
    };
    auto* view =
        new SettingsUsageView(SettingsUsageViewModel::build(usageInputs(m)),
                              {
                                  .workDays = [usage](int64_t value) { usage(&UsageSettings::workDays, value); },
                                  .amber = [usage](double value) { usage(&UsageSettings::amber, value); },
                                  .red = [usage](double value) { usage(&UsageSettings::red, value); },
                                  .notifyLimits = [&m](bool on) { m.setNotifyLimits(on); },
                                  .rearm = [&m] { m.rearmAlerts(); },
                                  .usageRefreshSeconds = [&m](double value) { m.setUsageRefreshSeconds(value); },
                                  .recentHours = [usage](int64_t value) { usage(&UsageSettings::recentHours, value); },
                                  .planLimits = [&m](bool on) { m.choosePlanLimits(on); },
                              },
                              parent);
    // Reads the model at each call, so a refresh shows what the model holds then and not what it
    // held when the body was made.
    return {view, [&m, view] { view->apply(SettingsUsageViewModel::build(usageInputs(m))); }};
}

SettingsBody storageTab(StorageModel& s, const SettingsDesktop& desktop, QWidget* parent) {
    auto* view = new SettingsStorageView(
        SettingsStorageViewModel::build(storageInputs(s)),
        {
            .defaultAction = [&s](ZovazozErar::RemovalAction value) { s.setDefaultAction(value); },
            .limitGB = [&s](int64_t value) { s.setLimitGB(value); },
            .freeGB = [&s](int64_t value) { s.setFreeGB(value); },
            .scanHours = [&s](int64_t value) { s.setScanHours(value); },
            .historyDays = [&s](int64_t value) { s.setHistoryDays(value); },
            .addFolder =
                [&s](const std::string& folder) {
                    // The list is read from the model at the click, extended and written back
                    // whole, so folders added earlier in the same showing are kept.
                    s.setExtraWorkspaces(SettingsStorageViewModel::adding(s.extraWorkspaces(), folder));
                },
            .removeFolder =
                [&s](const std::string& folder) {
                    s.setExtraWorkspaces(SettingsStorageViewModel::removing(s.extraWorkspaces(), folder));
                },
            .chooseFolder = desktop.chooseFolder,
        },
        parent);
    return {view, [&s, view] { view->apply(SettingsStorageViewModel::build(storageInputs(s))); }};
}

// Unlike the other tabs, a refresh here goes through applyUpdateRows instead of a full apply, so a
// new version text or maker address would not be passed on by any other route.
SettingsBody aboutTab(AppModel& m, const SettingsDesktop& desktop, QWidget* parent) {
    Updater* updater = desktop.updater;
    auto about = [&m, updater] {
        return SettingsAboutViewModel::build(m.appVersion(), SettingsAboutViewModel::makerAddress(),
                                             updateInputs(m, updater));
    };
    auto* view = new SettingsAboutView(about(), desktop.openUrl, parent);
    // Without an updater the signals stay unconnected and updateInputs gives none, so no handler
    // can run on a null pointer.
    if (updater) {
        QObject::connect(view, &SettingsAboutView::autoCheckToggled, updater, &Updater::setAutoCheck);
        // The updater is the context object of the connection, so Qt drops the connection when
        // either the view or the updater goes. With opensSheet true the press only asks for the
        // updater's sheet; otherwise it starts a check.
        QObject::connect(view, &SettingsAboutView::checkPressed, updater, [updater](bool opensSheet) {
            if (opensSheet) updater->setShowSheet(true);
            else updater->check(true);
        });
    }
    return {view, [view, about] { view->applyUpdateRows(about()); }};
}

// `monitoring` must already be set: it is used at once for the first build and for the actions.
// settingsSheet fills it in before the sheet is rendered.
SettingsBody monitoringTab(AppModel& m, SettingsMonitoringController* monitoring, QWidget* parent) {
    // Joins the controller's inputs with the model's current time, so each rebuild also works out
    // the age of the last hook event afresh.
    auto build = [&m, monitoring] { return SettingsMonitoringViewModel::build(monitoring->inputs(), m.now()); };
    auto* view = new SettingsMonitoringView(build(), monitoring->actions(), parent);
    // The install state, the sessions and Codex change while the tab is shown; the age of the
    // last hook event advances with each activity refresh.
    follow(
        m, view,
        {&AppModel::hookInstalledChanged, &AppModel::hookVersionChanged, &AppModel::hookCurrentChanged,
         &AppModel::activityChanged, &AppModel::connectorInstalledChanged, &AppModel::connectorVersionChanged,
         &AppModel::connectorBundledVersionChanged, &AppModel::connectorHistoryChanged, &AppModel::pluginWritersChanged,
         &AppModel::desktopAppPresentChanged, &AppModel::connectorChanged, &AppModel::planChanged,
         &AppModel::snapshotsChanged, &AppModel::codexSessionsChanged, &AppModel::codexRecognisedChanged,
         &AppModel::codexPlanChanged, &AppModel::codexSnapshotsChanged, &AppModel::codexEnabledChanged},
        [view, build] { view->apply(build()); });
    // Each arrival at Monitoring reads what is installed again, off the GUI thread; the
    // follow list above shows what it finds.
    m.checkSetupStatus();
    // The same rebuild as in the follow above, for when the sheet asks for it; the controller
    // reaches the sheet through refreshBody after a change in its own state, which has no model
    // signal.
    return {view, [view, build] { view->apply(build()); }};
}

} // namespace

// The order of steps matters: the factory is made first because the sheet's constructor takes it,
// then the sheet, then the controller that needs the sheet, and last the follow calls that render.
SettingsView* settingsSheet(AppModel& model, StorageModel& storage, SettingsDesktop desktop, QWidget* parent) {
    // The desktop and the Monitoring tab's state live as long as the sheet; the bodies are made
    // once the sheet is, when it first applies its view model.
    auto kept = std::make_shared<const SettingsDesktop>(std::move(desktop));
    // A shared slot holding a null pointer for now. The factory must be complete before the sheet
    // exists, yet the controller needs the sheet as its parent, so the factory keeps the slot and
    // reads the pointer only when the Monitoring body is made.
    auto monitoring = std::make_shared<SettingsMonitoringController*>(nullptr);
    SettingsView::Actions actions;
    // Only writes the id to the model; settingsTabChanged then leads to render, so a tab chosen
    // elsewhere in the app takes the same path as a click.
    actions.chooseTab = [&model](const std::string& id) { model.setSettingsTab(id); };
    // `kept` and `monitoring` are captured by value, so the factory shares ownership of both and
    // they outlast this function.
    actions.makeBody = [&model, &storage, kept, monitoring](SettingsViewModel::Body body,
                                                            SettingsView& sheet) -> SettingsBody {
        switch (body) {
        case SettingsViewModel::Body::general: return generalTab(model, *kept, sheet);
        case SettingsViewModel::Body::usage: return usageTab(model, &sheet);
        case SettingsViewModel::Body::storage: return storageTab(storage, *kept, &sheet);
        case SettingsViewModel::Body::about: return aboutTab(model, *kept, &sheet);
        case SettingsViewModel::Body::monitoring: return monitoringTab(model, *monitoring, &sheet);
        }
        // Reached only by a value outside the listed cases. The switch has no default, so a
        // compiler can warn when a Body is added without a tab here.
        return {};
    };
    auto* sheet = new SettingsView(std::move(actions), parent);
    // The autostart entry may have changed outside the app since the last showing.
    model.checkOpenAtLogin();
    *monitoring = new SettingsMonitoringController(
        model, kept->codexHome, [sheet] { sheet->refreshBody(); }, sheet);

    // The tab id is the sole input, so for a signal other than settingsTabChanged the view model
    // comes out the same; the values themselves reach a body through its refresh function.
    auto render = [&model, sheet] { sheet->apply(SettingsViewModel::build(model.settingsTab())); };
    // Besides the tab itself, these are the signals for what generalInputs and usageInputs read.
    // Monitoring follows its own longer list in monitoringTab.
    follow(model, sheet,
           {&AppModel::settingsTabChanged, &AppModel::appearanceChanged, &AppModel::showInMenuBarChanged,
            &AppModel::showInTaskbarChanged, &AppModel::codexBetaChanged, &AppModel::codexAvailableChanged,
            &AppModel::sidePanelEnabledChanged, &AppModel::sidePanelEdgeChanged, &AppModel::sidePanelModeChanged,
            &AppModel::sidePanelPinnedChanged, &AppModel::sidePanelPositionChanged, &AppModel::refreshSecondsChanged,
            &AppModel::notifyLeftoversChanged, &AppModel::usageSettingsChanged, &AppModel::notifyLimitsChanged,
            &AppModel::usageRefreshSecondsChanged, &AppModel::planLimitsChanged, &AppModel::connectorInstalledChanged,
            &AppModel::openAtLoginChanged},
           render);
    // One signal for each of the six values in storageInputs; a value added there needs its signal
    // here.
    follow(storage, sheet,
           {&StorageModel::defaultActionChanged, &StorageModel::limitGBChanged, &StorageModel::freeGBChanged,
            &StorageModel::scanHoursChanged, &StorageModel::historyDaysChanged, &StorageModel::extraWorkspacesChanged},
           render);
    // The updater is optional, and dereferencing it is valid only behind this test.
    if (kept->updater)
        follow(*kept->updater, sheet, {&Updater::stateChanged, &Updater::lastCheckChanged, &Updater::autoCheckChanged},
               render);
    return sheet;
}

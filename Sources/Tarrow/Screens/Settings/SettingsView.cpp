#include "Screens/Settings/SettingsView.h"

#include "Screens/Settings/SettingsAboutView.h"
#include "Screens/Settings/SettingsGeneralView.h"
#include "Screens/Settings/SettingsMonitoringController.h"
#include "Screens/Settings/SettingsMonitoringView.h"
#include "Screens/Settings/SettingsStorageView.h"
#include "Screens/Settings/SettingsTabBar.h"
#include "Screens/Settings/SettingsUsageView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Storage/StorageModel.h"

#include <QFrame>
#include <QVBoxLayout>

namespace {

SettingsGeneralInputs generalInputs(const AppModel& model, const SettingsDesktop& desktop, bool openAtLogin) {
    return {
        .appearance = model.appearance(),
        .openAtLogin = openAtLogin,
        .showInMenuBar = model.showInMenuBar(),
        .showInDock = model.showInDock(),
        .codexBeta = model.codexBeta(),
        .codexAvailable = model.codexAvailable(),
        .codexHome = desktop.codexHome,
        .home = QString::fromStdString(model.paths().home),
        .dockEnabled = model.dockEnabled(),
        .dockEdge = model.dockEdge(),
        .dockMode = model.dockMode(),
        .dockPinned = model.dockPinned(),
        .dockPosition = model.dockPosition(),
        .sidePanelUnavailable = desktop.sidePanelUnavailable,
        .refreshSeconds = model.refreshSeconds(),
        .notifyLeftovers = model.notifyLeftovers(),
    };
}

SettingsUsageInputs usageInputs(const AppModel& model) {
    return {model.usageSettings(), model.notifyLimits(), model.usageRefreshSeconds(), model.planLimits(),
            model.connectorInstalled()};
}

SettingsStorageInputs storageInputs(const StorageModel& storage) {
    return {storage.defaultAction(), storage.limitGB(),     storage.freeGB(),
            storage.scanHours(),     storage.historyDays(), storage.extraWorkspaces()};
}

} // namespace

SettingsView::SettingsView(AppModel& model, StorageModel& storage, SettingsDesktop desktop, QWidget* parent)
    : QDialog(parent),
      model_(model),
      storage_(storage),
      desktop_(std::move(desktop)),
      openAtLogin_(model.openAtLogin()),
      monitoring_(new SettingsMonitoringController(
          model, desktop_.codexHome,
          [this] {
              if (applyBody_) applyBody_();
          },
          this)) {
    setObjectName(QStringLiteral("settingsSheet"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(SettingsViewModel::size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabBar_ =
        new SettingsTabBar([this](const std::string& id) { model_.setSettingsTab(id); }, [this] { accept(); }, this);
    column->addWidget(tabBar_);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    column->addWidget(separator);
    bodyHolder_ = new QVBoxLayout;
    bodyHolder_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyHolder_, 1);

    follow(model_, this,
           {&AppModel::settingsTabChanged, &AppModel::appearanceChanged, &AppModel::showInMenuBarChanged,
            &AppModel::showInDockChanged, &AppModel::codexBetaChanged, &AppModel::codexAvailableChanged,
            &AppModel::dockEnabledChanged, &AppModel::dockEdgeChanged, &AppModel::dockModeChanged,
            &AppModel::dockPinnedChanged, &AppModel::dockPositionChanged, &AppModel::refreshSecondsChanged,
            &AppModel::notifyLeftoversChanged, &AppModel::usageSettingsChanged, &AppModel::notifyLimitsChanged,
            &AppModel::usageRefreshSecondsChanged, &AppModel::planLimitsChanged, &AppModel::connectorInstalledChanged},
           [this] { render(); });
    follow(storage_, this,
           {&StorageModel::defaultActionChanged, &StorageModel::limitGBChanged, &StorageModel::freeGBChanged,
            &StorageModel::scanHoursChanged, &StorageModel::historyDaysChanged, &StorageModel::extraWorkspacesChanged},
           [this] { render(); });
    if (desktop_.updater)
        follow(*desktop_.updater, this,
               {&Updater::stateChanged, &Updater::lastCheckChanged, &Updater::autoCheckChanged}, [this] { render(); });
}

std::optional<SettingsAboutViewModel::UpdateInputs> SettingsView::updateInputs() const {
    const Updater* updater = desktop_.updater;
    if (!updater) return std::nullopt;
    return SettingsAboutViewModel::UpdateInputs{
        updater->state(), updater->lastCheck(),        updater->autoCheck(),
        updater->now(),   updater->checksForUpdates(), updater->lastCheckFailed()};
}

void SettingsView::render() {
    const SettingsViewModel vm = SettingsViewModel::build(model_.settingsTab());
    tabBar_->apply(vm.tabs);
    if (shown_ != vm.body) {
        if (body_) {
            bodyHolder_->removeWidget(body_);
            body_->deleteLater();
        }
        shown_ = vm.body;
        applyBody_ = nullptr;
        body_ = makeBody(vm.body);
        bodyHolder_->addWidget(body_);
        // Each arrival at Monitoring reads what is installed again.
        if (vm.body == SettingsViewModel::Body::monitoring) model_.refreshSetupStatus();
        return;
    }
    if (applyBody_) applyBody_();
}

QWidget* SettingsView::makeBody(SettingsViewModel::Body kind) {
    AppModel& m = model_;
    StorageModel& s = storage_;
    switch (kind) {
    case SettingsViewModel::Body::general: {
        auto* general =
            new SettingsGeneralView(SettingsGeneralViewModel::build(generalInputs(m, desktop_, openAtLogin_)),
                                    {
                                        .appearance = [&m](AppAppearance value) { m.setAppearance(value); },
                                        .openAtLogin = [this](bool on) { chooseOpenAtLogin(on); },
                                        .showInMenuBar = [&m](bool on) { m.setShowInMenuBar(on); },
                                        .showInDock = [&m](bool on) { m.setShowInDock(on); },
                                        .codexBeta = [&m](bool on) { m.setCodexBeta(on); },
                                        .dockEnabled = [&m](bool on) { m.setDockEnabled(on); },
                                        .dockEdge = [&m](DockEdge value) { m.setDockEdge(value); },
                                        .dockMode = [&m](DockMode value) { m.setDockMode(value); },
                                        .dockPinned = [&m](bool on) { m.setDockPinned(on); },
                                        .dockPosition = [&m](double value) { m.setDockPosition(value); },
                                        .refreshSeconds = [&m](double value) { m.setRefreshSeconds(value); },
                                        .notifyLeftovers = [&m](bool on) { m.setNotifyLeftovers(on); },
                                    },
                                    this);
        applyBody_ = [this, general] {
            general->apply(SettingsGeneralViewModel::build(generalInputs(model_, desktop_, openAtLogin_)));
        };
        return general;
    }
    case SettingsViewModel::Body::usage: {
        auto usage = [&m](auto field, auto value) {
            m.setUsageSettings(SettingsUsageViewModel::with(m.usageSettings(), field, value));
        };
        auto* view = new SettingsUsageView(
            SettingsUsageViewModel::build(usageInputs(m)),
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
            this);
        applyBody_ = [this, view] { view->apply(SettingsUsageViewModel::build(usageInputs(model_))); };
        return view;
    }
    case SettingsViewModel::Body::storage: {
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
                        s.setExtraWorkspaces(SettingsStorageViewModel::adding(s.extraWorkspaces(), folder));
                    },
                .removeFolder =
                    [&s](const std::string& folder) {
                        s.setExtraWorkspaces(SettingsStorageViewModel::removing(s.extraWorkspaces(), folder));
                    },
                .chooseFolder = desktop_.chooseFolder,
            },
            this);
        applyBody_ = [this, view] { view->apply(SettingsStorageViewModel::build(storageInputs(storage_))); };
        return view;
    }
    case SettingsViewModel::Body::about: {
        auto about = [this] {
            return SettingsAboutViewModel::build(model_.appVersion(), SettingsAboutViewModel::makerAddress(),
                                                 updateInputs());
        };
        auto* view = new SettingsAboutView(about(), desktop_.openUrl, this);
        if (Updater* updater = desktop_.updater) {
            connect(view, &SettingsAboutView::autoCheckToggled, updater, &Updater::setAutoCheck);
            connect(view, &SettingsAboutView::checkPressed, updater, [updater](bool opensSheet) {
                if (opensSheet) updater->setShowSheet(true);
                else updater->check(true);
            });
        }
        applyBody_ = [view, about] { view->applyUpdateRows(about()); };
        return view;
    }
    case SettingsViewModel::Body::monitoring: {
        auto build = [this] { return SettingsMonitoringViewModel::build(monitoring_->inputs(), model_.now()); };
        auto* view = new SettingsMonitoringView(build(), monitoring_->actions(), this);
        applyBody_ = [view, build] { view->apply(build()); };
        // The install state, the sessions and Codex change while the tab is shown; the age of
        // the last hook event advances with each activity refresh.
        follow(model_, view,
               {&AppModel::hookInstalledChanged, &AppModel::hookVersionChanged, &AppModel::hookCurrentChanged,
                &AppModel::activityChanged, &AppModel::connectorInstalledChanged, &AppModel::connectorVersionChanged,
                &AppModel::connectorBundledVersionChanged, &AppModel::connectorHistoryChanged,
                &AppModel::pluginWritersChanged, &AppModel::desktopAppPresentChanged, &AppModel::connectorChanged,
                &AppModel::planChanged, &AppModel::snapshotsChanged, &AppModel::codexSessionsChanged,
                &AppModel::codexRecognisedChanged, &AppModel::codexPlanChanged, &AppModel::codexSnapshotsChanged,
                &AppModel::codexEnabledChanged},
               [view, build] { view->apply(build()); });
        return view;
    }
    }
    return nullptr;
}

void SettingsView::chooseOpenAtLogin(bool on) {
    openAtLogin_ = SettingsGeneralViewModel::settleOpenAtLogin(
        on, [this](bool value) { model_.setOpenAtLogin(value); }, [this] { return model_.openAtLogin(); });
    if (applyBody_) applyBody_();
}

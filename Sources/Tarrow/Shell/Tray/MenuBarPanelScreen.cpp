/*
 * Ties the tray panel to the app model in both directions. The model's current values are gathered
 * into an inputs struct, built into a view model and applied to the view; the view's commands come
 * back as calls on the model. The factory sets up both, and its one redraw function serves the
 * signals of the model and the updater alike. The model is captured by reference, so it has to
 * outlive the view.
 */
#include "Shell/Tray/MenuBarPanelScreen.h"

#include "Shell/Tray/MenuBarPanelView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"

#include <QPointer>

// The snapshot is held by address, not copied, so the inputs are for building a view model at
// once, not for keeping.
MenuBarPanelViewModel::Inputs menuBarPanelInputs(const AppModel& model, bool inDock, const Updater* updater) {
    MenuBarPanelViewModel::Inputs in;
    in.snapshot = &model.activity();
    in.open = model.openSessions();
    in.working = model.workingSessions();
    in.waiting = model.waitingSessions();
    in.codexEnabled = model.codexEnabled();
    in.isPaused = model.isPaused();
    in.sidePanelEnabled = model.sidePanelEnabled();
    in.inDock = inDock;
    in.usageSettings = model.usageSettings();
    in.plan = model.plan();
    in.codexWeek = model.codexWeek();
    in.claudeToday = PlanMath::today(model.days(), model.usageSettings());
    if (in.codexEnabled) in.codexToday = model.usageSource(Assistant::codex).today;
    in.activeCores = model.machine().processorCount;
    in.demo = model.isDemo();
    if (updater) {
        // Without an updater the version stays unset and the panel has no update row; an updater
        // with nothing on offer gives an empty string, which becomes the check command.
        const std::optional<UpdateFeed::Release> offer = updater->available();
        in.updateVersion = offer ? QString::fromStdString(offer->version) : QString();
        in.checksForUpdates = updater->checksForUpdates();
    }
    return in;
}

void drawMenuBarPanel(MenuBarPanelView& view, const AppModel& model, bool inDock, const Updater* updater) {
    view.apply(MenuBarPanelViewModel::build(menuBarPanelInputs(model, inDock, updater)));
}

MenuBarPanelView* menuBarPanelScreen(AppModel& model, Updater* updater, bool inDock, QWidget* parent) {
    MenuBarPanelView::Actions actions;
    actions.showSession = [&model](const std::string& id) { model.show(id); };
    actions.showEnvironments = [&model] { model.setSection(AppSection::environments); };
    actions.togglePause = [&model] { model.setIsPaused(!model.isPaused()); };
    actions.toggleSidePanel = [&model] { model.setSidePanelEnabled(!model.sidePanelEnabled()); };
    auto* view = new MenuBarPanelView(std::move(actions), inDock, parent);
    // Becomes null if the updater is destroyed before the view, and later redraws then leave the
    // update command out.
    const QPointer<Updater> source = updater;
    auto refresh = [&model, view, inDock, source] { drawMenuBarPanel(*view, model, inDock, source); };
    // Drawn only while it is up: the popup and the side panel are hidden most of the time.
    const RefreshAsk ask =
        follow(model, view,
               {&AppModel::activityChanged, &AppModel::isPausedChanged, &AppModel::sidePanelEnabledChanged,
                &AppModel::planChanged, &AppModel::codexPlanChanged, &AppModel::usageSettingsChanged,
                &AppModel::codexEnabledChanged, &AppModel::aggChanged, &AppModel::snapshotsChanged,
                &AppModel::codexAggChanged, &AppModel::codexSnapshotsChanged},
               refresh, whileShown(view));
    if (updater) askOn(*updater, &Updater::stateChanged, ask);
    return view;
}

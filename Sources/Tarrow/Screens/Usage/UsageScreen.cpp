/*
 * Joins the app model to the usage view of one assistant. A refresh copies the model's state into
 * a plain inputs value, adds the period held by the view, builds a view model for the current time
 * and applies it. Model signals and the view's own state change run that same refresh, while the
 * user's choices travel the other way, through callbacks that call the model's setters.
 */
#include "Screens/Usage/UsageScreen.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Screens/Usage/UsageView.h"

namespace {

// Period, zone and locale stay at their defaults here; the caller overwrites the period, which the
// view holds.
UsageViewModel::Inputs usageInputs(const AppModel& model, Assistant assistant) {
    UsageViewModel::Inputs in;
    in.assistant = assistant;
    in.source = model.usageSource(assistant);
    in.tab = model.usageTab();
    in.settings = model.usageSettings();
    in.collapsedGroups = model.collapsedGroups();
    in.planSourceNote = model.planSourceNote();
    in.codexPlanNote = model.codexPlanNote();
    in.connectorInstalled = model.connectorInstalled();
    in.plan = model.plan();
    in.connector = model.connector();
    in.desktopAppPresent = model.desktopAppPresent();
    in.hideDesktopOnlyNote = model.hideDesktopOnlyNote();
    in.codexRecognised = model.codexRecognised();
    in.codexPlan = model.codexPlan();
    return in;
}

} // namespace

UsageView* usageScreen(AppModel& model, Assistant assistant) {
    UsageView::Actions actions;
    actions.chooseTab = [&model](UsageTab tab) { model.setUsageTab(tab); };
    actions.setUp = [&model] { model.setShowSetup(true); };
    actions.hideDesktopOnlyNote = [&model] { model.setHideDesktopOnlyNote(true); };
    actions.toggleGroup = [&model](const std::string& group) { model.toggleGroup(group); };
    auto* view = new UsageView(assistant, std::move(actions));
    // Captures the model by reference and the view as a bare pointer, so the model has to outlive
    // the view.
    auto refresh = [&model, view, assistant] {
        UsageViewModel::Inputs in = usageInputs(model, assistant);
        in.period = view->period();
        view->apply(UsageViewModel::build(in, model.now()));
    };
    view->onStateChanged = refresh;
    // A model value newly read in usageInputs needs its signal in this list, or the screen keeps
    // the old value until some other refresh.
    follow(model, view,
           {&AppModel::aggChanged, &AppModel::planChanged, &AppModel::snapshotsChanged, &AppModel::connectorChanged,
            &AppModel::sessionRecordsChanged, &AppModel::usageTabChanged, &AppModel::collapsedGroupsChanged,
            &AppModel::connectorInstalledChanged, &AppModel::desktopAppPresentChanged,
            &AppModel::codexRecognisedChanged, &AppModel::codexPlanChanged, &AppModel::codexAggChanged,
            &AppModel::codexSnapshotsChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::usageSettingsChanged, &AppModel::hideDesktopOnlyNoteChanged, &AppModel::lastSidebarChanged},
           refresh);
    return view;
}

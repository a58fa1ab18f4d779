/*
 * Connects the Codex page to the app model. One refresh gathers the model's current values and the
 * view's timeline filter into a set of inputs, builds a view model from them and applies it to the
 * view. Model signals and the view's own state changes both lead to that refresh.
 */
#include "Screens/Sessions/CodexSessionsScreen.h"

#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionsScreen.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent) {
    CodexSessionsView::Actions actions;
    actions.browser = sessionBrowserActions(model, &AppModel::setSelectedCodexSession);
    actions.showFolder = [&model](const std::string& folder) { model.showFolder(folder); };
    auto* view = new CodexSessionsView(std::move(actions), parent);
    auto refresh = [&model, view] {
        CodexSessionsViewModel::Inputs in;
        in.activity = model.activity();
        in.sessions = model.codexSessions();
        in.titles = model.codexTitles();
        in.selected = model.selectedCodexSession();
        in.codexAgg = model.codexAgg();
        in.claudeAgg = model.agg();
        in.events = model.codexTimeline();
        in.recentHours = static_cast<int>(model.usageSettings().recentHours);
        in.activeCores = model.machine().processorCount;
        in.home = model.machine().home;
        in.filter = view->filter();
        view->apply(CodexSessionsViewModel::build(in, model.now()));
    };
    // The filter lives in the view, so no model signal reports a change to it; this runs the same
    // rebuild instead.
    view->onStateChanged = refresh;
    // A value newly read in `refresh` needs its signal here, or the page keeps the old one until
    // another listed signal fires.
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::selectedCodexSessionChanged, &AppModel::codexAggChanged, &AppModel::aggChanged,
            &AppModel::usageSettingsChanged, &AppModel::codexTimelineChanged},
           refresh);
    return view;
}

/*
 * Joins the Sessions widget to the app model in both directions. Row choices and buttons call into
 * the model, while refresh gathers the model's values into one Inputs, builds a view model from it
 * and applies that to the view. It runs when a followed value changes or when the view reports a
 * change of its own.
 */
#include "Screens/Sessions/SessionsScreen.h"

#include "Screens/Sessions/SessionsView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

SessionBrowserView::Actions sessionBrowserActions(AppModel& model,
                                                  void (AppModel::*select)(std::optional<std::string>)) {
    // The callbacks hold the model by reference, so it must outlive them.
    return {
        .choose = [&model, select](const std::string& id) { (model.*select)(id); },
        // A stop only raises its confirmation.
        .stopResources =
            [&model](const std::vector<TrackedResource>& targets, const std::optional<QString>& title) {
                model.requestStop(targets, title ? std::optional(title->toStdString()) : std::nullopt);
            },
    };
}

SessionsView* sessionsScreen(AppModel& model, QWidget* parent) {
    SessionsView::Actions actions;
    actions.browser = sessionBrowserActions(model, &AppModel::select);
    actions.open = [&model](const SessionInfo& session) { model.openInClaude(session); };
    actions.stop = [&model](const SessionInfo& session) { model.requestStop(session); };
    auto* view = new SessionsView(std::move(actions), parent);
    auto refresh = [&model, view] {
        SessionsViewModel::Inputs in;
        in.activity = model.activity();
        in.records = model.sessionRecords();
        in.selected = model.selectedSession();
        in.timeline = model.timeline();
        in.agg = model.agg();
        in.samples = model.samples();
        in.recentHours = static_cast<int>(model.usageSettings().recentHours);
        in.activeCores = model.machine().processorCount;
        in.home = model.machine().home;
        // The filter is kept by the view, not the model. The build may reset it, and apply hands
        // the result back to the view.
        in.filter = view->filter();
        view->apply(SessionsViewModel::build(in, model.now()));
    };
    view->onStateChanged = refresh;
    follow(
        model, view,
        {&AppModel::activityChanged, &AppModel::sessionRecordsChanged, &AppModel::selectedSessionChanged,
         &AppModel::timelineChanged, &AppModel::aggChanged, &AppModel::samplesChanged, &AppModel::usageSettingsChanged},
        refresh);
    return view;
}

#include "Screens/Sessions/SessionsScreen.h"

#include "Screens/Sessions/SessionsView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

namespace {

SessionsData sessionsData(const AppModel& model) {
    SessionsData data;
    data.activity = model.activity();
    data.records = model.sessionRecords();
    data.selected = model.selectedSession();
    data.timeline = model.timeline();
    data.agg = model.agg();
    data.samples = model.samples();
    data.recentHours = static_cast<int>(model.usageSettings().recentHours);
    data.now = model.now();
    data.machine = model.machine();
    return data;
}

} // namespace

SessionBrowserActions sessionBrowserActions(AppModel& model, void (AppModel::*select)(std::optional<std::string>)) {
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
    follow(
        model, view,
        {&AppModel::activityChanged, &AppModel::sessionRecordsChanged, &AppModel::selectedSessionChanged,
         &AppModel::timelineChanged, &AppModel::aggChanged, &AppModel::samplesChanged, &AppModel::usageSettingsChanged},
        [&model, view] { view->apply(sessionsData(model)); });
    return view;
}

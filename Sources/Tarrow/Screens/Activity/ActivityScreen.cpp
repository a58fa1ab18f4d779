/*
 * Builds the activity view and ties it to the model in both directions. Requests from the view run
 * through the callbacks set up here, while each refresh gathers the model's values and the view's
 * own state into one input, builds a view model from it and applies that. Callbacks and refresh
 * hold the model by reference, so it has to outlive the view.
 */
#include "Screens/Activity/ActivityScreen.h"

#include "Screens/Activity/ActivityView.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

namespace {

void go(AppModel& model, ActivityTarget target) {
    switch (target) {
    case ActivityTarget::sessions: return model.setSection(AppSection::sessions);
    case ActivityTarget::codexSessions: return model.setSection(AppSection::codexSessions);
    case ActivityTarget::environments: return model.setSection(AppSection::environments);
    case ActivityTarget::claudeEnvironments:
        // The filter is set before the section changes, so the section comes up already filtered.
        model.setEnvFilter(EnvFilter::claude);
        return model.setSection(AppSection::environments);
    case ActivityTarget::codexEnvironments:
        model.setEnvFilter(EnvFilter::codex);
        return model.setSection(AppSection::environments);
    }
}

// The session of an id among the open ones, Claude's or Codex's; none once it has closed.
std::optional<SessionInfo> openSession(const AppModel& model, const std::string& id) {
    const ActivitySnapshot& activity = model.activity();
    for (const auto* list : {&activity.sessions, &activity.codexSessions})
        for (const SessionInfo& info : *list)
            if (info.id() == id) return info;
    return std::nullopt;
}

} // namespace

ActivityView* activityScreen(AppModel& model, QWidget* parent) {
    ActivityView::Actions actions;
    actions.go = [&model](ActivityTarget target) { go(model, target); };
    actions.chooseRange = [&model](ChartRange range) { model.setChartRange(range); };
    actions.showSession = [&model](const std::string& id) { model.show(id); };
    actions.openSession = [&model](const std::string& id) {
        // Looked up at the click, not when the line was drawn: a session that has closed since
        // then is not found, and the request is dropped.
        if (const auto session = openSession(model, id)) model.openInClaude(*session);
    };
    actions.stopSession = [&model](const std::string& id) {
        if (const auto session = openSession(model, id)) model.requestStop(*session);
    };
    actions.stop = [&model](const std::vector<TrackedResource>& targets, const std::optional<QString>& title) {
        model.requestStop(targets, title ? std::optional(title->toStdString()) : std::nullopt);
    };
    // Set before the view is made, because its constructor passes them on to the live tiles and
    // the table.
    actions.coreLoads = model.coreLoads();
    auto* view = new ActivityView(std::move(actions), parent);
    auto refresh = [&model, view] {
        ActivityViewModel::Inputs in;
        in.snapshot = model.activity();
        in.codexEnabled = model.codexEnabled();
        // Only sessions that started something are asked about, and the set keeps each id once.
        for (const TrackedResource& item : in.snapshot.started()) {
            const std::string id = item.link ? item.link->sessionId : std::string();
            if (model.isCodex(id)) in.codexSessions.insert(id);
        }
        in.chart = model.claudeChart();
        in.range = model.chartRange();
        in.dockerVMPID = model.dockerVMPID();
        in.activeCores = model.machine().processorCount;
        // The view keeps which sessions are expanded and whether all lines show, so both are read
        // back for every new view model.
        in.expanded = view->expanded();
        in.showAll = view->showAll();
        view->apply(ActivityViewModel::build(in, model.now()));
    };
    // A change of the view's own state changes nothing in the model, so the view calls the same
    // refresh itself.
    view->onStateChanged = refresh;
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::metricHistoryChanged, &AppModel::keptClaudeChanged,
            &AppModel::chartRangeChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::codexEnabledChanged, &AppModel::environmentsChanged},
           refresh);
    return view;
}

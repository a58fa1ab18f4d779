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
        model.setEnvFilter(EnvFilter::claude);
        return model.setSection(AppSection::environments);
    case ActivityTarget::codexEnvironments:
        model.setEnvFilter(EnvFilter::codex);
        return model.setSection(AppSection::environments);
    }
}

} // namespace

ActivityView* activityScreen(AppModel& model, QWidget* parent) {
    ActivityActions actions;
    actions.go = [&model](ActivityTarget target) { go(model, target); };
    actions.chooseRange = [&model](int index) { model.setChartRange(static_cast<ChartRange>(index)); };
    actions.showSession = [&model](const std::string& id) { model.show(id); };
    actions.openSession = [&model](const SessionInfo& session) { model.openInClaude(session); };
    actions.stopSession = [&model](const SessionInfo& session) { model.requestStop(session); };
    actions.stop = [&model](const std::vector<TrackedResource>& targets, const std::optional<QString>& title) {
        model.requestStop(targets, title ? std::optional(title->toStdString()) : std::nullopt);
    };
    auto* view = new ActivityView(std::move(actions), parent);
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::metricHistoryChanged, &AppModel::keptClaudeChanged,
            &AppModel::chartRangeChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::codexEnabledChanged, &AppModel::environmentsChanged},
           [&model, view] {
               ActivityData data;
               data.snapshot = model.activity();
               data.codexEnabled = model.codexEnabled();
               data.isCodex = [&model](const std::string& id) { return model.isCodex(id); };
               data.chart = model.claudeChart();
               data.range = static_cast<int>(model.chartRange());
               data.span = ChartRanges::span(model.chartRange());
               data.dockerVMPID = model.dockerVMPID();
               data.now = model.now();
               data.machine = model.machine();
               data.coreLoads = model.coreLoads();
               view->apply(std::move(data));
           });
    return view;
}

#include "Screens/Sessions/CodexSessionsScreen.h"

#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionsScreen.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"

namespace {

CodexSessionsData codexSessionsData(const AppModel& model) {
    CodexSessionsData data;
    data.activity = model.activity();
    data.sessions = model.codexSessions();
    data.titles = model.codexTitles();
    data.selected = model.selectedCodexSession();
    data.codexAgg = model.codexAgg();
    data.claudeAgg = model.agg();
    data.events = model.codexTimeline();
    data.recentHours = static_cast<int>(model.usageSettings().recentHours);
    data.now = model.now();
    data.machine = model.machine();
    return data;
}

} // namespace

CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent) {
    CodexSessionsView::Actions actions;
    actions.browser = sessionBrowserActions(model, &AppModel::setSelectedCodexSession);
    actions.showFolder = [&model](const std::string& folder) { model.showFolder(folder); };
    auto* view = new CodexSessionsView(std::move(actions), parent);
    follow(model, view,
           {&AppModel::activityChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::selectedCodexSessionChanged, &AppModel::codexAggChanged, &AppModel::aggChanged,
            &AppModel::usageSettingsChanged, &AppModel::codexTimelineChanged},
           [&model, view] { view->apply(codexSessionsData(model)); });
    return view;
}

#include "Screens/Usage/UsageScreen.h"

#include "Kit/ModelFollower.h"
#include "Model/AppModel.h"
#include "Screens/Usage/ModelsTabView.h"
#include "Screens/Usage/ProjectsTabView.h"
#include "Screens/Usage/TokensTabView.h"
#include "Screens/Usage/UsageOverviewView.h"
#include "Screens/Usage/UsageView.h"

#include <memory>

UsageInputs usageInputs(const AppModel& model, Assistant assistant) {
    UsageInputs state;
    state.source = model.usageSource(assistant);
    UsageViewModel::Inputs& frame = state.frame;
    frame.assistant = assistant;
    frame.tab = model.usageTab();
    frame.planSourceNote = model.planSourceNote();
    frame.codexPlanNote = model.codexPlanNote();
    frame.connectorInstalled = model.connectorInstalled();
    frame.plan = model.plan();
    frame.connector = model.connector();
    frame.desktopAppPresent = model.desktopAppPresent();
    frame.hideDesktopOnlyNote = model.hideDesktopOnlyNote();
    frame.codexRecognised = model.codexRecognised();
    frame.codexPlan = model.codexPlan();
    state.settings = model.usageSettings();
    state.collapsedGroups = model.collapsedGroups();
    return state;
}

void applyUsage(UsageView& view, const UsageInputs& state, Instant now) {
    const UsageSource& source = state.source;
    UsageViewModel::Inputs frame = state.frame;
    frame.source = &source;
    view.apply(UsageViewModel::build(frame, now));

    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QLocale locale;
    switch (frame.tab) {
    case UsageTab::overview:
        view.overview()->apply(
            UsageOverviewViewModel::build({&source, state.settings, frame.connectorInstalled}, now, zone, locale),
            source.agg ? StackedBarsViewModel::hourly(*source.agg, now, zone, locale) : StackedBarsViewModel{});
        break;
    case UsageTab::tokens:
        view.tokens()->apply(TokensTabViewModel::build(source, state.settings, now, zone, locale));
        break;
    case UsageTab::projects:
        view.projects()->apply(ProjectsTabViewModel::build(
            {&source, view.projects()->period(), state.collapsedGroups, frame.desktopAppPresent, &frame.connector}, now,
            zone, locale));
        break;
    case UsageTab::models:
        view.models()->apply(ModelsTabViewModel::build(source, state.settings, now, zone, locale));
        break;
    }
}

UsageView* usageScreen(AppModel& model, Assistant assistant) {
    auto view = std::make_shared<UsageView*>(nullptr);
    auto refresh = [&model, view, assistant] {
        if (*view) applyUsage(**view, usageInputs(model, assistant), model.now());
    };
    UsageView::Actions actions;
    actions.chooseTab = [&model](UsageTab tab) { model.setUsageTab(tab); };
    actions.setUp = [&model] { model.setShowSetup(true); };
    actions.hideDesktopOnlyNote = [&model] { model.setHideDesktopOnlyNote(true); };
    actions.choosePeriod = [refresh](int) { refresh(); };
    actions.toggleGroup = [&model](const std::string& group) { model.toggleGroup(group); };
    *view = new UsageView(assistant, std::move(actions));
    follow(model, *view,
           {&AppModel::aggChanged, &AppModel::planChanged, &AppModel::snapshotsChanged, &AppModel::connectorChanged,
            &AppModel::sessionRecordsChanged, &AppModel::usageTabChanged, &AppModel::collapsedGroupsChanged,
            &AppModel::connectorInstalledChanged, &AppModel::desktopAppPresentChanged,
            &AppModel::codexRecognisedChanged, &AppModel::codexPlanChanged, &AppModel::codexAggChanged,
            &AppModel::codexSnapshotsChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
            &AppModel::usageSettingsChanged, &AppModel::hideDesktopOnlyNoteChanged, &AppModel::lastSidebarChanged},
           refresh);
    return *view;
}

#include "Screens/Sessions/CodexSessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/SessionStyles.h"
#include "Kit/Widgets/DetailCards.h"

#include "Model/AppModel.h"

CodexSessionsView::CodexSessionsView(QWidget* parent) : SessionBrowserView(parent) {
    detail_ = addDetail(
        [this] {
            if (folder_) emit showFolderClicked(*folder_);
        },
        [] {}, true);
}

void CodexSessionsView::apply(CodexSessionsData data) {
    data_ = std::move(data);
    render();
}

void CodexSessionsView::render() {
    const CodexSessionsScreen::Inputs in = data_.inputs();
    showList(CodexSessionsScreen::list(in), data_.selected);
    const std::optional<CodexSessionsScreen::Chosen> chosen = CodexSessionsScreen::choose(in);
    if (!chosen) {
        folder_.reset();
        showEmpty(CodexSessionsScreen::empty(in));
        return;
    }
    const CodexDetailModel model = CodexSessionsScreen::detail(*chosen, data_.events, filter_, in);
    folder_ = model.folder;
    detail_->setHeader({model.title,
                        {model.state},
                        SessionStyles::assistant(Assistant::codex),
                        model.subtitle,
                        QStringLiteral("Show Folder"),
                        model.folder.has_value(),
                        std::nullopt});
    detail_->setFigures(model.figures);
    detail_->setFilter(filter_);
    detail_->setTimeline(model.events, model.resources, Timeline::Clock{data_.now});
    detail_->setTimelineNote(CodexSessionsScreen::timelineNote);
    std::vector<QWidget*> panels{SessionPanelViews::tokens(model.tokens)};
    if (model.started) panels.push_back(startedPanel(*model.started));
    panels.push_back(SessionPanelViews::files(model.files));
    panels.push_back(
        SessionPanelViews::note(QStringLiteral("Linked from its history"), CodexSessionsScreen::linkedNote));
    detail_->setPanels(panels);
    showDetail(detail_);
}

CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent) {
    auto* view =
        followModel(model, new CodexSessionsView(parent), &AppModel::setSelectedCodexSession,
                    {&AppModel::activityChanged, &AppModel::codexSessionsChanged, &AppModel::codexTitlesChanged,
                     &AppModel::selectedCodexSessionChanged, &AppModel::codexAggChanged, &AppModel::aggChanged,
                     &AppModel::usageSettingsChanged, &AppModel::codexTimelineChanged},
                    [](const AppModel& model) {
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
                    });
    QObject::connect(view, &CodexSessionsView::showFolderClicked, &model,
                     [&model](const std::string& folder) { model.showFolder(folder); });
    return view;
}

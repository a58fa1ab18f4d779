#include "Screens/Sessions/CodexSessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/SessionStyles.h"
#include "Kit/Widgets/DetailCards.h"

CodexSessionsView::CodexSessionsView(Actions actions, QWidget* parent)
    : SessionBrowserView(actions.browser, parent), actions_(std::move(actions)) {
    detail_ = addDetail(
        [this] {
            if (folder_ && actions_.showFolder) actions_.showFolder(*folder_);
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
    const CodexDetailViewModel model = CodexSessionsScreen::detail(*chosen, data_.events, filter_, in);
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

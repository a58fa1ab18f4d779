/*
 * Puts a built view model on screen. Each `apply` fills the list, stores the filter, then shows
 * either the single reused detail page or the empty note. The chosen session's folder is kept
 * beside the page for its button.
 */
#include "Screens/Sessions/CodexSessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/SessionStyles.h"
#include "Kit/Widgets/DetailCards.h"

// The base is initialised before `actions_`, so `actions.browser` is copied before the whole
// struct is moved from.
CodexSessionsView::CodexSessionsView(Actions actions, QWidget* parent)
    : SessionBrowserView(actions.browser, parent), actions_(std::move(actions)) {
    detail_ = addDetail(
        [this] {
            // Reads `folder_` at the click, so one callback serves whichever session the page
            // shows at that moment.
            if (folder_ && actions_.showFolder) actions_.showFolder(*folder_);
        },
        [] {}, true);
}

void CodexSessionsView::apply(const CodexSessionsViewModel& vm) {
    showList(vm.list, vm.selected);
    // Must come before `showChosen`, which passes `filter()` to the page's picker.
    keepFilter(vm.filter);
    if (const auto* chosen = std::get_if<CodexDetailViewModel>(&vm.detail)) {
        showChosen(*chosen);
    } else {
        // Drops the previous session's folder, so the button's callback has nothing left to open.
        folder_.reset();
        showEmpty(std::get<EmptyDetailViewModel>(vm.detail));
    }
}

void CodexSessionsView::showChosen(const CodexDetailViewModel& model) {
    folder_ = model.folder;
    detail_->setHeader({model.title,
                        {model.state},
                        SessionStyles::assistant(Assistant::codex),
                        model.subtitle,
                        QStringLiteral("Show Folder"),
                        model.folder.has_value(),
                        std::nullopt});
    detail_->setFigures(model.figures);
    detail_->setFilter(filter());
    detail_->setTimeline(model.timeline);
    detail_->setTimelineNote(CodexSessions::timelineNote);
    // The cards are built anew on each apply; the "started" card is left out when the model has
    // none, as for a closed session.
    std::vector<QWidget*> panels{SessionPanelViews::tokens(model.tokens)};
    if (model.started) panels.push_back(startedPanel(*model.started));
    panels.push_back(SessionPanelViews::files(model.files));
    panels.push_back(SessionPanelViews::note(QStringLiteral("Linked from its history"), CodexSessions::linkedNote));
    detail_->setPanels(panels);
    showDetail(detail_);
}

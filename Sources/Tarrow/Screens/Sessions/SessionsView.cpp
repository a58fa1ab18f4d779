/*
 * Shows an open session, a closed one or an empty note, as the view model says. The two detail
 * pages are made once and refilled on each apply. The open page's buttons act on the session and
 * stop offer saved by the last apply, which clears both first so that they cannot act on a session
 * no longer shown.
 */
#include "Screens/Sessions/SessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/Widgets/DetailCards.h"

SessionsView::SessionsView(Actions actions, QWidget* parent)
    : SessionBrowserView(actions.browser, parent), actions_(std::move(actions)) {
    // The page exists before any session is shown, so its callbacks look up the saved session when
    // clicked.
    open_ = addDetail(
        [this] {
            if (shownSession_ && actions_.open) actions_.open(*shownSession_);
        },
        [this] {
            if (!shownSession_ || !shownStop_) return;
            // An offer that names a process goes out as a stop of that one resource; otherwise the
            // session itself is to be stopped.
            if (shownStop_->process) {
                if (actions_.browser.stopResources)
                    actions_.browser.stopResources({*shownStop_->process}, shownStop_->title);
            } else if (actions_.stop) {
                actions_.stop(*shownSession_);
            }
        },
        true);
    closed_ = addDetail([] {}, [] {}, false);
}

void SessionsView::apply(const SessionsViewModel& vm) {
    showList(vm.list, vm.selected);
    // Comes before showOpen, which passes filter() on to the page.
    keepFilter(vm.filter);
    shownSession_.reset();
    shownStop_.reset();
    if (const auto* open = std::get_if<SessionDetailViewModel>(&vm.detail)) showOpen(*open);
    else if (const auto* closed = std::get_if<ClosedDetailViewModel>(&vm.detail)) showClosed(*closed);
    else showEmpty(std::get<EmptyDetailViewModel>(vm.detail));
}

void SessionsView::showOpen(const SessionDetailViewModel& model) {
    shownSession_ = model.session;
    shownStop_ = model.stop;
    std::vector<PillStyle> pills{model.state};
    if (model.remoteControl) pills.push_back(*model.remoteControl);
    open_->setHeader({model.title, pills, std::nullopt, model.description, model.openText, true,
                      model.stop ? std::optional(model.stop->menuText) : std::nullopt});
    open_->setFigures(model.figures);
    open_->setFilter(filter());
    open_->setTimeline(model.timeline);
    open_->setPanels({SessionPanelViews::tokens(model.tokens), startedPanel(model.started),
                      SessionPanelViews::trail(model.trail), SessionPanelViews::files(model.files)});
    showDetail(open_);
}

void SessionsView::showClosed(const ClosedDetailViewModel& model) {
    closed_->setHeader({model.title, {model.pill}, std::nullopt, model.subtitle, std::nullopt, true, std::nullopt});
    closed_->setFigures({});
    closed_->setTimeline(model.timeline);
    closed_->setPanels({SessionPanelViews::tokens(model.tokens)});
    showDetail(closed_);
}

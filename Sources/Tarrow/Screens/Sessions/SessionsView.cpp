#include "Screens/Sessions/SessionsView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/Widgets/DetailCards.h"

SessionsView::SessionsView(Actions actions, QWidget* parent)
    : SessionBrowserView(actions.browser, parent), actions_(std::move(actions)) {
    open_ = addDetail(
        [this] {
            if (shownSession_ && actions_.open) actions_.open(*shownSession_);
        },
        [this] {
            if (!shownSession_ || !shownStop_) return;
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

void SessionsView::apply(SessionsData data) {
    data_ = std::move(data);
    render();
}

void SessionsView::render() {
    const SessionsScreen::Inputs in = data_.inputs();
    showList(SessionsScreen::list(in), data_.selected);
    const SessionsScreen::Detail detail = SessionsScreen::choose(in);
    filter_ = SessionsScreen::carryFilter(detail, filter_);
    const Timeline::Clock clock{data_.now};
    shownSession_.reset();
    shownStop_.reset();

    if (const auto* info = std::get_if<SessionInfo>(&detail)) {
        shownSession_ = *info;
        const SessionDetailViewModel model = SessionsScreen::open(*info, filter_, in);
        std::vector<PillStyle> pills{model.state};
        if (model.remoteControl) pills.push_back(*model.remoteControl);
        shownStop_ = model.stop;
        open_->setHeader({model.title, pills, std::nullopt, model.description, model.openText, true,
                          model.stop ? std::optional(model.stop->menuText) : std::nullopt});
        open_->setFigures(model.figures);
        open_->setFilter(filter_);
        open_->setTimeline(model.events, model.resources, clock);
        open_->setPanels({SessionPanelViews::tokens(model.tokens), startedPanel(model.started),
                          SessionPanelViews::trail(model.trail), SessionPanelViews::files(model.files)});
        showDetail(open_);
    } else if (const auto* record = std::get_if<SessionRecord>(&detail)) {
        const ClosedDetailViewModel model = SessionsScreen::closed(*record, in);
        closed_->setHeader({model.title, {model.pill}, std::nullopt, model.subtitle, std::nullopt, true, std::nullopt});
        closed_->setFigures({});
        closed_->setTimeline(model.events, {}, clock);
        closed_->setPanels({SessionPanelViews::tokens(model.tokens)});
        showDetail(closed_);
    } else {
        showEmpty(SessionsScreen::empty());
    }
}

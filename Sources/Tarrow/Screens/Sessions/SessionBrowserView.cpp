/*
 * Lays out the session list, a divider and a stack of detail pages, and switches the stack between
 * a page and the empty note. Clicks go out through the actions, while a filter change is stored
 * here and announced through `onStateChanged`. Derived screens add their pages once and then
 * choose which one shows.
 */
#include "Screens/Sessions/SessionBrowserView.h"

#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionListView.h"
#include "Screens/Sessions/SessionPanelsView.h"

#include "Kit/Widgets/DetailCards.h"

#include <QBoxLayout>
#include <QStackedWidget>

SessionBrowserView::SessionBrowserView(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    list_ = new SessionListView(
        [this](const std::string& id) {
            // Actions may be left unset, and calling an empty `std::function` would throw.
            if (actions_.choose) actions_.choose(id);
        },
        this);
    list_->setFixedWidth(250);
    row->addWidget(list_);
    // A hairline in the palette's divider colour, as light as the rows' own dividers.
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    divider->setBackgroundRole(QPalette::Mid);
    row->addWidget(divider);
    stack_ = new QStackedWidget(this);
    row->addWidget(stack_, 1);
    empty_ = new EmptyDetailView(stack_);
    // The first widget added to a stack becomes its current one, so the note shows until a page is
    // chosen.
    stack_->addWidget(empty_);
}

// The filter is stored before the callback runs, because the rebuild reads it through `filter()`.
void SessionBrowserView::chooseFilter(TimelineFilter filter) {
    filter_ = filter;
    if (onStateChanged) onStateChanged();
}

SessionDetailView* SessionBrowserView::addDetail(std::function<void()> open, std::function<void()> stop,
                                                 bool filterable) {
    // Stays empty for a page that is not filterable, so the page gets no filter callback.
    std::function<void(TimelineFilter)> choose;
    if (filterable) choose = [this](TimelineFilter filter) { chooseFilter(filter); };
    auto* detail = new SessionDetailView({std::move(open), std::move(stop), std::move(choose)}, stack_);
    stack_->addWidget(detail);
    return detail;
}

void SessionBrowserView::showList(const SessionListViewModel& list, const std::optional<std::string>& selected) {
    list_->setList(list, selected);
}

// `detail` must come from `addDetail`, since a stack can only switch to a widget it contains.
void SessionBrowserView::showDetail(SessionDetailView* detail) { stack_->setCurrentWidget(detail); }

void SessionBrowserView::showEmpty(const EmptyDetailViewModel& model) {
    empty_->setText(model);
    stack_->setCurrentWidget(empty_);
}

QWidget* SessionBrowserView::startedPanel(const StartedPanelViewModel& model) {
    // The targets and title are copied into the callback, because `model` may be gone by the time
    // the button is clicked.
    return SessionPanelViews::started(model, [this, targets = model.stopTargets, title = model.stopTitle] {
        if (actions_.stopResources) actions_.stopResources(targets, title);
    });
}

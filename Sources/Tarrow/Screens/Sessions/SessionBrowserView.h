#pragma once
// What the Sessions and Codex Sessions screens share: the session list at 250 points on the
// left, a divider, and the detail area taking the rest, which shows a session's page or the
// note to pick one. The screen keeps one piece of state, the detail page's timeline filter;
// a chosen row and the stop of what a session started come out as signals.

#include "Screens/Sessions/SessionsViewModel.h"

#include "Kit/ModelFollower.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class EmptyDetailView;
class QStackedWidget;
class SessionDetailView;
class SessionListView;

class SessionBrowserView : public QWidget {
    Q_OBJECT

public:
    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    QStackedWidget* detailArea() const { return stack_; }

signals:
    void chosen(const std::string& id);
    void stopResourcesClicked(const std::vector<TrackedResource>& targets, const std::optional<QString>& title);

protected:
    explicit SessionBrowserView(QWidget* parent);
    // Shows the screen afresh from what it was last given and the filter.
    virtual void render() = 0;

    // A detail page in the detail area; with `filterable`, its "Show" picker sets the filter.
    SessionDetailView* addDetail(std::function<void()> open, std::function<void()> stop, bool filterable);
    void showList(const SessionListModel& list, const std::optional<std::string>& selected);
    void showDetail(SessionDetailView* detail);
    void showEmpty(const EmptyDetailModel& model);
    // The "Started by this session" card, whose button asks for the stop of what it lists.
    QWidget* startedPanel(const StartedPanelModel& model);

    TimelineFilter filter_ = TimelineFilter::all;

private:
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
};

// Puts a session screen on the application's model: a chosen row goes to `select`, and the
// screen applies `read(model)` once for each burst of `changes`.
template <typename Model, typename View, typename Read>
View* followModel(Model& model, View* view, void (Model::*select)(std::optional<std::string>),
                  std::initializer_list<void (Model::*)()> changes, Read read) {
    QObject::connect(view, &SessionBrowserView::chosen, view,
                     [&model, select](const std::string& id) { (model.*select)(id); });
    follow(model, view, changes, [&model, view, read] { view->apply(read(model)); });
    return view;
}

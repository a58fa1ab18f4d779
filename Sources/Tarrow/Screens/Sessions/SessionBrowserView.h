#pragma once
// What the Sessions and Codex Sessions screens share: the session list at 250 points on the
// left, a divider, and the detail area taking the rest, which shows a session's page or the
// note to pick one. The screen keeps one piece of state, the detail page's timeline filter;
// a chosen row and the stop of what a session started go to its actions.

#include "Screens/Sessions/SessionsViewModel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class EmptyDetailView;
class QStackedWidget;
class SessionDetailView;
class SessionListView;

// What the list and the "Started by this session" card hand back. Stops are requests: the
// model confirms with the user before anything is stopped.
struct SessionBrowserActions {
    std::function<void(const std::string& id)> choose;
    std::function<void(const std::vector<TrackedResource>& targets, const std::optional<QString>& title)> stopResources;
};

class SessionBrowserView : public QWidget {
    Q_OBJECT

public:
    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    QStackedWidget* detailArea() const { return stack_; }

protected:
    SessionBrowserView(SessionBrowserActions actions, QWidget* parent);
    // Shows the screen afresh from what it was last given and the filter.
    virtual void render() = 0;

    // A detail page in the detail area; with `filterable`, its "Show" picker sets the filter.
    SessionDetailView* addDetail(std::function<void()> open, std::function<void()> stop, bool filterable);
    void showList(const SessionListViewModel& list, const std::optional<std::string>& selected);
    void showDetail(SessionDetailView* detail);
    void showEmpty(const EmptyDetailViewModel& model);
    // The "Started by this session" card, whose button asks for the stop of what it lists.
    QWidget* startedPanel(const StartedPanelViewModel& model);

    TimelineFilter filter_ = TimelineFilter::all;

private:
    SessionBrowserActions actions_;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
};

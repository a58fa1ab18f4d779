#pragma once
// What the Sessions and Codex Sessions screens share: the session list at 250 points on the
// left, a divider, and the detail area taking the rest, which shows a session's page or the
// note to pick one. The screen keeps one piece of presentation state, the detail page's
// timeline filter, which the factory reads when it builds the view model; a chosen row and the
// stop of what a session started go to its actions.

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

class SessionBrowserView : public QWidget {
    Q_OBJECT

public:
    // What the list and the "Started by this session" card hand back. Stops are requests: the
    // model confirms with the user before anything is stopped.
    struct Actions {
        std::function<void(const std::string& id)> choose;
        std::function<void(const std::vector<TrackedResource>& targets, const std::optional<QString>& title)>
            stopResources;
    };

    // Presentation state, read when the view model is built.
    TimelineFilter filter() const { return filter_; }
    // What the "Show" picker does: the filter changes and the screen is built again.
    void chooseFilter(TimelineFilter filter);
    // Called when the presentation state changed and the screen must be built again.
    std::function<void()> onStateChanged;

    SessionListView* list() const { return list_; }
    QStackedWidget* detailArea() const { return stack_; }

protected:
    SessionBrowserView(Actions actions, QWidget* parent);

    // A detail page in the detail area; with `filterable`, its "Show" picker sets the filter.
    SessionDetailView* addDetail(std::function<void()> open, std::function<void()> stop, bool filterable);
    void showList(const SessionListViewModel& list, const std::optional<std::string>& selected);
    // The filter a build settled on becomes the one kept.
    void keepFilter(TimelineFilter filter) { filter_ = filter; }
    void showDetail(SessionDetailView* detail);
    void showEmpty(const EmptyDetailViewModel& model);
    // The "Started by this session" card, whose button asks for the stop of what it lists.
    QWidget* startedPanel(const StartedPanelViewModel& model);

private:
    Actions actions_;
    TimelineFilter filter_ = TimelineFilter::all;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
};

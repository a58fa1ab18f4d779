#pragma once
// The Sessions screen's widget: the session list on the left and, on the right, the detail of
// the selected session (open or closed) or a note to pick one. Updated in place on every
// refresh; the only state it keeps is the timeline filter of the open-session detail.

#include "Screens/Sessions/SessionsViewModel.h"

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class EmptyDetailView;
class QStackedWidget;
class SessionDetailView;
class SessionListView;

// What the screen reads of the application's model on a refresh.
struct SessionsData {
    ActivitySnapshot activity;
    std::vector<SessionRecord> records;
    std::optional<std::string> selected;
    std::vector<ToolEvent> timeline;
    std::optional<Aggregate> agg;
    std::map<std::string, std::vector<Sample>> samples;
    int recentHours = 12;
    Instant now;
};

// What the screen asks of the application's model. Stops are requests: the model confirms
// with the user before anything is stopped.
struct SessionsActions {
    std::function<void(const std::string&)> select;
    std::function<void(const SessionInfo&)> openSession;
    std::function<void(const SessionInfo&)> stopSession;
    std::function<void(const std::vector<TrackedResource>&, const std::optional<QString>& title)> stop;
};

class SessionsView : public QWidget {
public:
    explicit SessionsView(SessionsActions actions, QWidget* parent = nullptr);
    void apply(SessionsData data);

    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    SessionDetailView* openDetail() const { return open_; }
    SessionDetailView* closedDetail() const { return closed_; }
    QStackedWidget* detailArea() const { return stack_; }

private:
    void render();
    SessionsScreen::Inputs inputs() const;

    SessionsActions actions_;
    SessionsData data_;
    TimelineFilter filter_ = TimelineFilter::all;
    std::optional<SessionInfo> shownSession_;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
    SessionDetailView* open_;
    SessionDetailView* closed_;
};

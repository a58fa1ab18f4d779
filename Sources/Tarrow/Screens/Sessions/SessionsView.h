#pragma once
// The Sessions screen's widget: the session list on the left and, on the right, the detail of
// the selected session (open or closed) or a note to pick one. Updated in place on every
// refresh; the only state it keeps is the timeline filter of the open-session detail.

#include "Screens/Sessions/SessionsViewModel.h"

#include <QWidget>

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

// What the user asks for comes out as signals: a chosen row, and the detail page's buttons.
// Stops are requests: the model confirms with the user before anything is stopped.
class SessionsView : public QWidget {
    Q_OBJECT

public:
    explicit SessionsView(QWidget* parent = nullptr);
    void apply(SessionsData data);

    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    SessionDetailView* openDetail() const { return open_; }
    SessionDetailView* closedDetail() const { return closed_; }
    QStackedWidget* detailArea() const { return stack_; }

signals:
    void chosen(const std::string& id);
    void openClicked(const SessionInfo& session);
    void stopClicked(const SessionInfo& session);
    void stopResourcesClicked(const std::vector<TrackedResource>& targets, const std::optional<QString>& title);

private:
    void render();
    SessionsScreen::Inputs inputs() const;

    SessionsData data_;
    TimelineFilter filter_ = TimelineFilter::all;
    std::optional<SessionInfo> shownSession_;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
    SessionDetailView* open_;
    SessionDetailView* closed_;
};

class AppModel;

// The Sessions screen on the application's model: it follows every value it reads (one render
// per burst of changes) and chooses through the model's selection. Its buttons stay signals
// for the caller to connect.
SessionsView* sessionsScreen(AppModel& model, QWidget* parent = nullptr);

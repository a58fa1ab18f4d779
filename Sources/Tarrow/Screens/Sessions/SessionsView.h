#pragma once
// The Sessions screen's widget: the session list on the left and, on the right, the detail of
// the selected session (open or closed) or a note to pick one. Updated in place on every
// refresh; the only state it keeps is the timeline filter of the open-session detail.

#include "Screens/Sessions/SessionBrowserView.h"

#include <optional>
#include <vector>

// What the user asks for comes out as signals: a chosen row, and the detail page's buttons.
// Stops are requests: the model confirms with the user before anything is stopped.
class SessionsView : public SessionBrowserView {
    Q_OBJECT

public:
    explicit SessionsView(QWidget* parent = nullptr);
    void apply(SessionsData data);

    SessionDetailView* openDetail() const { return open_; }
    SessionDetailView* closedDetail() const { return closed_; }

signals:
    void openClicked(const SessionInfo& session);
    void stopClicked(const SessionInfo& session);

private:
    void render() override;

    SessionsData data_;
    std::optional<SessionInfo> shownSession_;
    std::optional<SessionStopOffer> shownStop_;
    SessionDetailView* open_;
    SessionDetailView* closed_;
};

class AppModel;

// The Sessions screen on the application's model: it follows every value it reads (one render
// per burst of changes) and chooses through the model's selection. Its buttons stay signals
// for the caller to connect.
SessionsView* sessionsScreen(AppModel& model, QWidget* parent = nullptr);

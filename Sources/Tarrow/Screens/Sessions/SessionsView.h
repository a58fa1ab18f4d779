#pragma once
// The Sessions screen's widget: the session list on the left and, on the right, the detail of
// the selected session (open or closed) or a note to pick one, updated in place from its view
// model (see SessionsViewModel). The only state it keeps is the timeline filter of the
// open-session detail.

#include "Screens/Sessions/SessionBrowserView.h"

#include <functional>
#include <optional>

// What the user asks for goes to `Actions`: a chosen row, and the detail page's buttons.
// Stops are requests: the model confirms with the user before anything is stopped.
class SessionsView : public SessionBrowserView {
    Q_OBJECT

public:
    struct Actions {
        SessionBrowserView::Actions browser;
        std::function<void(const SessionInfo&)> open;
        std::function<void(const SessionInfo&)> stop;
    };

    explicit SessionsView(Actions actions = {}, QWidget* parent = nullptr);
    void apply(const SessionsViewModel& vm);

    SessionDetailView* openDetail() const { return open_; }
    SessionDetailView* closedDetail() const { return closed_; }
    // For tests.
    const Actions& actions() const { return actions_; }

private:
    void showOpen(const SessionDetailViewModel& model);
    void showClosed(const ClosedDetailViewModel& model);

    Actions actions_;
    // The open session the header's buttons act on, and its stop.
    std::optional<SessionInfo> shownSession_;
    std::optional<SessionStopOffer> shownStop_;
    SessionDetailView* open_;
    SessionDetailView* closed_;
};

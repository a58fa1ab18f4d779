#pragma once
// The Codex Sessions screen's widget: the Codex session list on the left and one detail page
// for the chosen session, open or closed, on the right, updated in place from its view model
// (see CodexSessionsViewModel). The only state it keeps is the timeline filter.

#include "Screens/Sessions/CodexSessionsViewModel.h"
#include "Screens/Sessions/SessionBrowserView.h"

#include <functional>
#include <optional>
#include <string>

// What the user asks for goes to `Actions`, as on the Sessions screen.
class CodexSessionsView : public SessionBrowserView {
    Q_OBJECT

public:
    struct Actions {
        SessionBrowserView::Actions browser;
        // "Show Folder": the session's working folder.
        std::function<void(const std::string& folder)> showFolder;
    };

    explicit CodexSessionsView(Actions actions = {}, QWidget* parent = nullptr);
    void apply(const CodexSessionsViewModel& vm);

    SessionDetailView* detail() const { return detail_; }
    // For tests.
    const Actions& actions() const { return actions_; }

private:
    void showChosen(const CodexDetailViewModel& model);

    Actions actions_;
    std::optional<std::string> folder_;
    SessionDetailView* detail_;
};

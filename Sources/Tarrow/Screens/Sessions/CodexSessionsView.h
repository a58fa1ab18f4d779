#pragma once
// The Codex Sessions screen's widget: the Codex session list on the left and one detail page
// for the chosen session, open or closed, on the right.

#include "Screens/Sessions/CodexSessionsViewModel.h"
#include "Screens/Sessions/SessionBrowserView.h"

#include <optional>
#include <string>

// What the user asks for comes out as signals, as on the Sessions screen.
class CodexSessionsView : public SessionBrowserView {
    Q_OBJECT

public:
    explicit CodexSessionsView(QWidget* parent = nullptr);
    void apply(CodexSessionsData data);

    SessionDetailView* detail() const { return detail_; }

signals:
    // "Show Folder": the session's working folder.
    void showFolderClicked(const std::string& folder);

private:
    void render() override;

    CodexSessionsData data_;
    std::optional<std::string> folder_;
    SessionDetailView* detail_;
};

class AppModel;

// The Codex Sessions screen on the application's model: it follows every value it reads and
// chooses through the model's Codex selection; "Show Folder" opens the folder in the file
// manager. Stops stay a signal for the caller to connect.
CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent = nullptr);

#pragma once
// The Codex Sessions screen's widget: the Codex session list on the left and one detail page
// for the chosen session, open or closed, on the right.

#include "Screens/Codex/CodexSessionsViewModel.h"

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

struct CodexSessionsData {
    ActivitySnapshot activity;
    std::vector<CodexSession> sessions;
    std::map<std::string, std::string> titles;
    std::optional<std::string> selected;
    std::optional<Aggregate> codexAgg;
    std::optional<Aggregate> claudeAgg;
    // The tool calls of one session, oldest first.
    std::function<std::vector<ToolEvent>(const std::string&)> events;
    int recentHours = 12;
    Instant now;
};

// What the user asks for comes out as signals, as on the Sessions screen.
class CodexSessionsView : public QWidget {
    Q_OBJECT

public:
    explicit CodexSessionsView(QWidget* parent = nullptr);
    void apply(CodexSessionsData data);

    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    SessionDetailView* detail() const { return detail_; }
    QStackedWidget* detailArea() const { return stack_; }

signals:
    void chosen(const std::string& id);
    // "Show Folder": the session's working folder.
    void showFolderClicked(const std::string& folder);
    void stopResourcesClicked(const std::vector<TrackedResource>& targets, const std::optional<QString>& title);

private:
    void render();

    CodexSessionsData data_;
    TimelineFilter filter_ = TimelineFilter::all;
    std::optional<std::string> folder_;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
    SessionDetailView* detail_;
};

class AppModel;

// The Codex Sessions screen on the application's model: it follows every value it reads and
// chooses through the model's Codex selection; "Show Folder" opens the folder in the file
// manager. Stops stay a signal for the caller to connect.
CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent = nullptr);

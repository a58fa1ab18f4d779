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

struct CodexSessionsActions {
    std::function<void(const std::string&)> select;
    std::function<void(const std::string& folder)> showFolder;
    std::function<void(const std::vector<TrackedResource>&, const std::optional<QString>& title)> stop;
};

class CodexSessionsView : public QWidget {
public:
    explicit CodexSessionsView(CodexSessionsActions actions, QWidget* parent = nullptr);
    void apply(CodexSessionsData data);

    TimelineFilter filter() const { return filter_; }
    void chooseFilter(TimelineFilter filter);
    SessionListView* list() const { return list_; }
    SessionDetailView* detail() const { return detail_; }
    QStackedWidget* detailArea() const { return stack_; }

private:
    void render();

    CodexSessionsActions actions_;
    CodexSessionsData data_;
    TimelineFilter filter_ = TimelineFilter::all;
    std::optional<std::string> folder_;
    SessionListView* list_;
    QStackedWidget* stack_;
    EmptyDetailView* empty_;
    SessionDetailView* detail_;
};

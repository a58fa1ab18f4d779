#pragma once
// The Codex Sessions screen: the open Codex sessions by state and those active within the
// recent window on the left; the chosen one on the right, open or closed alike, with its
// figures, tokens, files, what it started and its command timeline.

#include "Screens/Sessions/SessionsViewModel.h"

#include "Codex/CodexSession.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

struct CodexDetailViewModel {
    QString title;
    PillStyle state; // the state pill while open, "Closed" otherwise
    QString subtitle;
    std::optional<std::string> folder; // what "Show Folder" opens; none disables it
    std::vector<MiniStatViewModel> figures;
    std::vector<TrackedResource> resources;
    std::vector<ToolEvent> events; // filtered, newest 300, newest first
    TokensPanelViewModel tokens;
    std::optional<StartedPanelViewModel> started; // while open
    FilesPanelViewModel files;
};

namespace CodexSessionsScreen {

inline const QString timelineNote = QStringLiteral(
    "Codex's commands from the last three days. Codex writes some commands with variables in them, which can't be "
    "shown as they ran.");
inline const QString linkedNote = QStringLiteral(
    "Codex has no hook like Claude's, so what it started is matched from its session history: likely, not certain.");

struct Inputs {
    const ActivitySnapshot& activity;
    const std::vector<CodexSession>& sessions;
    const std::map<std::string, std::string>& titles;
    const std::optional<std::string>& selected;
    const std::optional<Aggregate>& codexAgg;
    const std::optional<Aggregate>& claudeAgg; // the waiting text and the models' colours
    int recentHours = 12;
    int activeCores = 1;
    Instant now;
    std::string home;
};

} // namespace CodexSessionsScreen

// What the screen reads of the application's model on a refresh.
struct CodexSessionsData {
    ActivitySnapshot activity;
    std::vector<CodexSession> sessions;
    std::map<std::string, std::string> titles;
    std::optional<std::string> selected;
    std::optional<Aggregate> codexAgg;
    std::optional<Aggregate> claudeAgg;
    // The tool calls of the selected session, oldest first.
    std::vector<ToolEvent> events;
    int recentHours = 12;
    Instant now;
    MachineFacts machine;

    // The inputs of the screen's rules, reading this data in place.
    CodexSessionsScreen::Inputs inputs() const {
        return {activity, sessions,    titles, selected, codexAgg, claudeAgg, recentHours, machine.processorCount,
                now,      machine.home};
    }
};

namespace CodexSessionsScreen {

SessionListViewModel list(const Inputs& in);
// The selected session when the Codex index knows it, with its open row when it is open.
struct Chosen {
    CodexSession session;
    std::optional<SessionInfo> live;
};
std::optional<Chosen> choose(const Inputs& in);
EmptyDetailViewModel empty(const Inputs& in);
// `events` are the session's tool calls, oldest first.
CodexDetailViewModel detail(const Chosen& chosen, const std::vector<ToolEvent>& events, TimelineFilter filter,
                            const Inputs& in);
QString title(const CodexSession& session, const std::map<std::string, std::string>& titles);

} // namespace CodexSessionsScreen

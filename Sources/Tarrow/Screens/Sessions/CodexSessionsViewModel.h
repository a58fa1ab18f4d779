#pragma once
// The Codex Sessions screen: the open Codex sessions by state and those active within the
// recent window on the left; the chosen one on the right, open or closed alike, with its
// figures, tokens, files, what it started and its command timeline.

#include "Screens/Sessions/SessionsViewModel.h"

#include "Codex/CodexSession.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct CodexDetailViewModel {
    QString title;
    PillStyle state; // the state pill while open, "Closed" otherwise
    QString subtitle;
    std::optional<std::string> folder; // what "Show Folder" opens; none disables it
    std::vector<MiniStatViewModel> figures;
    std::vector<TimelineRow> timeline; // filtered, newest 300, newest first
    TokensPanelViewModel tokens;
    std::optional<StartedPanelViewModel> started; // while open
    FilesPanelViewModel files;
};

// The Codex Sessions screen: the list, the row it selects, and the chosen session's detail or
// the note to pick one.
struct CodexSessionsViewModel {
    SessionListViewModel list;
    std::optional<std::string> selected;
    TimelineFilter filter = TimelineFilter::all; // the filter the detail shows
    std::variant<EmptyDetailViewModel, CodexDetailViewModel> detail;

    struct Inputs {
        ActivitySnapshot activity;
        std::vector<CodexSession> sessions;
        std::map<std::string, std::string> titles;
        std::optional<std::string> selected;
        std::optional<Aggregate> codexAgg;
        std::optional<Aggregate> claudeAgg; // the waiting text and the models' colours
        std::vector<ToolEvent> events;      // the selected session's tool calls, oldest first
        int recentHours = 12;
        int activeCores = 1;
        std::string home;
        // The view's timeline filter.
        TimelineFilter filter = TimelineFilter::all;
        // The timeline's times.
        QTimeZone zone = QTimeZone::systemTimeZone();
        QLocale locale;
    };

    static CodexSessionsViewModel build(const Inputs& in, Instant now);
};

namespace CodexSessions {

inline const QString timelineNote = QStringLiteral(
    "Codex's commands from the last three days. Codex writes some commands with variables in them, which can't be "
    "shown as they ran.");
inline const QString linkedNote = QStringLiteral(
    "Codex has no hook like Claude's, so what it started is matched from its session history: likely, not certain.");

using Inputs = CodexSessionsViewModel::Inputs;

SessionListViewModel list(const Inputs& in, Instant now);
// The selected session when the Codex index knows it, with its open row when it is open.
struct Chosen {
    CodexSession session;
    std::optional<SessionInfo> live;
};
std::optional<Chosen> choose(const Inputs& in);
EmptyDetailViewModel empty(const Inputs& in);
// The detail of the chosen session, its timeline narrowed by `filter`.
CodexDetailViewModel detail(const Chosen& chosen, TimelineFilter filter, const Inputs& in, Instant now);
QString title(const CodexSession& session, const std::map<std::string, std::string>& titles);

} // namespace CodexSessions

#pragma once
// The Sessions screen: the open Claude sessions by state and the recently closed ones on the
// left, the chosen one on the right: an open session's header, figures and timeline, or a
// closed session's record, timeline and tokens. Pure: the widget only lays this out.

#include "Screens/Sessions/SessionPanelsViewModel.h"
#include "Screens/Sessions/TimelineViewModel.h"

#include "Kit/PillStyles.h"
#include "Kit/SessionStop.h"

#include "Activity/ActivityModel.h"
#include "Claude/DesktopSessions.h"
#include "Usage/UsageSummary.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QTimeZone>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One row of a session list: an open session (a filled dot in its state's colour) or a closed
// one (a hollow ring).
struct SessionListRow {
    std::string id;
    bool open = true;
    Theme::Paint dot = Theme::Token::idle;
    QString title;
    QString subtitle;
    bool remoteControl = false;
    std::optional<QString> memory; // open Claude sessions only
    bool operator==(const SessionListRow&) const = default;
};
Q_DECLARE_METATYPE(SessionListRow)

struct SessionListGroup {
    QString title;
    std::vector<SessionListRow> rows;
    bool operator==(const SessionListGroup&) const = default;
};

struct SessionListViewModel {
    std::vector<SessionListGroup> groups;
    std::optional<QString> empty; // "No sessions"
};

struct MiniStatViewModel {
    QString label;
    QString value;
    std::optional<Theme::Paint> color; // none: the primary text colour
    bool operator==(const MiniStatViewModel&) const = default;
};

struct ClosedDetailViewModel {
    QString title;
    PillStyle pill; // "Remote Control" or "Closed"
    QString subtitle;
    std::vector<TimelineRow> timeline; // newest 300, newest first
    TokensPanelViewModel tokens;
};

struct SessionDetailViewModel {
    SessionInfo session; // what the header's buttons act on
    QString title;
    PillStyle state;
    std::optional<PillStyle> remoteControl;
    QString description;
    QString openText;                     // "Open Claude" or "Show Folder"
    std::optional<SessionStopOffer> stop; // none: no stop button
    std::vector<MiniStatViewModel> figures;
    std::vector<TimelineRow> timeline; // filtered, newest 300, newest first
    TokensPanelViewModel tokens;
    StartedPanelViewModel started;
    ResourcesPanelViewModel trail;
    FilesPanelViewModel files;
};

struct EmptyDetailViewModel {
    QString title;
    QString description;
};

// The Sessions screen: the list, the row it selects, and the chosen session's detail or the note
// to pick one.
struct SessionsViewModel {
    SessionListViewModel list;
    std::optional<std::string> selected;
    // The timeline filter the detail shows, which the view keeps for the next build.
    TimelineFilter filter = TimelineFilter::all;
    std::variant<EmptyDetailViewModel, SessionDetailViewModel, ClosedDetailViewModel> detail;

    struct Inputs {
        ActivitySnapshot activity;
        std::vector<SessionRecord> records;
        std::optional<std::string> selected;
        std::vector<ToolEvent> timeline; // the selected session's, oldest first
        std::optional<Aggregate> agg;
        std::map<std::string, std::vector<Sample>> samples;
        int recentHours = 12;
        int activeCores = 1;
        std::string home; // written as "~"
        // The view's timeline filter.
        TimelineFilter filter = TimelineFilter::all;
        // The timeline's times.
        QTimeZone zone = QTimeZone::systemTimeZone();
        QLocale locale;
    };

    static SessionsViewModel build(const Inputs& in, Instant now);
};

namespace ClaudeSessions {

using Inputs = SessionsViewModel::Inputs;

SessionListViewModel list(const Inputs& in, Instant now);

// What the detail area shows, chosen afresh on every refresh: an open session wins over a
// record with its id; every record is searched, archived and old ones too.
using Detail = std::variant<SessionInfo, SessionRecord, std::monostate>;
Detail choose(const Inputs& in);
// The timeline filter belongs to the open-session detail: it carries over from one open
// session to the next, and starts again at "All" after anything else was shown.
TimelineFilter carryFilter(const Detail& shown, TimelineFilter current);

ClosedDetailViewModel closed(const SessionRecord& record, const Inputs& in, Instant now);
SessionDetailViewModel open(const SessionInfo& info, TimelineFilter filter, const Inputs& in, Instant now);
EmptyDetailViewModel empty();

} // namespace ClaudeSessions

// The texts and figures both session screens write alike.
namespace SessionTexts {

QString age(std::optional<Instant> when, Instant now); // "just now", "3 h ago"
QString recentTitle(int recentHours);                  // "Recent · last 12 h"
QString joined(const QStringList& pieces);             // " · " between the pieces that are not empty
MiniStatViewModel cpuFigure(const QString& label, std::optional<double> coreCpu, int activeCores);
// Figures 3 to 5 of both detail pages: the memory of the resources the session started (its
// child processes are in the session's own memory, as on Activity and the list), tokens, input
// and output. Without a token row the token figures read "–", or `unread` while the history
// has not been read yet.
std::vector<MiniStatViewModel> startedAndTokenFigures(const std::vector<TrackedResource>& resources,
                                                      const std::optional<RankedRow>& row,
                                                      const QString& unread = QStringLiteral("–"));

} // namespace SessionTexts

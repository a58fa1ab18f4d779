/*
 * Turns a snapshot of Codex activity, the session index, token totals and tool events into what
 * the page shows. `build` makes the list first, then looks up the selected id and fills either the
 * detail or the empty note. Open sessions come from the activity snapshot and closed ones from the
 * index, and the two are matched by session id. The functions keep no state: the time comes in as
 * `now` and the rest through the inputs, so the same inputs give the same page.
 */
#include "Screens/Sessions/CodexSessionsViewModel.h"

#include "Support/PathNames.h"
#include "Kit/Fmt.h"
#include "Kit/SessionStyles.h"

#include "Support/ClaudePaths.h"
#include "Usage/UsageText.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace CodexSessions {

namespace {

using State = SessionInfo::State;
using Theme::Token;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Keeps the snapshot's order, which is then the row order within a group.
std::vector<SessionInfo> inState(const ActivitySnapshot& activity, State state) {
    std::vector<SessionInfo> sessions;
    std::copy_if(activity.codexSessions.begin(), activity.codexSessions.end(), std::back_inserter(sessions),
                 [&](const SessionInfo& info) { return info.state == state; });
    return sessions;
}

// Adds nothing for an empty state, so the list has no heading without rows. Only idle rows carry a
// duration: the project name, then "idle " and the quiet time.
void addGroup(SessionListViewModel& list, const QString& title, const std::vector<SessionInfo>& sessions) {
    if (sessions.empty()) return;
    SessionListGroup group{title, {}};
    for (const SessionInfo& info : sessions) {
        SessionListRow row;
        row.id = info.id();
        row.dot = info.state == State::working   ? Theme::Paint(Token::working)
                  : info.state == State::waiting ? Theme::Paint(Token::waiting)
                                                 : Theme::Paint(Token::idle);
        row.title = qs(info.title);
        QStringList pieces{qs(info.project)};
        if (info.state == State::idle) pieces << QStringLiteral("idle ") + Fmt::duration(info.quietFor);
        row.subtitle = SessionTexts::joined(pieces);
        group.rows.push_back(std::move(row));
    }
    list.groups.push_back(std::move(group));
}

SessionListRow recentRow(const CodexSession& session, const Inputs& in, Instant now) {
    SessionListRow row;
    row.id = session.id;
    row.open = false;
    row.title = title(session, in.titles);
    QStringList pieces;
    if (session.cwd) pieces << qs(std::string(PathNames::baseName(*session.cwd)));
    pieces << qs(session.howRun()) << SessionTexts::age(session.lastActivity, now);
    row.subtitle = SessionTexts::joined(pieces);
    return row;
}

} // namespace

// A title from the map wins. Without one the last part of the working folder is used, so
// "/home/me/shop" gives "shop", and a session with no folder is called "Codex".
QString title(const CodexSession& session, const std::map<std::string, std::string>& titles) {
    if (const auto found = titles.find(session.id); found != titles.end()) return qs(found->second);
    return qs(std::string(PathNames::baseName(session.cwd.value_or("Codex"))));
}

// Groups appear in a fixed order: working, waiting, idle, then recent. The recent group takes only
// sessions that are not open, so none is listed twice.
SessionListViewModel list(const Inputs& in, Instant now) {
    SessionListViewModel list;
    addGroup(list, QStringLiteral("Working now"), inState(in.activity, State::working));
    addGroup(list, QStringLiteral("Waiting for you"), inState(in.activity, State::waiting));
    addGroup(list, QStringLiteral("Idle"), inState(in.activity, State::idle));

    // Holds the ids of all open sessions whatever their state, including those that none of the
    // three groups above shows.
    std::set<std::string> open;
    for (const SessionInfo& info : in.activity.codexSessions) open.insert(info.id());
    // With the default of 12 hours this is 12 × -3600.0, so the cutoff lies 43,200 seconds before
    // `now`. A session last active exactly at the cutoff is left out, as the comparison below is
    // strict.
    const Instant cutoff = now + in.recentHours * -3600.0;
    std::vector<CodexSession> recent;
    std::copy_if(in.sessions.begin(), in.sessions.end(), std::back_inserter(recent), [&](const CodexSession& session) {
        return !open.contains(session.id) && session.lastActivity > cutoff;
    });
    // Newest first; sessions with equal times keep their order from the index.
    std::stable_sort(recent.begin(), recent.end(),
                     [](const CodexSession& a, const CodexSession& b) { return a.lastActivity > b.lastActivity; });
    if (!recent.empty()) {
        SessionListGroup group{SessionTexts::recentTitle(in.recentHours), {}};
        for (const CodexSession& session : recent) group.rows.push_back(recentRow(session, in, now));
        list.groups.push_back(std::move(group));
    }
    // A session open in the background is listed nowhere, yet the list is not "empty".
    if (in.activity.codexSessions.empty() && recent.empty()) list.empty = QStringLiteral("No Codex sessions");
    return list;
}

// Looks through the whole index, not just the recent window, so a selected session stays on the
// page after its row has aged out of the list. An id missing from the index gives no detail, even
// if that session is open.
std::optional<Chosen> choose(const Inputs& in) {
    if (!in.selected) return std::nullopt;
    const auto session = std::find_if(in.sessions.begin(), in.sessions.end(),
                                      [&](const CodexSession& s) { return s.id == *in.selected; });
    if (session == in.sessions.end()) return std::nullopt;
    Chosen chosen{*session, std::nullopt};
    for (const SessionInfo& info : in.activity.codexSessions)
        if (info.id() == session->id) {
            // The first open row with this id wins. Without a match `live` stays empty, which the
            // detail takes to mean closed.
            chosen.live = info;
            break;
        }
    return chosen;
}

EmptyDetailViewModel empty(const Inputs& in) {
    return {QStringLiteral("No Codex session selected"),
            in.sessions.empty() ? QStringLiteral("Codex sessions from the last two weeks appear here.")
                                : QStringLiteral("Pick a session on the left.")};
}

// One path serves open and closed sessions: `live` decides the state pill, the end of the
// subtitle, the CPU and memory figures and the "started" panel. Tokens, files and the timeline are
// built either way.
CodexDetailViewModel detail(const Chosen& chosen, TimelineFilter filter, const Inputs& in, Instant now) {
    const std::vector<ToolEvent>& events = in.events;
    const CodexSession& session = chosen.session;
    const std::optional<SessionInfo>& live = chosen.live;
    CodexDetailViewModel detail;
    detail.title = title(session, in.titles);
    detail.state = live ? SessionStyles::state(live->state, live->quietFor)
                        : PillStyle{QStringLiteral("Closed"), Token::gray, Theme::Paint(Token::secondary), true};
    QStringList pieces;
    if (session.cwd) pieces << qs(Folder::shortPath(*session.cwd, in.home));
    pieces << qs(session.howRun());
    if (session.model) pieces << qs(PlanMath::prettyModel(*session.model));
    if (live) {
        pieces << QStringLiteral("open ") + Fmt::duration(now - live->live.startedAt)
               << QStringLiteral("process %1").arg(live->live.pid);
    } else {
        pieces << QStringLiteral("last active ") + SessionTexts::age(session.lastActivity, now);
    }
    detail.subtitle = SessionTexts::joined(pieces);
    detail.folder = session.cwd;

    const std::vector<TrackedResource> resources = in.activity.resourcesFor(session.id);
    const std::optional<RankedRow> row = SessionPanels::tokenRow(in.codexAgg, session.id);
    // True only for an open session whose process also serves others; the labels then say that the
    // figures cover the whole app rather than this session.
    const bool shared = live && live->sharesProcess;
    detail.figures = {
        SessionTexts::cpuFigure(shared ? QStringLiteral("CPU · Codex app, shared") : QStringLiteral("CPU"),
                                live ? std::optional<double>(live->coreCpu()) : std::nullopt, in.activeCores),
        {shared ? QStringLiteral("Memory · Codex app, shared") : QStringLiteral("Session memory"),
         SessionPanels::memoryFigure(live ? std::optional<int64_t>(live->memory()) : std::nullopt)}};
    // Right after the start or after Codex is turned on its history is still being read: no
    // false "none".
    const bool historyRead = SessionPanels::historyRead(in.codexAgg);
    // Handed on as the placeholder for the token figures: "Reading…" until the history has been
    // read, a dash afterwards.
    const QString unread = historyRead ? QStringLiteral("–") : QStringLiteral("Reading…");
    for (MiniStatViewModel& figure : SessionTexts::startedAndTokenFigures(resources, row, unread))
        detail.figures.push_back(figure);
    // Counts over all events, before the filter is applied, so changing the picker leaves this
    // number as it is.
    detail.figures.push_back(
        {QStringLiteral("Commands"), QString::number(std::count_if(events.begin(), events.end(),
                                                                   [](const ToolEvent& e) { return e.isCommand(); }))});

    // The events are narrowed by the filter first and then made into rows; the resources serve
    // both steps, linking events to what they started.
    detail.timeline =
        Timeline::rows(Timeline::filtered(events, Timeline::linkDates(resources), filter, Timeline::Flavour::codex),
                       resources, {now, in.zone, in.locale});
    detail.tokens = SessionPanels::tokens(row, historyRead, in.claudeAgg, QStringLiteral("Codex"));
    if (live) detail.started = SessionPanels::started(*live, resources);
    detail.files = SessionPanels::files(events);
    return detail;
}

} // namespace CodexSessions

// `vm.filter` is set before the detail is built, so the filter reported back to the view is the
// one its timeline was narrowed by.
CodexSessionsViewModel CodexSessionsViewModel::build(const Inputs& in, Instant now) {
    CodexSessionsViewModel vm;
    vm.list = CodexSessions::list(in, now);
    vm.selected = in.selected;
    vm.filter = in.filter;
    if (const std::optional<CodexSessions::Chosen> chosen = CodexSessions::choose(in))
        vm.detail = CodexSessions::detail(*chosen, vm.filter, in, now);
    else vm.detail = CodexSessions::empty(in);
    return vm;
}

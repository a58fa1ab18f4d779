/*
 * Builds the whole Sessions screen from one Inputs and a given time, reading no clock and keeping
 * no state. The selected id is resolved to a live session, a saved record or nothing, and that
 * choice settles both the timeline filter and which detail is built. The details leave their cards
 * to SessionPanels and share the small texts and figures of SessionTexts. The filter has to be
 * decided before the open detail, whose timeline is cut by it.
 */
#include "Screens/Sessions/SessionsViewModel.h"

#include "Support/PathNames.h"
#include "Kit/CpuFigure.h"
#include "Kit/Fmt.h"
#include "Kit/SessionStyles.h"

#include "Support/ClaudePaths.h"
#include "Usage/UsageText.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <set>

namespace {

using State = SessionInfo::State;
using Theme::Token;

QString qs(const std::string& text) { return QString::fromStdString(text); }

} // namespace

namespace ClaudeSessions {

namespace {

// Without a default label a compiler can warn when a state is added and not handled here. The last
// return covers a value outside the enumeration.
Theme::Paint stateColor(State state) {
    switch (state) {
    case State::working: return Token::working;
    case State::waiting: return Token::waiting;
    case State::idle:
    case State::background: return Token::idle;
    }
    return Token::idle;
}

SessionListRow liveRow(const SessionInfo& info) {
    SessionListRow row;
    row.id = info.id();
    row.dot = stateColor(info.state);
    row.title = qs(info.title);
    QStringList pieces{qs(info.project)};
    if (info.devContainer) pieces << QStringLiteral("in dev container");
    // Only idle sessions show how long they have been quiet; for the other states the subtitle
    // leaves it out.
    if (info.state == State::idle) pieces << QStringLiteral("idle ") + Fmt::duration(info.quietFor);
    row.subtitle = SessionTexts::joined(pieces);
    row.remoteControl = info.remoteControl;
    row.memory = Fmt::memory(info.memory());
    return row;
}

SessionListRow closedRow(const SessionRecord& record, Instant now) {
    SessionListRow row;
    row.id = record.id;
    row.open = false;
    row.title = qs(record.title);
    QStringList pieces{qs(std::string(PathNames::baseName(record.cwd)))};
    // The desktop app is left unnamed in the list to keep rows short; the closed detail names
    // every entry point it has.
    if (record.entrypoint && *record.entrypoint != "claude-desktop")
        pieces << qs(PlanMath::prettyEntry(*record.entrypoint));
    pieces << (record.lastActivity ? SessionTexts::age(record.lastActivity, now) : QStringLiteral("closed"));
    row.subtitle = SessionTexts::joined(pieces);
    return row;
}

void addGroup(SessionListViewModel& list, const QString& title, const std::vector<SessionInfo>& sessions) {
    // Skipping an empty group avoids a heading over nothing, and lets the list take "no groups" to
    // mean "no sessions".
    if (sessions.empty()) return;
    SessionListGroup group{title, {}};
    for (const SessionInfo& info : sessions) group.rows.push_back(liveRow(info));
    list.groups.push_back(std::move(group));
}

// A record without a time gets the lowest possible one, so it fails the cutoff in the list instead
// of passing as recent.
Instant lastOf(const SessionRecord& record) {
    return record.lastActivity.value_or(Instant{std::numeric_limits<double>::lowest()});
}

QString cwdOf(const std::string& path, const Inputs& in) { return qs(Folder::shortPath(path, in.home)); }

Timeline::Clock clockOf(const Inputs& in, Instant now) { return {now, in.zone, in.locale}; }

} // namespace

SessionListViewModel list(const Inputs& in, Instant now) {
    SessionListViewModel list;
    addGroup(list, QStringLiteral("Working now"), in.activity.working());
    addGroup(list, QStringLiteral("Waiting for you"), in.activity.waiting());
    addGroup(list, QStringLiteral("Idle"), in.activity.idle());
    std::vector<SessionInfo> background;
    std::copy_if(in.activity.sessions.begin(), in.activity.sessions.end(), std::back_inserter(background),
                 [](const SessionInfo& info) { return info.state == State::background; });
    addGroup(list, QStringLiteral("Background"), background);

    // An open session can also have a saved record. Collecting the live ids keeps it from being
    // listed a second time as closed.
    std::set<std::string> live;
    for (const SessionInfo& info : in.activity.sessions) live.insert(info.id());
    // Times are in seconds: 24 hours put the cutoff 86400 before now. The comparison is strict, so
    // a record exactly that old is dropped.
    const Instant cutoff = now - in.recentHours * 3600.0;
    std::vector<SessionRecord> remote, recent;
    for (const SessionRecord& record : in.records) {
        if (record.isArchived || live.contains(record.id) || !(lastOf(record) > cutoff)) continue;
        (record.remoteControl ? remote : recent).push_back(record);
    }
    // Remote Control records come first. Both parts have passed the same time window, though only
    // the second heading states it.
    for (auto* part : {&remote, &recent}) {
        std::stable_sort(part->begin(), part->end(),
                         [](const SessionRecord& a, const SessionRecord& b) { return lastOf(a) > lastOf(b); });
        if (part->empty()) continue;
        SessionListGroup group{
            part == &remote ? QStringLiteral("Remote Control") : SessionTexts::recentTitle(in.recentHours), {}};
        for (const SessionRecord& record : *part) group.rows.push_back(closedRow(record, now));
        list.groups.push_back(std::move(group));
    }
    if (list.groups.empty()) list.empty = QStringLiteral("No sessions");
    return list;
}

// Live sessions are searched first, so an id that is both live and saved opens the live detail.
// Records are searched without the list's archive and age limits, so a selected session stays
// shown after its row has left the list.
Detail choose(const Inputs& in) {
    if (!in.selected) return std::monostate{};
    for (const SessionInfo& info : in.activity.sessions)
        if (info.id() == *in.selected) return info;
    for (const SessionRecord& record : in.records)
        if (record.id == *in.selected) return record;
    return std::monostate{};
}

// Moving between open sessions keeps the filter. Showing a closed session, or none, resets it, so
// the next open session starts with its full timeline.
TimelineFilter carryFilter(const Detail& shown, TimelineFilter current) {
    return std::holds_alternative<SessionInfo>(shown) ? current : TimelineFilter::all;
}

ClosedDetailViewModel closed(const SessionRecord& record, const Inputs& in, Instant now) {
    ClosedDetailViewModel detail;
    detail.title = qs(record.title);
    detail.pill = {record.remoteControl ? QStringLiteral("Remote Control") : QStringLiteral("Closed"), Token::gray,
                   Theme::Paint(Token::secondary), true};
    QStringList pieces{cwdOf(record.cwd, in)};
    if (record.entrypoint) pieces << qs(PlanMath::prettyEntry(*record.entrypoint));
    if (record.model) pieces << qs(PlanMath::prettyModel(*record.model));
    if (record.lastActivity) pieces << QStringLiteral("last active ") + SessionTexts::age(record.lastActivity, now);
    detail.subtitle = SessionTexts::joined(pieces);
    // A closed session is given no resources to link and no filter, so its timeline holds tool
    // events alone.
    detail.timeline = Timeline::rows(Timeline::newest(in.timeline), {}, clockOf(in, now));
    detail.tokens = SessionPanels::tokens(SessionPanels::tokenRow(in.agg, record.id),
                                          SessionPanels::historyRead(in.agg), in.agg, QStringLiteral("Claude"));
    return detail;
}

SessionDetailViewModel open(const SessionInfo& info, TimelineFilter filter, const Inputs& in, Instant now) {
    SessionDetailViewModel detail;
    detail.session = info;
    detail.title = qs(info.title);
    detail.state = SessionStyles::state(info.state, info.quietFor);
    if (info.remoteControl)
        detail.remoteControl =
            PillStyle{QStringLiteral("Remote Control"), Token::gray, Theme::Paint(Token::secondary), true};
    QStringList pieces{cwdOf(info.live.cwd, in), qs(PlanMath::prettyEntry(info.live.entrypoint.value_or("")))};
    if (info.model) pieces << qs(PlanMath::prettyModel(*info.model));
    pieces << QStringLiteral("open ") + Fmt::duration(now - info.live.startedAt);
    // The process number is preferred. The container is named only when there is no positive
    // number to show.
    if (info.live.pid > 0) pieces << QStringLiteral("process %1").arg(info.live.pid);
    else if (info.devContainer) pieces << QStringLiteral("in dev container ") + qs(*info.devContainer);
    detail.description = SessionTexts::joined(pieces);
    // A missing entry point compares unequal, so it too gets the folder text.
    detail.openText =
        info.live.entrypoint == "claude-desktop" ? QStringLiteral("Open Claude") : QStringLiteral("Show Folder");
    detail.stop = SessionStop::offer(info, in.activity.sessions, in.activity.processNames);

    // Looked up once and used for the figures, the timeline and the started card, so that they
    // agree within one build.
    const std::vector<TrackedResource> resources = in.activity.resourcesFor(info.id());
    const std::optional<RankedRow> row = SessionPanels::tokenRow(in.agg, info.id());
    detail.figures = {
        SessionTexts::cpuFigure(QStringLiteral("CPU · ") + Fmt::cores(info.coreCpu(), std::nullopt, in.activeCores),
                                info.coreCpu(), in.activeCores),
        {QStringLiteral("Session memory"), SessionPanels::memoryFigure(info.memory())}};
    for (MiniStatViewModel& figure : SessionTexts::startedAndTokenFigures(resources, row))
        detail.figures.push_back(figure);
    // Counts the whole timeline rather than the filtered rows, so the number stays put when the
    // filter changes.
    detail.figures.push_back({QStringLiteral("Tool calls"), QString::number(in.timeline.size())});

    // Filtering comes before the rows are made, and takes the link dates of the same resources
    // that the rows are given.
    detail.timeline = Timeline::rows(Timeline::filtered(in.timeline, Timeline::linkDates(resources), filter), resources,
                                     clockOf(in, now));
    detail.tokens = SessionPanels::tokens(row, SessionPanels::historyRead(in.agg), in.agg, QStringLiteral("Claude"));
    detail.started = SessionPanels::started(info, resources);
    // A session without samples passes an empty list, which the card shows as still collecting.
    const auto trail = in.samples.find(info.id());
    detail.trail =
        SessionPanels::resources(trail == in.samples.end() ? std::vector<Sample>{} : trail->second, in.activeCores);
    detail.files = SessionPanels::files(in.timeline);
    return detail;
}

EmptyDetailViewModel empty() {
    return {QStringLiteral("No session selected"), QStringLiteral("Pick a session on the left.")};
}

} // namespace ClaudeSessions

namespace SessionTexts {

// A missing time counts as 0 seconds ago and reads "just now", so a caller that wants to tell the
// two apart must check first. A time slightly in the future gives a negative difference and reads
// the same.
QString age(std::optional<Instant> when, Instant now) {
    const double ago = when ? now - *when : 0;
    return ago < 10 ? QStringLiteral("just now") : Fmt::duration(ago) + QStringLiteral(" ago");
}

QString recentTitle(int recentHours) { return QStringLiteral("Recent · last %1 h").arg(recentHours); }

// Empty pieces are dropped before joining, so callers can add optional parts freely without
// leaving a doubled separator.
QString joined(const QStringList& pieces) {
    QStringList kept;
    for (const QString& piece : pieces)
        if (!piece.isEmpty()) kept << piece;
    return kept.join(QStringLiteral(" · "));
}

// No reading gives a dash, not a zero, which would look like an idle session.
MiniStatViewModel cpuFigure(const QString& label, std::optional<double> coreCpu, int activeCores) {
    if (!coreCpu) return {label, QStringLiteral("–")};
    return {label, CpuFigures::cell(coreCpu, std::nullopt, activeCores).share};
}

std::vector<MiniStatViewModel> startedAndTokenFigures(const std::vector<TrackedResource>& resources,
                                                      const std::optional<RankedRow>& row, const QString& unread) {
    // Adds up only what the session started, taking an unknown size as 0: 200 MB started, one
    // started item without a figure and 500 MB merely used give 200 MB. A sum of 0 is shown as a
    // dash.
    int64_t startedMemory = 0;
    for (const TrackedResource& item : resources)
        if (item.link && item.link->started) startedMemory += item.resource.memory.value_or(0);
    std::vector<MiniStatViewModel> figures{
        {QStringLiteral("Plus what it started"), SessionPanels::memoryFigure(startedMemory), Token::amber}};
    if (row) {
        const TokenBucket& days = row->fourteenDays;
        figures.push_back({QStringLiteral("Tokens, with cache"), qs(PlanMath::count(days.total()))});
        figures.push_back({QStringLiteral("Input · output"),
                           qs(PlanMath::count(days.input)) + QStringLiteral(" · ") + qs(PlanMath::count(days.output))});
    } else {
        // Without a usage row both token figures show the caller's text, so the number of figures
        // is the same in either case.
        figures.push_back({QStringLiteral("Tokens, with cache"), unread});
        figures.push_back({QStringLiteral("Input · output"), unread});
    }
    return figures;
}

} // namespace SessionTexts

SessionsViewModel SessionsViewModel::build(const Inputs& in, Instant now) {
    using namespace ClaudeSessions;
    SessionsViewModel vm;
    vm.list = ClaudeSessions::list(in, now);
    vm.selected = in.selected;
    const Detail shown = choose(in);
    // The carried filter, not the incoming one, goes to both the view model and the open detail,
    // so the filter shown and the timeline's rows match.
    vm.filter = carryFilter(shown, in.filter);
    if (const auto* info = std::get_if<SessionInfo>(&shown)) vm.detail = open(*info, vm.filter, in, now);
    else if (const auto* record = std::get_if<SessionRecord>(&shown)) vm.detail = closed(*record, in, now);
    else vm.detail = empty();
    return vm;
}

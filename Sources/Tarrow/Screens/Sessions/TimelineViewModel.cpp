/*
 * Turns a session's tool calls into the texts and colours of timeline rows. filtered narrows the
 * events and then reverses and cuts them through newest; rows maps a list of events to rows
 * without changing its order. Resources are tied to calls by time alone: a link's date must equal
 * the call's start exactly, both in the "started" filter and in a row's mark. There is no shared
 * state, and the current time comes in as an argument.
 */
#include "Screens/Sessions/TimelineViewModel.h"

#include "Kit/Fmt.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace TimelineFilters {

QString title(TimelineFilter filter) {
    switch (filter) {
    case TimelineFilter::all: return QStringLiteral("All");
    case TimelineFilter::commands: return QStringLiteral("Commands");
    case TimelineFilter::files: return QStringLiteral("Files");
    case TimelineFilter::started: return QStringLiteral("Started something");
    }
    return {};
}

QString rawValue(TimelineFilter filter) { return QString::fromUtf8(StoredJson::nameOf(filter)); }

std::optional<TimelineFilter> fromRawValue(std::string_view raw) { return StoredJson::enumNamed<TimelineFilter>(raw); }

} // namespace TimelineFilters

namespace Timeline {

namespace {

// Under "files", Claude's Grep and Glob pass even without a file path. Under "started", a call
// passes when its start is one of the link dates, whether the resource was started or only used.
bool passes(const ToolEvent& event, const std::set<Instant>& startedAt, TimelineFilter filter, Flavour flavour) {
    switch (filter) {
    case TimelineFilter::all: return true;
    case TimelineFilter::commands: return event.isCommand();
    case TimelineFilter::files:
        return event.filePath.has_value() ||
               (flavour == Flavour::claude && (event.tool == "Grep" || event.tool == "Glob"));
    case TimelineFilter::started:
        return startedAt.contains(event.start) || (flavour == Flavour::claude && event.isBackground);
    }
    return false;
}

QDateTime dateOf(Instant instant, const QTimeZone& zone) {
    // Rounds to the nearest whole millisecond, where a plain cast would cut the fraction off.
    return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
}

} // namespace

std::vector<ToolEvent> newest(const std::vector<ToolEvent>& events) {
    // The oldest events lie at the front, so they are the ones skipped. Of 320 events 20 are
    // skipped: the reverse walk begins at the last event and stops before the first 20. The test
    // also keeps the unsigned subtraction from wrapping when there are fewer than 300.
    const size_t skipped = events.size() > shownEvents ? events.size() - shownEvents : 0;
    return {events.rbegin(), events.rend() - static_cast<std::ptrdiff_t>(skipped)};
}

std::vector<ToolEvent> filtered(const std::vector<ToolEvent>& events, const std::set<Instant>& startedAt,
                                TimelineFilter filter, Flavour flavour) {
    std::vector<ToolEvent> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [&](const ToolEvent& event) { return passes(event, startedAt, filter, flavour); });
    // The cut comes after the filter, so up to 300 matching calls are shown even if many newer
    // ones did not match.
    return newest(kept);
}

// Resources without a link, or with a link that has no date, add nothing; equal dates merge into
// one.
std::set<Instant> linkDates(const std::vector<TrackedResource>& resources) {
    std::set<Instant> dates;
    for (const TrackedResource& item : resources)
        if (item.link && item.link->at) dates.insert(*item.link->at);
    return dates;
}

QString result(const ToolEvent& event, Instant now) {
    // Without an end the call counts as running, whatever isError says, and its duration grows
    // with `now`.
    if (!event.end) return QStringLiteral("Running · ") + Fmt::duration(now - event.start);
    const double took = *event.end - event.start;
    if (event.isError) return QStringLiteral("Failed · ") + Fmt::duration(took);
    // Only successful calls drop a duration under a second: 0.4 s reads "Done", while a failure
    // that quick still shows its time.
    if (took < 1) return QStringLiteral("Done");
    return QStringLiteral("Done · ") + Fmt::duration(took);
}

ToolTagStyle tag(const std::string& tool) {
    using Theme::Token;
    ToolTagStyle style;
    if (tool == "Bash" || tool == "exec_command") style.color = Token::accent;
    else if (tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit" ||
             tool == "apply_patch")
        style.color = Token::container;
    else if (tool == "Agent" || tool == "Task") style.color = Token::waiting;
    // Tools that matched no colour above keep the default gray badge and get the secondary text
    // colour; the others write their text in the badge's own colour.
    style.textColor = style.color == Theme::Paint(Token::gray) ? Theme::Paint(Token::secondary) : style.color;

    if (tool == "exec_command") style.text = QStringLiteral("exec");
    else if (tool == "apply_patch") style.text = QStringLiteral("Edit");
    else if (tool == "image_gen") style.text = QStringLiteral("Image");
    else if (tool.starts_with("mcp__")) style.text = QStringLiteral("MCP");
    else style.text = QString::fromStdString(tool);
    return style;
}

TimelineRow row(const ToolEvent& event, const std::vector<TrackedResource>& resources, const Clock& clock) {
    TimelineRow line;
    line.id = QString::fromStdString(event.id);
    line.time =
        Fmt::eventTime(dateOf(event.start, clock.zone), dateOf(clock.now, clock.zone), clock.zone, clock.locale);
    line.tag = tag(event.tool);
    line.summary = QString::fromStdString(event.summary);
    // The first resource in the list wins when several are linked to the same instant. A linked
    // resource also takes precedence over the background note, so a background call that started
    // one reads "Started" and its name.
    const auto linked = std::find_if(resources.begin(), resources.end(), [&](const TrackedResource& item) {
        return item.link && item.link->at && *item.link->at == event.start;
    });
    if (linked != resources.end())
        line.mark = (linked->link->started ? QStringLiteral("Started ") : QStringLiteral("Used ")) +
                    QString::fromStdString(linked->resource.name);
    else if (event.isBackground) line.mark = QStringLiteral("Left running in the background");
    line.result = result(event, clock.now);
    line.isError = event.isError;
    return line;
}

std::vector<TimelineRow> rows(const std::vector<ToolEvent>& events, const std::vector<TrackedResource>& resources,
                              const Clock& clock) {
    std::vector<TimelineRow> lines;
    lines.reserve(events.size());
    for (const ToolEvent& event : events) lines.push_back(row(event, resources, clock));
    return lines;
}

} // namespace Timeline

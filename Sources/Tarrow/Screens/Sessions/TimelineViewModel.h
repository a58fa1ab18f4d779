#pragma once
// A session's timeline: its tool calls narrowed by the chosen filter, cut to the newest 300,
// and the row each one is drawn as (time, tool tag, summary, what it started, how it ended).
// The Claude and Codex detail pages share it; Codex narrows "Files" and "Started something"
// a little differently.

#include "Kit/Theme.h"

#include "Activity/ActivityModel.h"
#include "Hooks/ToolEvent.h"
#include "Support/StoredFields.h"
#include "Support/Instant.h"

#include <QLocale>
#include <QMetaType>
#include <QString>
#include <QTimeZone>

#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

enum class TimelineFilter { all, commands, files, started };

template <>
struct StoredJson::EnumNames<TimelineFilter> {
    static constexpr std::array<std::pair<TimelineFilter, std::string_view>, 4> names{{
        {TimelineFilter::all, "all"},
        {TimelineFilter::commands, "commands"},
        {TimelineFilter::files, "files"},
        {TimelineFilter::started, "started"},
    }};
};

namespace TimelineFilters {

// In the order of the "Show" picker.
constexpr std::array<TimelineFilter, 4> cases{TimelineFilter::all, TimelineFilter::commands, TimelineFilter::files,
                                              TimelineFilter::started};
QString title(TimelineFilter filter);
QString rawValue(TimelineFilter filter);
// Exactly "all", "commands", "files" or "started".
std::optional<TimelineFilter> fromRawValue(std::string_view raw);

} // namespace TimelineFilters

// The small coloured badge of a tool.
struct ToolTagStyle {
    QString text;
    Theme::Paint color = Theme::Token::gray;
    Theme::Paint textColor = Theme::Token::secondary;
    bool operator==(const ToolTagStyle&) const = default;
};

// A call's row, keyed by the call's id so that the list keeps its place across refreshes.
struct TimelineRow {
    QString id;
    QString time;
    ToolTagStyle tag;
    QString summary;
    std::optional<QString> mark; // "Started db", "Used db", "Left running in the background"
    QString result;              // "Done · 3 s", "Failed · 0 s", "Running · 12 s"
    bool isError = false;
    bool operator==(const TimelineRow&) const = default;
};
Q_DECLARE_METATYPE(TimelineRow)

namespace Timeline {

constexpr size_t shownEvents = 300;

enum class Flavour { claude, codex };

// The events that pass `filter`, newest 300, newest first. `events` come oldest first;
// `startedAt` holds the link dates of the session's resources. Codex keeps only calls with a
// file path under "Files" and adds no background calls under "Started something".
std::vector<ToolEvent> filtered(const std::vector<ToolEvent>& events, const std::set<Instant>& startedAt,
                                TimelineFilter filter, Flavour flavour = Flavour::claude);
// The newest 300 of `events`, newest first.
std::vector<ToolEvent> newest(const std::vector<ToolEvent>& events);
// The link dates of resources, started or only used.
std::set<Instant> linkDates(const std::vector<TrackedResource>& resources);

QString result(const ToolEvent& event, Instant now);
ToolTagStyle tag(const std::string& tool);

struct Clock {
    Instant now;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QLocale locale;
};
TimelineRow row(const ToolEvent& event, const std::vector<TrackedResource>& resources, const Clock& clock);
// The rows of `events`, in their order.
std::vector<TimelineRow> rows(const std::vector<ToolEvent>& events, const std::vector<TrackedResource>& resources,
                              const Clock& clock);

} // namespace Timeline

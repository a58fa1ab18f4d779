#pragma once
// The Activity screen: what the assistant sessions are doing now and what they started. A
// pure function of the model's values: header, at most one banner, count tiles, the live
// tiles, where the memory goes and the lines of the session table.

#include "Screens/Activity/LiveTileViewModel.h"
#include "Screens/Activity/SessionTableViewModel.h"

#include "Kit/Theme.h"

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Where a tile or a banner takes the user.
enum class ActivityTarget {
    sessions,           // the Sessions section
    codexSessions,      // the Codex sessions section
    environments,       // the environments section, its filter untouched
    claudeEnvironments, // the environments section filtered to Claude
    codexEnvironments,  // … to Codex
};

struct ActivityBanner {
    Theme::Paint color = Theme::Token::red;
    QString title;
    QString detail;
    ActivityTarget review = ActivityTarget::environments; // the "Review…" button
    bool operator==(const ActivityBanner&) const = default;
};

struct CountTile {
    QString label;
    QString value;
    QString note;
    std::optional<Theme::Paint> color; // none: the primary text colour
    ActivityTarget action = ActivityTarget::sessions;
    bool operator==(const CountTile&) const = default;
};

struct MemoryPart {
    QString label;
    int64_t bytes = 0;
    Theme::Paint color = Theme::Token::process;
    QString legend; // "Sessions 1.4 GB"
    bool operator==(const MemoryPart&) const = default;
};

struct ActivityViewModel {
    QString subtitle;
    std::optional<ActivityBanner> banner;
    std::vector<std::vector<CountTile>> tileRows; // two tiles a row
    ChartRange range = ChartRange::live;          // the picker's choice
    std::vector<LiveTile> live;
    std::vector<MemoryPart> memory; // the parts above 0, in order
    std::optional<QString> emptyNote;
    std::vector<TableLine> lines;
    std::optional<QString> showAllButton; // "Show all 12 sessions", "Show fewer"

    static constexpr size_t shortTable = 8;     // sessions listed until the user asks for all
    static constexpr double quietAfter = 43200; // seconds idle before a session counts as quiet

    struct Inputs {
        ActivitySnapshot snapshot = ActivitySnapshot::empty();
        bool codexEnabled = false;
        // Of the session ids the started items name (an empty one for an item with no link),
        // those the model counts as Codex's.
        std::set<std::string> codexSessions;
        std::vector<MetricsSample> chart; // the chosen range's readings
        ChartRange range = ChartRange::live;
        std::optional<int32_t> dockerVMPID;
        int activeCores = 1;
        // The view's own state.
        std::set<std::string> expanded; // session ids the user unfolded
        bool showAll = false;
    };

    // The screen from the model's values and the view's state, as of `now`.
    static ActivityViewModel build(const Inputs& in, Instant now);
    bool operator==(const ActivityViewModel&) const = default;
};

namespace ActivitySummaries {

// "2 node, postgres": up to three names, a count before repeated ones, in code-point order.
QString leftoverSummary(const std::vector<TrackedResource>& items);
// "2 working · 0 waiting · 1 idle"; background sessions are not counted.
QString stateSummary(const std::vector<SessionInfo>& sessions);
// "1 VM · 2 containers", or that there is nothing.
// `children`: the sessions' own child processes the session rows offer to stop, counted
// among the processes.
QString startedSummary(const std::vector<TrackedResource>& items, size_t children = 0);
// "mostly node" for the busiest session, resource or the desktop app above 1 % of a core, else "quiet".
QString busiest(const ActivitySnapshot& snapshot);

} // namespace ActivitySummaries

#pragma once
// The Activity screen: what the assistant sessions are doing now and what they started. A
// pure function of the model's values: header, at most one banner, count tiles, the live
// tiles, where the memory goes and the lines of the session table.

#include "Screens/Activity/LiveTileViewModel.h"
#include "Screens/Activity/SessionTableViewModel.h"

#include "Kit/Theme.h"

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

namespace ActivityScreen {
struct Inputs;
}

struct ActivityViewModel {
    QString subtitle;
    std::optional<ActivityBanner> banner;
    std::vector<std::vector<CountTile>> tileRows; // two tiles a row
    std::vector<LiveTile> live;
    std::vector<MemoryPart> memory; // the parts above 0, in order
    std::optional<QString> emptyNote;
    std::vector<TableLine> lines;
    std::optional<QString> showAllButton; // "Show all 12 sessions", "Show fewer"

    // The screen from the model's values, as of `now`.
    static ActivityViewModel build(const ActivityScreen::Inputs& inputs, Instant now);
};

namespace ActivityScreen {

constexpr size_t shortTable = 8;     // sessions listed until the user asks for all
constexpr double quietAfter = 43200; // seconds idle before a session counts as quiet

struct Inputs {
    const ActivitySnapshot& snapshot;
    bool codexEnabled = false;
    std::function<bool(const std::string&)> isCodex; // a session id is Codex's
    const std::vector<MetricsSample>& chart;         // the chosen range's readings
    double span = 300;
    const std::set<std::string>& expanded; // session ids the user unfolded
    bool showAll = false;
    std::optional<int32_t> dockerVMPID;
    int activeCores = 1;
    ProcessNamer processName;
};

// "2 working · 0 waiting · 1 idle"; background sessions are not counted.
QString stateSummary(const std::vector<SessionInfo>& sessions);
// "1 VM · 2 containers", or that there is nothing.
// `children`: the sessions' own child processes the session rows offer to stop, counted
// among the processes.
QString startedSummary(const std::vector<TrackedResource>& items, size_t children = 0);
// "mostly node" for the busiest session, resource or the desktop app above 1 % of a core, else "quiet".
QString busiest(const ActivitySnapshot& snapshot);

} // namespace ActivityScreen

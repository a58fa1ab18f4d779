#pragma once
// The small value types the app model carries: the screen choices (sections, chart
// ranges, tabs, appearance, side-panel mode and edge, environment filter), one point of a
// session's CPU and memory trail, and the confirmations waiting for the user.

#include "Activity/ActivityModel.h"
#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class AppSection { activity, system, sessions, environments, usage, storage, codexSessions, codexUsage };
enum class ChartRange { live, hour, day, week };
enum class UsageTab { overview, tokens, projects, models };
enum class AppAppearance { automatic, light, dark };
// `hidden` is the tab-only mode of the side panel.
enum class SidePanelMode { hidden, minimal, expanded };
enum class SidePanelEdge { left, right };
enum class EnvFilter { everything, claude, codex, leftovers, volumes };

// Each choice's stored name: the case's own name, which is also how a setting stores it.
template <>
struct StoredJson::EnumNames<AppSection> {
    static constexpr std::array<std::pair<AppSection, std::string_view>, 8> names{{
        {AppSection::activity, "activity"},
        {AppSection::system, "system"},
        {AppSection::sessions, "sessions"},
        {AppSection::environments, "environments"},
        {AppSection::usage, "usage"},
        {AppSection::storage, "storage"},
        {AppSection::codexSessions, "codexSessions"},
        {AppSection::codexUsage, "codexUsage"},
    }};
};
template <>
struct StoredJson::EnumNames<ChartRange> {
    static constexpr std::array<std::pair<ChartRange, std::string_view>, 4> names{{
        {ChartRange::live, "live"},
        {ChartRange::hour, "hour"},
        {ChartRange::day, "day"},
        {ChartRange::week, "week"},
    }};
};
template <>
struct StoredJson::EnumNames<UsageTab> {
    static constexpr std::array<std::pair<UsageTab, std::string_view>, 4> names{{
        {UsageTab::overview, "overview"},
        {UsageTab::tokens, "tokens"},
        {UsageTab::projects, "projects"},
        {UsageTab::models, "models"},
    }};
};
template <>
struct StoredJson::EnumNames<AppAppearance> {
    static constexpr std::array<std::pair<AppAppearance, std::string_view>, 3> names{{
        {AppAppearance::automatic, "automatic"},
        {AppAppearance::light, "light"},
        {AppAppearance::dark, "dark"},
    }};
};
template <>
struct StoredJson::EnumNames<SidePanelMode> {
    static constexpr std::array<std::pair<SidePanelMode, std::string_view>, 3> names{{
        {SidePanelMode::hidden, "hidden"},
        {SidePanelMode::minimal, "minimal"},
        {SidePanelMode::expanded, "expanded"},
    }};
};
template <>
struct StoredJson::EnumNames<SidePanelEdge> {
    static constexpr std::array<std::pair<SidePanelEdge, std::string_view>, 2> names{{
        {SidePanelEdge::left, "left"},
        {SidePanelEdge::right, "right"},
    }};
};
template <>
struct StoredJson::EnumNames<EnvFilter> {
    static constexpr std::array<std::pair<EnvFilter, std::string_view>, 5> names{{
        {EnvFilter::everything, "everything"},
        {EnvFilter::claude, "claude"},
        {EnvFilter::codex, "codex"},
        {EnvFilter::leftovers, "leftovers"},
        {EnvFilter::volumes, "volumes"},
    }};
};

namespace ChartRanges {
// The seconds a range shows: 300, 3600, 86400, 604800.
double span(ChartRange range);
// "Live", "1 h", "24 h", "7 d".
std::string_view title(ChartRange range);
} // namespace ChartRanges

// "Automatic", "Light", "Dark".
std::string_view appearanceTitle(AppAppearance appearance);

// One point of a session's CPU and memory trail.
struct Sample {
    Instant t;
    double cpu = 0; // percent of one core, the session's children included
    int64_t memory = 0;

    bool operator==(const Sample&) const = default;
};

// A stop awaiting the user's confirmation.
struct StopRequest {
    QUuid id;
    std::string title;
    std::string detail;
    std::string button; // the confirm button's label
    std::vector<TrackedResource> targets;
    std::optional<SessionInfo> session; // the session whose process is to end; none when only resources stop
    // When each process to be signalled started, as known when the request was raised. The
    // confirmation may stay open for hours: a pid that names another process by then, or
    // one missing here, is not signalled.
    std::map<int32_t, Instant> starts;
};

// A dev-container hook change awaiting the user's confirmation.
struct ContainerHookRequest {
    QUuid id;
    std::string folder;  // the dev container's folder
    std::string name;    // its display name
    bool remove = false; // true: take the hook out; false: put it in
    // The folder's real path when the scan first saw it (`DevContainer::realFolder`): the
    // change is refused when the folder leads elsewhere now. None: its real path then.
    std::optional<std::string> realFolder;
};

// A confirmed dev-container hook change, as its row shows it: under way, then its outcome,
// until the scan shows what was asked, the dev container is gone or the user asks again.
struct ContainerHookChange {
    enum class State { underWay, done, failed };
    bool remove = false;
    State state = State::underWay;
    std::string message; // the failure's sentence
    bool operator==(const ContainerHookChange&) const = default;
};

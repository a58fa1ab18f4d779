#pragma once
// The small value types the app model carries: the screen choices (sections, chart
// ranges, tabs, appearance, side-panel mode and edge, environment filter), one point of a
// session's CPU and memory trail, and the confirmations waiting for the user.

#include "Activity/ActivityModel.h"
#include "Support/Instant.h"

#include <QUuid>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class AppSection { activity, system, sessions, environments, usage, storage, codexSessions, codexUsage };
enum class ChartRange { live, hour, day, week };
enum class UsageTab { overview, tokens, projects, models };
enum class AppAppearance { automatic, light, dark };
// `hidden` is the tab-only mode of the side panel.
enum class DockMode { hidden, minimal, expanded };
enum class DockEdge { left, right };
enum class EnvFilter { everything, claude, codex, leftovers, volumes };

// Each choice's raw value: the case's own name, which is also how a setting stores it.
template <typename Enum>
struct EnumNames;
template <>
struct EnumNames<AppSection> {
    static constexpr std::array<std::string_view, 8> names = {"activity", "system",  "sessions",      "environments",
                                                              "usage",    "storage", "codexSessions", "codexUsage"};
};
template <>
struct EnumNames<ChartRange> {
    static constexpr std::array<std::string_view, 4> names = {"live", "hour", "day", "week"};
};
template <>
struct EnumNames<UsageTab> {
    static constexpr std::array<std::string_view, 4> names = {"overview", "tokens", "projects", "models"};
};
template <>
struct EnumNames<AppAppearance> {
    static constexpr std::array<std::string_view, 3> names = {"automatic", "light", "dark"};
};
template <>
struct EnumNames<DockMode> {
    static constexpr std::array<std::string_view, 3> names = {"hidden", "minimal", "expanded"};
};
template <>
struct EnumNames<DockEdge> {
    static constexpr std::array<std::string_view, 2> names = {"left", "right"};
};
template <>
struct EnumNames<EnvFilter> {
    static constexpr std::array<std::string_view, 5> names = {"everything", "claude", "codex", "leftovers", "volumes"};
};

// Every case in declared order.
template <typename Enum>
constexpr auto allCases() {
    std::array<Enum, EnumNames<Enum>::names.size()> cases{};
    for (size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<Enum>(i);
    return cases;
}

template <typename Enum>
constexpr std::string_view rawValue(Enum value) {
    return EnumNames<Enum>::names[static_cast<size_t>(value)];
}

// The case with that raw value, compared exactly; none for any other text.
template <typename Enum>
constexpr std::optional<Enum> fromRawValue(std::string_view text) {
    const auto& names = EnumNames<Enum>::names;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    return std::nullopt;
}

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
};

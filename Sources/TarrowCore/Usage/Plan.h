#pragma once
// The plan limits as last read: each window of use (the 5-hour window, the weekly window,
// per-model weekly windows, a spend limit) with how much of it is used and when it resets,
// and the user's budget settings with the percents at which a limit turns amber and red.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One limit window.
struct PlanWindow {
    // "five_hour", "seven_day", "model:" + a model's display name, "spend_limit", or a kind
    // derived from a label.
    std::string kind;
    std::string label;
    double percentUsed = 0; // 0 to 100 as reported, never clamped
    std::optional<Instant> resetsAt;

    // The model of a per-model window ("model:Opus" → "Opus"); none for other kinds.
    std::optional<std::string> modelName() const;

    bool operator==(const PlanWindow&) const = default;
    // {"kind","label","percentUsed"[,"resetsAt"]}, instants as seconds since 2001.
    nlohmann::json toJson() const;
    static std::optional<PlanWindow> fromJson(const nlohmann::json& value);
};

// Every window read at one moment.
struct Plan {
    enum class Source { app, session, none };

    Source source = Source::none;
    std::optional<std::string> plan; // the plan's name, as the desktop app reports it
    std::vector<PlanWindow> windows;
    std::optional<bool> extraUsageEnabled;
    std::optional<std::string> note; // why a reading holds no windows
    Instant at;                      // when the reading was taken

    // The first window of that kind (exact, case-sensitive).
    const PlanWindow* window(std::string_view kind) const;
    const PlanWindow* fiveHour() const { return window("five_hour"); }
    const PlanWindow* week() const { return window("seven_day"); }
    std::vector<PlanWindow> modelWindows() const;

    bool operator==(const Plan&) const = default;
    std::string json() const;
    static std::optional<Plan> fromJson(const nlohmann::json& value);
    static std::optional<Plan> fromJsonText(std::string_view text);
};

template <>
struct StoredJson::EnumNames<Plan::Source> {
    static constexpr std::array<std::pair<Plan::Source, std::string_view>, 3> names = {
        {{Plan::Source::app, "app"}, {Plan::Source::session, "session"}, {Plan::Source::none, "none"}}};
};

// The daily budget's working days and the alert levels.
struct UsageSettings {
    enum class Level { ok = 0, amber = 1, red = 2 };

    int64_t workDays = 5; // clamped to 1…7 where budgets are computed
    double amber = 80.0;
    double red = 90.0;
    int64_t recentHours = 12;

    // red from `red` on, amber from `amber` on, otherwise (and with no percent) ok.
    Level level(std::optional<double> percent) const;
    static std::optional<Level> levelFromValue(int value);

    bool operator==(const UsageSettings&) const = default;
    std::string json() const;
    static std::optional<UsageSettings> fromJsonText(std::string_view text);
};

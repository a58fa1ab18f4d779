/*
 * Turns one rate-limit reading into the two shapes the usage code takes, a session plan and a
 * history point, and passes it to and from JSON through the field list in the header. Both
 * conversions pick windows by their exact length in minutes.
 */
#include "Codex/CodexLimits.h"

#include "Support/StoredJson.h"

namespace {

const CodexLimits::Window* firstWindow(const std::vector<CodexLimits::Window>& windows, int64_t minutes) {
    for (const auto& window : windows)
        if (window.minutes == minutes) return &window;
    return nullptr;
}

} // namespace

Plan CodexLimits::asPlan() const {
    Plan result;
    result.source = Plan::Source::session;
    result.plan = plan;
    result.at = at;
    for (const auto& window : windows) {
        if (window.minutes == fiveHourMinutes)
            result.windows.push_back({"five_hour", "5-hour limit", window.percentUsed, window.resetsAt});
        else if (window.minutes == weeklyMinutes)
            result.windows.push_back({"seven_day", "Weekly", window.percentUsed, window.resetsAt});
    }
    return result;
}

std::optional<PlanReading> CodexLimits::snapshot() const {
    const Window* weekly = firstWindow(windows, weeklyMinutes);
    // Only the first window of the weekly length is looked at: if it has no reset time there is no
    // point, even when a later duplicate has one.
    if (!weekly || !weekly->resetsAt) return std::nullopt;
    const Window* fiveHour = firstWindow(windows, fiveHourMinutes);
    // A missing 5-hour window reads as 0 percent used.
    return PlanReading{at, weekly->percentUsed, *weekly->resetsAt, fiveHour ? fiveHour->percentUsed : 0};
}

std::string CodexLimits::json() const { return StoredJson::encode(*this); }

std::optional<CodexLimits> CodexLimits::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<CodexLimits>(object);
}

std::optional<CodexLimits> CodexLimits::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<CodexLimits>(text);
}

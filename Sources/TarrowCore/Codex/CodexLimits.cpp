#include "Codex/CodexLimits.h"

#include "Support/JsonFields.h"
#include "Support/StoredJson.h"

namespace {

const CodexLimits::Window* firstWindow(const std::vector<CodexLimits::Window>& windows, int64_t minutes) {
    for (const auto& window : windows)
        if (window.minutes == minutes) return &window;
    return nullptr;
}

std::optional<CodexLimits::Window> windowFromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    auto minutes = member(object, "minutes");
    auto percent = number(object, "percentUsed");
    if (!minutes || !minutes->is_number_integer() || !percent) return std::nullopt;
    bool wrongType = false;
    CodexLimits::Window window{minutes->get<int64_t>(), *percent, optionalInstant(object, "resetsAt", wrongType)};
    if (wrongType) return std::nullopt;
    return window;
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
    if (!weekly || !weekly->resetsAt) return std::nullopt;
    const Window* fiveHour = firstWindow(windows, fiveHourMinutes);
    return PlanReading{at, weekly->percentUsed, *weekly->resetsAt, fiveHour ? fiveHour->percentUsed : 0};
}

std::string CodexLimits::json() const {
    StoredJson::Writer w;
    w.beginObject().field("at", at).key("windows").beginArray();
    for (const auto& window : windows)
        w.beginObject()
            .field("minutes", static_cast<long long>(window.minutes))
            .field("percentUsed", window.percentUsed)
            .optionalField("resetsAt", window.resetsAt)
            .endObject();
    w.endArray().optionalField("plan", plan).field("hasCredits", hasCredits).endObject();
    return w.take();
}

std::optional<CodexLimits> CodexLimits::fromJson(const nlohmann::json& object) {
    using namespace JsonFields;
    auto when = instant(object, "at");
    auto list = member(object, "windows");
    auto credits = flag(object, "hasCredits");
    if (!when || !list || !list->is_array() || !credits) return std::nullopt;
    CodexLimits limits;
    limits.at = *when;
    for (const auto& item : *list) {
        auto window = windowFromJson(item);
        if (!window) return std::nullopt;
        limits.windows.push_back(*window);
    }
    bool wrongType = false;
    limits.plan = optionalText(object, "plan", wrongType);
    limits.hasCredits = *credits;
    if (wrongType) return std::nullopt;
    return limits;
}

std::optional<CodexLimits> CodexLimits::fromJsonText(std::string_view text) {
    return JsonFields::decodeText<CodexLimits>(text);
}

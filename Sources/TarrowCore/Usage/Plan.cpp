/*
 * Converts plan readings and usage settings to and from JSON, finds windows by kind and grades a
 * percent into an alert level. Writing leaves out optional values that are not set. Reading is all
 * or nothing: a required field that is missing, or one malformed window, rejects the whole record,
 * so callers get either a complete value or none.
 */
#include "Usage/Plan.h"

#include "Support/JsonFields.h"
#include "Usage/UsageJson.h"

#include <nlohmann/json.hpp>

std::optional<std::string> PlanWindow::modelName() const {
    if (!kind.starts_with("model:")) return std::nullopt;
    // Skips the six characters of "model:"; a kind of just "model:" gives an empty name, not none.
    return kind.substr(6);
}

nlohmann::json PlanWindow::toJson() const {
    nlohmann::json out{{"kind", kind}, {"label", label}, {"percentUsed", percentUsed}};
    if (resetsAt) out["resetsAt"] = resetsAt->referenceSeconds();
    return out;
}

std::optional<PlanWindow> PlanWindow::fromJson(const nlohmann::json& value) {
    auto kind = JsonFields::text(value, "kind");
    auto label = JsonFields::text(value, "label");
    auto percent = UsageJson::number(value, "percentUsed");
    // Tells a reset of the wrong type, which rejects the window, from an absent one, which is
    // allowed.
    bool wrongType = false;
    auto resetsAt = JsonFields::optionalInstant(value, "resetsAt", wrongType);
    if (!kind || !label || !percent || wrongType) return std::nullopt;
    return PlanWindow{*kind, *label, *percent, resetsAt};
}

const PlanWindow* Plan::window(std::string_view kind) const {
    // The pointer returned leads into this plan's own vector, so it holds only while the plan
    // lives and its windows stay unchanged.
    for (const PlanWindow& window : windows)
        if (window.kind == kind) return &window;
    return nullptr;
}

std::vector<PlanWindow> Plan::modelWindows() const {
    std::vector<PlanWindow> out;
    for (const PlanWindow& window : windows)
        if (window.kind.starts_with("model:")) out.push_back(window);
    return out;
}

std::string Plan::json() const {
    // The array is created up front so that a plan without windows still writes "windows", which
    // fromJson requires.
    nlohmann::json out{{"source", StoredJson::nameOf(source)}, {"windows", nlohmann::json::array()}};
    if (plan) out["plan"] = *plan;
    for (const PlanWindow& window : windows) out["windows"].push_back(window.toJson());
    if (extraUsageEnabled) out["extraUsageEnabled"] = *extraUsageEnabled;
    if (note) out["note"] = *note;
    out["at"] = at.referenceSeconds();
    return out.dump();
}

std::optional<Plan> Plan::fromJson(const nlohmann::json& value) {
    auto source = JsonFields::text(value, "source");
    auto at = JsonFields::instant(value, "at");
    auto windows = JsonFields::member(value, "windows");
    if (!source || !at || !windows || !windows->is_array()) return std::nullopt;
    Plan plan;
    if (!StoredJson::enumNamed(*source, plan.source)) return std::nullopt;
    for (const auto& item : *windows) {
        auto window = PlanWindow::fromJson(item);
        if (!window) return std::nullopt;
        plan.windows.push_back(std::move(*window));
    }
    // Both optional texts report into this one flag, which is tested once after them.
    bool wrongType = false;
    plan.plan = JsonFields::optionalText(value, "plan", wrongType);
    plan.note = JsonFields::optionalText(value, "note", wrongType);
    // An explicit null counts as absent; any other value that is not a boolean rejects the plan.
    if (auto flag = JsonFields::member(value, "extraUsageEnabled"); flag && !flag->is_null()) {
        if (!flag->is_boolean()) return std::nullopt;
        plan.extraUsageEnabled = flag->get<bool>();
    }
    if (wrongType) return std::nullopt;
    plan.at = *at;
    return plan;
}

std::optional<Plan> Plan::fromJsonText(std::string_view text) { return JsonFields::decodeText<Plan>(text); }

UsageSettings::Level UsageSettings::level(std::optional<double> percent) const {
    if (!percent) return Level::ok;
    // Red is tested first because a percent past red is normally past amber too: with 80 and 90,
    // 92 is red and 80 exactly is amber.
    if (*percent >= red) return Level::red;
    if (*percent >= amber) return Level::amber;
    return Level::ok;
}

std::optional<UsageSettings::Level> UsageSettings::levelFromValue(int value) {
    // The bounds must follow the numbers of Level, since the cast itself checks nothing.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<Level>(value);
}

std::string UsageSettings::json() const {
    return nlohmann::json{{"workDays", workDays}, {"amber", amber}, {"red", red}, {"recentHours", recentHours}}.dump();
}

std::optional<UsageSettings> UsageSettings::fromJsonText(std::string_view text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    auto workDays = UsageJson::whole(value, "workDays");
    auto amber = UsageJson::number(value, "amber");
    auto red = UsageJson::number(value, "red");
    auto recentHours = UsageJson::whole(value, "recentHours");
    // A missing setting is not filled from the struct's defaults; the whole text is refused.
    if (!workDays || !amber || !red || !recentHours) return std::nullopt;
    return UsageSettings{*workDays, *amber, *red, *recentHours};
}

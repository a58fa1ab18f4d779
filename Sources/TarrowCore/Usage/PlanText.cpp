/*
 * Reads loosely formed JSON into a `Plan`, letting a missing or mistyped value fall back to a
 * default, a note or a skipped entry instead of an exception. Both parsers build their windows
 * with the same two helpers, so percentages and reset times follow the same rules whatever the
 * source. They differ in naming: `parseApp` derives the kind from a display label, while
 * `planFromRateLimits` is given the kind and derives the label.
 */
#include "Usage/PlanText.h"

#include "Usage/PlanReadings.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace PlanMath {

namespace {

const char* const noReadingYet = "No plan reading yet (it arrives with the next reply).";

// A missing key is passed on as nullptr, which `parseDate` answers with none. Rounding to the
// minute takes a reset at 1000 s to 1020 s, so small differences between two reports of one reset
// mostly vanish.
std::optional<Instant> roundedReset(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return stableReset(parseDate(found == object.end() ? nullptr : &*found));
}

// A missing or non-numeric percentage counts as 0, so the caller cannot tell it from an unused
// window.
double percentOf(const nlohmann::json& object) {
    auto found = object.find("percentUsed");
    return found != object.end() && found->is_number() ? found->get<double>() : 0;
}

} // namespace

std::string windowKind(std::string_view label) {
    const std::string l = Text::lower(label);
    auto has = [&](std::string_view part) { return l.find(part) != std::string::npos; };
    if (has("5-hour") || has("five")) return "five_hour";
    if (has("weekly") && has("all models")) return "seven_day";
    if (has("weekly")) {
        std::string_view last = label;
        // The middle dot takes two bytes in UTF-8, hence the 2. The name is cut from `label`, not
        // the lower-cased copy, so "Weekly · Abc" gives "model:Abc"; without a dot the whole label
        // follows "model:".
        if (size_t dot = label.rfind("\u00B7"); dot != std::string_view::npos) last = label.substr(dot + 2);
        return "model:" + std::string(Text::trimmedSpaces(last));
    }
    std::string kind = l;
    for (char& c : kind)
        if (c == ' ') c = '_';
    return kind;
}

std::optional<Plan> parseApp(std::string_view text, Instant at) {
    // The last argument turns exceptions off: malformed text becomes a discarded value, which
    // fails the object test below.
    auto top = nlohmann::json::parse(text, nullptr, false);
    if (!top.is_object() || top.empty()) return std::nullopt;
    auto p = top.find("plan");
    if (p == top.end() || !p->is_object()) return std::nullopt;
    Plan plan;
    plan.source = Plan::Source::app;
    plan.at = at;
    auto status = p->find("status");
    // Any status but "ok" still returns a plan, one with a note and no windows, so the reason can
    // be shown.
    if (status == p->end() || !status->is_string() || status->get<std::string>() != "ok") {
        if (auto note = p->find("note"); note != p->end() && note->is_string()) plan.note = note->get<std::string>();
        else
            plan.note = "Plan limits " + (status != p->end() && status->is_string() ? status->get<std::string>()
                                                                                    : std::string("unavailable"));
        return plan;
    }
    if (auto name = p->find("plan"); name != p->end() && name->is_string()) plan.plan = name->get<std::string>();
    if (auto windows = p->find("windows"); windows != p->end() && windows->is_array()) {
        // One element that is not an object drops the whole list of windows; the plan itself is
        // still returned.
        bool allObjects = std::all_of(windows->begin(), windows->end(), [](const auto& w) { return w.is_object(); });
        if (allObjects) {
            for (const auto& object : *windows) {
                auto label = object.find("label");
                std::string text = label != object.end() && label->is_string() ? label->get<std::string>() : "";
                plan.windows.push_back(
                    PlanWindow{windowKind(text), text, percentOf(object), roundedReset(object, "resetsAt")});
            }
        }
    }
    if (auto extra = p->find("extraUsage"); extra != p->end() && extra->is_object())
        if (auto enabled = extra->find("enabled"); enabled != extra->end() && enabled->is_boolean())
            plan.extraUsageEnabled = enabled->get<bool>();
    return plan;
}

Plan planFromRateLimits(const std::vector<nlohmann::json>& entries, Instant at) {
    Plan plan;
    plan.at = at;
    for (const auto& entry : entries) {
        if (!entry.is_object() || entry.empty()) continue;
        auto kind = entry.find("kind");
        if (kind == entry.end() || !kind->is_string()) continue;
        std::string name = kind->get<std::string>();
        // A kind not listed here serves as its own label, so its window is kept.
        std::string label = name == "five_hour"     ? "5-hour limit"
                            : name == "seven_day"   ? "Weekly \u00B7 all models"
                            : name == "spend_limit" ? "Spend limit"
                                                    : name;
        plan.windows.push_back(PlanWindow{name, label, percentOf(entry), roundedReset(entry, "resetsAt")});
    }
    if (plan.windows.empty()) {
        plan.source = Plan::Source::none;
        plan.note = noReadingYet;
    } else {
        plan.source = Plan::Source::session;
    }
    return plan;
}

} // namespace PlanMath

#pragma once
// One rate-limit reading Codex reported in a session: its usage windows, the plan type
// and whether the account has credits. Kept in the index store's history as JSON.

#include "Support/Instant.h"
#include "Support/StoredFields.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CodexLimits {
    struct Window {
        int64_t minutes = 0;    // 300: the 5-hour window; 10,080: the weekly one
        double percentUsed = 0; // as reported, not clamped
        std::optional<Instant> resetsAt;

        template <typename Field>
        static void fields(Field&& field) {
            using namespace StoredJson;
            field("minutes", &Window::minutes, required);
            field("percentUsed", &Window::percentUsed, required);
            field("resetsAt", &Window::resetsAt, optional);
        }
        bool operator==(const Window&) const = default;
    };

    Instant at;                      // when Codex reported it
    std::vector<Window> windows;     // primary first
    std::optional<std::string> plan; // exactly as Codex names it
    bool hasCredits = false;

    static constexpr int64_t fiveHourMinutes = 300;
    static constexpr int64_t weeklyMinutes = 10'080;

    // The reading as a plan of the running session: its 5-hour and weekly windows, in their
    // order; windows of other lengths are left out.
    Plan asPlan() const;
    // The reading as one point of the plan-readings history; none without a weekly
    // window that has a reset time.
    std::optional<PlanReading> snapshot() const;

    // The stored form, in the index store's history.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("at", &CodexLimits::at, required);
        field("windows", &CodexLimits::windows, required);
        field("plan", &CodexLimits::plan, optional);
        field("hasCredits", &CodexLimits::hasCredits, required);
    }

    std::string json() const;
    // None when a required key is missing or of the wrong type.
    static std::optional<CodexLimits> fromJson(const nlohmann::json& object);
    static std::optional<CodexLimits> fromJsonText(std::string_view text);

    bool operator==(const CodexLimits&) const = default;
};

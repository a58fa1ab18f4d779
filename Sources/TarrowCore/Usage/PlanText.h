#pragma once
// Plan limits as other programs write them, turned into a `Plan`: the desktop app's plan view
// (JSON text with every window under a display label) and the rate limits Claude Code reports
// with a reply (windows under a kind). Labels are mapped to kinds so that both name the same
// windows alike.

#include "Support/Instant.h"
#include "Usage/Plan.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlanMath {

// The plan view's text; none when it is not a JSON object with a "plan" object.
std::optional<Plan> parseApp(std::string_view text, Instant at);
// Rate-limit entries ({"kind","percentUsed","resetsAt"}); a plan with source `none` and a note
// when no entry gives a window.
Plan planFromRateLimits(const std::vector<nlohmann::json>& entries, Instant at);
// "five_hour", "seven_day", "model:<name>" for "Weekly · <name>", else the lower-cased label
// with spaces as "_".
std::string windowKind(std::string_view label);

} // namespace PlanMath

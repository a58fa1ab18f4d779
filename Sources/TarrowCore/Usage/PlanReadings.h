#pragma once
// The history of plan readings (weekly percent, weekly reset, 5-hour percent over time):
// readings other programs wrote as JSON, one merged, de-duplicated and thinned list of at
// most nine days and 5,000 readings, and the current reading appended when it changed.

#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

namespace PlanMath {

constexpr double day = 86'400;
constexpr size_t maxReadings = 5'000;

// A date as the connector files write it: a number of seconds since 1970 (milliseconds above
// 1e11), or ISO 8601 text. None for anything else, and for no value (nullptr).
std::optional<Instant> parseDate(const nlohmann::json* value);
// Rounded to the whole minute, halves away from zero.
std::optional<Instant> stableReset(std::optional<Instant> instant);
// The readings of a "history" array ({"t" ms, "w", "wr", "f"}); none at all unless every
// element is an object.
std::vector<PlanReading> snapshots(const nlohmann::json* value);
// The readings kept by the usage-dashboard plug-in's store files.
std::vector<PlanReading> dashboardHistory(const ClaudePaths& paths);
// The lists as one: by time, within nine days of `now`, repeats and drops within a weekly
// window removed, thinned and at most `maxReadings`.
std::vector<PlanReading> merge(const std::vector<std::vector<PlanReading>>& lists, Instant now);
// Readings older than a day: only the latest of each `slot` seconds.
std::vector<PlanReading> thinned(const std::vector<PlanReading>& readings, Instant now, double slot);
// The history with the plan's reading appended when it changed or the last is 900 s old.
std::vector<PlanReading> pushSnapshot(const std::vector<PlanReading>& history, const std::optional<Plan>& plan,
                                      Instant now);

} // namespace PlanMath

#pragma once
// Token use per UTC day and model: the "days" of `tarrow-probe usage`'s report. The probe
// writes them from a scan; the usage benchmark's corpus writes what it generated in the same
// shape, so the two can be compared.

#include "Usage/TokenBucket.h"
#include "Usage/UsageScanner.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>

// Keyed by {"2026-12-14", model id}.
using DayTotals = std::map<std::pair<std::string, std::string>, TokenBucket>;

namespace DayTotalsJson {

DayTotals of(const UsageScanner::Buckets& buckets);
// [{"day":…,"model":…,"input":…,"output":…,"cacheWrite":…,"cacheRead":…,"messages":…}, …]
nlohmann::json write(const DayTotals& days);
// The array `write` makes; a missing count reads as 0.
DayTotals read(const nlohmann::json& days);

} // namespace DayTotalsJson

#pragma once
// The demo's readings: several minutes of what the samplers would have measured, drawn from
// smooth curves of the sample's index so the charts look lived-in and stay the same run to
// run.

#include "Model/ModelTypes.h"

#include "Activity/ActivityModel.h"
#include "Activity/Samples.h"
#include "Support/Instant.h"

#include <map>
#include <string>
#include <vector>

namespace DemoData {

// 150 samples two seconds apart, oldest first, the newest at `now`.
std::vector<MetricsSample> metricsHistory(Instant now);
std::vector<SystemSample> systemHistory(Instant now);
// For every session: 60 samples thirty seconds apart that end at its current CPU and memory.
std::map<std::string, std::vector<Sample>> sessionTrails(const std::vector<SessionInfo>& sessions, Instant now);
// The sixteen cores' loads, in percent.
const std::vector<double>& perCore();

} // namespace DemoData

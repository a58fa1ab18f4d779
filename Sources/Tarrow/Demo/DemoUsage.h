#pragma once
// The demo's Claude usage: two weeks of hourly transcript lines for the made-up projects,
// written into a folder of the demo's own and counted by the real usage scanner, and a plan
// reading with a week of plan-reading history that agrees with what was counted.

#include "Support/Instant.h"
#include "Usage/LocalCalendar.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageSummary.h"

#include <string>
#include <vector>

namespace DemoData {

struct Usage {
    Plan plan;
    std::vector<PlanReading> history; // one reading per half hour of the week, oldest first
    Aggregate agg;
};

// Replaces `folder` with the transcripts of the five projects, as of `now`; an empty `folder`
// writes nothing, and the usage then counts nothing.
void writeTranscripts(const std::string& folder, Instant now, const LocalCalendar& calendar);

// Writes the transcripts into `folder`, scans them and builds the plan and its history.
Usage usage(const std::string& folder, Instant now, const LocalCalendar& calendar);

} // namespace DemoData

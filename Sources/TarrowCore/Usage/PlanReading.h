#pragma once
// Plan-limit readings kept over time. Only the reading itself lives here so far: the
// index store keeps a list of them for the application model.

#include "Support/Instant.h"

// One kept plan-limit reading.
struct PlanReading {
    Instant t;    // when the reading was taken
    double w = 0; // weekly percent used
    Instant wr;   // reset instant of the weekly window
    double f = 0; // five-hour percent used; 0 when the plan had none

    bool operator==(const PlanReading&) const = default;
};

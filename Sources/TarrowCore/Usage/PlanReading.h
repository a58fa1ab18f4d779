#pragma once
// Plan-limit readings kept over time. Only the reading itself lives here so far: the
// index store keeps a list of them for the application model.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

// One kept plan-limit reading.
struct PlanReading {
    Instant at;                 // when the reading was taken
    double weeklyPercent = 0;   // of the weekly window, used
    Instant weeklyReset;        // when the weekly window resets
    double fiveHourPercent = 0; // of the five-hour window, used; 0 when the plan had none

    // The stored form, in the application's state files.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("t", &PlanReading::at, required);
        field("w", &PlanReading::weeklyPercent, required);
        field("wr", &PlanReading::weeklyReset, required);
        field("f", &PlanReading::fiveHourPercent, required);
    }

    bool operator==(const PlanReading&) const = default;
};

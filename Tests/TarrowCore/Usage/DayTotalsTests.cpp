// The probe's per-day totals: slots of one UTC day and model add up, a slot just before
// midnight UTC counts for its own day, and what the probe writes the benchmark reads back.

#include "Usage/DayTotals.h"

#include <gtest/gtest.h>

TEST(DayTotals, SlotsAddUpPerUtcDayAndModelAndReadBackAsWritten) {
    const int64_t midnight = 1'797'206'400; // 2026-12-14T00:00:00Z
    UsageScanner::Buckets buckets;
    buckets[{midnight - 600, "s1", "/w", "opus", "cli"}] = {1, 2, 3, 4, 1};
    buckets[{midnight, "s1", "/w", "opus", "cli"}] = {10, 20, 30, 40, 1};
    buckets[{midnight + 3600, "s2", "/v", "opus", "sdk-cli"}] = {100, 200, 300, 400, 2};
    buckets[{midnight + 3600, "s2", "/v", "haiku", "cli"}] = {5, 5, 5, 5, 1};

    const DayTotals days = DayTotalsJson::of(buckets);
    const DayTotals expected = {
        {{"2026-12-13", "opus"}, TokenBucket{1, 2, 3, 4, 1}},
        {{"2026-12-14", "haiku"}, TokenBucket{5, 5, 5, 5, 1}},
        {{"2026-12-14", "opus"}, TokenBucket{110, 220, 330, 440, 3}},
    };
    EXPECT_EQ(days, expected);
    EXPECT_EQ(DayTotalsJson::read(nlohmann::json::parse(DayTotalsJson::write(days).dump())), days);
    EXPECT_TRUE(DayTotalsJson::read(nlohmann::json::object()).empty()) << "not the array the probe writes";
}

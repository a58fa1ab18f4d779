/*
 * Checks how a reading of the Codex limits turns into its three other forms: a snapshot, stored
 * JSON and a Plan. Windows are told apart by their length in minutes, 300 for five hours and 10080
 * for a week. The forms differ in what they demand: a snapshot needs a weekly window with a reset,
 * while a Plan takes windows without one.
 */
#include "Codex/CodexLimits.h"

#include <gtest/gtest.h>

namespace {

using Window = CodexLimits::Window;

CodexLimits reading(std::vector<Window> windows) { return {Instant{1797236522.25}, std::move(windows), "plus", true}; }

} // namespace

TEST(CodexLimits, SnapshotNeedsAWeeklyWindowWithAReset) {
    EXPECT_EQ(reading({{10080, 40, Instant{1797495722}}, {300, 12.5, Instant{1797240122}}}).snapshot(),
              (PlanReading{Instant{1797236522.25}, 40, Instant{1797495722}, 12.5}));
    // Without a five-hour window its share is given as 0, not as missing.
    EXPECT_EQ(reading({{10080, 40, Instant{1797495722}}}).snapshot(),
              (PlanReading{Instant{1797236522.25}, 40, Instant{1797495722}, 0}));
    EXPECT_FALSE(reading({{300, 12.5, Instant{1}}, {10080, 40, std::nullopt}}).snapshot());
    EXPECT_FALSE(reading({{60, 1, Instant{1}}}).snapshot());
}

TEST(CodexLimits, StoredJsonRoundTrip) {
    auto limits = reading({{300, 12.5, Instant{1797240122.5}}, {10080, 40, std::nullopt}});
    std::string json = limits.json();
    // Stored times count from the start of 2001, 978,307,200 seconds after 1970: 1797236522.25
    // becomes 818929322.25. A missing reset is left out, not written as null.
    EXPECT_EQ(json, R"({"at":818929322.25,"windows":[{"minutes":300,"percentUsed":12.5,"resetsAt":818932922.5},)"
                    R"({"minutes":10080,"percentUsed":40}],"plan":"plus","hasCredits":true})");
    EXPECT_EQ(CodexLimits::fromJsonText(json), limits);

    CodexLimits bare{Instant{5}, {}, std::nullopt, false};
    EXPECT_EQ(CodexLimits::fromJsonText(bare.json()), bare);
    // One missing or mistyped field rejects the whole reading, even when it sits in a single
    // window.
    for (const char* broken :
         {R"({"windows":[],"hasCredits":false})", R"({"at":1,"windows":[],"plan":3,"hasCredits":false})",
          R"({"at":1,"windows":[{"minutes":1.5,"percentUsed":1}],"hasCredits":false})",
          R"({"at":1,"windows":[{"minutes":300}],"hasCredits":false})", R"({"at":1,"hasCredits":false})"}) {
        EXPECT_FALSE(CodexLimits::fromJsonText(broken)) << broken;
    }
}

TEST(CodexLimits, AsPlanKeepsTheFiveHourAndWeeklyWindowsInOrder) {
    // The 60-minute window is dropped, and both 300-minute ones stay, in the order given.
    auto plan = reading({{10080, 40, Instant{1797495722}},
                         {60, 5, std::nullopt},
                         {300, 12.5, std::nullopt},
                         {300, 13, std::nullopt}})
                    .asPlan();
    EXPECT_EQ(plan.source, Plan::Source::session);
    EXPECT_EQ(plan.plan, "plus");
    EXPECT_EQ(plan.at, Instant{1797236522.25});
    EXPECT_FALSE(plan.extraUsageEnabled);
    EXPECT_FALSE(plan.note);
    EXPECT_EQ(plan.windows, (std::vector<PlanWindow>{{"seven_day", "Weekly", 40, Instant{1797495722}},
                                                     {"five_hour", "5-hour limit", 12.5, std::nullopt},
                                                     {"five_hour", "5-hour limit", 13, std::nullopt}}));
    auto hourOnly = reading({{60, 5, std::nullopt}}).asPlan();
    EXPECT_TRUE(hourOnly.windows.empty());
    EXPECT_EQ(hourOnly.source, Plan::Source::session);
}

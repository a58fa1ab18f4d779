/*
 * Checks how usage plans are looked up, stored and built from outside text. Plan and UsageSettings
 * are written to JSON and read back, with damaged copies showing which keys may be absent and
 * which faults reject the whole text. PlanMath turns window labels into kinds, and builds a Plan
 * either from the app's JSON text or from a list of rate limit objects. Both builders take the
 * current time as an argument, so the results do not depend on the clock.
 */
#include "Usage/Plan.h"
#include "Usage/PlanText.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using json = nlohmann::json;

// Dereferences the parse result unchecked, so pass only valid ISO 8601 literals.
Instant at(const char* iso) { return *Instant::fromIso8601(iso); }

TEST(Plan, WindowsByKind) {
    // The model windows surround two seven_day entries, so the lookups below show both filtering
    // and order.
    Plan plan{Plan::Source::app,
              "Max",
              {{"five_hour", "5-hour limit", 10, std::nullopt},
               {"model:Opus", "Weekly · Opus", 20, std::nullopt},
               {"seven_day", "Weekly · all models", 30, std::nullopt},
               {"seven_day", "second", 31, std::nullopt},
               {"model:Sonnet", "Weekly · Sonnet", 40, std::nullopt}},
              std::nullopt,
              std::nullopt,
              Instant{0}};
    // Kinds match by exact case: "Five_hour" does not find "five_hour", and the result is a null
    // pointer.
    EXPECT_EQ(plan.window("Five_hour"), nullptr);
    EXPECT_EQ(plan.fiveHour()->percentUsed, 10);
    // With two seven_day windows, the first in list order wins; "second" is not returned.
    EXPECT_EQ(plan.week()->label, "Weekly · all models");
    ASSERT_EQ(plan.modelWindows().size(), 2u);
    EXPECT_EQ(plan.modelWindows()[1].kind, "model:Sonnet");
    // A bare "model:" prefix yields an empty name, which differs from no name at all. The prefix
    // is case-sensitive, so "Model:Opus" has none.
    EXPECT_EQ((PlanWindow{"model:", "", 0, std::nullopt}).modelName(), "");
    EXPECT_EQ((PlanWindow{"Model:Opus", "", 0, std::nullopt}).modelName(), std::nullopt);
    EXPECT_EQ((PlanWindow{"five_hour", "", 0, std::nullopt}).modelName(), std::nullopt);
}

TEST(Plan, JsonFormsReadBackAndAreStrict) {
    Plan full{Plan::Source::session, "Pro", {{"seven_day", "Weekly", 42.5, Instant{1.8e9}}}, true, "a note",
              Instant{1.79e9}};
    EXPECT_EQ(Plan::fromJsonText(full.json()), full);
    Plan bare{Plan::Source::none, std::nullopt, {}, std::nullopt, std::nullopt, Instant{1.79e9}};
    const std::string text = bare.json();
    // Absent optionals must leave their keys out entirely, and reading the text back must turn the
    // missing keys into empty optionals again.
    EXPECT_EQ(text.find("\"plan\""), std::string::npos);
    EXPECT_EQ(text.find("extraUsageEnabled"), std::string::npos);
    EXPECT_EQ(text.find("note"), std::string::npos);
    EXPECT_EQ(Plan::fromJsonText(text), bare);

    json stored = json::parse(full.json());
    // Source names are case-sensitive on reading, so "App" rejects the whole plan.
    stored["source"] = "App";
    EXPECT_FALSE(Plan::fromJsonText(stored.dump()));
    stored = json::parse(full.json());
    // A window without resetsAt still loads. The mistyped percentUsed set next in the same window
    // makes the whole plan fail instead of dropping that window.
    stored["windows"][0].erase("resetsAt");
    EXPECT_EQ(Plan::fromJsonText(stored.dump())->windows[0].resetsAt, std::nullopt);
    stored["windows"][0]["percentUsed"] = "42";
    EXPECT_FALSE(Plan::fromJsonText(stored.dump()));
    stored = json::parse(full.json());
    stored.erase("note");
    EXPECT_EQ(Plan::fromJsonText(stored.dump())->note, std::nullopt);
}

TEST(UsageSettings, LevelsAndStrictJson) {
    UsageSettings defaults;
    // Thresholds are inclusive: with the defaults, 80 is already amber and 90 already red, while
    // 79.99 and 89.99 stay one level lower. A missing percentage and NaN both count as ok.
    const std::pair<std::optional<double>, UsageSettings::Level> cases[] = {
        {79.99, UsageSettings::Level::ok},        {80, UsageSettings::Level::amber},
        {89.99, UsageSettings::Level::amber},     {90, UsageSettings::Level::red},
        {140, UsageSettings::Level::red},         {std::nullopt, UsageSettings::Level::ok},
        {std::nan(""), UsageSettings::Level::ok},
    };
    for (const auto& [percent, level] : cases) EXPECT_EQ(defaults.level(percent), level) << percent.value_or(-1);
    // Here amber (95) lies above red (90). 92 is below amber but has reached red, and red wins, so
    // the result must not depend on amber being reached first.
    EXPECT_EQ((UsageSettings{5, 95, 90, 12}).level(92), UsageSettings::Level::red);
    // Levels are ordered by severity, and their numeric values run up to red at 2, so 3 maps to
    // nothing.
    EXPECT_LT(UsageSettings::Level::ok, UsageSettings::Level::amber);
    EXPECT_EQ(UsageSettings::levelFromValue(2), UsageSettings::Level::red);
    EXPECT_EQ(UsageSettings::levelFromValue(3), std::nullopt);

    EXPECT_EQ(UsageSettings::fromJsonText(defaults.json()), defaults);
    // Whole numbers: 6.0 and 1e1 count, 6.5, true and "6" do not.
    EXPECT_EQ(UsageSettings::fromJsonText(R"({"workDays":6.0,"amber":70,"red":85.5,"recentHours":1e1})"),
              (UsageSettings{6, 70, 85.5, 10}));
    // Every key is required and has to be a number: a missing recentHours, a fractional or boolean
    // workDays, a quoted amber or an array at the top each reject the text.
    for (const char* text :
         {R"({"workDays":5,"amber":80,"red":90})", R"({"workDays":6.5,"amber":80,"red":90,"recentHours":12})",
          R"({"workDays":true,"amber":80,"red":90,"recentHours":12})",
          R"({"workDays":5,"amber":"80","red":90,"recentHours":12})", "[]"})
        EXPECT_FALSE(UsageSettings::fromJsonText(text)) << text;
}

TEST(PlanText, WindowKinds) {
    // "five" is found even inside "fivefold". A weekly label takes the text after the dot as its
    // model, trimmed of tabs and no-break spaces; without a dot, "Weekly Opus" becomes the model
    // name whole. Other labels are lowercased, accented letters included, with spaces turned into
    // underscores.
    const std::pair<const char*, const char*> cases[] = {
        {"5-hour limit", "five_hour"},
        {"Five-hour window", "five_hour"},
        {"a fivefold limit", "five_hour"},
        {"Weekly · all models", "seven_day"},
        {"Weekly (all models)", "seven_day"},
        {"Weekly · Opus", "model:Opus"},
        {"Weekly limit · Sonnet 4", "model:Sonnet 4"},
        {"Weekly limit ·\u00A0Sonnet\t", "model:Sonnet"},
        {"Weekly Opus", "model:Weekly Opus"},
        {"Weekly ·", "model:"},
        {"Spend limit", "spend_limit"},
        {"Extra usage", "extra_usage"},
        {"ÉTAGE Limit", "étage_limit"},
        {"", ""},
    };
    for (const auto& [label, kind] : cases) EXPECT_EQ(PlanMath::windowKind(label), kind) << label;
}

TEST(PlanText, AppText) {
    const Instant now = at("2026-12-14T12:00:00Z");
    // Without an object under "plan" there is no result at all, which callers can tell apart from
    // a plan that has a note and no windows.
    for (const char* text : {"not json", "[1]", "{}", R"({"x":1})", R"({"plan":"Max"})"})
        EXPECT_FALSE(PlanMath::parseApp(text, now)) << text;

    // The status comparison is case-sensitive: "OK" is not "ok", so its window is dropped and the
    // status goes into the note. A note in the text takes precedence over that wording. Under
    // "ok", one element that is not an object (the 3) empties the whole window list, without a
    // note.
    struct Case {
        const char* text;
        std::optional<std::string> note;
        size_t windows;
    } cases[] = {
        {R"({"plan":{}})", "Plan limits unavailable", 0},
        {R"({"plan":{"status":"error"}})", "Plan limits error", 0},
        {R"({"plan":{"status":"OK","windows":[{"label":"x"}]}})", "Plan limits OK", 0},
        {R"({"plan":{"status":"error","note":"Sign in again"}})", "Sign in again", 0},
        {R"({"plan":{"status":"ok","windows":[{},{},3]}})", std::nullopt, 0},
        {R"({"plan":{"status":"ok"}})", std::nullopt, 0},
        {R"({"plan":{"status":"ok","windows":[{},{"label":"Weekly · Opus","percentUsed":12.5}]}})", std::nullopt, 2},
    };
    for (const Case& c : cases) {
        auto plan = PlanMath::parseApp(c.text, now);
        ASSERT_TRUE(plan) << c.text;
        EXPECT_EQ(plan->source, Plan::Source::app);
        EXPECT_EQ(plan->note, c.note) << c.text;
        EXPECT_EQ(plan->windows.size(), c.windows) << c.text;
        EXPECT_EQ(plan->at, now);
    }
    // The three resetsAt values cover milliseconds, ISO text and seconds. 1700000000029 is read as
    // milliseconds, giving 22:13:20.029, which rounds down to 22:13:00.
    auto plan = PlanMath::parseApp(
        R"({"plan":{"status":"ok","plan":"Max","extraUsage":{"enabled":false},"windows":[{},
            {"label":"Weekly · Opus","percentUsed":12.5,"resetsAt":1700000000029},
            {"label":"5-hour limit","resetsAt":"2023-11-14T22:13:29.500Z"},
            {"label":"Weekly · all models","resetsAt":1700000010}]}})",
        now);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->plan, "Max");
    EXPECT_EQ(plan->extraUsageEnabled, false);
    // An empty window object is kept with default values, so the later windows keep their
    // positions.
    EXPECT_EQ(plan->windows[0], (PlanWindow{"", "", 0, std::nullopt}));
    EXPECT_EQ(plan->windows[1], (PlanWindow{"model:Opus", "Weekly · Opus", 12.5, at("2023-11-14T22:13:00Z")}));
    EXPECT_EQ(plan->windows[2].resetsAt, at("2023-11-14T22:13:00Z")); // 29.5 s rounds down
    EXPECT_EQ(plan->windows[3].resetsAt, at("2023-11-14T22:14:00Z")); // 30 s rounds up
}

TEST(PlanText, RateLimits) {
    const Instant now = at("2026-12-14T12:00:00Z");
    // Five entries give three windows: the numeric kind and the empty object are skipped. A quoted
    // percentUsed leaves its window in place at 0, and an unknown kind serves as its own label.
    // 1797244183 is 43 s past a minute, so it rounds up to 1797244200.
    Plan plan =
        PlanMath::planFromRateLimits({json{{"kind", "five_hour"}, {"percentUsed", 42}, {"resetsAt", 1797244183}},
                                      json{{"kind", "seven_day"}, {"percentUsed", "17"}}, json{{"kind", 5}},
                                      json::object(), json{{"kind", "opus_weekly"}, {"percentUsed", 3}}},
                                     now);
    EXPECT_EQ(plan.source, Plan::Source::session);
    ASSERT_EQ(plan.windows.size(), 3u);
    EXPECT_EQ(plan.windows[0], (PlanWindow{"five_hour", "5-hour limit", 42, Instant{1797244200}}));
    EXPECT_EQ(plan.windows[1], (PlanWindow{"seven_day", "Weekly · all models", 0, std::nullopt}));
    EXPECT_EQ(plan.windows[2].label, "opus_weekly");
    EXPECT_EQ(plan.note, std::nullopt);

    // An entry without a kind yields no window, and with no windows left the source becomes none
    // and a note explains the gap.
    Plan none = PlanMath::planFromRateLimits({json{{"percentUsed", 3}}}, now);
    EXPECT_EQ(none.source, Plan::Source::none);
    EXPECT_EQ(none.note, "No plan reading yet (it arrives with the next reply).");
    EXPECT_TRUE(none.windows.empty());
}

} // namespace

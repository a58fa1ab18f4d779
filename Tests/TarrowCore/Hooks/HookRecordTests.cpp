/*
 * Checks how the JSON that a hook receives becomes a HookRecord, and how that record is written
 * out as one compact JSON line. The input is built by toolInput or written inline, goes through
 * HookRecord::from with a given time and an optional pid, and the result is compared field by
 * field or as the exact text of json(). Comparing exact text pins the key order, the short key
 * names and the rule that a value with nothing to say leaves no key.
 */
#include "Hooks/HookRecord.h"
#include "Hooks/BackgroundTools.h"

#include "Claude/HookLogReader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The half second is exact in a double, so the expected 1797239224500 milliseconds and the way
// back through date() need no tolerance.
const Instant at{1797239224.5};

// update replaces whole top-level keys and does not merge inside them. An extra with its own
// tool_input therefore loses the default command "make" and has to bring a command itself.
json toolInput(const char* event, json extra = json::object()) {
    json input = {{"hook_event_name", event}, {"session_id", "s1"},       {"cwd", "/w"},
                  {"tool_name", "Bash"},      {"tool_use_id", "toolu_1"}, {"tool_input", {{"command", "make"}}}};
    input.update(extra);
    return input;
}

} // namespace

TEST(HookRecord, FromAToolInput) {
    auto record = HookRecord::from(toolInput("PreToolUse"), at, 4242);
    ASSERT_TRUE(record);
    HookRecord expected;
    expected.milliseconds = 1797239224500;
    expected.event = "PreToolUse";
    expected.sessionId = "s1";
    expected.tool = "Bash";
    expected.toolUseId = "toolu_1";
    expected.summary = "make";
    expected.cwd = "/w";
    expected.pid = 4242;
    EXPECT_EQ(*record, expected);
    // Compared as one string, so the order of the keys counts, and the slash of cwd is expected as
    // \/.
    EXPECT_EQ(
        record->json(),
        R"({"t":1797239224500,"e":"PreToolUse","s":"s1","tool":"Bash","id":"toolu_1","sum":"make","cwd":"\/w","pid":4242})");
    EXPECT_EQ(record->date(), at);
}

TEST(HookRecord, ErrorAndBackgroundFlags) {
    struct Case {
        const char* event;
        json extra;
        bool err;
        bool bg;
    };
    // Only a JSON true counts: the string "true" sets neither flag, and a response that is plain
    // text is no error even when it begins with "Error". Either is_error or interrupted is enough
    // after the tool ran, while the same is_error on a PreToolUse is ignored.
    const Case cases[] = {
        {"PostToolUse", {{"tool_response", {{"is_error", false}, {"interrupted", true}}}}, true, false},
        {"PostToolUse", {{"tool_response", {{"is_error", true}}}}, true, false},
        {"PostToolUse", {{"tool_response", {{"is_error", false}, {"interrupted", false}}}}, false, false},
        {"PostToolUse", {{"tool_response", "Error: failed"}}, false, false},
        {"PostToolUse", {{"tool_response", {{"is_error", "true"}}}}, false, false},
        {"PreToolUse", {{"tool_response", {{"is_error", true}}}}, false, false},
        {"PreToolUse", {{"tool_input", {{"command", "x"}, {"run_in_background", true}}}}, false, true},
        {"PreToolUse", {{"tool_input", {{"command", "x"}, {"run_in_background", "true"}}}}, false, false},
    };
    for (const auto& c : cases) {
        auto record = HookRecord::from(toolInput(c.event, c.extra), at, std::nullopt);
        ASSERT_TRUE(record) << c.extra.dump();
        EXPECT_EQ(record->isError, c.err) << c.extra.dump();
        EXPECT_EQ(record->isBackground, c.bg) << c.extra.dump();
        std::string line = record->json();
        EXPECT_EQ(line.find("\"err\"") != std::string::npos, c.err) << line;
        EXPECT_EQ(line.find("\"bg\"") != std::string::npos, c.bg) << line;
        // An unset flag is left out of the line, not written as false.
        EXPECT_EQ(line.find("false"), std::string::npos) << line;
    }
}

TEST(HookRecord, RequiresEventAndSessionAndSkipsBackgroundTools) {
    const json refused[] = {
        {{"session_id", "s"}},
        {{"hook_event_name", "PreToolUse"}},
        {{"hook_event_name", 1}, {"session_id", "s"}},
        {{"hook_event_name", "PreToolUse"}, {"session_id", nullptr}},
        {{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"tool_name", "mcp__ccd_session_mgmt__get_usage"}},
        {{"hook_event_name", "PostToolUse"}, {"session_id", "s"}, {"tool_name", "mcp__ccd_sidebar__list_groups"}},
        json::array(),
        json(42),
    };
    // Unusable input gives an empty result instead of an exception, also when the whole input is
    // an array or a number.
    for (const auto& input : refused) EXPECT_FALSE(HookRecord::from(input, at, 1)) << input.dump();
    for (auto tool : BackgroundTools::names()) EXPECT_TRUE(BackgroundTools::isBackground(tool));
    // A shortened form of the refused mcp__ccd_session_mgmt__get_usage must not match, so a prefix
    // is not enough.
    EXPECT_FALSE(BackgroundTools::isBackground("mcp__ccd_session_mgmt__get"));
}

TEST(HookRecord, EventWithoutToolAndUnknownEvents) {
    // A cwd of the wrong type is dropped and the record is still made; without a tool there is no
    // tool, id or sum key either.
    auto start = HookRecord::from({{"hook_event_name", "SessionStart"}, {"session_id", "s"}, {"cwd", 5}}, at, 7);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->json(), R"({"t":1797239224500,"e":"SessionStart","s":"s","pid":7})");

    // Without a pid the line has no pid key.
    auto notification = HookRecord::from({{"hook_event_name", "Notification"}, {"session_id", "s"}}, at, {});
    ASSERT_TRUE(notification);
    EXPECT_EQ(notification->json(), R"({"t":1797239224500,"e":"Notification","s":"s"})");
}

TEST(HookRecord, ToolInputThatIsNoObjectGivesTheFallbackSummary) {
    // Null, text and an array all count as having no command, so Bash falls back to its fixed
    // word.
    for (const json& toolInputValue : {json(nullptr), json("text"), json::array({1})}) {
        json input = {{"hook_event_name", "PreToolUse"},
                      {"session_id", "s"},
                      {"tool_name", "Bash"},
                      {"tool_input", toolInputValue}};
        auto record = HookRecord::from(input, at, {});
        ASSERT_TRUE(record);
        EXPECT_EQ(record->summary, "command");
    }
    auto custom =
        HookRecord::from({{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"tool_name", "X"}}, at, {});
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->summary, ""); // present, empty
    EXPECT_EQ(custom->json(), R"({"t":1797239224500,"e":"PreToolUse","s":"s","tool":"X","sum":""})");
}

TEST(HookRecord, TimeRoundsToWholeMilliseconds) {
    struct Case {
        double seconds;
        double t;
    };
    // 0.0125 s is 12.5 ms and goes up to 13; 12.4 ms goes down to 12; in the last case the .456 of
    // a millisecond is dropped.
    for (auto c : {Case{0.0125, 13}, Case{0.0124, 12}, Case{1797239224.123456, 1797239224123}}) {
        auto record = HookRecord::from({{"hook_event_name", "Stop"}, {"session_id", "s"}}, Instant{c.seconds}, {});
        ASSERT_TRUE(record);
        EXPECT_EQ(record->milliseconds, c.t) << c.seconds;
    }
}

TEST(HookRecord, ContainerNameIsWrittenLast) {
    // Filled by hand: the members left unset here (tool, id, summary, cwd, pid) must leave no
    // trace in the line.
    HookRecord record;
    record.milliseconds = 1000;
    record.event = "PostToolUse";
    record.sessionId = "s";
    record.isError = true;
    record.isBackground = true;
    record.container = "box";
    EXPECT_EQ(record.json(), R"({"t":1000,"e":"PostToolUse","s":"s","err":true,"bg":true,"ctr":"box"})");
}

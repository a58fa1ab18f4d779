/*
 * Feeds hand-built JSON lines to the rollout reader and checks the session facts, commands, token
 * buckets and limit readings it gathers. Small helpers nest a payload in a timestamped line, and
 * the text goes in through one or several read calls on the same reader. Tool calls become
 * commands; the output lines that close them are matched by call id and may arrive earlier, later
 * or in another read. Several cases pin down the exact text form a line must have, since some
 * lines are recognised by their bytes rather than parsed.
 */
#include "Codex/CodexRolloutReader.h"

#include <gtest/gtest.h>

namespace {

// The same moment as at below, which is written in Unix seconds; change both together.
const std::string stamp = "2026-12-14T08:22:02.500Z";
const Instant at = Instant{1797236522.5};

// The payload is pasted in as raw JSON. The timestamp comes first and the line ends in a line
// break, a layout the reader depends on for output lines.
std::string line(const std::string& type, const std::string& payload, const std::string& time = stamp) {
    return R"({"timestamp":")" + time + R"(","type":")" + type + R"(","payload":)" + payload + "}\n";
}
// The rest is pasted straight after the type, so it must bring its own leading comma, as in
// ,"rate_limits":null.
std::string event(const std::string& type, const std::string& rest = "", const std::string& time = stamp) {
    return line("event_msg", R"({"type":")" + type + "\"" + rest + "}", time);
}
// Cached tokens are given as part of the input: usage(10, 4) stands for 6 fresh and 4 cached ones.
std::string usage(int input, int cached, int output = 0, const std::string& time = stamp) {
    return line("token_usage_record",
                R"({"usage":{"input_tokens":)" + std::to_string(input) + R"(,"cached_input_tokens":)" +
                    std::to_string(cached) + R"(,"cache_write_input_tokens":0,"output_tokens":)" +
                    std::to_string(output) + "}}",
                time);
}
// The command sits in a script string inside a JSON string, so its quotes are escaped once in the
// line. The ~ delimiter is needed because the text itself contains a bracket followed by a quote,
// which would end a plain raw string.
std::string execCall(const std::string& callId, const std::string& cmd, const std::string& time = stamp) {
    return line("response_item",
                R"({"type":"custom_tool_call","call_id":")" + callId +
                    R"~(","name":"exec","input":"tools.exec_command({cmd: \")~" + cmd + R"~(\"})"})~",
                time);
}
// The text is not escaped here, so callers pass it as it should stand inside a JSON string, with a
// line break written as a backslash and an n.
std::string output(const std::string& callId, const std::string& time, const std::string& text = "ok",
                   const std::string& type = "custom_tool_call_output") {
    return R"({"timestamp":")" + time + R"(","type":"response_item","payload":{"type":")" + type + R"(","call_id":")" +
           callId + R"(","output":")" + text + "\"}}\n";
}

CodexRolloutReader readerFor(const std::string& id = "s1") {
    CodexSession session;
    session.id = id;
    return CodexRolloutReader(session);
}

CodexRolloutReader readAll(const std::string& text) {
    auto reader = readerFor();
    reader.read(text);
    return reader;
}

} // namespace

TEST(CodexRolloutReader, MarkersCountOnlyInTheFirst200Bytes) {
    // The 200 spaces alone fill the limit, so the marker after them lies beyond it and the line is
    // not recognised.
    std::string padding(200, ' ');
    auto late = readAll(R"({"timestamp":")" + stamp + R"(","pad":")" + padding +
                        R"(","type":"task_started"})"
                        "\n");
    EXPECT_FALSE(late.session.recognised);

    std::string longTail(10'000, 'x');
    auto early = readAll(R"({"timestamp":")" + stamp +
                         R"(","type":"event_msg","payload":{"type":"task_started","tail":")" + longTail + "\"}}\n");
    EXPECT_EQ(early.session.turnStarted, at);

    // The first marker of the table decides: token_count before task_complete.
    auto both = readAll(event("token_count", R"(,"note":"\"type\":\"task_complete\"","rate_limits":null)"));
    // Here both markers stand unescaped within the first 200 bytes, so the choice between them is
    // really put to the test.
    EXPECT_EQ(CodexRolloutReader::classify(event("token_count", R"(,"x":{"type":"task_complete"})")),
              CodexRolloutReader::Kind::tokenCount);
    EXPECT_FALSE(both.session.turnEnded);
}

TEST(CodexRolloutReader, OutputLinesAreReadWithoutParsing) {
    struct Case {
        std::string line;
        std::optional<bool> failed; // none: no end recorded
    };
    // Left open after the call id, so that each case can add its own fields and closing brackets.
    const std::string head = R"({"timestamp":")" + stamp +
                             R"(","type":"response_item","payload":{"type":"custom_tool_call_output","call_id":"c1")";
    // As the lines are matched by form, a leading space or a timestamp in second place is enough
    // to lose the end. Failure comes from the exact is_error form or from a non-zero exit code,
    // written either as a sentence or as an escaped exit_code field.
    const Case cases[] = {
        {output("c1", stamp), false},
        {output("c1", stamp, "x", "function_call_output"), false},
        {" " + output("c1", stamp), std::nullopt}, // white space first
        {R"({"type":"response_item","timestamp":")" + stamp +
             R"(","payload":{"type":"custom_tool_call_output","call_id":"c1"}})"
             "\n",
         std::nullopt},
        {head + R"(,"is_error":true}})"
                "\n",
         true},
        {head + R"(,"is_error": true}})"
                "\n",
         false}, // only the exact form counts
        {output("c1", stamp, "Process exited with code 3\\nOutput:"), true},
        {output("c1", stamp, "Process exited with code 0\\nOutput:"), false},
        {output("c1", stamp, R"({\"chunk_id\":\"e4\",\"exit_code\":2,\"output\":\"\"})"), true},
        {output("c1", stamp, R"({\"chunk_id\":\"e4\",\"exit_code\":0,\"output\":\"\"})"), false},
        {output("c1", "yesterday"), std::nullopt},
        {R"({"timestamp":")" + stamp +
             R"(","type":"response_item","payload":{"type":"custom_tool_call_output","pad":")" + std::string(400, 'x') +
             R"(","call_id":"c1"}})"
             "\n",
         std::nullopt}, // call id beyond byte 400
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto reader = readAll(c.line);
        if (!c.failed) {
            EXPECT_TRUE(reader.ended.empty());
            continue;
        }
        // Must stop if the entry is missing, because the [] below would insert an empty one and
        // compare against that.
        ASSERT_EQ(reader.ended.count("c1"), 1u);
        EXPECT_EQ(reader.ended["c1"].at, at);
        EXPECT_EQ(reader.ended["c1"].failed, *c.failed);
        // Outputs neither count as understood nor as activity.
        EXPECT_FALSE(reader.session.recognised);
        EXPECT_EQ(reader.session.lastActivity, Instant{});
    }
}

// An output gives its call an end time and an error flag. The times used are 08:22:09, which is
// 1797236529, and 08:22:11, which is 1797236531.
TEST(CodexRolloutReader, OutputsCloseTheirCallsAcrossChunksAndOrder) {
    const std::string later = "2026-12-14T08:22:09Z";
    const std::string last = "2026-12-14T08:22:11Z";
    // The same buffer.
    auto same = readAll(execCall("c1", "ls") + output("c1", later, "Process exited with code 1"));
    ASSERT_EQ(same.commands.size(), 1u);
    EXPECT_EQ(same.commands[0].end, Instant{1797236529});
    EXPECT_TRUE(same.commands[0].isError);

    // A later chunk; and an output before its call; and two outputs for one call.
    auto chunked = readerFor();
    // No call c2 is known yet, so its end has to be kept until the call turns up two reads later.
    chunked.read(output("c2", later));
    chunked.read(execCall("c1", "ls"));
    EXPECT_FALSE(chunked.commands[0].end);
    chunked.read(output("c1", later) + output("c1", last, "Process exited with code 4") + execCall("c2", "pwd"));
    // Of the two outputs for c1 the second one counts, for both the time and the failure. Commands
    // are listed in the order of the calls, so c2 comes second although its output was read first.
    EXPECT_EQ(chunked.commands[0].end, Instant{1797236531});
    EXPECT_TRUE(chunked.commands[0].isError);
    EXPECT_EQ(chunked.commands[1].end, Instant{1797236529});

    // A patch already ended when it was read: its output does not touch it.
    auto patch = readAll(
        line("response_item",
             R"~({"type":"custom_tool_call","call_id":"p","input":"tools.apply_patch(\"*** Add File: a\\n\")"})~") +
        output("p", later, "Process exited with code 1"));
    ASSERT_EQ(patch.commands.size(), 1u);
    // The end stays at the time of the call, 08:22:02.5, and does not move to the output's
    // 08:22:09.
    EXPECT_EQ(patch.commands[0].end, at);
    EXPECT_FALSE(patch.commands[0].isError);
}

TEST(CodexRolloutReader, PlainFunctionCallsAreCommandsToo) {
    // The arguments are a JSON text inside a JSON string and must be decoded a second time. The id
    // is the call id plus the command's position in the call, hence f1#0; wait_agent runs no
    // command and adds nothing.
    auto reader = readAll(
        line("response_item",
             R"({"type":"function_call","name":"exec_command","arguments":"{\"cmd\": \"exit 3\"}","call_id":"f1"})") +
        output("f1", stamp, "Process exited with code 3", "function_call_output") +
        line("response_item", R"({"type":"function_call","name":"wait_agent","arguments":"{}","call_id":"f2"})"));
    ASSERT_EQ(reader.commands.size(), 1u);
    EXPECT_EQ(reader.commands[0].id, "f1#0");
    EXPECT_TRUE(reader.commands[0].isError);
}

TEST(CodexRolloutReader, TokenUsageGoesIntoTenMinuteBuckets) {
    auto reader = readerFor();
    reader.read(usage(100, 150, 7)); // cached above input: input counts 0
    // Usage is filed under the model and folder known when its line is read, so the earlier record
    // stays under "unknown". Each of these two adds 10 - 4 = 6 input, 1 output and 4 cached
    // tokens, making 12, 2 and 8. 08:29:59 is the last full second of the slot that began at
    // 08:20.
    reader.read(line("turn_context", R"({"model":"gpt-5","cwd":"/w"})") + usage(10, 4, 1) +
                usage(10, 4, 1, "2026-12-14T08:29:59Z"));
    const int64_t slot = 1797236400;
    UsageTables::Buckets expected = {
        {UsageKey{slot, "s1", "", "unknown", "Codex"}, {0, 7, 0, 150, 1}},
        {UsageKey{slot, "s1", "/w", "gpt-5", "Codex"}, {12, 2, 0, 8, 2}},
    };
    EXPECT_EQ(reader.buckets, expected);
}

TEST(CodexRolloutReader, RateLimitReadings) {
    auto limitsOf = [](const std::string& rateLimits) {
        return readAll(event("token_count", ",\"rate_limits\":" + rateLimits));
    };
    // A reset time that is not a number is dropped while its window is kept.
    auto full = limitsOf(
        R"({"primary":{"used_percent":12.5,"window_minutes":300,"resets_at":1797240122},"secondary":{"used_percent":40,"window_minutes":10080,"resets_at":"soon"},"plan_type":"plus","credits":{"has_credits":true}})");
    ASSERT_EQ(full.limits.size(), 1u);
    const auto& reading = full.limits[0];
    EXPECT_EQ(reading.at, at);
    EXPECT_EQ(reading.windows,
              (std::vector<CodexLimits::Window>{{300, 12.5, Instant{1797240122}}, {10080, 40, std::nullopt}}));
    EXPECT_EQ(reading.plan, "plus");
    EXPECT_TRUE(reading.hasCredits);

    // A window without its length is unusable, and with no usable window there is no reading. The
    // line still counts as understood, but not as activity.
    for (const char* none : {"null", R"({"primary":{"used_percent":1},"secondary":null})"}) {
        auto reader = limitsOf(none);
        EXPECT_TRUE(reader.limits.empty());
        EXPECT_TRUE(reader.session.recognised);
        EXPECT_EQ(reader.session.lastActivity, Instant{});
    }
    // The length alone is enough for a window, even without a used percentage.
    auto secondaryOnly = limitsOf(R"({"primary":null,"secondary":{"window_minutes":10080}})");
    ASSERT_EQ(secondaryOnly.limits.size(), 1u);
    EXPECT_EQ(secondaryOnly.limits[0].windows.size(), 1u);
    EXPECT_FALSE(secondaryOnly.limits[0].hasCredits);
}

TEST(CodexRolloutReader, SessionFactsMoveOneWay) {
    auto reader = readerFor();
    reader.read(line(
        "session_meta",
        R"({"cwd":"/a","originator":"codex_exec","cli_version":"0.172.0","timestamp":"2026-12-14T08:22:01Z","source":"exec"})"));
    // The start comes from the timestamp in the payload, 08:22:01, not from that of the line,
    // 08:22:02.5.
    EXPECT_EQ(reader.session.started, Instant{1797236521});
    EXPECT_FALSE(reader.session.isSubagent);
    EXPECT_EQ(reader.session.originator, "codex_exec");
    // A later start, or a folder that is not a string, leaves the earlier value in place. The
    // subagent key marks a sub-agent by being there, even with null as its value.
    reader.read(line("session_meta", R"({"cwd":5,"timestamp":"2026-12-14T08:30:00Z","source":{"subagent":null}})",
                     "2026-12-14T08:30:00Z"));
    EXPECT_EQ(reader.session.started, Instant{1797236521});
    EXPECT_EQ(reader.session.cwd, "/a");
    EXPECT_TRUE(reader.session.isSubagent);

    // An unparseable time stamp changes nothing at all.
    auto untimed = readAll(event("task_started", "", "not a time"));
    EXPECT_FALSE(untimed.session.recognised);
    EXPECT_FALSE(untimed.session.turnStarted);

    // An older turn end still sets the turn end but not the latest activity.
    auto turns = readerFor();
    turns.read(event("task_started", "", "2026-12-14T08:22:10Z") + event("task_complete", "", "2026-12-14T08:22:05Z"));
    EXPECT_EQ(turns.session.turnEnded, Instant{1797236525});
    EXPECT_EQ(turns.session.lastActivity, Instant{1797236530});
    // The turn started at :10 and the recorded end is :05, so the turn counts as still running.
    EXPECT_TRUE(turns.session.isWorking());

    // A line without a payload object reads as one with an empty payload.
    auto bare = readAll(R"({"timestamp":")" + stamp +
                        R"(","type":"task_started","payload":[1]})"
                        "\n");
    EXPECT_EQ(bare.session.turnStarted, at);

    auto empty = readerFor();
    // Empty input must leave the session exactly as it was handed in.
    empty.read("");
    EXPECT_EQ(empty.session, readerFor().session);
}

/*
 * Generates Codex session files as JSON lines, with random prose, tool calls and token counts. A
 * Rollout appends one session to a string: an opening block, then whole turns until the target
 * size is reached, with a clock that moves on after each line. rollout returns one such text,
 * while writeTree draws many sessions from a CorpusDraw and writes them into folders by date.
 * Stats are gathered while the lines are made, so a reader's totals can be compared with them.
 */
#include "BenchmarkSupport/CodexCorpus.h"

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/CorpusDice.h"
#include "Support/StoredJson.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace CodexCorpus {

namespace {

// The accented word, the arrow and the check mark bring multi-byte characters into the text.
constexpr std::array<const char*, 40> words = {
    "the",     "build",  "fails",    "because", "of",    "a",      "missing", "header",  "in",      "module",
    "test",    "passes", "after",    "change",  "to",    "config", "value",   "returns", "error",   "while",
    "reading", "file",   "parser",   "with",    "empty", "input",  "résumé",  "→",       "done",    "✓",
    "warning", "unused", "variable", "line",    "42",    "commit", "branch",  "main",    "rollout", "turn"};

constexpr std::array<const char*, 10> commands = {"npm test",
                                                  "make -j8",
                                                  "git status --short",
                                                  "docker compose up -d",
                                                  "pytest -q tests/",
                                                  "cargo build --release 2>&1 | tail -20",
                                                  "ls -la src",
                                                  "podman ps --all",
                                                  "sleep 1; echo hello",
                                                  "docker run --rm -p 8080:80 nginx:latest"};

constexpr const char* model = "gpt-5.6-sol";
constexpr const char* cwd = "/home/dev/app";

// Keeps a reference to the caller's string and only appends to it, so that string must outlive the
// object. Ordinal, clock and rate-limit percentage carry on from line to line; one object
// therefore stands for one session.
class Rollout : private CorpusDice {
public:
    Rollout(std::string& out, const std::string& sessionId, Instant start, uint64_t seed, Stats* stats)
        : CorpusDice(seed, words), out_(out), sessionId_(sessionId), time_(start), stats_(stats) {}

    // After write this lies 5 to 600 seconds or more past the last line's stamp, because each turn
    // ends with a step.
    Instant time() const { return time_; }

    // Size is counted from where the string stood at the call, so earlier content does not matter.
    // It is checked only between turns: at least one turn is written, and the result may overshoot
    // the target by most of a turn.
    void write(size_t targetBytes) {
        const size_t begin = out_.size();
        writeStart();
        int turn = 0;
        do {
            writeTurn(turn++);
        } while (out_.size() - begin < targetBytes);
    }

private:
    void step(double low, double high) { time_ = time_ + uniform(low, high); }

    std::string callId() { return "call_" + hex(24); }

    // Returns a whole JSON string, its quotes included, so callers add none. Applied twice, it
    // nests JSON or code inside a string field.
    std::string quoted(std::string_view text) {
        std::string out;
        StoredJson::appendString(out, text);
        return out;
    }

    // One line: the time stamp, an ordinal, the line's type and its payload.
    void line(const char* type, const std::string& payload) {
        // The stamp is taken before the clock moves on, so the first line carries the session's
        // exact start time.
        out_ += "{\"timestamp\":\"" + time_.iso8601(true) + "\",\"ordinal\":" + std::to_string(ordinal_++) +
                ",\"type\":\"" + type + "\",\"payload\":" + payload + "}\n";
        if (stats_) ++stats_->lines;
        step(0.001, 0.05);
    }
    // `rest` follows the type field directly, so it has to begin with a comma.
    void event(const char* type, const std::string& rest) {
        line("event_msg", "{\"type\":\"" + std::string(type) + "\"" + rest + "}");
    }
    // The content part is input_text whatever the role, the assistant's messages included.
    void message(const char* role, size_t bytes) {
        line("response_item", "{\"type\":\"message\",\"id\":\"msg_" + hex(20) + "\",\"role\":\"" + role +
                                  "\",\"content\":[{\"type\":\"input_text\",\"text\":" + quoted(prose(bytes)) + "}]}");
    }

    // Asks for 18,400 to 21,900 bytes of prose in all, so a target below that is already passed
    // here, and one turn still follows.
    void writeStart() {
        line("session_meta", "{\"account_scoped\":true,\"session_id\":\"" + sessionId_ + "\",\"id\":\"" + sessionId_ +
                                 "\",\"timestamp\":\"" + time_.iso8601(true) + "\",\"cwd\":\"" + cwd +
                                 "\",\"originator\":\"codex_exec\",\"cli_version\":\"0.172.0\",\"source\":\"exec\","
                                 "\"base_instructions\":{\"text\":" +
                                 quoted(prose(6000)) + "}}");
        line("response_item", "{\"type\":\"additional_tools\",\"id\":\"at_" + hex(20) +
                                  "\",\"tools\":[{\"type\":\"custom\","
                                  "\"name\":\"exec\",\"description\":" +
                                  quoted(prose(7000)) + "}]}");
        for (int i = 0; i < 5; ++i) message("developer", static_cast<size_t>(uniform(600, 1300)));
        line("world_state", "{\"full\":true,\"state\":{\"notes\":" + quoted(prose(2400)) + "}}");
    }

    void usage() {
        int64_t input = static_cast<int64_t>(uniform(1000, 60000));
        // Cached tokens are part of the input, so the draw is capped by it; some responses have
        // none.
        int64_t cached = chance(0.8) ? static_cast<int64_t>(uniform(0, static_cast<double>(input))) : 0;
        int64_t output = static_cast<int64_t>(uniform(10, 2000));
        line("token_usage_record",
             "{\"thread_id\":\"" + sessionId_ + "\",\"session_id\":\"" + sessionId_ +
                 "\",\"usage\":{\"input_tokens\":" + std::to_string(input) +
                 ",\"cached_input_tokens\":" + std::to_string(cached) +
                 ",\"cache_write_input_tokens\":0,\"output_tokens\":" + std::to_string(output) +
                 ",\"reasoning_output_tokens\":8,\"total_tokens\":" + std::to_string(input + output) + "}}");
        if (stats_) {
            // Only uncached input is counted as input: 10000 tokens with 6000 cached add 4000 here
            // and 6000 to cacheRead, while the line's total still uses the full 10000.
            stats_->input += input - cached;
            stats_->output += output;
            stats_->cacheRead += cached;
            ++stats_->responses;
        }
        // Starts at 10 and gains 0.1 per response, so the cap of 100 matters only after some 900
        // of them.
        percent_ = std::min(100.0, percent_ + 0.1);
        // The primary window's reset is 18000 seconds ahead, which is its 300 minutes.
        event("token_count",
              ",\"info\":null,\"rate_limits\":{\"limit_id\":\"codex\",\"primary\":{\"used_percent\":" +
                  std::to_string(percent_) + ",\"window_minutes\":300,\"resets_at\":" +
                  std::to_string(static_cast<int64_t>(time_.seconds) + 18000) +
                  "},\"secondary\":{\"used_percent\":40.0,\"window_minutes\":10080,\"resets_at\":1797495722},"
                  "\"credits\":{\"has_credits\":false},\"plan_type\":null}");
    }

    // Writes one command in either of two shapes, a script given to a custom tool or a plain
    // function call. In both the usage lines come between call and output, so a reader has to pair
    // the two by call_id and not by their being neighbours.
    void toolCall() {
        std::string id = callId();
        std::string command = commands[pick(commands.size())];
        if (chance(0.7)) {
            // The command is quoted once as a string in the script, and the script again as a JSON
            // field, so a reader must undo two layers to reach it.
            std::string code = "const r = await tools.exec_command({cmd: " + quoted(command) + ", workdir: \"" + cwd +
                               "\"});\ntext(typeof r === \"string\" ? r : JSON.stringify(r));";
            line("response_item", "{\"type\":\"custom_tool_call\",\"id\":\"ctc_" + id +
                                      "\",\"status\":\"completed\","
                                      "\"call_id\":\"" +
                                      id + "\",\"name\":\"exec\",\"input\":" + quoted(code) + "}");
            usage();
            step(0.05, 3);
            // The output is a JSON object carried as text inside the line, so the prose in it is
            // escaped twice.
            line("response_item",
                 "{\"type\":\"custom_tool_call_output\",\"id\":\"ctco_" + hex(20) + "\",\"call_id\":\"" + id +
                     "\",\"output\":[{\"type\":\"input_text\",\"text\":" +
                     quoted("Script completed\nWall time 0.1 seconds\nOutput:\n") +
                     "},{\"type\":\"input_text\",\"text\":" +
                     quoted("{\"chunk_id\":\"" + hex(6) + "\",\"exit_code\":" + (chance(0.1) ? "1" : "0") +
                            ",\"output\":" + quoted(prose(outputBytes())) + "}") +
                     "}]}");
        } else {
            // Arguments are a JSON object stored as a string, not as a nested object.
            std::string arguments = "{\"cmd\": " + quoted(command) + ", \"workdir\": \"" + cwd + "\"}";
            line("response_item", "{\"type\":\"function_call\",\"status\":\"completed\",\"id\":\"fc_" + id +
                                      "\",\"name\":\"exec_command\",\"arguments\":" + quoted(arguments) +
                                      ",\"call_id\":\"" + id + "\"}");
            usage();
            step(0.05, 3);
            line("response_item", "{\"type\":\"function_call_output\",\"id\":\"fco_" + hex(20) + "\",\"call_id\":\"" +
                                      id + "\",\"output\":" +
                                      quoted("Chunk ID: " + hex(6) + "\nProcess exited with code " +
                                             (chance(0.1) ? "1" : "0") + "\nOutput:\n" + prose(outputBytes())) +
                                      "}");
        }
        // The prose here is drawn afresh and does not repeat the output written above.
        event("item_completed", ",\"item\":{\"type\":\"CommandExecution\",\"command\":" + quoted(command) +
                                    ",\"aggregated_output\":" + quoted(prose(static_cast<size_t>(uniform(100, 3000)))) +
                                    "}");
        if (stats_) ++stats_->commands;
    }

    void writeTurn(int turn) {
        // The same id goes into the turn's start, context and completion lines, which ties them
        // together.
        std::string turnId = hex(32);
        event("task_started", ",\"turn_id\":\"" + turnId + "\",\"model_context_window\":258400");
        line("turn_context", "{\"turn_id\":\"" + turnId + "\",\"cwd\":\"" + cwd +
                                 "\",\"approval_policy\":\"never\",\"model\":\"" + model + "\",\"summary\":\"none\"}");
        message("user", static_cast<size_t>(uniform(100, 2000)));
        event("item_completed", ",\"item\":{\"type\":\"UserMessage\",\"text\":" + quoted(prose(200)) + "}");
        // The cast drops the fraction: a draw of 3.7 gives 3 tool calls.
        int steps = static_cast<int>(uniform(1, 5));
        for (int i = 0; i < steps; ++i) {
            line("response_item", "{\"type\":\"reasoning\",\"id\":\"rs_" + hex(20) +
                                      "\",\"summary\":[],\"encrypted_content\":" +
                                      quoted(prose(static_cast<size_t>(uniform(1000, 8000)))) + "}");
            toolCall();
        }
        message("assistant", static_cast<size_t>(uniform(200, 3000)));
        // One more response for the closing message, so a turn with 3 tool calls counts 4
        // responses.
        usage();
        event("task_complete", ",\"turn_id\":\"" + turnId + "\",\"last_agent_message\":" + quoted(prose(100)));
        (void)turn;
        step(5, 600);
    }

    std::string& out_;
    std::string sessionId_;
    Instant time_;
    // May be null; then the same text is generated and nothing is counted.
    Stats* stats_;
    int64_t ordinal_ = 0;
    double percent_ = 10;
};

} // namespace

// Drops the final Z and turns colons into hyphens: a start of 2026-12-14T08:22:02Z gives
// rollout-2026-12-14T08-22-02-, then the id and .jsonl.
std::string rolloutName(const std::string& sessionId, Instant start) {
    std::string stamp = start.iso8601(); // 2026-12-14T08:22:02Z
    stamp.pop_back();
    std::replace(stamp.begin(), stamp.end(), ':', '-');
    return "rollout-" + stamp + "-" + sessionId + ".jsonl";
}

std::string rollout(size_t targetBytes, const std::string& sessionId, Instant start, uint64_t seed, Stats* stats) {
    std::string out;
    // The extra 256 KiB leaves room for the last turn's overshoot, which would otherwise make the
    // string grow again.
    out.reserve(targetBytes + 256 * 1024);
    Rollout(out, sessionId, start, seed, stats).write(targetBytes);
    if (stats) {
        // Rollout counts lines, tokens and commands itself; files and bytes are left to whoever
        // calls it.
        ++stats->files;
        stats->bytes += out.size();
    }
    return out;
}

Stats writeTree(const std::string& home, const Options& options) {
    Stats stats;
    CorpusDraw draw(options.seed, options.meanRolloutBytes, options.end, options.spanSeconds);
    std::string text;
    for (int s = 0; s < options.sessions; ++s) {
        const CorpusSession session = draw.next('7');
        // One buffer serves all sessions; it must be emptied, or a file would also hold the
        // sessions before it.
        text.clear();
        Rollout rollout(text, session.id, session.start, session.seed, &stats);
        rollout.write(session.targetBytes);
        // The folder follows the start date, as in sessions/2026/12/14, so a session that runs
        // past midnight stays under the day it began.
        std::string day = session.start.iso8601().substr(0, 10); // yyyy-MM-dd
        std::string folder = home + "/sessions/" + day.substr(0, 4) + "/" + day.substr(5, 2) + "/" + day.substr(8, 2);
        // Dated with the clock as the session left it, so the file is never older than its last
        // line.
        writeCorpusFile(folder + "/" + rolloutName(session.id, session.start), text, rollout.time(), stats.files,
                        stats.bytes);
    }
    return stats;
}

} // namespace CodexCorpus

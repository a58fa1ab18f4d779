/*
 * Turns rollout lines into session facts, token buckets, tool events and rate-limit readings.
 * read() cuts the buffer at line feeds and classifies each line; output lines go to output(),
 * which searches raw bytes and fills `ended`, the other marked lines to parsed(), which decodes
 * the JSON and lets apply() update the reader. After the last line, read() joins calls and outputs
 * by call id. Lines must come in file order: session and turn lines set the folder, model and
 * originator that later token lines take into their bucket keys.
 */
#include "Codex/CodexRolloutReader.h"

#include "Codex/CodexToolCalls.h"
#include "Environments/Environments.h"
#include "Support/Text.h"

#include <simdjson.h>

#include <cmath>
#include <limits>

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

constexpr size_t markerWindow = 200;
// Where an output line's call id and time must lie.
constexpr size_t outputHead = 400;
// Where an output line's exit status is looked for: the code form reports it after the
// script's own header, past the first 400 bytes.
constexpr size_t exitStatusWindow = 4096;

// The view points into the parser's memory and ends with its next parse, so a caller that keeps
// the text must copy it.
std::optional<std::string_view> textMember(const object& from, std::string_view key) {
    std::string_view value;
    if (from[key].get_string().get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// Takes integers and floating-point numbers alike as double, so whole numbers above 2^53 may come
// out rounded.
std::optional<double> numberMember(const object& from, std::string_view key) {
    element value;
    if (from[key].get(value) != simdjson::SUCCESS || !value.is_number()) return std::nullopt;
    double number = 0;
    if (value.get_double().get(number) != simdjson::SUCCESS) return std::nullopt;
    return number;
}

std::optional<object> objectMember(const object& from, std::string_view key) {
    object value;
    if (from[key].get_object().get(value) != simdjson::SUCCESS) return std::nullopt;
    return value;
}

// A token count: the number cut toward zero, 0 when missing, not a number or out of range.
int64_t count(const object& from, std::string_view key) {
    auto number = numberMember(from, key);
    if (!number || !std::isfinite(*number)) return 0;
    double whole = std::trunc(*number);
    // From 2^63 (about 9.22e18) the cast would be undefined, so such sizes are dropped just before
    // it. 12.9 gives 12, and -0.5 gives 0.
    if (whole >= 9.2e18 || whole <= -9.2e18) return 0;
    return static_cast<int64_t>(whole);
}

std::optional<std::string> optionalText(const object& from, std::string_view key) {
    auto text = textMember(from, key);
    if (!text) return std::nullopt;
    return std::string(*text);
}

std::optional<CodexLimits::Window> limitWindow(const object& limits, std::string_view key) {
    auto window = objectMember(limits, key);
    if (!window) return std::nullopt;
    auto minutes = numberMember(*window, "window_minutes");
    // The bound and the finite test keep the cast below in range. A window without a usable length
    // is dropped whole, while a missing percentage reads as 0 and a missing reset time stays
    // empty.
    if (!minutes || !std::isfinite(*minutes) || std::fabs(*minutes) > 1e9) return std::nullopt;
    CodexLimits::Window result;
    result.minutes = static_cast<int64_t>(std::trunc(*minutes));
    result.percentUsed = numberMember(*window, "used_percent").value_or(0);
    if (auto resets = numberMember(*window, "resets_at")) result.resetsAt = Instant{*resets};
    return result;
}

// The text after `prefix` up to the next double quote, when it is not empty and the
// quote is there.
std::optional<std::string_view> quotedAfter(std::string_view text, size_t at) {
    size_t end = text.find('"', at);
    if (end == std::string_view::npos || end == at) return std::nullopt;
    return text.substr(at, end - at);
}

std::optional<std::string_view> outputCallId(std::string_view head) {
    constexpr std::string_view key = R"("call_id":")";
    // An empty id does not end the search: the next occurrence of the key is tried.
    for (size_t at = head.find(key); at != std::string_view::npos; at = head.find(key, at + 1))
        if (auto id = quotedAfter(head, at + key.size())) return id;
    return std::nullopt;
}

// Whether a number follows at `at` (an optional minus, then digits) that is not 0.
bool nonZeroNumberAt(std::string_view text, size_t at) {
    // Looking at the digits instead of converting them cannot overflow: "137" and "-1" count as
    // non-zero, "-0" and "000" do not, nor does a minus without digits.
    if (at < text.size() && text[at] == '-') ++at;
    size_t digits = at;
    bool nonZero = false;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') nonZero |= text[digits++] != '0';
    return digits > at && nonZero;
}

// Whether the output reports a failure: an "is_error" of true, or a command's exit status
// other than 0 ("Process exited with code 3", or an "exit_code" member, escaped or not).
bool reportsFailure(std::string_view head, std::string_view line) {
    if (head.find(R"("is_error":true)") != std::string_view::npos) return true;
    std::string_view window = line.substr(0, exitStatusWindow);
    constexpr std::string_view exited = "Process exited with code ";
    // A status of 0 does not settle it: the search goes on, and one later non-zero status is
    // enough for a failure.
    for (size_t at = window.find(exited); at != std::string_view::npos; at = window.find(exited, at + 1))
        if (nonZeroNumberAt(window, at + exited.size())) return true;
    constexpr std::string_view exitCode = "exit_code";
    for (size_t at = window.find(exitCode); at != std::string_view::npos; at = window.find(exitCode, at + 1)) {
        size_t next = at + exitCode.size();
        // Inside a JSON string the closing quote is written as backslash and quote, two bytes, in
        // a plain member as one. Both exit_code\":1 and exit_code": 1 thus lead to the digit 1,
        // while a longer word such as exit_codes is passed over.
        if (window.substr(next, 2) == "\\\"") next += 2;
        else if (window.substr(next, 1) == "\"") next += 1;
        else continue;
        if (window.substr(next, 1) != ":") continue;
        ++next;
        while (next < window.size() && window[next] == ' ') ++next;
        if (nonZeroNumberAt(window, next)) return true;
    }
    return false;
}

// An empty object: what a line without a payload object reads as.
object emptyObject() {
    // The object is only a view of its parser's memory, so this parser lives as long as the thread
    // and parses nothing else; another parse would invalidate the object.
    thread_local simdjson::dom::parser parser;
    thread_local object empty = [] {
        object parsed;
        if (parser.parse("{}", 2).get_object().get(parsed) != simdjson::SUCCESS) return object();
        return parsed;
    }();
    return empty;
}

class LineHandler {
public:
    explicit LineHandler(CodexRolloutReader& reader) : r_(reader) {}

    void output(std::string_view line) {
        // The cut at 400 bytes may fall inside a multi-byte character, hence the pass through
        // validUtf8. The id and time found below are views into this copy.
        std::string head = Text::validUtf8(line.substr(0, outputHead));
        auto id = outputCallId(head);
        if (!id) return;
        constexpr std::string_view start = R"({"timestamp":")";
        // The time is taken only from a line that begins with its timestamp member; with any other
        // member first, the line records no end.
        if (!std::string_view(head).starts_with(start)) return;
        auto text = quotedAfter(head, start.size());
        if (!text) return;
        auto at = Environments::rfc3339(*text);
        if (!at) return;
        // The whole line goes along because the exit status may lie past the head.
        r_.ended[std::string(*id)] = {*at, reportsFailure(head, line)};
    }

    void parsed(CodexRolloutReader::Kind kind, std::string_view line) {
        // One parser per thread reuses its buffers from line to line. What it yields is valid only
        // until the next line, so apply() copies what it keeps.
        thread_local simdjson::dom::parser parser;
        object top;
        // simdjson reads some bytes past the end of its input; the `true` lets it copy the line
        // where that padding is not available.
        if (parser.parse(line.data(), line.size(), true).get_object().get(top) != simdjson::SUCCESS) return;
        auto stamp = textMember(top, "timestamp");
        if (!stamp) return;
        auto t = Environments::rfc3339(*stamp);
        if (!t) return;
        object payload;
        // A line without a payload object is still applied: for a task line, the time is all that
        // is needed.
        if (top["payload"].get_object().get(payload) != simdjson::SUCCESS) payload = emptyObject();
        // A readable time is enough here, even if apply() then finds the payload unusable.
        r_.session.recognised = true;
        // apply() must stay the first operand, so that a line with an older time still takes
        // effect; the comparison only keeps lastActivity from moving back. Output lines do not
        // come through here and leave it as it is.
        if (apply(kind, payload, *t) && *t >= r_.session.lastActivity) r_.session.lastActivity = *t;
    }

private:
    using Kind = CodexRolloutReader::Kind;

    // Applies one line; false when the line's kind-specific part was unusable, so it
    // does not count as activity.
    bool apply(Kind kind, const object& payload, Instant t) {
        CodexSession& s = r_.session;
        switch (kind) {
        case Kind::sessionMeta: {
            if (auto cwd = optionalText(payload, "cwd")) s.cwd = cwd;
            if (auto originator = optionalText(payload, "originator")) s.originator = originator;
            if (auto version = optionalText(payload, "cli_version")) s.cliVersion = version;
            // A start already in the record stays, so a repeated session line does not move it.
            // The payload's own time is preferred to the line's.
            if (!s.started) {
                auto stamp = textMember(payload, "timestamp");
                auto started = stamp ? Environments::rfc3339(*stamp) : std::nullopt;
                s.started = started ? *started : t;
            }
            object source;
            element subagent;
            // Only a source that is an object with a "subagent" member counts, whatever that
            // member holds. The flag is not cleared again by a later session line.
            if (payload["source"].get_object().get(source) == simdjson::SUCCESS &&
                source["subagent"].get(subagent) == simdjson::SUCCESS)
                s.isSubagent = true;
            return true;
        }
        case Kind::turnContext:
            if (auto model = optionalText(payload, "model")) s.model = model;
            if (auto cwd = optionalText(payload, "cwd")) s.cwd = cwd;
            return true;
        case Kind::tokenUsage: {
            auto usage = objectMember(payload, "usage");
            if (!usage) return false;
            int64_t cached = count(*usage, "cached_input_tokens");
            // Cached tokens are taken out of the input and counted apart: input 1,000 with 800
            // cached gives 200 and 800. Should cached exceed input, the input count is 0. The
            // closing 1 counts the message.
            TokenCounts counts = {std::max<int64_t>(count(*usage, "input_tokens") - cached, 0),
                                  count(*usage, "output_tokens"), count(*usage, "cache_write_input_tokens"), cached, 1};
            // The key takes the facts as they stand at this line: after a change of model or
            // folder, tokens go to another bucket and those already counted stay where they are.
            UsageKey key{UsageKey::slot(t), s.id, s.cwd.value_or(""), s.model.value_or("unknown"), s.howRun()};
            CodexRolloutReader::addCounts(r_.buckets[key], counts);
            return true;
        }
        case Kind::tokenCount: {
            auto rateLimits = objectMember(payload, "rate_limits");
            if (!rateLimits) return false;
            CodexLimits reading;
            reading.at = t;
            for (std::string_view which : {"primary", "secondary"})
                if (auto window = limitWindow(*rateLimits, which)) reading.windows.push_back(*window);
            // Without one usable window there is no reading, and the line does not count as
            // activity.
            if (reading.windows.empty()) return false;
            reading.plan = optionalText(*rateLimits, "plan_type");
            bool hasCredits = false;
            if (auto credits = objectMember(*rateLimits, "credits"))
                if ((*credits)["has_credits"].get_bool().get(hasCredits) != simdjson::SUCCESS) hasCredits = false;
            reading.hasCredits = hasCredits;
            r_.limits.push_back(std::move(reading));
            return true;
        }
        case Kind::toolCall: {
            auto callId = textMember(payload, "call_id");
            if (!callId) return false;
            std::string code(textMember(payload, "input").value_or(""));
            // A missing name compares unequal, so such a call is read as code.
            bool isPatchTool = textMember(payload, "name") == std::optional<std::string_view>("apply_patch");
            add(isPatchTool ? CodexToolCalls::patchEvents(code, std::string(*callId), s, t)
                            : CodexToolCalls::events(code, std::string(*callId), s, t));
            return true;
        }
        case Kind::functionCall: {
            auto callId = textMember(payload, "call_id");
            if (!callId) return false;
            add(CodexToolCalls::functionEvents(textMember(payload, "name").value_or(""),
                                               textMember(payload, "arguments").value_or(""), std::string(*callId), s,
                                               t));
            return true;
        }
        case Kind::toolOutput: return true;
        case Kind::taskStarted: s.turnStarted = t; return true;
        case Kind::taskComplete: s.turnEnded = t; return true;
        }
        return true;
    }

    void add(std::vector<ToolEvent> events) {
        for (auto& event : events) r_.commands.push_back(std::move(event));
    }

    CodexRolloutReader& r_;
};

} // namespace

// Each text includes the closing quote, so the marker for "custom_tool_call" does not match
// "custom_tool_call_output". When a line holds two markers, the order here decides, not their
// position in the line.
const std::array<CodexRolloutReader::Marker, 10> CodexRolloutReader::kinds = {{
    {R"("type":"session_meta")", Kind::sessionMeta},
    {R"("type":"turn_context")", Kind::turnContext},
    {R"("type":"token_usage_record")", Kind::tokenUsage},
    {R"("type":"token_count")", Kind::tokenCount},
    {R"("type":"custom_tool_call_output")", Kind::toolOutput},
    {R"("type":"custom_tool_call")", Kind::toolCall},
    {R"("type":"function_call_output")", Kind::toolOutput},
    {R"("type":"function_call")", Kind::functionCall},
    {R"("type":"task_started")", Kind::taskStarted},
    {R"("type":"task_complete")", Kind::taskComplete},
}};

std::optional<CodexRolloutReader::Kind> CodexRolloutReader::classify(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    std::string_view window = line.substr(0, markerWindow);
    for (const auto& marker : kinds)
        if (window.find(marker.text) != std::string_view::npos) return marker.kind;
    return std::nullopt;
}

// "abc#2" gives "abc", so events that share the text before "#" are closed by the same output.
std::string CodexRolloutReader::callId(std::string_view eventId) {
    auto pieces = Text::split(eventId, '#');
    return pieces.empty() ? std::string() : std::string(pieces.front());
}

void CodexRolloutReader::addCounts(TokenCounts& into, const TokenCounts& counts) {
    for (size_t i = 0; i < into.size(); ++i) into[i] = addTokens(into[i], counts[i]);
}

void CodexRolloutReader::read(std::string_view buffer) {
    LineHandler handler(*this);
    while (!buffer.empty()) {
        size_t end = buffer.find('\n');
        std::string_view line = buffer.substr(0, end);
        // The last piece has no line feed and `end` is npos: adding 1 would wrap to 0, remove
        // nothing and loop forever.
        buffer.remove_prefix(end == std::string_view::npos ? buffer.size() : end + 1);
        auto kind = classify(line);
        if (!kind) continue;
        if (*kind == Kind::toolOutput) handler.output(line);
        else handler.parsed(*kind, line);
    }
    // Runs after the lines, over all calls gathered so far: `commands` and `ended` last across
    // read() calls, so an output in a later chunk still closes a call from an earlier one. A call
    // that already has an end keeps it.
    for (auto& command : commands) {
        if (command.end) continue;
        auto found = ended.find(callId(command.id));
        if (found == ended.end()) continue;
        command.end = found->second.at;
        command.isError = found->second.failed;
    }
}

#pragma once
// Reading Claude Code's chat transcripts: <projects>/<project folder>/<session id>.jsonl, one
// JSON object per line. Transcripts run to many megabytes and most lines are prompts,
// answers and tool output, so lines are tested by their raw text before any JSON is parsed.

#include "Support/Instant.h"
#include "Hooks/ToolEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Transcript {

// One "tool_result" block of a span, with the time stamp of its line.
struct ToolResult {
    std::string toolUseId;
    Instant end;
    bool isError = false;  // "is_error" when it is a Boolean
};

// The tool calls begun in `text` (a span of transcript lines), in the order in which their
// ids first appear, each completed by its result when the span holds one. A line without
// "sessionId" takes `sessionHint` (else the empty text). With `onlyCommands`, only "Bash"
// calls are returned. Malformed or cut lines are skipped. When `results` is given, every
// tool result of the span is also appended to it, in order (found in the same pass).
std::vector<ToolEvent> events(std::string_view text, std::optional<std::string_view> sessionHint,
                              bool onlyCommands, std::vector<ToolResult>* results = nullptr);

// The last at most `maxBytes` bytes of a file starting at a line boundary, invalid UTF-8
// replaced. When the window starts inside the file its cut first line is dropped; none when
// the file cannot be read, is empty, or the window holds no line feed.
std::optional<std::string> tail(const std::string& path, size_t maxBytes);

// A transcript time stamp: ISO 8601 with or without fractional seconds, "Z" or an offset.
std::optional<Instant> date(std::string_view text);
// The same for a JSON value; anything but a string gives none.
std::optional<Instant> date(const nlohmann::json& value);

// The two accepted forms on their own: with a fraction of a second, and without one.
std::optional<Instant> iso(std::string_view text);
std::optional<Instant> isoWhole(std::string_view text);

} // namespace Transcript

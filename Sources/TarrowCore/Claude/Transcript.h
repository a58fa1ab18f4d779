#pragma once
// Reading Claude Code's chat transcripts: <projects>/<project folder>/<session id>.jsonl, one
// JSON object per line. Transcripts run to many megabytes and most lines are prompts,
// answers and tool output, so lines are tested by their raw text before any JSON is parsed.

#include "Support/Instant.h"
#include "Hooks/ToolEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Transcript {

// What a span says about how a call went, with the time stamp of its line.
//
// Claude Code 2.1 runs sub-agents ("Agent", "Task") and background shell commands
// ("run_in_background") asynchronously: their tool result comes at once and only says the
// work was launched (for agents, "toolUseResult" holds "isAsync": true or "status":
// "async_launched"). The real end is a later user line holding a <task-notification> with the
// call's <tool-use-id> and its <status>: completed, failed or killed.
struct ToolResult {
    enum class Kind {
        result,       // a "tool_result" block
        launch,       // a "tool_result" block that only says the work was launched
        notification, // a <task-notification>: the end of work that ran in the background
    };
    std::string toolUseId;
    Instant end;
    bool isError = false; // "is_error" when it is a Boolean; a notification's status other than completed
    Kind kind = Kind::result;
};

// Completes a call that has not ended with one of its results: a launch (or the result of a
// call that runs in the background) marks it as background and still running; any other
// result, and a notification, ends it. False when the call had already ended.
bool complete(ToolEvent& event, const ToolResult& result);

// The tool calls begun in `text` (a span of transcript lines), in the order in which their
// ids first appear, each completed by its results when the span holds them. A line without
// "sessionId" takes `sessionHint` (else the empty text). With `onlyCommands`, only "Bash"
// calls are returned. Malformed or cut lines are skipped. When `results` is given, every
// result and notification of the span is also appended to it, in order.
std::vector<ToolEvent> events(std::string_view text, std::optional<std::string_view> sessionHint, bool onlyCommands,
                              std::vector<ToolResult>* results = nullptr);

// Reads a file from byte `from` up to byte `to` in pieces of at most `chunkBytes`, handing
// each piece of whole lines to `visit`; a piece without any line feed that fills a whole
// chunk is handed over whole, so one endless line cannot stall the reader, and an unfinished
// last line is left for the next read. Memory stays at one piece whatever was appended. The
// position reached (just after the last byte handed over), or none when nothing could be read.
std::optional<uint64_t> readLines(const std::string& path, uint64_t from, uint64_t to, size_t chunkBytes,
                                  const std::function<void(std::string_view)>& visit);

// The project folders of Claude Code's projects folder, each once: a folder reachable under
// two names (a link inside the projects folder) is given by the name that is not a link.
std::vector<std::string> projectFolders(const std::string& projectsDir);

// The size of a transcript, 0 when it cannot be read: a cache entry kept at size 0 then stays
// in use for as long as the size cannot be read.
uint64_t size(const std::string& path);

// The last at most `maxBytes` bytes of a file starting at a line boundary, invalid UTF-8
// replaced. When the window starts inside the file its cut first line is dropped; none when
// the file cannot be read, is empty, or the window holds no line feed.
std::optional<std::string> tail(const std::string& path, size_t maxBytes);

// The model of the last assistant message in `text` (normally a transcript's tail): the value
// of its last "model" key that begins with claude-; none when there is none or it is cut off.
std::optional<std::string> lastModel(std::string_view text);

// A transcript time stamp: ISO 8601 with or without fractional seconds, "Z" or an offset.
std::optional<Instant> date(std::string_view text);
// The same for a JSON value; anything but a string gives none.
std::optional<Instant> date(const nlohmann::json& value);

// The two accepted forms on their own: with a fraction of a second, and without one.
std::optional<Instant> iso(std::string_view text);
std::optional<Instant> isoWhole(std::string_view text);

} // namespace Transcript

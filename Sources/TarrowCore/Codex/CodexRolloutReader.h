#pragma once
// Reads the new lines of one Codex rollout file: the session's facts, token use in
// 10-minute buckets, tool calls with their ends, and rate-limit readings.
//
// Most lines of a rollout (messages, reasoning, tool definitions, command output) are of
// no interest and many are long. Every line is classified by a byte search for a fixed
// "type" marker in its first 200 bytes before anything is decoded; only marked lines are
// parsed, and output lines, which can be very long, are never parsed at all.
//
// Pure computation over bytes: no file, no lock, no store. One reader per file and
// refresh, fed the file's new bytes in chunks of whole lines.

#include "Codex/CodexLimits.h"
#include "Codex/CodexSession.h"
#include "Hooks/ToolEvent.h"
#include "Usage/UsageTables.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CodexRolloutReader {
    enum class Kind {
        sessionMeta,
        turnContext,
        tokenUsage,
        tokenCount,
        toolCall,     // a custom tool call: code calling Codex's tools, or a patch
        functionCall, // a plain function call, such as "exec_command" with JSON arguments
        toolOutput,
        taskStarted,
        taskComplete,
    };
    struct Marker {
        std::string_view text;
        Kind kind;
    };
    // In search order: the first marker found in a line decides its kind.
    static const std::array<Marker, 10> kinds;

    // The end of a call as its output line tells it.
    struct End {
        Instant at;
        bool failed = false;
        bool operator==(const End&) const = default;
    };

    CodexSession session;             // the record being updated; id, path and offset set by the caller
    UsageTables::Buckets buckets;     // token use read by this reader
    std::vector<ToolEvent> commands;  // tool calls read, in reading order
    std::vector<CodexLimits> limits;  // rate-limit readings, in reading order
    std::map<std::string, End> ended; // call id → the latest output seen for it

    explicit CodexRolloutReader(CodexSession record) : session(std::move(record)) {}

    // Reads a buffer of whole lines (a last piece without a line feed counts as a line),
    // then closes every gathered call whose output has been seen.
    void read(std::string_view buffer);

    // The kind of a line from its first 200 bytes; none for a line of no interest.
    static std::optional<Kind> classify(std::string_view line);
    // The call id of an event id: the text before its first "#".
    static std::string callId(std::string_view eventId);
    // Adds five token counts into `into`, element by element.
    static void addCounts(TokenCounts& into, const TokenCounts& counts);
};

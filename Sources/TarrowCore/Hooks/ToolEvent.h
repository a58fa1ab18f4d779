#pragma once
// One tool call of an assistant session: a shell command, a file edit, a search, a
// sub-agent. Every source of tool calls (hook log, transcripts, Codex) produces it.

#include "Support/Instant.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

struct ToolEvent {
    enum class Source { history, hook };

    std::string id;
    std::string sessionId;
    std::string tool;
    std::string summary;  // one line, at most 400 characters
    Instant start;
    std::optional<Instant> end;  // absent while the call runs
    bool isError = false;
    bool isBackground = false;
    std::optional<std::string> filePath;
    std::optional<std::string> cwd;
    Source source = Source::history;

    bool isCommand() const;    // a shell command: "Bash" or Codex's "exec_command"
    bool changesFile() const;  // "Edit", "Write", "MultiEdit", "NotebookEdit", "apply_patch"
    // Seconds from start to end; none while the call runs.
    std::optional<double> duration() const;

    // The stored JSON form: keys in field order, instants as seconds since 2001, absent
    // optionals left out, "source" as "history" or "hook".
    std::string json() const;
    // Reads the stored form; none when a required key is missing or of the wrong type.
    static std::optional<ToolEvent> fromJson(const nlohmann::json& object);
    static std::optional<ToolEvent> fromJsonText(std::string_view text);

    struct Summary {
        std::string summary;
        std::optional<std::string> file;  // as the input names it, not shortened
    };
    // The one-line summary and the file of a call, from its input object.
    static Summary summarize(std::string_view tool, const nlohmann::json& input);
    // The display form of a tool name: "mcp__github__create_issue" → "github · create_issue".
    static std::string prettyTool(std::string_view name);

    static constexpr size_t summaryLimit = 400;

    bool operator==(const ToolEvent&) const = default;
};

std::string_view toString(ToolEvent::Source source);
std::optional<ToolEvent::Source> toolEventSource(std::string_view text);

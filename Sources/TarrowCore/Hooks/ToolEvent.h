#pragma once
// One tool call of an assistant session: a shell command, a file edit, a search, a
// sub-agent. Every source of tool calls (hook log, transcripts, Codex) produces it.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct ToolEvent {
    enum class Source { history, hook };

    std::string id;
    std::string sessionId;
    std::string tool;
    std::string summary; // one line, at most 400 characters
    Instant start;
    std::optional<Instant> end; // absent while the call runs
    bool isError = false;
    bool isBackground = false;
    std::optional<std::string> filePath;
    std::optional<std::string> cwd;
    Source source = Source::history;

    bool isCommand() const;   // a shell command: "Bash" or Codex's "exec_command"
    bool changesFile() const; // "Edit", "Write", "MultiEdit", "NotebookEdit", "apply_patch"
    // Seconds from start to end; none while the call runs.
    std::optional<double> duration() const;

    // The stored JSON form. "end", "filePath" and "cwd" are taken when they hold a value of
    // their type, and left out otherwise.
    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("id", &ToolEvent::id, required);
        field("sessionId", &ToolEvent::sessionId, required);
        field("tool", &ToolEvent::tool, required);
        field("summary", &ToolEvent::summary, required);
        field("start", &ToolEvent::start, required);
        field("end", &ToolEvent::end, lenient);
        field("isError", &ToolEvent::isError, required);
        field("isBackground", &ToolEvent::isBackground, required);
        field("filePath", &ToolEvent::filePath, lenient);
        field("cwd", &ToolEvent::cwd, lenient);
        field("source", &ToolEvent::source, required);
    }
    std::string json() const;
    // None when a required key is missing or of the wrong type.
    static std::optional<ToolEvent> fromJson(const nlohmann::json& object);
    static std::optional<ToolEvent> fromJsonText(std::string_view text);

    struct Summary {
        std::string summary;
        std::optional<std::string> file; // as the input names it, not shortened
    };
    // The one-line summary and the file of a call, from its input object.
    static Summary summarize(std::string_view tool, const nlohmann::json& input);
    // The display form of a tool name: "mcp__github__create_issue" → "github · create_issue".
    static std::string prettyTool(std::string_view name);

    static constexpr size_t summaryLimit = 400;

    bool operator==(const ToolEvent&) const = default;
};

template <>
struct StoredJson::EnumNames<ToolEvent::Source> {
    static constexpr std::array<std::pair<ToolEvent::Source, std::string_view>, 2> names = {
        {{ToolEvent::Source::history, "history"}, {ToolEvent::Source::hook, "hook"}}};
};

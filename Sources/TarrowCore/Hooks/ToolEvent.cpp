/*
 * Builds the short text that describes a tool call, and converts events to and from their stored
 * JSON. summarize() finds the file first, because summaryText() needs it for the file tools, then
 * cuts the chosen text to one line and the length limit. An empty or non-text value counts as
 * absent, and the summary then falls back to another key, a fixed word, the tool's name or
 * nothing.
 */
#include "Hooks/ToolEvent.h"

#include "Support/ClaudePaths.h"
#include "Support/StoredJson.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <array>

namespace {

using json = nlohmann::json;

// The input's text for `key` when it is text and not empty.
std::optional<std::string> nonEmptyText(const json& input, const char* key) {
    if (!input.is_object()) return std::nullopt;
    auto found = input.find(key);
    if (found == input.end() || !found->is_string()) return std::nullopt;
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
}

// The separator appears only between two present parts: "Explore" and "Find usages" with ": " give
// "Explore: Find usages", while "Explore" alone stays as it is.
std::string joinPresent(const std::optional<std::string>& a, const std::optional<std::string>& b,
                        std::string_view separator) {
    if (a && b) return *a + std::string(separator) + *b;
    if (a) return *a;
    if (b) return *b;
    return {};
}

// `file` is the path summarize() has already picked from the input. The result may hold several
// lines or be empty; the caller does the cutting.
std::string summaryText(std::string_view tool, const json& input, const std::optional<std::string>& file) {
    auto s = [&](const char* key) { return nonEmptyText(input, key); };
    if (tool == "Bash") return s("command").value_or("command");
    if (tool == "Read" || tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit")
        return file ? Folder::shortPath(*file) : std::string(tool);
    if (tool == "Grep") {
        auto path = s("path");
        std::optional<std::string> where;
        if (path) where = "in " + Folder::shortPath(*path);
        return joinPresent(s("pattern"), where, " ");
    }
    if (tool == "Glob") return s("pattern").value_or("files");
    if (tool == "Agent" || tool == "Task") return joinPresent(s("subagent_type"), s("description"), ": ");
    if (tool == "WebFetch") return s("url").value_or("page");
    if (tool == "WebSearch") return s("query").value_or("search");
    if (tool == "Skill") return s("skill").value_or("skill");
    if (tool == "Monitor") {
        if (auto d = s("description")) return *d;
        return s("command").value_or("watching");
    }
    // The order is the priority for tools not named above: an input with both "query" and "title"
    // is summarised by its title.
    static constexpr std::array<const char*, 11> fallbackKeys = {
        "description", "summary", "title", "prompt", "query", "command", "path", "url", "pattern", "name", "message"};
    for (const char* key : fallbackKeys)
        if (auto text = s(key)) return *text;
    return {};
}

// The first non-empty line; the text itself when it has none.
std::string_view firstLine(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // An empty line has end equal to start and is passed over: in "\n\nls\npwd" start goes 0,
        // 1, 2 and the result is "ls".
        if (end > start) return text.substr(start, end - start);
        start = end + 1;
    }
    return text;
}

} // namespace

bool ToolEvent::isCommand() const { return tool == "Bash" || tool == "exec_command"; }

bool ToolEvent::changesFile() const {
    return tool == "Edit" || tool == "Write" || tool == "MultiEdit" || tool == "NotebookEdit" || tool == "apply_patch";
}

std::optional<double> ToolEvent::duration() const {
    if (!end) return std::nullopt;
    return *end - start;
}

std::string ToolEvent::json() const { return StoredJson::encode(*this); }

std::optional<ToolEvent> ToolEvent::fromJson(const nlohmann::json& object) {
    return StoredJson::decode<ToolEvent>(object);
}

std::optional<ToolEvent> ToolEvent::fromJsonText(std::string_view text) {
    return StoredJson::decodeText<ToolEvent>(text);
}

ToolEvent::Summary ToolEvent::summarize(std::string_view tool, const nlohmann::json& input) {
    Summary out;
    out.file = nonEmptyText(input, "file_path");
    // "notebook_path" counts only when "file_path" gave no text.
    if (!out.file) out.file = nonEmptyText(input, "notebook_path");
    std::string text = summaryText(tool, input, out.file);
    // The line is picked before the cut, so leading empty lines use up none of the limit.
    out.summary = std::string(Text::prefix(firstLine(text), summaryLimit));
    return out;
}

// Names without the prefix come back unchanged. Otherwise the rest is split at double underscores
// only, so the single one in "create_issue" stays.
std::string ToolEvent::prettyTool(std::string_view name) {
    constexpr std::string_view prefix = "mcp__";
    if (name.substr(0, prefix.size()) != prefix) return std::string(name);
    name.remove_prefix(prefix.size());
    std::string out;
    while (true) {
        size_t separator = name.find("__");
        // For the last part `separator` is npos, and substr then takes all that is left.
        out += name.substr(0, separator);
        if (separator == std::string_view::npos) break;
        out += " \u00B7 ";
        name.remove_prefix(separator + 2);
    }
    return out;
}

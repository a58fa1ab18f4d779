/*
 * Finds shell commands, patched files and image generations in the text of a Codex call and turns
 * them into tool events. Code-form input goes through events, which reads commands with
 * execCommands and paths with patchedFiles; JSON function calls enter at functionEvents, and bare
 * patches at patchEvents. These routes meet in addCommand and addPatchedFiles, which fill the
 * shared fields through baseEvent. Nothing is kept between calls, so the same input with the same
 * call id gives the same event ids.
 */
#include "Codex/CodexToolCalls.h"

#include "Support/ClaudePaths.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace CodexToolCalls {

namespace {

constexpr std::string_view execCall = "tools.exec_command(";
constexpr std::string_view patchCall = "tools.apply_patch(";
constexpr std::string_view imageCall = "tools.image_gen__imagegen(";
constexpr std::array<std::string_view, 2> patchHeaders = {"*** Add File: ", "*** Update File: "};
// How far after `tools.exec_command(` its fields are looked for.
constexpr size_t fieldWindow = 4000;

// ASCII only: a byte of a multi-byte UTF-8 character counts as a word boundary.
bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A fixed ASCII set rather than std::isspace, which depends on the locale and is undefined for the
// negative values a signed char can hold.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

size_t skipSpaces(std::string_view text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Where the quoted value of `name` opens (the index of its quote), when `name` stands at
// `at` as a whole word followed by an optional closing quote of the key, a colon and a quote.
std::optional<size_t> valueQuote(std::string_view text, std::string_view name, size_t at) {
    // Only the left side needs this test; on the right the colon check rejects longer words. For
    // "cmd", `mycmd:` fails here and `cmdline:` fails at the colon.
    if (at > 0 && isWordByte(text[at - 1])) return std::nullopt;
    size_t next = at + name.size();
    // In `{"cmd": "ls"}` the name stands at 2, its key's closing quote at 5, the colon at 6, and
    // the returned opening quote is at 8. A bare `cmd: "ls"` just skips this step.
    if (next < text.size() && (text[next] == '"' || text[next] == '\'')) ++next;
    next = skipSpaces(text, next);
    if (next >= text.size() || text[next] != ':') return std::nullopt;
    next = skipSpaces(text, next + 1);
    if (next >= text.size() || (text[next] != '"' && text[next] != '\'' && text[next] != '`')) return std::nullopt;
    return next;
}

// The value from its opening quote to the matching closing one, escapes resolved.
std::optional<std::string> quotedValue(std::string_view text, size_t quote) {
    // The quote that opened the value is the one that closes it, so the other two kinds are
    // ordinary characters inside: "echo 'a'" is read whole. `quote` must be a valid index into
    // `text`.
    const char closing = text[quote];
    std::string value;
    for (size_t i = quote + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            // Stepping onto the escaped character here keeps an escaped quote from ending the
            // value. A backslash as the last byte means the text was cut off, so there is no
            // value.
            if (++i >= text.size()) return std::nullopt;
            char escaped = text[i];
            value += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        } else if (c == closing) {
            return value;
        } else {
            value += c;
        }
    }
    // Without a closing quote the value is incomplete, and half a command is not returned as if it
    // were whole.
    return std::nullopt;
}

// The first non-empty line of a command, cut to the summary length.
std::string commandSummary(std::string_view cmd) {
    auto lines = Text::split(cmd, '\n');
    std::string_view line = lines.empty() ? cmd : lines.front();
    return std::string(Text::prefix(line, ToolEvent::summaryLimit));
}

// Sets what the event kinds have in common. `end` and `filePath` are left alone for the caller to
// set, and `cwd` starts as the session's folder.
ToolEvent baseEvent(std::string id, std::string tool, std::string summary, const CodexSession& session, Instant at) {
    ToolEvent event;
    event.id = std::move(id);
    event.sessionId = session.id;
    event.tool = std::move(tool);
    event.summary = std::move(summary);
    event.start = at;
    event.cwd = session.cwd;
    event.source = ToolEvent::Source::history;
    return event;
}

// `index` is the command's position within its call and keeps ids apart: the second command of
// call "c1" becomes "c1#1".
void addCommand(std::vector<ToolEvent>& events, const Command& command, size_t index, const std::string& callId,
                const CodexSession& session, Instant at) {
    auto event =
        baseEvent(callId + "#" + std::to_string(index), "exec_command", commandSummary(command.cmd), session, at);
    // A folder named by the command itself wins over the session's folder set in baseEvent.
    if (command.workdir) event.cwd = command.workdir;
    events.push_back(std::move(event));
}

void addPatchedFiles(std::vector<ToolEvent>& events, const std::vector<std::string>& paths, const std::string& callId,
                     const CodexSession& session, Instant at) {
    // The "p" in the id keeps the first file, "c1#p0", apart from the first command, "c1#0", since
    // one piece of code may hold both.
    for (size_t j = 0; j < paths.size(); ++j) {
        auto event =
            baseEvent(callId + "#p" + std::to_string(j), "apply_patch", Folder::shortPath(paths[j]), session, at);
        // A patched file gets the same instant as start and end, unlike a command, whose end is
        // not set here. The summary holds the shortened path, `filePath` the path as the patch
        // wrote it.
        event.end = at;
        event.filePath = paths[j];
        events.push_back(std::move(event));
    }
}

} // namespace

std::optional<std::string> stringField(std::string_view name, std::string_view text) {
    // An empty name is found at every position, so the value of some other field could be
    // returned.
    if (name.empty()) return std::nullopt;
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        // The first place that has the form of a field decides. If its value is never closed the
        // result is empty, and later places are not tried.
        if (auto quote = valueQuote(text, name, at)) return quotedValue(text, *quote);
    }
    return std::nullopt;
}

std::vector<Command> execCommands(std::string_view code) {
    std::vector<Command> commands;
    for (size_t at = code.find(execCall); at != std::string_view::npos; at = code.find(execCall, at)) {
        // Moving past the call text before anything else makes the loop advance even when the
        // `continue` below skips a call without a readable "cmd".
        at += execCall.size();
        // The search for fields stops at the window's end, so a value whose closing quote lies
        // beyond it counts as missing.
        std::string_view window = Text::prefix(code.substr(at), fieldWindow);
        auto cmd = stringField("cmd", window);
        if (!cmd) continue;
        commands.push_back({std::move(*cmd), stringField("workdir", window)});
    }
    return commands;
}

std::vector<std::string> filesInPatch(std::string_view patch) {
    std::vector<std::string> paths;
    for (std::string_view header : patchHeaders) {
        for (size_t at = patch.find(header); at != std::string_view::npos; at = patch.find(header, at)) {
            at += header.size();
            // A path ends at a real line break or at a backslash. The second serves patches still
            // inside a string literal, where the break is written as backslash and n: `*** Add
            // File: a.txt\n+x` gives "a.txt".
            size_t end = patch.find_first_of("\n\\", at);
            if (end == std::string_view::npos) end = patch.size();
            std::string path(Text::trimmed(patch.substr(at, end - at), " \t"));
            at = end;
            // A linear search keeps the order of first appearance. A path named under both headers
            // keeps its place among the added files, because that header is scanned first.
            if (!path.empty() && std::find(paths.begin(), paths.end(), path) == paths.end())
                paths.push_back(std::move(path));
        }
    }
    return paths;
}

std::vector<std::string> patchedFiles(std::string_view code) {
    // Header lines count only when the code calls the patch tool; a command that merely prints
    // such a line gives no files.
    if (code.find(patchCall) == std::string_view::npos) return {};
    return filesInPatch(code);
}

std::vector<ToolEvent> events(std::string_view code, const std::string& callId, const CodexSession& session,
                              Instant at) {
    std::vector<ToolEvent> found;
    auto commands = execCommands(code);
    // `i` counts the commands that were read, not the calls in the code, so a call without a
    // readable "cmd" leaves no gap in the ids.
    for (size_t i = 0; i < commands.size(); ++i) addCommand(found, commands[i], i, callId, session, at);
    addPatchedFiles(found, patchedFiles(code), callId, session, at);
    if (code.find(imageCall) != std::string_view::npos)
        found.push_back(baseEvent(callId + "#img", "image_gen", "Generated an image", session, at));
    return found;
}

std::vector<ToolEvent> patchEvents(std::string_view patch, const std::string& callId, const CodexSession& session,
                                   Instant at) {
    std::vector<ToolEvent> found;
    addPatchedFiles(found, filesInPatch(patch), callId, session, at);
    return found;
}

std::vector<ToolEvent> functionEvents(std::string_view name, std::string_view arguments, const std::string& callId,
                                      const CodexSession& session, Instant at) {
    if (name != "exec_command" && name != "apply_patch") return {};
    // With exceptions off, malformed JSON gives a discarded value. That is not an object, so the
    // lambda below returns nothing for any key instead of throwing.
    auto parsed = nlohmann::json::parse(arguments, nullptr, false);
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!parsed.is_object()) return std::nullopt;
        auto found = parsed.find(key);
        if (found == parsed.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    std::vector<ToolEvent> found;
    if (name == "exec_command") {
        // A function call holds at most one command, hence the fixed index 0. Without a text "cmd"
        // the result is empty.
        if (auto cmd = text("cmd")) addCommand(found, {*cmd, text("workdir")}, 0, callId, session, at);
        return found;
    }
    // The patch is the "input" member; a model may also send the patch text bare.
    auto patch = text("input");
    // The view points into `patch`, which lives until the call returns, and the events hold their
    // own copies of the paths. Arguments without a text "input" are scanned as they stand.
    return patchEvents(patch ? std::string_view(*patch) : arguments, callId, session, at);
}

} // namespace CodexToolCalls

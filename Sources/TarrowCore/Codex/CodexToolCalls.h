#pragma once
// The tool calls of a Codex session as tool events. Codex writes a shell command in two
// shapes, depending on the model: a "custom_tool_call" whose input is a short program
// calling `tools.exec_command({cmd, workdir})` and `tools.apply_patch(…)`, and a plain
// "function_call" named "exec_command" or "apply_patch" whose arguments are JSON text.
// Both become the same events. The program is never run or parsed as a program: the
// known call texts are found by plain search and the quoted values after them are read.

#include "Codex/CodexSession.h"
#include "Hooks/ToolEvent.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CodexToolCalls {

struct Command {
    std::string cmd;
    std::optional<std::string> workdir;
    bool operator==(const Command&) const = default;
};

// The events of one code-form call, ids "<call>#<n>" for commands, "<call>#p<n>" for
// patched files and "<call>#img" for an image generation, in that order.
std::vector<ToolEvent> events(std::string_view code, const std::string& callId, const CodexSession& session,
                              Instant at);
// The events of one plain function call (`name` "exec_command" or "apply_patch",
// `arguments` its JSON text); other functions give none.
std::vector<ToolEvent> functionEvents(std::string_view name, std::string_view arguments, const std::string& callId,
                                      const CodexSession& session, Instant at);
// The events of a patch given as it is (a custom "apply_patch" call's input).
std::vector<ToolEvent> patchEvents(std::string_view patch, const std::string& callId, const CodexSession& session,
                                   Instant at);

// Every `tools.exec_command(` of the code with its "cmd" and "workdir", in order.
std::vector<Command> execCommands(std::string_view code);
// The files a `tools.apply_patch(` of the code adds or updates, without repeats.
std::vector<std::string> patchedFiles(std::string_view code);
// The files a patch text adds or updates, without repeats: first the added, then the
// updated ones, each in order. Deleted and moved files are not read.
std::vector<std::string> filesInPatch(std::string_view patch);
// The quoted value of the first `name: "…"` in `text`: the name a whole word, bare or
// quoted, the value in double, single or back quotes with backslash escapes.
std::optional<std::string> stringField(std::string_view name, std::string_view text);

} // namespace CodexToolCalls

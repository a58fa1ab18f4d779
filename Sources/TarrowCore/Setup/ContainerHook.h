#pragma once
// The dev-container hook: hook entries in a project's own Claude Code settings
// (.claude/settings.local.json) and small recorder scripts in .claude/tarrow. Inside a
// dev container that works on the project, every hook event appends one raw line to
// .claude/tarrow/events.jsonl, which the app reads from the project folder on the host.
// On the host the scripts record nothing: Tarrow's own hook sees those sessions.

#include "Setup/HookInstaller.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ContainerHook {

// The hook command: runs the project's hook.sh, always exits 0. Hook objects with exactly
// this command are the hook's own; every other one is the user's.
inline constexpr std::string_view command = R"(sh "${CLAUDE_PROJECT_DIR:-.}/.claude/tarrow/hook.sh"; exit 0)";
inline constexpr std::array<std::string_view, 6> events = {"SessionStart", "SessionEnd", "UserPromptSubmit",
                                                           "Stop",         "PreToolUse", "PostToolUse"};
// The tool-input keys the recorders keep: those the app's summaries and records read.
inline constexpr std::array<std::string_view, 16> keptInput = {
    "command", "file_path", "notebook_path", "pattern", "path",   "subagent_type", "description", "url",
    "query",   "skill",     "summary",       "title",   "prompt", "name",          "message",     "run_in_background"};
// The files whose presence means "inside a container"; the environment variable
// TARROW_CONTAINER_MARKERS, a blank-separated list of paths, replaces them (for tests).
inline constexpr std::string_view containerMarkers = "/.dockerenv /run/.containerenv";

std::string settingsFile(const std::string& project); // project/.claude/settings.local.json
std::string dir(const std::string& project);          // project/.claude/tarrow
std::string log(const std::string& project);          // project/.claude/tarrow/events.jsonl

// What `install` adds, six lines for the confirmation.
std::string preview(const std::string& project);

// `keptAside`, in install and remove, is told where a file the edit keeps aside beside the
// settings is kept (`HookInstaller::SettingsEdit::keptAside`), to leave the user a notice.
// `seen`, in each of the operations below, is the project folder's real path when the app first
// saw it (none: its real path now). A project folder that leads elsewhere now has been made a
// link since, which a container that can write the project's parent could plant: the
// operations refuse it (a UserError), and open the project from that real path one name at a
// time, never through a link.

// Writes the scripts, then adds one own entry per event to the settings
// (`HookInstaller::addOwnHooks`, through `HookInstaller::editSettingsFile`: a link is never
// followed, a file of zero bytes that nothing has touched for a while counts as {}, another
// user's file is not saved, a new file ends without a line feed). Everything is written in
// .claude held open, so a folder swapped for a link meanwhile leads nowhere else. Throws
// HookInstaller::Failure for the settings file, or a UserError for the folders and scripts; a
// hook folder it made goes again then.
void install(const std::string& project, const std::optional<std::string>& seen = std::nullopt,
             const std::function<void(const std::string& sentence)>& keptAside = {});
// Takes the own hook objects out of the settings (`HookInstaller::takeOwnHooksOut`) and
// deletes the hook folder, never through a link, in .claude held open. A .claude that is a link
// throws a UserError before anything is done; HookInstaller::Failure leaves the folder.
void remove(const std::string& project, const std::optional<std::string>& seen = std::nullopt,
            const std::function<void(const std::string& sentence)>& keptAside = {});
// An own hook object is in one of the hook's events. Never throws.
bool isInstalled(const std::string& project, const std::optional<std::string>& seen = std::nullopt);

// The settings object: empty when the file is missing or empty. Only a regular file no larger
// than HookInstaller::maxSettingsBytes is read, never through a link (the project folder is
// shared with the container); whose it is does not matter for reading. Throws
// HookInstaller::Failure (of kind unreadable), or a UserError for a project that leads
// elsewhere than `seen`.
HookInstaller::SettingsJson readSettings(const std::string& project,
                                         const std::optional<std::string>& seen = std::nullopt);
// The list sorted and written as compact JSON.
std::string jsonArray(std::vector<std::string> items);

const std::string& shellScript();
const std::string& nodeScript();
const std::string& pythonScript();

} // namespace ContainerHook

#include "Setup/ContainerHook.h"
#include "Hooks/BackgroundTools.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Setup/HookInstaller.h"
#include "Support/UserError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ContainerHook {

namespace {

using json = HookInstaller::SettingsJson;

// Only the command install writes is ours: a user's command that runs the same script stays
// the user's. `hookFolder` is the hook folder held open, when there is one.
HookInstaller::OwnHooks ownHooks(const Removal::Folder* hookFolder) {
    return {events, std::string(command), [](std::string_view text) { return text == command; },
            hookFolder && hookFolder->isOpen() ? hookFolder->entryPath("kept-empty.json") : std::string()};
}

// The settings edit for a file in `claude`, the project's .claude folder held open: the
// container can write the project and swap a folder for a link at any moment.
HookInstaller::SettingsEdit projectEdit(const Removal::Folder& claude,
                                        const std::function<void(const std::string&)>& keptAside) {
    HookInstaller::SettingsEdit settingsEdit;
    settingsEdit.keptAside = keptAside;
    settingsEdit.followLinks = false;
    settingsEdit.heldFolder = &claude;
    settingsEdit.emptyIsObject = true;
    settingsEdit.finalLineFeed = false;
    return settingsEdit;
}

std::vector<std::string> texts(const auto& list) { return std::vector<std::string>(list.begin(), list.end()); }

// The reason a folder on the hook's way cannot be used, said of a link as what it is.
std::string whyNotAFolder(int error) {
    return error == ELOOP ? "it’s a link, and a link in a project folder is never followed" : std::strerror(error);
}

// The project folder is shared with code in the container: a link planted where a folder
// is expected would send the scripts, or their removal, elsewhere.
void refuseLink(const std::string& path, std::string_view what) {
    auto item = Files::linkInfo(path);
    if (item && !item->isDirectory)
        throw UserError::because(std::string(what) + path, whyNotAFolder(item->isSymlink ? ELOOP : ENOTDIR));
}

// The folder `relative` (".claude", ".claude/tarrow") of the project, held open: opened one
// name at a time from the project's real path, never through a link, so what the hook writes or
// removes stays in the folder checked even when the container swaps one for a link meanwhile.
// That real path is the one the app first saw (`seen`), when it has one: a project folder that
// leads elsewhere now was made a link since, which a container that can write the project's
// parent could do, and is refused with `what`. Made when missing and `create` (the project
// folder too: it is the user's, outside the container's reach); closed (error() set) when it
// cannot be opened.
Removal::Folder heldFolder(const std::string& project, const std::optional<std::string>& seen,
                           const std::string& relative, bool create, std::string_view what) {
    if (create) Files::makeDirectories(project);
    const std::optional<std::string> now = Files::realPath(project);
    if (seen && now && *now != *seen)
        throw UserError::because(std::string(what) + project,
                                 "it has become a link to " + *now +
                                     " since Tarrow first saw it, and a link in a project folder is never followed");
    const Removal::Folder projectFolder(seen ? *seen : now.value_or(project));
    return Removal::Folder(projectFolder, relative, create);
}

// Removes the hook folder without following a link on the way.
void removeHookFolder(const Removal::Folder& claude) {
    if (claude.isOpen()) Removal::removeEntry(claude, "tarrow");
}

void writeScript(const Removal::Folder& folder, const std::string& shownFolder, const std::string& name,
                 const std::string& content) {
    if (auto error = Files::writeAtomically(folder.entryPath(name), content, 0644))
        throw UserError::because("Couldn’t save " + shownFolder + "/" + name, *error);
}

} // namespace

std::string settingsFile(const std::string& project) { return project + "/.claude/settings.local.json"; }
std::string dir(const std::string& project) { return project + "/.claude/tarrow"; }
std::string log(const std::string& project) { return dir(project) + "/events.jsonl"; }

std::string preview(const std::string& project) {
    std::string first = settingsFile(project);
    const std::string prefix = project + "/";
    for (size_t at; (at = first.find(prefix)) != std::string::npos;) first.erase(at, prefix.size());
    std::string eventList;
    for (auto event : events) eventList += (eventList.empty() ? "" : ", ") + std::string(event);
    return first + "\n  adds a hook for " + eventList +
           "\n.claude/tarrow/hook.sh, record.js, record.py"
           "\n  writes one line per tool call to .claude/tarrow/events.jsonl"
           "\n.claude/tarrow/.gitignore"
           "\n  keeps the folder out of git";
}

std::string jsonArray(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return json(items).dump(-1, ' ', false, json::error_handler_t::replace);
}

json readSettings(const std::string& project, const std::optional<std::string>& seen) {
    const std::string path = settingsFile(project);
    if (!Files::linkInfo(path)) return json::object();
    const Removal::Folder claude = heldFolder(project, seen, ".claude", false, "Couldn’t read the hook in ");
    if (!claude.isOpen()) throw HookInstaller::Failure::unreadable(path);
    // Never through a link, never waiting on a FIFO; a file of the container's user too.
    auto bytes = HookInstaller::readUnfollowed(claude.entryPath("settings.local.json"), path);
    if (!bytes || bytes->empty()) return json::object();
    auto parsed = HookInstaller::parseSettings(*bytes);
    if (!parsed) throw HookInstaller::Failure::unreadable(path);
    return std::move(*parsed);
}

void install(const std::string& project, const std::optional<std::string>& seen,
             const std::function<void(const std::string&)>& keptAside) {
    constexpr std::string_view what = "Couldn’t set up the hook in ";
    refuseLink(project + "/.claude", what);
    refuseLink(dir(project), what);
    const std::string folder = dir(project);
    // A refused install leaves no scripts that nothing runs.
    const bool made = !Files::linkInfo(folder);
    const Removal::Folder claude = heldFolder(project, seen, ".claude", true, what);
    if (!claude.isOpen())
        throw UserError::because(std::string(what) + project + "/.claude", whyNotAFolder(claude.error()));
    const Removal::Folder hookFolder(claude, "tarrow", true);
    try {
        if (!hookFolder.isOpen())
            throw UserError::because("Couldn’t create " + folder, whyNotAFolder(hookFolder.error()));
        writeScript(hookFolder, folder, "hook.sh", shellScript());
        writeScript(hookFolder, folder, "record.js", nodeScript());
        writeScript(hookFolder, folder, "record.py", pythonScript());
        writeScript(hookFolder, folder, ".gitignore", "*\n");

        HookInstaller::SettingsEdit edit = projectEdit(claude, keptAside);
        edit.createMissing = true;
        HookInstaller::addOwnHooksToFile(settingsFile(project), ownHooks(&hookFolder), edit);
    } catch (...) {
        if (made) removeHookFolder(claude);
        throw;
    }
}

void remove(const std::string& project, const std::optional<std::string>& seen,
            const std::function<void(const std::string&)>& keptAside) {
    constexpr std::string_view what = "Couldn’t remove the hook from ";
    refuseLink(project + "/.claude", what);
    if (!Files::linkInfo(project + "/.claude")) return;
    const Removal::Folder claude = heldFolder(project, seen, ".claude", false, what);
    if (!claude.isOpen())
        throw UserError::because(std::string(what) + project + "/.claude", whyNotAFolder(claude.error()));
    const Removal::Folder hookFolder(claude, "tarrow", false);
    if (!Removal::isMissing(claude, "settings.local.json"))
        HookInstaller::takeOwnHooksOutOfFile(settingsFile(project), ownHooks(&hookFolder),
                                             projectEdit(claude, keptAside));
    removeHookFolder(claude);
}

bool isInstalled(const std::string& project, const std::optional<std::string>& seen) {
    try {
        return !HookInstaller::ownCommandsIn(readSettings(project, seen), ownHooks(nullptr)).empty();
    } catch (const std::exception&) {
        return false;
    }
}

const std::string& shellScript() {
    static const std::string script = std::string(R"SH(#!/bin/sh
# Tarrow? container hook: adds one line per tool call to events.jsonl beside it.
# Prints nothing and always exits 0, so it never changes what Claude does.
# Records only inside a container: on the host Tarrow's own hook sees the session.
inside=
for m in ${TARROW_CONTAINER_MARKERS:-)SH") +
                                      std::string(containerMarkers) + R"SH(}; do
  [ -e "$m" ] && inside=1
done
d=$(dirname "$0")
c=$(cat /etc/hostname 2>/dev/null)
if [ -z "$inside" ]; then
  cat >/dev/null 2>&1
elif command -v node >/dev/null 2>&1; then
  node "$d/record.js" "$c" >>"$d/events.jsonl" 2>/dev/null
elif command -v python3 >/dev/null 2>&1; then
  python3 "$d/record.py" "$c" >>"$d/events.jsonl" 2>/dev/null
else
  cat >/dev/null 2>&1
fi
exit 0
)SH";
    return script;
}

const std::string& nodeScript() {
    static const std::string script =
        "// Tarrow? container hook: the hook's input, trimmed to what the app shows.\n"
        "const keep = " +
        jsonArray(texts(keptInput)) +
        ";\n"
        "const background = " +
        jsonArray(texts(BackgroundTools::names())) + ";\n" +
        R"JS(let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  try {
    const h = JSON.parse(input);
    if (!h || typeof h !== 'object' || background.includes(h.tool_name)) return;
    const out = {
      t: Date.now(),
      ctr: process.argv[2] || '',
      hook_event_name: h.hook_event_name,
      session_id: h.session_id,
      cwd: h.cwd,
    };
    if (h.tool_name) {
      const given = h.tool_input && typeof h.tool_input === 'object' ? h.tool_input : {};
      const kept = {};
      for (const k of keep) {
        if (!Object.prototype.hasOwnProperty.call(given, k)) continue;
        const v = given[k];
        kept[k] = typeof v === 'string' ? v.slice(0, 400) : v;
      }
      out.tool_name = h.tool_name;
      out.tool_use_id = h.tool_use_id;
      out.tool_input = kept;
    }
    const r = h.tool_response;
    if (r && typeof r === 'object' && (r.is_error || r.interrupted)) out.tool_response = { is_error: true };
    process.stdout.write(JSON.stringify(out) + '\n');
  } catch (e) {
    // Never disturb the session.
  }
});
)JS";
    return script;
}

const std::string& pythonScript() {
    static const std::string script =
        "# Tarrow? container hook: the hook's input, trimmed to what the app shows.\n"
        "import json, sys, time\n"
        "keep = " +
        jsonArray(texts(keptInput)) +
        "\n"
        "background = " +
        jsonArray(texts(BackgroundTools::names())) + "\n" +
        R"PY(try:
    h = json.loads(sys.stdin.buffer.read())
    if h.get("tool_name") in background:
        sys.exit(0)
    out = {
        "t": int(time.time() * 1000),
        "ctr": sys.argv[1] if len(sys.argv) > 1 else "",
        "hook_event_name": h.get("hook_event_name"),
        "session_id": h.get("session_id"),
        "cwd": h.get("cwd"),
    }
    if h.get("tool_name"):
        given = h.get("tool_input", {})
        kept = {k: (v[:400] if isinstance(v, str) else v) for k, v in given.items() if k in keep}
        out["tool_name"] = h["tool_name"]
        out["tool_use_id"] = h.get("tool_use_id")
        out["tool_input"] = kept
    r = h.get("tool_response")
    if isinstance(r, dict) and (r.get("is_error") or r.get("interrupted")):
        out["tool_response"] = {"is_error": True}
    sys.stdout.write(json.dumps(out, separators=(",", ":")) + "\n")
except Exception:
    pass
)PY";
    return script;
}

} // namespace ContainerHook

#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Setup/Notices.h"
#include "Setup/SettingsTemporaries.h"
#include "Setup/SetupLock.h"
#include "Support/Text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

using json = HookInstaller::SettingsJson;

namespace HookInstaller {

namespace {

constexpr std::string_view commandTail = "; [ -x \"$h\" ] && \"$h\"; exit 0";

// The text of a shell word in single quotes ('\'' standing for a quote), or in double quotes
// with nothing the shell would expand; none for anything else.
std::optional<std::string> unquoted(std::string_view word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
        std::string_view inside = word.substr(1, word.size() - 2);
        if (inside.find_first_of("\"$`\\") != std::string_view::npos) return std::nullopt;
        return std::string(inside);
    }
    if (word.empty() || word.front() != '\'') return std::nullopt;
    std::string text;
    size_t at = 0;
    while (at < word.size()) {
        if (word[at] != '\'') return std::nullopt;
        size_t close = word.find('\'', at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        text.append(word.substr(at + 1, close - at - 1));
        at = close + 1;
        if (at == word.size()) break;
        if (!word.substr(at).starts_with("\\'")) return std::nullopt;
        text += '\'';
        at += 2;
    }
    return text;
}

// An absolute path whose last part is the program's name, as one whole word.
bool isProgramPath(std::string_view path) {
    return path.starts_with('/') && path.ends_with(marker) && path[path.size() - marker.size() - 1] == '/';
}

bool isOwnHook(const json& hook, const OwnHooks& own) {
    if (!hook.is_object()) return false;
    auto command = hook.find("command");
    return command != hook.end() && command->is_string() && own.isOwn(command->get_ref<const std::string&>());
}

// Takes our hook objects out of an event's entries. An entry goes only when that leaves its
// "hooks" empty; every other element, of whatever type, stays where it is. True when
// anything was taken out.
bool takeOwnHooksOutOf(json& entries, const OwnHooks& own) {
    bool changed = false;
    json kept = json::array();
    for (json& entry : entries) {
        auto inner = entry.is_object() ? entry.find("hooks") : entry.end();
        if (entry.is_object() && inner != entry.end() && inner->is_array()) {
            json hooks = json::array();
            for (json& hook : *inner)
                if (!isOwnHook(hook, own)) hooks.push_back(std::move(hook));
            if (hooks.size() != inner->size()) {
                changed = true;
                if (hooks.empty()) continue;
            }
            *inner = std::move(hooks);
        }
        kept.push_back(std::move(entry));
    }
    entries = std::move(kept);
    return changed;
}

OwnHooks ownHooks(const ClaudePaths& paths) {
    return {events, command(paths), isOwnCommand, paths.hookDir() + "/kept-empty.json"};
}

// An edit of settings.json, which tells where a file taken aside is kept until the user has
// read it.
SettingsEdit settingsEdit(const ClaudePaths& paths) {
    SettingsEdit edit;
    // As Claude Code reads it: a file left empty is {}, one emptied a moment ago another
    // program's save caught half-way.
    edit.emptyIsObject = true;
    edit.keptAside = [paths](const std::string& sentence) { Notices::add(paths, sentence); };
    return edit;
}

// What of the user's is empty where our entries go: "hooks", and our events.
std::vector<std::string> emptyOnes(const json& settings, const OwnHooks& own) {
    std::vector<std::string> empty;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return empty;
    if (hooks->empty()) empty.emplace_back("hooks");
    for (std::string_view event : own.events) {
        auto entries = hooks->find(std::string(event));
        if (entries != hooks->end() && entries->is_array() && entries->empty()) empty.emplace_back(event);
    }
    return empty;
}

// The names `emptyOnes` noted; none when there is no note or it is not one of ours.
std::vector<std::string> notedEmpty(const std::string& note) {
    std::vector<std::string> names;
    auto text = note.empty() ? std::nullopt : Files::read(note, 4096);
    json noted = text ? json::parse(*text, nullptr, false) : json();
    if (!noted.is_array()) return names;
    for (const json& name : noted)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

std::vector<std::string> ownCommands(const ClaudePaths& paths) {
    if (auto settings = readSettingsFile(paths.settingsFile())) return ownCommandsIn(*settings, ownHooks(paths));
    return {};
}

std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
    return out;
}

bool sameContents(const std::string& a, const std::string& b) {
    auto infoA = Files::info(a);
    auto infoB = Files::info(b);
    if (!infoA || !infoB || infoA->size != infoB->size) return false;
    auto bytesA = Files::read(a);
    auto bytesB = Files::read(b);
    return bytesA && bytesB && *bytesA == *bytesB;
}

// Puts a copy of `source` at `destination` in one rename, so a hook event never runs a
// half-written program. The error text, or none.
std::optional<std::string> placeProgram(const std::string& source, const std::string& destination) {
    auto bytes = Files::read(source);
    auto sourceInfo = Files::info(source);
    if (!bytes || !sourceInfo) return std::string("the app’s copy can’t be read");
    return Files::writeAtomically(destination, *bytes, sourceInfo->mode & 0777);
}

// Whether the program copy is already the app's program: the same bytes and permissions.
bool sameProgram(const std::string& source, const std::string& copy) {
    auto sourceInfo = Files::info(source);
    auto copyInfo = Files::linkInfo(copy);
    return sourceInfo && copyInfo && copyInfo->isRegular && copyInfo->mode == (sourceInfo->mode & 0777) &&
           sameContents(source, copy);
}

// The app's program written whole beside the program copy, which it replaces in one rename
// once the settings are saved; none when the copy is the same program already. Named as
// `writeAtomically` names its temporaries, so the tidy takes one a killed install left.
std::optional<std::string> stageProgram(const std::string& source, const std::string& copy) {
    if (sameProgram(source, copy)) return std::nullopt;
    auto bytes = Files::read(source);
    auto sourceInfo = Files::info(source);
    const std::string staged = copy + ".tmp-" + std::to_string(::getpid());
    ::unlink(staged.c_str()); // one a killed install left, its pid used again
    std::optional<std::string> error = bytes && sourceInfo ? Files::writeNew(staged, *bytes, sourceInfo->mode & 0777)
                                                           : std::string("the app’s copy can’t be read");
    if (error) throw UserError::because("Couldn’t copy the hook program to " + copy, *error);
    return staged;
}

void noteVersion(const std::optional<std::string>& version, const ClaudePaths& paths) {
    if (version) Files::writeAtomically(versionFile(paths), *version);
}

// Long past any edit: a temporary this old was left by an edit that was killed.
constexpr double staleAfterSeconds = 600;

// Takes away the program copies and version files that a killed install or refresh left
// half-written in the hook folder. Only old ones: another copy of the app may be writing one.
void tidyHookFolder(const ClaudePaths& paths) {
    const double now = Instant::now().seconds;
    for (const std::string& name : Files::list(paths.hookDir())) {
        if (!name.starts_with(std::string(marker) + ".tmp-") && !name.starts_with("version.tmp-")) continue;
        const std::string path = Files::join(paths.hookDir(), name);
        auto item = Files::linkInfo(path);
        if (item && item->isRegular && now - item->modified > staleAfterSeconds) ::unlink(path.c_str());
    }
}

json ownEntry(std::string_view event, const std::string& hookCommand) {
    json hook = json::object();
    hook["command"] = hookCommand;
    hook["type"] = "command";
    json entry = json::object();
    entry["hooks"] = json::array({hook});
    if (event.ends_with("ToolUse")) entry["matcher"] = "*";
    return entry;
}

// A value on one line with blanks inside braces, keys in the value's own order.
std::string oneLine(const json& value) {
    std::string out;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            out += (out.empty() ? "{ " : ", ") + json(key).dump() + ": " + oneLine(member);
        return out.empty() ? "{}" : out + " }";
    }
    if (value.is_array()) {
        for (const json& element : value) out += (out.empty() ? "[" : ", ") + oneLine(element);
        return out.empty() ? "[]" : out + "]";
    }
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string binary(const ClaudePaths& paths) { return paths.hookDir() + "/" + std::string(marker); }

std::string versionFile(const ClaudePaths& paths) { return paths.hookDir() + "/version"; }

std::string command(const ClaudePaths& paths) {
    return "h=" + shellQuoted(binary(paths)) + "; [ -x \"$h\" ] && \"$h\"; exit 0";
}

std::string preview(const ClaudePaths& paths) {
    // Built from the entries install writes, so the keys read in the file's order.
    const std::string hookCommand = command(paths);
    std::string lines = "\"hooks\": {";
    size_t widest = 0;
    for (std::string_view event : events) widest = std::max(widest, event.size());
    for (std::string_view event : events) {
        lines += "\n  \"" + std::string(event) + "\":" + std::string(widest - event.size() + 1, ' ');
        lines += oneLine(json::array({ownEntry(event, hookCommand)}));
        if (event != events.back()) lines += ',';
    }
    return lines + "\n}";
}

bool isOwnCommand(std::string_view command) {
    if (command.starts_with("h=") && command.ends_with(commandTail)) {
        auto path = unquoted(command.substr(2, command.size() - 2 - commandTail.size()));
        return path && isProgramPath(*path);
    }
    if (auto path = unquoted(command)) return isProgramPath(*path);
    return command.find_first_of(" \t\n;&|'\"") == std::string_view::npos && isProgramPath(command);
}

SettingsCheck checkSettings(const ClaudePaths& paths) {
    const std::string settingsPath = paths.settingsFile();
    SettingsCheck check;
    if (auto item = Files::linkInfo(settingsPath); item && item->isSymlink)
        check.linkTarget = resolveLinks(settingsPath);
    if (!Files::exists(settingsPath)) {
        check.state =
            Files::isDirectory(paths.configDir) ? SettingsCheck::State::missing : SettingsCheck::State::noClaudeFolder;
        return check;
    }
    // A FIFO or a device is never opened.
    auto item = Files::info(settingsPath);
    auto text = item && item->isRegular ? Files::read(settingsPath, maxSettingsBytes) : std::nullopt;
    if (!text) check.state = SettingsCheck::State::unreadable;
    // Empty, it is {} to Claude Code and to the install (once no save in place is under way).
    else if (text->empty() || parseSettings(*text)) check.state = SettingsCheck::State::readable;
    else check.state = SettingsCheck::State::invalid;
    return check;
}

bool isInstalled(const ClaudePaths& paths) { return !ownCommands(paths).empty(); }

std::optional<std::string> installedVersion(const ClaudePaths& paths) {
    auto text = Files::read(versionFile(paths));
    if (!text) return std::nullopt;
    std::string_view version = Text::trimmed(*text);
    if (version.empty()) return std::nullopt;
    return std::string(version);
}

namespace {

bool anyOther(const std::vector<std::string>& own, const std::string& current) {
    return std::any_of(own.begin(), own.end(), [&](const std::string& c) { return c != current; });
}

} // namespace

bool needsUpgrade(const ClaudePaths& paths) { return anyOther(ownCommands(paths), command(paths)); }

bool isCurrent(const ClaudePaths& paths, const std::string& hookSource) { return status(paths, hookSource).current; }

Status status(const ClaudePaths& paths, const std::optional<std::string>& hookSource) {
    const std::vector<std::string> own = ownCommands(paths);
    Status status;
    status.installed = !own.empty();
    if (!status.installed) return status;
    status.version = installedVersion(paths);
    status.current = hookSource && !anyOther(own, command(paths)) && sameContents(*hookSource, binary(paths));
    return status;
}

bool addOwnHooks(json& settings, const OwnHooks& own, const std::string& path) {
    auto found = settings.find("hooks");
    if (found != settings.end() && !found->is_object()) throw Failure::notHooks(path, "");
    if (found != settings.end())
        for (std::string_view event : own.events) {
            auto entries = found->find(std::string(event));
            if (entries != found->end() && !entries->is_array()) throw Failure::notHooks(path, std::string(event));
        }
    const json before = settings;
    json& hooks = settings["hooks"];
    if (hooks.is_null()) hooks = json::object();
    for (std::string_view event : own.events) {
        json& entries = hooks[std::string(event)];
        if (entries.is_null()) entries = json::array();
        takeOwnHooksOutOf(entries, own);
        entries.push_back(ownEntry(event, own.command));
    }
    return settings != before;
}

bool takeOwnHooksOut(json& settings, const OwnHooks& own, std::span<const std::string> keptEmpty) {
    const auto kept = [&](std::string_view name) {
        return std::find(keptEmpty.begin(), keptEmpty.end(), name) != keptEmpty.end();
    };
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return false;
    bool changed = false;
    for (std::string_view event : own.events) {
        auto entries = hooks->find(std::string(event));
        if (entries == hooks->end() || !entries->is_array() || !takeOwnHooksOutOf(*entries, own)) continue;
        changed = true;
        // An event the user left empty stays; one we emptied goes.
        if (entries->empty() && !kept(event)) hooks->erase(entries);
    }
    if (changed && hooks->empty() && !kept("hooks")) settings.erase(hooks);
    return changed;
}

SettingsEdited addOwnHooksToFile(const std::string& path, const OwnHooks& own, SettingsEdit edit) {
    std::vector<std::string> empty;
    bool oursBefore = false;
    edit.edit = [&](json& settings) {
        empty = emptyOnes(settings, own);
        oursBefore = !ownCommandsIn(settings, own).empty();
        return addOwnHooks(settings, own, path);
    };
    SettingsEdited edited = editSettingsFile(path, edit);
    if (edited.saved && !own.emptyNote.empty()) {
        // Installed over our own entries (an upgrade), what was empty before them still counts.
        if (oursBefore)
            for (std::string& name : notedEmpty(own.emptyNote))
                if (std::find(empty.begin(), empty.end(), name) == empty.end()) empty.push_back(std::move(name));
        if (empty.empty()) ::unlink(own.emptyNote.c_str());
        else Files::writeAtomically(own.emptyNote, json(empty).dump());
    }
    return edited;
}

SettingsEdited takeOwnHooksOutOfFile(const std::string& path, const OwnHooks& own, SettingsEdit edit) {
    const std::vector<std::string> keptEmpty = notedEmpty(own.emptyNote);
    edit.edit = [&](json& settings) { return takeOwnHooksOut(settings, own, keptEmpty); };
    SettingsEdited edited = editSettingsFile(path, edit);
    if (edited.saved && !own.emptyNote.empty()) ::unlink(own.emptyNote.c_str());
    return edited;
}

std::vector<std::string> ownCommandsIn(const json& settings, const OwnHooks& own) {
    std::vector<std::string> commands;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return commands;
    for (std::string_view event : own.events) {
        auto entries = hooks->find(std::string(event));
        if (entries == hooks->end() || !entries->is_array()) continue;
        for (const json& entry : *entries) {
            auto inner = entry.is_object() ? entry.find("hooks") : entry.end();
            if (!entry.is_object() || inner == entry.end() || !inner->is_array()) continue;
            for (const json& hook : *inner)
                if (isOwnHook(hook, own)) commands.push_back(hook["command"].get<std::string>());
        }
    }
    return commands;
}

std::optional<std::string> install(const ClaudePaths& paths, const std::string& hookSource, bool backup,
                                   const std::optional<std::string>& version, Instant now) {
    auto source = Files::info(hookSource);
    if (!source || !source->isRegular) throw Failure::noBinary();
    const SetupLock lock(paths);

    // The program is copied once the settings are checked, so a copy that fails changes
    // nothing, and takes the program copy's place only once they are saved, so settings we
    // could not save (found late: an immutable file, a read-only mount, another writer) leave
    // the working program copy and its version as they were.
    const std::string copy = binary(paths);
    std::optional<std::string> staged;
    SettingsEdit edit = settingsEdit(paths);
    edit.createMissing = true;
    if (backup) edit.backupAt = now;
    edit.checked = [&] {
        Files::makeDirectories(paths.hookDir());
        tidyHookFolder(paths);
        staged = stageProgram(hookSource, copy);
    };
    std::optional<std::string> made;
    try {
        made = addOwnHooksToFile(paths.settingsFile(), ownHooks(paths), edit).backup;
        if (staged && ::rename(staged->c_str(), copy.c_str()) != 0)
            throw UserError::because("Couldn’t copy the hook program to " + copy, std::strerror(errno));
    } catch (...) {
        if (staged) ::unlink(staged->c_str());
        throw;
    }
    if (staged) Files::syncFolder(paths.hookDir());
    if (installedVersion(paths) != version) {
        ::unlink(versionFile(paths).c_str());
        noteVersion(version, paths);
    }
    return made;
}

void upgrade(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
             Instant now) {
    if (needsUpgrade(paths)) install(paths, hookSource, true, version, now);
}

bool refreshProgram(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
                    std::vector<std::string>* keptAside) {
    const SetupLock lock(paths);
    // Run at every start: what killed edits left goes even when no edit follows.
    auto kept = SettingsTemporaries::tidyBeside(resolveLinks(paths.settingsFile()));
    for (const std::string& file : kept) Notices::add(paths, Notices::keptAside(file));
    if (keptAside) keptAside->insert(keptAside->end(), kept.begin(), kept.end());
    SettingsTemporaries::tidyConnectorFolder(Files::parent(paths.connectorFile()));
    tidyHookFolder(paths);
    const std::string copy = binary(paths);
    if (!isInstalled(paths) || !Files::exists(copy) || !Files::exists(hookSource)) return false;
    if (sameContents(hookSource, copy)) {
        if (version && version != installedVersion(paths)) Files::writeAtomically(versionFile(paths), *version);
        return false;
    }
    if (placeProgram(hookSource, copy)) return false;
    noteVersion(version, paths);
    return true;
}

std::optional<std::string> remove(const ClaudePaths& paths, Instant now) {
    const SetupLock lock(paths);
    SettingsEdit edit = settingsEdit(paths);
    edit.backupAt = now;
    return takeOwnHooksOutOfFile(paths.settingsFile(), ownHooks(paths), edit).backup;
}

SettingsEdited editSettings(const ClaudePaths& paths, const SettingsEdit& edit) {
    return editSettingsFile(paths.settingsFile(), edit);
}

} // namespace HookInstaller

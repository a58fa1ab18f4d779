#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Support/JsonNesting.h"
#include "Support/Text.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

using json = HookInstaller::SettingsJson;

namespace HookInstaller {

Failure::Failure(Kind kind, std::string path, const std::string& description)
    : UserError(description), kind_(kind), path_(std::move(path)) {}

Failure Failure::unreadable(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path + ". It may not be valid JSON; nothing was changed.");
}

Failure Failure::unwritable(const std::string& path) {
    return Failure(Kind::unwritable, path, "Couldn’t save " + path + ".");
}

Failure Failure::noBinary() { return Failure(Kind::noBinary, "", "The hook program is missing from the app."); }

namespace {

// A value that mixes objects with anything else counts as absent, like a value of the
// wrong type.
bool isArrayOfObjects(const json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_object(); });
}

std::vector<std::string> entryCommands(const json& entry) {
    std::vector<std::string> commands;
    auto hooks = entry.find("hooks");
    if (hooks == entry.end() || !isArrayOfObjects(*hooks)) return commands;
    for (const json& hook : *hooks) {
        auto command = hook.find("command");
        if (command != hook.end() && command->is_string()) commands.push_back(command->get<std::string>());
    }
    return commands;
}

bool mentionsMarker(const std::string& command) { return command.find(marker) != std::string::npos; }

bool isOwn(const json& entry) {
    auto commands = entryCommands(entry);
    return std::any_of(commands.begin(), commands.end(), mentionsMarker);
}

// Every command of every entry of every event.
std::vector<std::string> commandsIn(const json& settings) {
    std::vector<std::string> all;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return all;
    for (const json& entries : *hooks) {
        if (!isArrayOfObjects(entries)) continue;
        for (const json& entry : entries) {
            auto commands = entryCommands(entry);
            all.insert(all.end(), commands.begin(), commands.end());
        }
    }
    return all;
}

std::vector<std::string> ownCommands(const ClaudePaths& paths) {
    std::vector<std::string> own;
    if (auto settings = readSettingsFile(paths.settingsFile())) {
        for (auto& command : commandsIn(*settings))
            if (mentionsMarker(command)) own.push_back(std::move(command));
    }
    return own;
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

// The final file a chain of symbolic links leads to, which need not exist yet.
std::string resolveLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        auto item = Files::linkInfo(path);
        if (!item || !item->isSymlink) return path;
        char buffer[PATH_MAX];
        ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (length < 0) return path;
        std::string target(buffer, static_cast<size_t>(length));
        path = target.starts_with('/') ? target : Files::join(Files::parent(path), target);
    }
    return path;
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

void noteVersion(const std::optional<std::string>& version, const ClaudePaths& paths) {
    if (version) Files::writeAtomically(versionFile(paths), *version);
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

// How a settings file laid out as `writeSettingsFile` lays it out ends (a line feed or
// nothing), so that rewriting it changes no byte more than needed; none when the file is
// missing, unreadable or laid out otherwise.
std::optional<std::string> endingOfOwnLayout(const std::string& path) {
    auto file = Files::OwnedFile::open(path); // never a link or a FIFO
    if (!file) return std::nullopt;
    auto text = file->read(0, maxSettingsBytes + 1);
    if (!text || text->size() > maxSettingsBytes) return std::nullopt;
    const size_t end = text->find_last_not_of(" \t\r\n") + 1;
    const std::string_view body = std::string_view(*text).substr(0, end);
    auto parsed = parseSettings(body);
    if (!parsed || parsed->dump(2) != body) return std::nullopt;
    return text->substr(end);
}

} // namespace

std::string binary(const ClaudePaths& paths) { return paths.hookDir() + "/" + std::string(marker); }

std::string versionFile(const ClaudePaths& paths) { return paths.hookDir() + "/version"; }

std::string command(const ClaudePaths& paths) {
    return "h=" + shellQuoted(binary(paths)) + "; [ -x \"$h\" ] && \"$h\"; exit 0";
}

std::string preview(const ClaudePaths& paths) {
    // The command as a JSON string, escaped the way the settings file will hold it.
    const std::string quoted = json(command(paths)).dump(-1, ' ', false, json::error_handler_t::replace);
    const std::string tool = "[{ \"matcher\": \"*\", \"hooks\": [{ \"type\": \"command\", \"command\": ";
    const std::string session = "[{ \"hooks\": [{ \"type\": \"command\", \"command\": ";
    return "\"hooks\": {\n"
           "  \"PreToolUse\":   " +
           tool + quoted +
           " }] }],\n"
           "  \"PostToolUse\":  " +
           tool + quoted +
           " }] }],\n"
           "  \"SessionStart\": " +
           session + quoted +
           " }] }],\n"
           "  \"SessionEnd\":   " +
           session + quoted +
           " }] }]\n"
           "}";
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
    auto text = Files::read(settingsPath, maxSettingsBytes);
    if (!text) check.state = SettingsCheck::State::unreadable;
    else check.state = parseSettings(*text) ? SettingsCheck::State::readable : SettingsCheck::State::invalid;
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

bool needsUpgrade(const ClaudePaths& paths) {
    const std::string current = command(paths);
    auto own = ownCommands(paths);
    return std::any_of(own.begin(), own.end(), [&](const std::string& c) { return c != current; });
}

bool isCurrent(const ClaudePaths& paths, const std::string& hookSource) {
    return isInstalled(paths) && !needsUpgrade(paths) && sameContents(hookSource, binary(paths));
}

std::optional<std::string> install(const ClaudePaths& paths, const std::string& hookSource, bool backup,
                                   const std::optional<std::string>& version, Instant now) {
    auto source = Files::info(hookSource);
    if (!source || !source->isRegular) throw Failure::noBinary();

    // The settings file is checked before anything changes, so a file we could not
    // edit leaves the working program copy in place.
    const std::string settingsPath = paths.settingsFile();
    const bool settingsExist = Files::exists(settingsPath);
    json settings = json::object();
    if (settingsExist) {
        auto read = readSettingsFile(settingsPath);
        if (!read) throw Failure::unreadable(settingsPath);
        settings = std::move(*read);
    }

    Files::makeDirectories(paths.hookDir());
    if (auto error = placeProgram(hookSource, binary(paths)))
        throw UserError::because("Couldn’t copy the hook program to " + binary(paths), *error);
    ::unlink(versionFile(paths).c_str());
    noteVersion(version, paths);

    std::optional<std::string> backupPath;
    if (backup && settingsExist) backupPath = backupSettings(paths, now);

    json hooks = json::object();
    if (auto found = settings.find("hooks"); found != settings.end() && found->is_object()) hooks = *found;
    const std::string hookCommand = command(paths);
    for (std::string_view event : events) {
        const std::string name(event);
        json entries = json::array();
        if (auto found = hooks.find(name); found != hooks.end() && isArrayOfObjects(*found)) {
            for (const json& entry : *found)
                if (!isOwn(entry)) entries.push_back(entry);
        }
        entries.push_back(ownEntry(event, hookCommand));
        hooks[name] = std::move(entries);
    }
    settings["hooks"] = std::move(hooks);
    writeSettingsFile(settingsPath, settings, true);
    return backupPath;
}

void upgrade(const ClaudePaths& paths, const std::string& hookSource, const std::optional<std::string>& version,
             Instant now) {
    if (needsUpgrade(paths)) install(paths, hookSource, true, version, now);
}

bool refreshProgram(const ClaudePaths& paths, const std::string& hookSource,
                    const std::optional<std::string>& version) {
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

void remove(const ClaudePaths& paths) {
    const std::string settingsPath = paths.settingsFile();
    if (!Files::exists(settingsPath)) return;
    auto settings = readSettingsFile(settingsPath);
    if (!settings) throw Failure::unreadable(settingsPath);
    auto found = settings->find("hooks");
    if (found == settings->end() || !found->is_object()) return;

    json hooks = json::object();
    for (auto& [event, entries] : found->items()) {
        if (!isArrayOfObjects(entries)) {
            hooks[event] = entries;
            continue;
        }
        json kept = json::array();
        for (const json& entry : entries)
            if (!isOwn(entry)) kept.push_back(entry);
        if (!kept.empty()) hooks[event] = std::move(kept);
    }
    if (hooks.empty()) settings->erase("hooks");
    else (*settings)["hooks"] = std::move(hooks);
    writeSettingsFile(settingsPath, *settings, true);
}

std::optional<std::string> backupSettings(const ClaudePaths& paths, Instant now) {
    const std::string settingsPath = paths.settingsFile();
    auto bytes = Files::read(settingsPath);
    auto item = Files::info(settingsPath);
    if (!bytes || !item) return std::nullopt;
    // Settings can hold secrets (environment variables, keys): the backup keeps the
    // original's permissions. A second backup within the same second gets a suffix.
    const std::string stem = paths.configDir + "/settings.backup-" + now.localDateTimeStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string candidate = stem;
        if (attempt > 1) candidate.append("-").append(std::to_string(attempt));
        candidate += ".json";
        auto error = Files::writeNew(candidate, *bytes, item->mode & 0777);
        if (!error) return candidate;
        if (!Files::linkInfo(candidate)) return std::nullopt; // failed for another reason than the name
    }
    return std::nullopt;
}

std::optional<json> readSettingsFile(const std::string& path) {
    auto text = Files::read(path, maxSettingsBytes);
    if (!text) return std::nullopt;
    return parseSettings(*text);
}

std::optional<json> parseSettings(std::string_view text) {
    if (JsonNesting::deeperThan(text)) return std::nullopt;
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

void writeSettingsFile(const std::string& path, const json& settings, bool finalLineFeed, bool followLinks) {
    std::string bytes;
    try {
        bytes = settings.dump(2);
    } catch (const json::exception&) {
        throw Failure::unwritable(path);
    }
    // A linked settings file (dotfile repositories do this) keeps its link: the target
    // is replaced, with the target's permissions.
    const std::string target = followLinks ? resolveLinks(path) : path;
    bytes += endingOfOwnLayout(target).value_or(finalLineFeed ? "\n" : "");
    if (!Files::makeDirectories(Files::parent(target))) throw Failure::unwritable(path);
    mode_t mode = 0644;
    if (auto existing = Files::linkInfo(target); existing && existing->isRegular) mode = existing->mode & 07777;
    if (Files::writeAtomically(target, bytes, mode)) throw Failure::unwritable(path);
}

} // namespace HookInstaller

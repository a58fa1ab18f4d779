#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Support/JsonNesting.h"
#include "Support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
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

bool isOurEvent(std::string_view name) { return std::find(events.begin(), events.end(), name) != events.end(); }

bool isOwnHook(const json& hook) {
    if (!hook.is_object()) return false;
    auto command = hook.find("command");
    return command != hook.end() && command->is_string() && isOwnCommand(command->get_ref<const std::string&>());
}

// The commands of our hook objects in our events, wherever they sit.
std::vector<std::string> ownCommandsIn(const json& settings) {
    std::vector<std::string> own;
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return own;
    for (const auto& [event, entries] : hooks->items()) {
        if (!isOurEvent(event) || !entries.is_array()) continue;
        for (const json& entry : entries) {
            auto inner = entry.is_object() ? entry.find("hooks") : entry.end();
            if (!entry.is_object() || inner == entry.end() || !inner->is_array()) continue;
            for (const json& hook : *inner)
                if (isOwnHook(hook)) own.push_back(hook["command"].get<std::string>());
        }
    }
    return own;
}

std::vector<std::string> ownCommands(const ClaudePaths& paths) {
    if (auto settings = readSettingsFile(paths.settingsFile())) return ownCommandsIn(*settings);
    return {};
}

// Takes our hook objects out of an event's entries. An entry goes only when that leaves its
// "hooks" empty; every other element, of whatever type, stays where it is. True when
// anything was taken out.
bool takeOwnHooksOut(json& entries) {
    bool changed = false;
    json kept = json::array();
    for (json& entry : entries) {
        auto inner = entry.is_object() ? entry.find("hooks") : entry.end();
        if (entry.is_object() && inner != entry.end() && inner->is_array()) {
            json hooks = json::array();
            for (json& hook : *inner)
                if (!isOwnHook(hook)) hooks.push_back(std::move(hook));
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

// How a file's bytes are laid out, when `writeSettingsFile` can lay them out the same way.
struct Layout {
    int indent = 2; // -1: compact
    char indentChar = ' ';
    std::string ending; // after the closing brace
};

std::optional<Layout> layoutOf(std::string_view text) {
    const size_t end = text.find_last_not_of(" \t\r\n") + 1;
    const std::string_view body = text.substr(0, end);
    auto parsed = parseSettings(body);
    if (!parsed) return std::nullopt;
    for (Layout layout : {Layout{2, ' ', {}}, Layout{4, ' ', {}}, Layout{1, '\t', {}}, Layout{-1, ' ', {}}}) {
        if (parsed->dump(layout.indent, layout.indentChar) != body) continue;
        layout.ending = std::string(text.substr(end));
        return layout;
    }
    return std::nullopt;
}

// The layout of a file as `writeSettingsFile` would keep it; none when the file is missing,
// unreadable or laid out otherwise.
std::optional<Layout> layoutOfFile(const std::string& path) {
    auto file = Files::OwnedFile::open(path); // never a link or a FIFO
    if (!file) return std::nullopt;
    auto text = file->read(0, maxSettingsBytes + 1);
    if (!text || text->size() > maxSettingsBytes) return std::nullopt;
    return layoutOf(*text);
}

std::string laidOut(const json& settings, const std::optional<Layout>& layout, bool finalLineFeed,
                    const std::string& path) {
    try {
        if (layout) return settings.dump(layout->indent, layout->indentChar) + layout->ending;
        return settings.dump(2) + (finalLineFeed ? "\n" : "");
    } catch (const json::exception&) {
        throw Failure::unwritable(path);
    }
}

std::mutex betweenLock;
std::function<void()> betweenReadAndSave;

void runBetweenReadAndSave() {
    std::function<void()> between;
    {
        std::lock_guard guard(betweenLock);
        between = betweenReadAndSave;
    }
    if (between) between();
}

// settings.json as read for an edit: which file, and its bytes.
struct ReadSettings {
    std::string target; // the file itself, links followed
    bool exists = false;
    struct stat status {};
    std::string bytes;
};

// Never waits on a FIFO, never reads more than a settings file can hold.
ReadSettings readForEdit(const std::string& path) {
    ReadSettings read;
    read.target = resolveLinks(path);
    int fd = ::open(read.target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return read; // nothing there (yet)
        throw errno == ELOOP ? Failure::notAFile(path) : Failure::unreadable(path);
    }
    read.exists = true;
    bool regular = ::fstat(fd, &read.status) == 0 && S_ISREG(read.status.st_mode);
    bool whole = regular && static_cast<uint64_t>(read.status.st_size) <= maxSettingsBytes;
    while (whole) {
        char buffer[65536];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || read.bytes.size() + static_cast<size_t>(n) > maxSettingsBytes) whole = false;
        if (n <= 0) break;
        read.bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!regular) throw Failure::notAFile(path);
    if (!whole) throw Failure::unreadable(path);
    return read;
}

// Whether the file is still the one `read` saw: the same file with the same bytes (times
// can be too coarse to tell two saves in a row apart), or still no file.
bool unchangedSince(const ReadSettings& read, const std::string& path) {
    if (resolveLinks(path) != read.target) return false;
    struct stat now {};
    if (::lstat(read.target.c_str(), &now) != 0) return (errno == ENOENT || errno == ENOTDIR) && !read.exists;
    if (!read.exists || now.st_dev != read.status.st_dev || now.st_ino != read.status.st_ino ||
        now.st_size != read.status.st_size)
        return false;
    return Files::read(read.target, maxSettingsBytes) == read.bytes;
}

// Writes the new bytes beside the file and renames them over it while it is still the one
// read. False, with nothing replaced, when it has changed meanwhile.
bool replaceIfUnchanged(const ReadSettings& read, const std::string& path, std::string_view bytes) {
    if (!Files::makeDirectories(Files::parent(read.target))) throw Failure::unwritable(path);
    const mode_t mode = read.exists ? (read.status.st_mode & 07777) : 0644;
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        read.target + ".tarrow-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    if (Files::writeNew(temporary, bytes, mode)) throw Failure::unwritable(path);
    runBetweenReadAndSave();
    if (!unchangedSince(read, path)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), read.target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw Failure::unwritable(path);
    }
    return true;
}

} // namespace

Failure Failure::notAFile(const std::string& path) {
    return Failure(Kind::unreadable, path,
                   "Couldn’t read " + path +
                       ": it isn’t a regular file (a named pipe, a folder or a device). "
                       "Nothing was changed.");
}

Failure Failure::readOnly(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": the file is read-only. Nothing was changed; make it writable "
                       "and try again.");
}

Failure Failure::keptChanging(const std::string& path) {
    return Failure(Kind::unwritable, path,
                   "Couldn’t save " + path +
                       ": another program kept changing it at the same time. Nothing "
                       "was changed; try again.");
}

BetweenReadAndSave::BetweenReadAndSave(std::function<void()> between) {
    std::lock_guard guard(betweenLock);
    saved_ = std::exchange(betweenReadAndSave, std::move(between));
}

BetweenReadAndSave::~BetweenReadAndSave() {
    std::lock_guard guard(betweenLock);
    betweenReadAndSave = std::move(saved_);
}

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
    if (Files::linkInfo(settingsPath)) {
        const ReadSettings read = readForEdit(settingsPath);
        if (read.exists && !parseSettings(read.bytes)) throw Failure::unreadable(settingsPath);
    }

    Files::makeDirectories(paths.hookDir());
    if (auto error = placeProgram(hookSource, binary(paths)))
        throw UserError::because("Couldn’t copy the hook program to " + binary(paths), *error);
    ::unlink(versionFile(paths).c_str());
    noteVersion(version, paths);

    const std::string hookCommand = command(paths);
    SettingsEdit edit;
    edit.createMissing = true;
    if (backup) edit.backupAt = now;
    edit.edit = [&](json& settings) {
        const json before = settings;
        auto found = settings.find("hooks");
        if (found == settings.end() || !found->is_object()) settings["hooks"] = json::object();
        json& hooks = settings["hooks"];
        for (std::string_view event : events) {
            const std::string name(event);
            auto entries = hooks.find(name);
            if (entries == hooks.end() || !entries->is_array()) hooks[name] = json::array();
            json& list = hooks[name];
            takeOwnHooksOut(list);
            list.push_back(ownEntry(event, hookCommand));
        }
        return settings != before;
    };
    return editSettings(paths, edit).backup;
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

std::optional<std::string> remove(const ClaudePaths& paths, Instant now) {
    SettingsEdit edit;
    edit.backupAt = now;
    edit.edit = [](json& settings) {
        auto hooks = settings.find("hooks");
        if (hooks == settings.end() || !hooks->is_object()) return false;
        bool changed = false;
        for (std::string_view event : events) {
            auto entries = hooks->find(std::string(event));
            if (entries == hooks->end() || !entries->is_array() || !takeOwnHooksOut(*entries)) continue;
            changed = true;
            // An event the user left empty stays; one we emptied goes.
            if (entries->empty()) hooks->erase(entries);
        }
        if (changed && hooks->empty()) settings.erase(hooks);
        return changed;
    };
    return editSettings(paths, edit).backup;
}

std::optional<std::string> backupSettings(const ClaudePaths& paths, std::string_view bytes, mode_t mode, Instant now) {
    // Settings can hold secrets (environment variables, keys): the backup keeps the
    // original's permissions. A second backup within the same second gets a suffix.
    const std::string stem = paths.configDir + "/settings.backup-" + now.localDateTimeStamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string candidate = stem;
        if (attempt > 1) candidate.append("-").append(std::to_string(attempt));
        candidate += ".json";
        auto error = Files::writeNew(candidate, bytes, mode & 0777);
        if (!error) return candidate;
        if (!Files::linkInfo(candidate)) return std::nullopt; // failed for another reason than the name
    }
    return std::nullopt;
}

SettingsEdited editSettings(const ClaudePaths& paths, const SettingsEdit& edit) {
    const std::string path = paths.settingsFile();
    SettingsEdited edited;
    // Claude Code saves its settings whole too; a few rounds are enough unless something
    // rewrites the file without pause.
    constexpr int attempts = 5;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const ReadSettings read = readForEdit(path);
        if (!read.exists && !edit.createMissing) return edited;
        json settings = json::object();
        if (read.exists) {
            auto parsed = parseSettings(read.bytes);
            if (!parsed) throw Failure::unreadable(path);
            settings = std::move(*parsed);
        }
        if (!edit.edit(settings)) return edited;
        // A file without write permission says "leave me": renaming over it would not ask.
        if (read.exists && (read.status.st_mode & 0222) == 0) throw Failure::readOnly(path);
        const std::string bytes = laidOut(settings, read.exists ? layoutOf(read.bytes) : std::nullopt, true, path);
        if (edit.backupAt && read.exists && !edited.backup)
            edited.backup = backupSettings(paths, read.bytes, read.status.st_mode, *edit.backupAt);
        if (replaceIfUnchanged(read, path, bytes)) {
            edited.saved = true;
            return edited;
        }
    }
    throw Failure::keptChanging(path);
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
    // A linked settings file (dotfile repositories do this) keeps its link: the target
    // is replaced, with the target's permissions.
    const std::string target = followLinks ? resolveLinks(path) : path;
    const std::string bytes = laidOut(settings, layoutOfFile(target), finalLineFeed, path);
    if (!Files::makeDirectories(Files::parent(target))) throw Failure::unwritable(path);
    mode_t mode = 0644;
    if (auto existing = Files::linkInfo(target); existing && existing->isRegular) mode = existing->mode & 07777;
    if (Files::writeAtomically(target, bytes, mode)) throw Failure::unwritable(path);
}

} // namespace HookInstaller

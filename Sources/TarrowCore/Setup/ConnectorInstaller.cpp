#include "Setup/ConnectorInstaller.h"

#include "Platform/Files.h"
#include "Setup/HookInstaller.h"
#include "Setup/Notices.h"
#include "Setup/SettingsTemporaries.h"
#include "Support/Text.h"
#include "Support/UserError.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

using nlohmann::json;

namespace ConnectorInstaller {
namespace {

std::atomic<double> timeoutCap{0};

// Claude Code's registry and manifests are small; anything far larger is not theirs.
constexpr size_t maxRegistryBytes = 4 << 20;

const std::string installedMessage = "Installed. Sessions pick it up when they next start, or after /reload-plugins.";
const std::string reinstalledMessage =
    "Reinstalled. Sessions pick it up when they next start, or after /reload-plugins.";

std::string registryPath(const ClaudePaths& paths) { return paths.configDir + "/plugins/installed_plugins.json"; }

std::string cachePath(const ClaudePaths& paths) {
    return paths.configDir + "/plugins/cache/" + std::string(marketplace) + "/" + std::string(plugin);
}

// Version texts compare with runs of digits taken by value, so 1.10 is above 1.9.
bool isLower(std::string_view a, std::string_view b) { return Text::numericCompare(a, b) < 0; }

// `config`: the CLAUDE_CONFIG_DIR the command runs with, when not this process's own.
CommandRunner::Result runCli(const std::string& cli, std::vector<std::string> arguments, double timeout,
                             const std::optional<CommandRunner::Variable>& config = std::nullopt) {
    double cap = timeoutCap.load();
    if (cap > 0) timeout = std::min(timeout, cap);
    if (config) return CommandRunner::runWith(cli, arguments, timeout, {*config});
    return CommandRunner::run(cli, arguments, timeout);
}

CommandRunner::Result unregisterMarketplace(const std::string& cli,
                                            const std::optional<CommandRunner::Variable>& config = std::nullopt) {
    return runCli(cli, {"plugin", "marketplace", "remove", std::string(marketplace)}, 30, config);
}

// Claude Code's commands for the config folder `folder`. ~/.claude is its folder when
// CLAUDE_CONFIG_DIR is not set, which also keeps its ~/.claude.json in the home.
CommandRunner::Variable configFor(const ClaudePaths& paths, const std::string& folder) {
    if (folder == paths.home + "/.claude") return {"CLAUDE_CONFIG_DIR", std::nullopt};
    return {"CLAUDE_CONFIG_DIR", folder};
}

ClaudePaths withConfigDir(ClaudePaths paths, const std::string& folder) {
    paths.configDir = folder;
    return paths;
}

std::string connectorDir(const ClaudePaths& paths) { return Files::parent(paths.connectorFile()); }
std::string optionsPath(const ClaudePaths& paths) { return connectorDir(paths) + "/options.json"; }

// Claude Code adds these to its settings.json for the plug-in and, once the plug-in and its
// marketplace are gone, leaves them behind as empty objects. The ones it added for us go
// again, so that the settings read as they did before the first install.
constexpr std::array<std::string_view, 2> addedSettings = {"enabledPlugins", "extraKnownMarketplaces"};
std::string absentSettingsPath(const ClaudePaths& paths) { return connectorDir(paths) + "/absent-settings.json"; }

// Before the first install (not before an update, when Claude Code's keys are there already).
void noteAbsentSettings(const ClaudePaths& paths) {
    const std::string note = absentSettingsPath(paths);
    if (Files::linkInfo(note)) return;
    const auto settings = HookInstaller::readSettingsFile(paths.settingsFile());
    json absent = json::array();
    for (std::string_view name : addedSettings)
        if (!settings || !settings->contains(std::string(name))) absent.push_back(std::string(name));
    Files::writeAtomically(note, absent.dump() + "\n"); // without it the keys only stay
}

void dropAddedSettings(const ClaudePaths& paths) {
    const std::string note = absentSettingsPath(paths);
    const json absent = json::parse(Files::read(note, maxRegistryBytes).value_or("[]"), nullptr, false);
    Files::removeAll(note);
    if (!absent.is_array()) return;
    HookInstaller::SettingsEdit edit;
    edit.edit = [&](HookInstaller::SettingsJson& settings) {
        bool changed = false;
        for (const json& name : absent) {
            if (!name.is_string()) continue;
            auto found = settings.find(name.get<std::string>());
            if (found == settings.end() || !found->is_object() || !found->empty()) continue;
            settings.erase(found);
            changed = true;
        }
        return changed;
    };
    try {
        HookInstaller::editSettings(paths, edit);
    } catch (const UserError&) {
        // Two empty objects are no reason to call the removal failed.
    }
}

std::optional<std::string> copyMarketplace(const ClaudePaths& paths, const std::string& source) {
    namespace fs = std::filesystem;
    const std::string destination = marketplaceDir(paths);
    Files::removeAll(destination);
    std::error_code error;
    fs::create_directories(Files::parent(destination), error);
    if (!error) fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (!error) fs::create_directories(Files::parent(paths.connectorFile()), error);
    if (error) return error.message();
    return std::nullopt;
}

void savePlanLimits(const ClaudePaths& paths, bool on) {
    const std::string path = optionsPath(paths);
    Files::makeDirectories(connectorDir(paths));
    json options = json::parse(Files::read(path, maxRegistryBytes).value_or("{}"), nullptr, false);
    if (!options.is_object()) options = json::object();
    options["planLimits"] = on;
    if (auto error = Files::writeAtomically(path, options.dump(2) + "\n"))
        throw UserError::because("Couldn’t save the plan-limits choice", *error);
}

} // namespace

TimeoutCap::TimeoutCap(double seconds) : saved_(timeoutCap.exchange(seconds)) {}
TimeoutCap::~TimeoutCap() { timeoutCap.store(saved_); }

std::string marketplaceDir(const ClaudePaths& paths) { return paths.supportDir + "/marketplace"; }

std::optional<std::string> claudeCLI(const ClaudePaths& paths, const std::vector<std::string>& userPath) {
    if (auto found = CommandRunner::find("claude")) return found;
    std::vector<std::string> candidates;
    for (const auto& folder : userPath) candidates.push_back(Files::join(folder, "claude"));
    candidates.push_back(paths.home + "/.local/bin/claude");
    candidates.push_back(paths.home + "/.claude/local/claude");
    for (const std::string& candidate : candidates)
        if (CommandRunner::isExecutableFile(candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::string> versionInMarketplace(const std::string& folder) {
    auto text =
        Files::read(folder + "/plugins/" + std::string(plugin) + "/.claude-plugin/plugin.json", maxRegistryBytes);
    if (!text) return std::nullopt;
    json manifest = json::parse(*text, nullptr, false);
    if (!manifest.is_object()) return std::nullopt;
    auto version = manifest.find("version");
    if (version == manifest.end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

bool isInstalled(const ClaudePaths& paths) {
    auto text = Files::read(registryPath(paths), maxRegistryBytes);
    // A plain text search, so invalid UTF-8 elsewhere in the file cannot hide the key.
    return text && text->find(key) != std::string::npos;
}

bool isMarketplaceRegistered(const ClaudePaths& paths) {
    // Claude Code keeps its marketplaces in an object keyed by name.
    auto text = Files::read(paths.configDir + "/plugins/known_marketplaces.json", maxRegistryBytes);
    if (!text) return false;
    json known = json::parse(*text, nullptr, false);
    return known.is_object() && known.contains(std::string(marketplace));
}

std::optional<std::string> installedVersion(const ClaudePaths& paths) {
    auto text = Files::read(registryPath(paths), maxRegistryBytes);
    if (!text) return std::nullopt;
    json registry = json::parse(*text, nullptr, false);
    if (!registry.is_object()) return std::nullopt;
    auto plugins = registry.find("plugins");
    if (plugins == registry.end() || !plugins->is_object()) return std::nullopt;
    auto records = plugins->find(std::string(key));
    if (records == plugins->end() || !records->is_array()) return std::nullopt;
    std::optional<std::string> highest;
    for (const json& record : *records) {
        if (!record.is_object()) continue;
        auto version = record.find("version");
        if (version == record.end() || !version->is_string()) continue;
        std::string text = version->get<std::string>();
        if (!highest || isLower(*highest, text)) highest = std::move(text);
    }
    return highest;
}

std::vector<CachedVersion> installHistory(const ClaudePaths& paths) {
    const std::string folder = cachePath(paths);
    std::vector<CachedVersion> history;
    for (auto& name : Files::list(folder)) {
        auto created = Files::birthTime(Files::join(folder, name));
        if (!created) continue;
        history.push_back({name, Instant{*created}});
    }
    std::stable_sort(history.begin(), history.end(),
                     [](const CachedVersion& a, const CachedVersion& b) { return a.at < b.at; });
    return history;
}

bool needsUpdate(const ClaudePaths& paths, const std::string& source) {
    if (!isInstalled(paths)) return false;
    auto carried = versionInMarketplace(source);
    if (!carried) return false;
    auto copy = versionInMarketplace(marketplaceDir(paths));
    if (!copy) return true;
    auto installed = installedVersion(paths);
    if (!installed) return true;
    return isLower(*copy, *carried) || isLower(*installed, *carried);
}

std::string install(const ClaudePaths& paths, const std::string& source, const std::vector<std::string>& userPath) {
    if (auto error = copyMarketplace(paths, source)) throw UserError("Couldn’t copy the plugin: " + *error);
    auto cli = claudeCLI(paths, userPath);
    if (!cli) throw UserError(std::string(noCliMessage));
    noteAbsentSettings(paths);
    // Registering afresh makes Claude Code read the new copy, so this also updates.
    unregisterMarketplace(*cli);
    auto added = runCli(*cli, {"plugin", "marketplace", "add", marketplaceDir(paths)}, 60);
    if (!added.ok()) throw UserError("Adding the plugin failed: " + firstLine(added));
    auto installed = runCli(*cli, {"plugin", "install", std::string(key)}, 60);
    if (!installed.ok()) throw UserError("Installing the plugin failed: " + firstLine(installed));
    return installedMessage;
}

std::string reinstall(const ClaudePaths& paths, const std::string& source, const std::vector<std::string>& userPath) {
    if (isInstalled(paths)) {
        try {
            remove(paths, userPath);
        } catch (const UserError& failure) {
            throw UserError(std::string("Removing the old copy failed: ") + failure.what());
        }
    }
    install(paths, source, userPath);
    return reinstalledMessage;
}

void remove(const ClaudePaths& paths, const std::vector<std::string>& userPath) {
    auto cli = claudeCLI(paths, userPath);
    if (!cli) throw UserError(std::string(noCliMessage));
    // First, while the wrapper is still there to do it.
    restoreStatusLine(paths);
    auto uninstalled = runCli(*cli, {"plugin", "uninstall", std::string(key)}, 60);
    unregisterMarketplace(*cli);
    if (!uninstalled.ok()) throw UserError(firstLine(uninstalled));
    dropAddedSettings(paths);
}

std::vector<std::string> otherConfigFolders(const ClaudePaths& paths) {
    std::vector<std::string> folders;
    const auto own = Files::realPath(paths.configDir);
    for (const std::string& settings : StatusLineCopies::settingsFiles(paths, connectorDir(paths))) {
        const std::string folder = Files::parent(settings);
        if (folder == paths.configDir || (own && Files::realPath(folder) == own)) continue;
        const ClaudePaths there = withConfigDir(paths, folder);
        if (isInstalled(there) || isMarketplaceRegistered(there)) folders.push_back(folder);
    }
    return folders;
}

std::string removeFrom(const ClaudePaths& paths, const std::string& configDir,
                       const std::vector<std::string>& userPath) {
    const ClaudePaths there = withConfigDir(paths, configDir);
    const bool installed = isInstalled(there);
    auto cli = claudeCLI(paths, userPath);
    if (!cli) throw UserError(std::string(noCliMessage));
    const CommandRunner::Variable config = configFor(paths, configDir);
    const std::string shown = Folder::shortPath(configDir);
    if (installed) {
        auto uninstalled = runCli(*cli, {"plugin", "uninstall", std::string(key)}, 60, config);
        unregisterMarketplace(*cli, config);
        if (!uninstalled.ok()) throw UserError(firstLine(uninstalled));
        return "Uninstalled the companion plugin from " + shown + ".";
    }
    auto removed = unregisterMarketplace(*cli, config);
    if (!removed.ok()) throw UserError(firstLine(removed));
    return "Removed the companion plugin’s marketplace from " + shown + ".";
}

void removeMarketplace(const ClaudePaths& paths, const std::vector<std::string>& userPath) {
    auto cli = claudeCLI(paths, userPath);
    if (!cli) throw UserError(std::string(noCliMessage));
    auto removed = unregisterMarketplace(*cli);
    if (!removed.ok()) throw UserError(firstLine(removed));
    dropAddedSettings(paths);
}

bool planLimits(const ClaudePaths& paths) {
    auto text = Files::read(optionsPath(paths), maxRegistryBytes);
    if (!text) return false;
    json options = json::parse(*text, nullptr, false);
    auto on = options.is_object() ? options.find("planLimits") : options.end();
    return options.is_object() && on != options.end() && on->is_boolean() && on->get<bool>();
}

void setPlanLimits(const ClaudePaths& paths, bool on) {
    savePlanLimits(paths, on);
    if (!on) restoreStatusLine(paths);
}

void withdrawPlanLimits(const ClaudePaths& paths) {
    if (!planLimits(paths)) return;
    try {
        savePlanLimits(paths, false);
    } catch (const UserError&) {
        // The uninstall looks at every folder again before the data folder goes.
    }
}

void restoreStatusLine(const ClaudePaths& paths) { restoreStatusLine(paths, paths.settingsFile()); }

void restoreStatusLine(const ClaudePaths& paths, const std::string& settingsFile) {
    using Holds = StatusLineCopies::Look::Holds;
    const std::string dir = connectorDir(paths);
    const StatusLineCopies::Look before = StatusLineCopies::look(settingsFile);
    const bool wrapped = before.holds == Holds::wrapper;
    // The script keeps the user's own line in statusline-<key>.json, one for each settings file
    // (statusline.json for a wrapper of its earlier versions), a while after it is back in
    // place: another program may still save the wrapper back. A wrapper with no copy left is
    // the script's to tell.
    const auto keptCopy = [](const std::string& name) {
        return name.starts_with("statusline") && name.ends_with(".json");
    };
    const auto names = Files::list(dir);
    if (!wrapped && std::none_of(names.begin(), names.end(), keptCopy)) return;
    const std::string notBack = "Couldn’t put your status line back";
    const std::string notBackIn = notBack + " in " + Folder::shortPath(settingsFile) + ": ";
    // The script would make a folder that was moved away, or fail in a shell's words.
    if (before.holds == Holds::outOfReach) throw UserError(notBackIn + before.why + ".");
    const std::string script =
        marketplaceDir(paths) + "/plugins/" + std::string(plugin) + "/scripts/statusline-setting.sh";
    if (!Files::exists(script)) {
        // With no wrapper in the file, there is nothing to put back.
        if (!wrapped) return;
        throw UserError(notBack + ": the plugin’s files are missing from " + Folder::shortPath(marketplaceDir(paths)) +
                        ".");
    }
    // The script makes its new file beside the settings file.
    const std::string folder = Files::parent(HookInstaller::resolveLinks(settingsFile));
    if (before.holds != Holds::noFile && ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) {
        if (before.holds == Holds::nothing) return;
        throw UserError(notBackIn + "its folder can’t be written (" + std::strerror(errno) + ").");
    }
    // The plug-in's own script, which also stands the wrapper in, so both ends agree on the text.
    auto restored = runCli("/bin/sh", {script, "off", settingsFile, dir}, 15);
    if (restored.timedOut) {
        // Ended, and all it started with it (its process group), maybe half-way: what it left is
        // tidied as at the app's start, and the file tells whether the line is back.
        for (const std::string& kept : SettingsTemporaries::tidyBeside(HookInstaller::resolveLinks(settingsFile)))
            Notices::add(paths, Notices::keptAside(kept));
        SettingsTemporaries::tidyConnectorFolder(dir);
        if (!StatusLineCopies::look(settingsFile).mayHoldWrapper()) return;
        throw UserError(notBackIn + "it took too long, and the plugin’s status line still stands in there.");
    }
    if (restored.ok()) {
        // What it says as it succeeds is where it kept a settings file aside: kept until read.
        for (std::string_view line : Text::split(restored.err, '\n'))
            if (!Text::trimmed(line).empty()) Notices::add(paths, std::string(Text::trimmed(line)));
        return;
    }
    // Where its own copy of the line can't serve, the script says so in a whole sentence, which
    // names the file; one that says what couldn't be done stands as it is.
    const std::string said = firstLine(restored);
    throw UserError(said.starts_with("Couldn’t ") ? said : notBack + ": " + said);
}

StatusLineCopies::PutBack restoreEveryStatusLine(const ClaudePaths& paths,
                                                 const StatusLineCopies::PutBack& lookBefore) {
    return StatusLineCopies::putEveryLineBack(
        paths, connectorDir(paths), [&](const std::string& settingsFile) { restoreStatusLine(paths, settingsFile); },
        lookBefore);
}

void restoreStatusLineIfRemoved(const ClaudePaths& paths) {
    if (!isInstalled(paths)) restoreStatusLine(paths);
}

std::string firstLine(const CommandRunner::Result& result) {
    if (result.timedOut) return "it took too long";
    std::string_view text = Text::trimmed(result.err).empty() ? result.out : result.err;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (auto trimmed = Text::trimmed(line); !trimmed.empty()) return std::string(trimmed);
        start = end + 1;
    }
    return "exit " + std::to_string(result.status);
}

} // namespace ConnectorInstaller

#include "ZovazozErar/LiveSessions.h"

#include "ZovazozErar/AccountProcesses.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Scanner.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"
#include "Support/JsonFields.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace ZovazozErar {

namespace {

// The pid a session file is named after ("4321.json"), or none.
std::optional<int32_t> pidOfName(std::string_view name) {
    if (!name.ends_with(".json")) return std::nullopt;
    std::string_view digits = name.substr(0, name.size() - 5);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    int32_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid < 1) return std::nullopt;
    return pid;
}

// A component without its last extension: "abc.jsonl" gives "abc"; a leading dot alone is no extension.
std::string_view withoutExtension(std::string_view component) {
    auto dot = component.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return component;
    return component.substr(0, dot);
}

std::string_view dropOneSlash(std::string_view text) {
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

// Whether a component of `path` is one of `names`.
bool hasComponentIn(const std::string& path, const std::set<std::string>& names) {
    if (names.empty()) return false;
    for (auto component : Text::split(path, '/'))
        if (names.contains(std::string(component))) return true;
    return false;
}

// The home folders of the account, with their links resolved: the one HOME names and the one
// its account record names.
std::vector<std::string> homeFolders() {
    std::vector<std::string> out;
    for (const std::optional<std::string>& home :
         {UserAccount::homeFromEnvironment(), std::optional<std::string>(UserAccount::homeDirectory())})
        if (home && !home->empty()) out.push_back(Paths::real(*home));
    return out;
}

} // namespace

std::optional<LiveSessions::SessionFile> LiveSessions::SessionFile::read(const std::string& path) {
    // Bounded: a session file is a small record, whatever size a stray file there has.
    auto text = Files::read(path, Files::documentLimit);
    if (!text) return std::nullopt;
    auto object = nlohmann::json::parse(*text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    bool wrongType = false;
    SessionFile said{JsonFields::optionalText(object, "sessionId", wrongType),
                     JsonFields::optionalText(object, "cwd", wrongType),
                     JsonFields::optionalText(object, "version", wrongType),
                     JsonFields::optionalText(object, "entrypoint", wrongType)};
    if (wrongType) return std::nullopt;
    if (const std::optional<int32_t> pid = pidOfName(Paths::name(path)))
        said.process = SessionProcess::of(object, *pid);
    return said;
}

LiveSessions LiveSessions::load(const std::string& configDir, bool isAppRunning,
                                const std::set<std::string>& setAside) {
    LiveSessions out;
    out.isAppRunning = isAppRunning;
    auto names = Files::listFolder(configDir + "/sessions");
    if (!names) return out;
    for (const auto& name : *names) {
        if (!pidOfName(name)) continue;
        auto status = SessionFile::read(configDir + "/sessions/" + name);
        // A file left by a crash names a process that ended, or another that took its pid.
        if (!status || !status->process || !status->process->isRunning()) continue;
        auto& [sessionId, cwd, version, entrypoint, process] = *status;
        if (version) out.versions.insert(*version);
        if (entrypoint == "claude-desktop") out.isAppRunning = true;
        if (cwd) cwd = Paths::real(*cwd);
        if (sessionId) {
            out.open.push_back(Open{*sessionId, cwd});
            if (setAside.contains(*sessionId)) {
                out.setAside.insert(*sessionId);
                continue;
            }
            out.ids.insert(*sessionId);
        }
        if (cwd) out.cwds.push_back(*cwd);
    }
    return out;
}

void LiveSessions::readAccount() { useAccount(std::make_shared<const AccountProcesses>(AccountProcesses::read())); }

void LiveSessions::useAccount(std::shared_ptr<const AccountProcesses> processes) {
    const std::vector<std::string> homes = homeFolders();
    // A process that hides its open files may use the projects it works inside, up to the home
    // folder (or "/") and not including it: every project lies inside that, and an agent the
    // desktop session starts there (ssh-agent) would keep the home folder's own project from
    // every clean-up for as long as the session lasts.
    const auto isHomeOrAbove = [&homes](const std::string& folder) {
        return folder == "/" || std::any_of(homes.begin(), homes.end(),
                                            [&](const std::string& home) { return Paths::isUnder(home, folder); });
    };
    for (const auto& [pid, process] : processes->processes()) {
        if (process.isClaude) {
            if (process.sessionId) {
                if (!setAside.contains(*process.sessionId)) accountIds.insert(*process.sessionId);
            } else if (process.cwd) {
                unnamedProjects.insert(Scanner::folderName(*process.cwd));
            }
        }
        if (!process.hidesFiles || !process.startedIn || !process.startedIn->starts_with('/')) continue;
        for (std::string folder = *process.startedIn; !isHomeOrAbove(folder); folder = Files::parent(folder))
            hiddenProjects.insert(Scanner::folderName(folder));
    }
    account = std::move(processes);
}

std::vector<std::string> LiveSessions::sessions(const std::string& folder) const {
    std::vector<std::string> out;
    for (const auto& session : open)
        if (session.cwd && Paths::isUnder(*session.cwd, folder)) out.push_back(session.id);
    return out;
}

bool LiveSessions::owns(const std::string& path) const {
    auto components = Text::split(path, '/');
    for (auto component : components) {
        const std::string name(component);
        if (ids.contains(name) || ids.contains(std::string(withoutExtension(component))) || accountIds.contains(name) ||
            unnamedProjects.contains(name))
            return true;
    }
    if (!components.empty() && !codexIDs.empty()) {
        std::string_view last = components.back();
        for (const auto& id : codexIDs)
            if (!id.empty() && last.find(id) != std::string_view::npos) return true;
    }
    if (account && account->holds(path)) return true;
    std::string_view trimmed = dropOneSlash(path);
    for (const auto& cwd : cwds) {
        std::string_view folder = dropOneSlash(cwd);
        if (folder == trimmed) return true;
        if (folder.size() > trimmed.size() && folder.starts_with(trimmed) && folder[trimmed.size()] == '/') return true;
    }
    return false;
}

bool LiveSessions::mayUse(const std::string& path) const { return hasComponentIn(path, hiddenProjects); }

} // namespace ZovazozErar

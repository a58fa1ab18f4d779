#include "ZovazozErar/LiveSessions.h"

#include "ZovazozErar/Paths.h"
#include "ZovazozErar/Scanner.h"

#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Platform/UserAccount.h"
#include "Support/JsonFields.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <csignal>
#include <cerrno>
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

bool isAlive(int32_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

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

// What a session file says; none when it cannot be read, is no JSON object, or one of its
// keys holds something other than text.
struct Status {
    std::optional<std::string> sessionId, cwd, version, entrypoint;
};

std::optional<Status> readStatus(const std::string& path) {
    // Bounded: a session file is a small record, whatever size a stray file there has.
    auto text = Files::read(path, Files::documentLimit);
    if (!text) return std::nullopt;
    auto object = nlohmann::json::parse(*text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    bool wrongType = false;
    Status status{JsonFields::optionalText(object, "sessionId", wrongType),
                  JsonFields::optionalText(object, "cwd", wrongType),
                  JsonFields::optionalText(object, "version", wrongType),
                  JsonFields::optionalText(object, "entrypoint", wrongType)};
    if (wrongType) return std::nullopt;
    return status;
}

// The config folder a process of this account runs Claude Code with, as Claude Code finds it
// from the environment it was started with: CLAUDE_CONFIG_DIR (relative to its working
// folder), else the .claude folder of its HOME, else of the account's home.
std::optional<std::string> configDirOf(pid_t pid) {
    auto variables = ProcessInfo::environment(pid);
    if (!variables) return std::nullopt;
    if (auto config = variables->find("CLAUDE_CONFIG_DIR"); config != variables->end() && !config->second.empty()) {
        if (config->second.starts_with('/')) return config->second;
        auto cwd = ProcessInfo::workingDirectory(pid);
        if (!cwd) return std::nullopt;
        return Files::join(*cwd, config->second);
    }
    std::string home;
    if (auto set = variables->find("HOME"); set != variables->end() && set->second.starts_with('/')) home = set->second;
    else home = UserAccount::homeDirectory();
    if (home.empty()) return std::nullopt;
    return Files::join(home, ".claude");
}

} // namespace

LiveSessions LiveSessions::load(const std::string& configDir, bool isAppRunning,
                                const std::set<std::string>& setAside) {
    LiveSessions out;
    out.isAppRunning = isAppRunning;
    auto names = Files::listFolder(configDir + "/sessions");
    if (!names) return out;
    for (const auto& name : *names) {
        auto pid = pidOfName(name);
        if (!pid || !isAlive(*pid)) continue;
        auto status = readStatus(configDir + "/sessions/" + name);
        if (!status) continue;
        auto& [sessionId, cwd, version, entrypoint] = *status;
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

void LiveSessions::readAccount() {
    const uid_t account = ::getuid();
    for (const auto& process : ProcessInfo::moments()) {
        if (!HookLog::isClaudeProcess(process.pid, process.shortName) || ProcessInfo::owner(process.pid) != account)
            continue;
        // The session file names the process; one being rewritten this moment names nothing.
        std::optional<Status> status;
        if (auto config = configDirOf(process.pid))
            status = readStatus(*config + "/sessions/" + std::to_string(process.pid) + ".json");
        if (status && status->sessionId) {
            if (!setAside.contains(*status->sessionId)) accountIds.insert(*status->sessionId);
        } else if (auto cwd = ProcessInfo::workingDirectory(process.pid)) {
            unnamedProjects.insert(Scanner::folderName(*cwd));
        }
    }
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
    std::string_view trimmed = dropOneSlash(path);
    for (const auto& cwd : cwds) {
        std::string_view folder = dropOneSlash(cwd);
        if (folder == trimmed) return true;
        if (folder.size() > trimmed.size() && folder.starts_with(trimmed) && folder[trimmed.size()] == '/') return true;
    }
    return false;
}

} // namespace ZovazozErar

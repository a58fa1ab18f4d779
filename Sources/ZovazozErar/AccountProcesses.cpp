#include "ZovazozErar/AccountProcesses.h"

#include "ZovazozErar/LiveSessions.h"

#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Platform/UserAccount.h"

#include <unistd.h>

#include <algorithm>

namespace ZovazozErar {

namespace {

// The config folder a process of this account runs Claude Code with, as Claude Code finds it
// from the environment it was started with: CLAUDE_CONFIG_DIR (relative to its working
// folder), else the .claude folder of its HOME, else of the account's home.
std::optional<std::string> configDirOf(pid_t pid, const std::optional<std::string>& cwd) {
    auto variables = ProcessInfo::environment(pid);
    if (!variables) return std::nullopt;
    if (auto config = variables->find("CLAUDE_CONFIG_DIR"); config != variables->end() && !config->second.empty()) {
        if (config->second.starts_with('/')) return config->second;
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

AccountProcesses AccountProcesses::read() {
    AccountProcesses out;
    out.update();
    return out;
}

bool AccountProcesses::update() {
    // Every new process takes the next pid, so while the counter stands still no process
    // started. It is read before the list, so a process that starts in between is looked at
    // again next time rather than missed.
    const std::optional<ProcessInfo::TaskCounter> counter = ProcessInfo::taskCounter();
    if (counter && counter_ && *counter == *counter_) return false;
    // A pid handed out since the last look may be the pid of a process that ended meanwhile
    // (pids wrap at pid_max): those are known by their start, and after a wrap every pid is.
    const bool wrapped = !counter || !counter_ || counter->lastPid < counter_->lastPid;
    const pid_t after = counter_ ? counter_->lastPid : 0;
    counter_ = counter;
    std::vector<pid_t> pids = ProcessInfo::processIds();
    std::sort(pids.begin(), pids.end());

    bool changed = false;
    for (auto seen = started_.begin(); seen != started_.end();) {
        if (std::binary_search(pids.begin(), pids.end(), seen->first)) {
            ++seen;
            continue;
        }
        processes_.erase(seen->first);
        seen = started_.erase(seen);
        changed = true;
    }
    for (const pid_t pid : pids) {
        const auto known = started_.find(pid);
        if (known != started_.end() && !wrapped && !(pid > after && pid <= counter->lastPid)) continue;
        const std::optional<ProcessInfo::Moment> moment = ProcessInfo::moment(pid);
        if (!moment) {
            // Ended since the list was made.
            if (known != started_.end()) {
                processes_.erase(pid);
                started_.erase(known);
                changed = true;
            }
            continue;
        }
        if (known != started_.end() && known->second == moment->startTicks) continue;
        started_[pid] = moment->startTicks;
        processes_.erase(pid);
        changed = true;
        if (!moment->isKernelThread && pid != ::getpid()) look(pid, moment->shortName);
    }
    return changed;
}

void AccountProcesses::look(pid_t pid, const std::string& shortName) {
    if (ProcessInfo::owner(pid) != ::getuid()) return;
    Process process;
    process.cwd = ProcessInfo::workingDirectory(pid);
    process.open = ProcessInfo::openFiles(pid);
    // Its own session file names the process whatever its program is called: the versioned
    // file of a native install run by its path ("2.1.346"), a hard link, a copy.
    const std::optional<std::string> config = configDirOf(pid, process.cwd);
    const std::string sessionFile = config ? *config + "/sessions/" + std::to_string(pid) + ".json" : "";
    process.isClaude = HookLog::isClaudeProcess(pid, shortName) || (config && Files::linkInfo(sessionFile));
    // One being rewritten this moment names nothing.
    if (process.isClaude && config)
        if (auto said = LiveSessions::SessionFile::read(sessionFile)) process.sessionId = said->sessionId;
    processes_[pid] = std::move(process);
}

} // namespace ZovazozErar

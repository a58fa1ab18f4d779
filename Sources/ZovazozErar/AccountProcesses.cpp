#include "ZovazozErar/AccountProcesses.h"

#include "ZovazozErar/LiveSessions.h"

#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Platform/Parallel.h"
#include "Platform/UserAccount.h"

#include <unistd.h>

#include <algorithm>
#include <set>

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

// The folder of a session file, as its path was made.
std::string folderOf(const std::string& sessionFile) { return sessionFile.substr(0, sessionFile.rfind('/')); }

// The working folder of the nearest ancestor of this account that shows one: where a process
// that hides its own was most likely started (an agent by the shell of its project).
std::optional<std::string> folderOfAncestors(pid_t pid) {
    constexpr int deepest = 64;
    std::optional<pid_t> at = ProcessInfo::parentProcessId(pid);
    for (int depth = 0; at && *at > 0 && depth < deepest; ++depth, at = ProcessInfo::parentProcessId(*at)) {
        if (ProcessInfo::owner(*at) != ::getuid()) return std::nullopt;
        if (auto cwd = ProcessInfo::workingDirectory(*at)) return cwd;
    }
    return std::nullopt;
}

} // namespace

AccountProcesses AccountProcesses::read() {
    AccountProcesses out;
    out.update();
    return out;
}

AccountProcesses AccountProcesses::follow() {
    AccountProcesses out;
    out.follows_ = true;
    out.update();
    return out;
}

bool AccountProcesses::update() {
    // Taken first, so a session file rewritten from now on is told next time.
    const FolderWatch::Changes told = sessionFolders_.changes();
    std::set<std::string, std::less<>> toldFiles;
    for (const auto& [folder, name] : told.named) toldFiles.insert(folder + "/" + name);
    const auto rewrote = [&](const Seen& seen) {
        if (seen.sessionFile.empty()) return false;
        if (seen.watched) return told.lost || toldFiles.contains(seen.sessionFile);
        return !seen.sessionSettled || FileStamp::of(seen.sessionFile) != seen.session;
    };
    bool changed = updateList();
    std::vector<pid_t> ended, reopened, rewritten;
    for (const auto& [pid, seen] : seen_) {
        const std::optional<int64_t> descriptors = seen.table ? seen.table->count() : ProcessInfo::descriptorCount(pid);
        if (!descriptors) ended.push_back(pid);
        else if (*descriptors != seen.descriptors) reopened.push_back(pid);
        else if (rewrote(seen)) rewritten.push_back(pid);
    }
    for (const pid_t pid : ended) {
        forget(pid);
        started_.erase(pid);
    }
    std::vector<ToLook> again;
    for (const pid_t pid : reopened) {
        forget(pid);
        const std::optional<ProcessInfo::Moment> moment = ProcessInfo::moment(pid);
        if (!moment) {
            started_.erase(pid);
            continue;
        }
        started_[pid] = moment->startTicks;
        again.push_back({pid, *moment});
    }
    lookAll(again);
    for (const pid_t pid : rewritten) {
        Seen& seen = seen_[pid];
        // A folder no longer watched is taken up again before the file is read.
        if (told.lost && seen.watched) seen.watched = sessionFolders_.watch(folderOf(seen.sessionFile));
        readSession(pid, started_[pid], processes_[pid], seen);
    }
    return changed || !ended.empty() || !reopened.empty() || !rewritten.empty();
}

bool AccountProcesses::updateList() {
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
    std::vector<ToLook> newcomers;
    for (auto seen = started_.begin(); seen != started_.end();) {
        if (std::binary_search(pids.begin(), pids.end(), seen->first)) {
            ++seen;
            continue;
        }
        forget(seen->first);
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
                forget(pid);
                started_.erase(known);
                changed = true;
            }
            continue;
        }
        if (known != started_.end() && known->second == moment->startTicks) continue;
        started_[pid] = moment->startTicks;
        forget(pid);
        changed = true;
        newcomers.push_back({pid, *moment});
    }
    lookAll(newcomers);
    return changed;
}

void AccountProcesses::lookAll(const std::vector<ToLook>& batch) {
    // Reading a process's open files costs the kernel a few microseconds a descriptor, and a
    // desktop's browser, editor and language servers hold thousands: the first reading of the
    // account, and any that finds many processes new, reads them on every core at once.
    constexpr size_t processesPerThread = 8;
    std::vector<std::optional<Looked>> looked(batch.size());
    Parallel::forEachIndex(batch.size(), batch.size() / processesPerThread,
                           [&](size_t index) { looked[index] = lookAt(batch[index]); });
    // Their session files' folders are watched from now on. A file read before its folder was
    // watched is read once more, so that no rewrite falls in between untold.
    std::set<std::string, std::less<>> newlyWatched;
    for (const auto& each : looked) {
        if (!follows_ || !each || each->seen.sessionFile.empty()) continue;
        const std::string folder = folderOf(each->seen.sessionFile);
        if (!sessionFolders_.watches(folder) && sessionFolders_.watch(folder)) newlyWatched.insert(folder);
    }
    for (size_t index = 0; index < batch.size(); ++index) {
        if (!looked[index]) continue;
        auto& [process, seen] = *looked[index];
        if (!seen.sessionFile.empty()) {
            const std::string folder = folderOf(seen.sessionFile);
            seen.watched = sessionFolders_.watches(folder);
            if (newlyWatched.contains(folder))
                readSession(batch[index].pid, batch[index].moment.startTicks, process, seen);
        }
        // Counted again before each path of a clean-up: through a held table that is a third of
        // the cost. This process's own descriptors are few (1,024 by default), so only so many
        // tables are held; the rest are counted by their path.
        constexpr size_t heldTables = 256;
        if (follows_ && tables_ < heldTables) {
            seen.table = ProcessInfo::DescriptorTable::open(batch[index].pid);
            if (seen.table) ++tables_;
        }
        eachHeld(process, [this](const std::string& path) { ++held_[path]; });
        processes_[batch[index].pid] = std::move(process);
        seen_[batch[index].pid] = std::move(seen);
    }
}

std::optional<AccountProcesses::Looked> AccountProcesses::lookAt(const ToLook& toLook) {
    const auto& [pid, moment] = toLook;
    if (moment.isKernelThread || pid == ::getpid() || ProcessInfo::owner(pid) != ::getuid()) return std::nullopt;
    Looked looked;
    auto& [process, seen] = looked;
    // Counted before its files are read, so one it opens meanwhile shows at the next update.
    const std::optional<int64_t> descriptors = ProcessInfo::descriptorCount(pid);
    if (!descriptors) return std::nullopt; // ended
    seen.descriptors = *descriptors;
    process.cwd = ProcessInfo::workingDirectory(pid);
    if (auto open = ProcessInfo::openFiles(pid)) {
        process.open = std::move(*open);
    } else if (ProcessInfo::descriptorCount(pid)) {
        process.hidesFiles = true;
        process.startedIn = process.cwd ? process.cwd : folderOfAncestors(pid);
    } else {
        return std::nullopt; // ended meanwhile
    }
    seen.namedClaude = HookLog::isClaudeProcess(pid, moment.shortName);
    if (const std::optional<std::string> config = configDirOf(pid, process.cwd))
        seen.sessionFile = *config + "/sessions/" + std::to_string(pid) + ".json";
    readSession(pid, moment.startTicks, process, seen);
    return looked;
}

void AccountProcesses::readSession(pid_t pid, uint64_t startTicks, Process& process, Seen& seen) {
    process.isClaude = seen.namedClaude;
    process.sessionId.reset();
    if (seen.sessionFile.empty()) return;
    // Stamped before it is read, so a rewrite meanwhile shows next time.
    seen.session = FileStamp::of(seen.sessionFile);
    seen.sessionSettled = !seen.session || !seen.session->isRecent;
    if (seen.session) {
        // Its own session file names the process whatever its program is called: the
        // versioned file of a native install run by its path ("2.1.346"), a hard link, a copy.
        // One being rewritten this moment names no session: the process counts as Claude
        // Code's all the same. One left by a crash under a pid since reused names another
        // process; one without the process's start (written by an older Claude Code) is taken
        // at its pid, as before the start was written: a session held wrongly keeps files, one
        // missed loses them.
        const std::optional<LiveSessions::SessionFile> said = LiveSessions::SessionFile::read(seen.sessionFile);
        if (!said) {
            process.isClaude = true;
        } else if (said->process && said->process->names(pid, startTicks)) {
            process.isClaude = true;
            process.sessionId = said->sessionId;
        }
    }
    // Only Claude Code's session files are watched: another process is read again when its
    // descriptors change, as one starting as Claude Code does while it sets up.
    if (!process.isClaude) seen.sessionFile.clear();
}

void AccountProcesses::forget(pid_t pid) {
    const auto known = processes_.find(pid);
    if (known == processes_.end()) return;
    eachHeld(known->second, [this](const std::string& path) {
        const auto at = held_.find(path);
        if (at != held_.end() && --at->second == 0) held_.erase(at);
    });
    processes_.erase(known);
    if (const auto seen = seen_.find(pid); seen != seen_.end()) {
        if (seen->second.table) --tables_;
        seen_.erase(seen);
    }
}

void AccountProcesses::eachHeld(const Process& process, const std::function<void(const std::string&)>& each) const {
    for (const auto& path : process.open) each(path);
    if (process.cwd) each(*process.cwd);
}

bool AccountProcesses::holds(std::string_view path) const {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (held_.find(path) != held_.end()) return true;
    const std::string below = std::string(path) + "/";
    const auto next = held_.lower_bound(below);
    return next != held_.end() && next->first.starts_with(below);
}

} // namespace ZovazozErar

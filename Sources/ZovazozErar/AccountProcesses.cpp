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

bool AccountProcesses::update() { return bringUpToDate(FolderWatch::Check::told, false); }

bool AccountProcesses::readAgain() { return bringUpToDate(FolderWatch::Check::paths, true); }

bool AccountProcesses::bringUpToDate(FolderWatch::Check check, bool everyProcess) {
    // Taken first, so a session file rewritten from now on is told next time.
    const FolderWatch::Changes told = sessionFolders_.changes(check);
    std::set<std::string, std::less<>> toldFiles;
    for (const auto& [folder, name] : told.named) toldFiles.insert(folder + "/" + name);
    const auto rewrote = [&](const Seen& seen) {
        if (seen.watched) return told.lost || toldFiles.contains(seen.sessionFile);
        return !seen.sessionSettled || FileStamp::of(seen.sessionFile) != seen.session;
    };
    std::set<pid_t> newcomers;
    bool changed = updateList(newcomers);
    if (everyProcess) changed = lookAgainAll(newcomers) || changed;
    std::vector<pid_t> rewritten;
    for (const auto& [pid, seen] : seen_)
        if (processes_.at(pid).isClaude && !seen.sessionFile.empty() && rewrote(seen)) rewritten.push_back(pid);
    for (const pid_t pid : rewritten) {
        Seen& seen = seen_[pid];
        // A folder no longer watched is taken up again before the file is read.
        if (told.lost && seen.watched) seen.watched = sessionFolders_.watch(folderOf(seen.sessionFile));
        readSession(pid, started_[pid], processes_[pid], seen);
    }
    return changed || !rewritten.empty();
}

bool AccountProcesses::updateList(std::set<pid_t>& newcomers) {
    // Every new process takes the next pid, so while the counter stands still no process
    // started. It is read before the list, so a process that starts in between is looked at
    // again next time rather than missed.
    const std::optional<ProcessInfo::TaskCounter> counter = ProcessInfo::taskCounter();
    if (counter && counter_ && *counter == *counter_) return false;
    // A pid handed out since the last look may be the pid of a process that ended meanwhile
    // (pids wrap at pid_max): those are known by their start, and after a wrap every pid is.
    const bool wrapped = !counter || !counter_ || counter->lastPid < counter_->lastPid;
    const pid_t after = counter_ ? counter_->lastPid : 0;
    const bool first = started_.empty();
    counter_ = counter;
    std::vector<pid_t> pids = ProcessInfo::processIds();
    std::sort(pids.begin(), pids.end());

    bool changed = false;
    std::vector<ToLook> toLook;
    for (auto seen = started_.begin(); seen != started_.end();) {
        if (std::binary_search(pids.begin(), pids.end(), seen->first)) {
            ++seen;
            continue;
        }
        changed = forget(seen->first) || changed;
        seen = started_.erase(seen);
    }
    for (const pid_t pid : pids) {
        const auto known = started_.find(pid);
        if (known != started_.end() && !wrapped && !(pid > after && pid <= counter->lastPid)) continue;
        const std::optional<ProcessInfo::Moment> moment = ProcessInfo::moment(pid);
        if (!moment) {
            // Ended since the list was made.
            if (known != started_.end()) {
                changed = forget(pid) || changed;
                started_.erase(known);
            }
            continue;
        }
        if (known != started_.end() && known->second == moment->startTicks) continue;
        started_[pid] = moment->startTicks;
        changed = forget(pid) || changed;
        toLook.push_back({pid, *moment});
    }
    return lookAll(toLook, first, newcomers) || changed;
}

bool AccountProcesses::lookAgainAll(const std::set<pid_t>& skipped) {
    struct Known {
        pid_t pid;
        uint64_t startTicks;
        const Process* process;
        const Seen* seen;
    };
    std::vector<Known> known;
    size_t descriptors = 0;
    for (const auto& [pid, process] : processes_) {
        if (skipped.contains(pid)) continue;
        known.push_back({pid, started_.at(pid), &process, &seen_.at(pid)});
        descriptors += process.open.size();
    }
    // Reading where a descriptor leads costs the kernel a few microseconds, and a desktop's
    // browser, editor and language servers hold thousands: the more there are, the more cores
    // read them, the busiest first so that they all finish together.
    std::sort(known.begin(), known.end(),
              [](const Known& a, const Known& b) { return a.process->open.size() > b.process->open.size(); });
    constexpr size_t descriptorsPerThread = 256;
    constexpr size_t costOfAProcess = 8; // its command name, its descriptor folder and its working folder
    std::vector<Again> again(known.size());
    Parallel::forEachIndex(known.size(), (descriptors + costOfAProcess * known.size()) / descriptorsPerThread,
                           [&](size_t index) {
                               const Known& each = known[index];
                               again[index] = lookAgain(each.pid, each.startTicks, *each.process, *each.seen);
                           });

    bool changed = false;
    std::vector<ToLook> whole;
    std::vector<std::optional<Looked>> looked;
    for (size_t index = 0; index < known.size(); ++index) {
        const pid_t pid = known[index].pid;
        Again& now = again[index];
        if (now.ended) {
            changed = forget(pid) || changed;
            started_.erase(pid);
        } else if (now.whole) {
            changed = forget(pid) || changed;
            started_[pid] = now.whole->moment.startTicks;
            whole.push_back(*now.whole);
            looked.push_back(std::move(now.looked));
        } else {
            changed = holdNow(pid, std::move(now.open), std::move(now.cwd)) || changed;
        }
    }
    return keep(whole, looked, nullptr) || changed;
}

bool AccountProcesses::lookAll(const std::vector<ToLook>& batch, bool first, std::set<pid_t>& kept) {
    // A first reading of the account runs on every core at once, however few its processes
    // (a busy one among them may hold thousands of files), and so does any that finds many
    // processes new.
    constexpr size_t processesPerThread = 8;
    std::vector<std::optional<Looked>> looked(batch.size());
    Parallel::forEachIndex(batch.size(), first ? batch.size() : batch.size() / processesPerThread,
                           [&](size_t index) { looked[index] = lookAt(batch[index]); });
    return keep(batch, looked, &kept);
}

bool AccountProcesses::keep(const std::vector<ToLook>& batch, std::vector<std::optional<Looked>>& looked,
                            std::set<pid_t>* kept) {
    // Claude Code's session files' folders are watched from now on. A file read before its
    // folder was watched is read once more, so that no rewrite falls in between untold.
    std::set<std::string, std::less<>> newlyWatched;
    for (const auto& each : looked) {
        if (!follows_ || !each || !each->process.isClaude || each->seen.sessionFile.empty()) continue;
        const std::string folder = folderOf(each->seen.sessionFile);
        if (!sessionFolders_.watches(folder) && sessionFolders_.watch(folder)) newlyWatched.insert(folder);
    }
    bool changed = false;
    for (size_t index = 0; index < batch.size(); ++index) {
        if (!looked[index]) continue;
        auto& [process, seen] = *looked[index];
        const pid_t pid = batch[index].pid;
        if (process.isClaude && !seen.sessionFile.empty()) {
            const std::string folder = folderOf(seen.sessionFile);
            seen.watched = sessionFolders_.watches(folder);
            if (newlyWatched.contains(folder)) readSession(pid, batch[index].moment.startTicks, process, seen);
        }
        for (const auto& file : process.open) hold(file.path);
        if (process.cwd) hold(*process.cwd);
        processes_[pid] = std::move(process);
        seen_[pid] = std::move(seen);
        if (kept) kept->insert(pid);
        changed = true;
    }
    return changed;
}

std::optional<AccountProcesses::Looked> AccountProcesses::lookAt(const ToLook& toLook) {
    const auto& [pid, moment] = toLook;
    if (moment.isKernelThread || pid == ::getpid() || ProcessInfo::owner(pid) != ::getuid()) return std::nullopt;
    Looked looked;
    auto& [process, seen] = looked;
    seen.name = moment.shortName;
    process.cwd = ProcessInfo::workingDirectory(pid);
    if (auto open = ProcessInfo::openFilesByDescriptor(pid)) {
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

AccountProcesses::Again AccountProcesses::lookAgain(pid_t pid, uint64_t startTicks, const Process& process,
                                                    const Seen& seen) {
    Again again;
    const std::optional<ProcessInfo::Moment> moment = ProcessInfo::moment(pid);
    if (!moment) {
        again.ended = true;
        return again;
    }
    const auto whole = [&] {
        again.whole = ToLook{pid, *moment};
        again.looked = lookAt(*again.whole);
        return std::move(again);
    };
    // Another process under its pid, another program, or one that shows nothing of what it
    // holds (whose nearest ancestor may have moved on): read as a new one.
    if (moment->startTicks != startTicks || moment->shortName != seen.name || process.hidesFiles) return whole();
    // Its session file written since: it may have become Claude Code's as it set up.
    if (!process.isClaude && !seen.sessionFile.empty() &&
        (!seen.sessionSettled || FileStamp::of(seen.sessionFile) != seen.session))
        return whole();
    std::optional<std::vector<ProcessInfo::OpenFile>> open = ProcessInfo::openFilesByDescriptor(pid);
    if (!open) return whole(); // it hides them now, or ended
    again.open = std::move(*open);
    again.cwd = ProcessInfo::workingDirectory(pid);
    return again;
}

void AccountProcesses::readSession(pid_t pid, uint64_t startTicks, Process& process, Seen& seen) {
    process.isClaude = seen.namedClaude;
    process.sessionId.reset();
    if (seen.sessionFile.empty()) return;
    // Stamped before it is read, so a rewrite meanwhile shows next time.
    seen.session = FileStamp::of(seen.sessionFile);
    seen.sessionSettled = !seen.session || !seen.session->isRecent;
    if (!seen.session) return;
    // Its own session file names the process whatever its program is called: the versioned
    // file of a native install run by its path ("2.1.346"), a hard link, a copy. One being
    // rewritten this moment names no session: the process counts as Claude Code's all the
    // same. One left by a crash under a pid since reused names another process; one without
    // the process's start (written by an older Claude Code) is taken at its pid, as before the
    // start was written: a session held wrongly keeps files, one missed loses them.
    const std::optional<LiveSessions::SessionFile> said = LiveSessions::SessionFile::read(seen.sessionFile);
    if (!said) {
        process.isClaude = true;
    } else if (said->process && said->process->names(pid, startTicks)) {
        process.isClaude = true;
        process.sessionId = said->sessionId;
    }
}

bool AccountProcesses::holdNow(pid_t pid, std::vector<ProcessInfo::OpenFile> open, std::optional<std::string> cwd) {
    Process& process = processes_.at(pid);
    bool changed = false;
    // Both in descriptor order: only a number closed, opened, or leading elsewhere changes what is held.
    auto before = process.open.begin();
    auto now = open.begin();
    while (before != process.open.end() || now != open.end()) {
        if (now == open.end() || (before != process.open.end() && before->descriptor < now->descriptor)) {
            release((before++)->path);
            changed = true;
        } else if (before == process.open.end() || now->descriptor < before->descriptor) {
            hold((now++)->path);
            changed = true;
        } else {
            if (before->path != now->path) {
                release(before->path);
                hold(now->path);
                changed = true;
            }
            ++before;
            ++now;
        }
    }
    process.open = std::move(open);
    if (cwd != process.cwd) {
        if (process.cwd) release(*process.cwd);
        if (cwd) hold(*cwd);
        process.cwd = std::move(cwd);
        changed = true;
    }
    return changed;
}

void AccountProcesses::hold(const std::string& path) { ++held_[path]; }

void AccountProcesses::release(const std::string& path) {
    const auto at = held_.find(path);
    if (at != held_.end() && --at->second == 0) held_.erase(at);
}

bool AccountProcesses::forget(pid_t pid) {
    const auto known = processes_.find(pid);
    if (known == processes_.end()) return false;
    for (const auto& file : known->second.open) release(file.path);
    if (known->second.cwd) release(*known->second.cwd);
    processes_.erase(known);
    seen_.erase(pid);
    return true;
}

bool AccountProcesses::holds(std::string_view path) const {
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (held_.find(path) != held_.end()) return true;
    const std::string below = std::string(path) + "/";
    const auto next = held_.lower_bound(below);
    return next != held_.end() && next->first.starts_with(below);
}

} // namespace ZovazozErar

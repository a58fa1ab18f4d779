#include "ZovazozErar/Remover.h"

#include "ZovazozErar/AccountProcesses.h"
#include "ZovazozErar/Contents.h"
#include "ZovazozErar/FileStamp.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/ProjectFolder.h"

#include "Platform/Files.h"
#include "Platform/FolderWatch.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>

namespace ZovazozErar::Remover {

namespace {

// Only a failed lstat that says ENOENT proves a path is gone; any other failure does not.
bool missing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Why `path` may not be touched whoever uses it, if so: protected, or not strictly inside one
// of the roots.
std::optional<Held> holdFor(const std::string& path, const std::vector<std::string>& roots,
                            const std::string& configDir, const std::optional<std::string>& codexHome) {
    if (RemovalPlan::isProtected(path, configDir, codexHome)) return Held::protectedPath;
    if (!std::any_of(roots.begin(), roots.end(),
                     [&](const std::string& root) { return Paths::isUnder(path, root) && path != root; }))
        return Held::changed;
    return std::nullopt;
}

// Whether `path` is, or holds, the folder an open session keeps its chats in: the one its
// working folder names in the projects folder, or one that holds its transcript. A session
// that started after the scan has no place in the plan's data, only on disk.
bool keepsChats(const std::string& path, const LiveSessions& live, const std::string& configDir) {
    const std::string projects = configDir + "/projects";
    if (Files::parent(path) == projects && std::any_of(live.cwds.begin(), live.cwds.end(), [&](const std::string& cwd) {
            return ProjectFolder::isFolderOf(Paths::name(path), cwd);
        }))
        return true;
    if (live.ids.empty()) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // One listing, however many sessions are open; a folder that can't be listed is asked name
    // by name.
    if (const auto names = Files::listFolder(path))
        return std::any_of(names->begin(), names->end(), [&](const std::string& name) {
            return live.ids.contains(name) ||
                   (name.ends_with(".jsonl") && live.ids.contains(name.substr(0, name.size() - 6)));
        });
    return std::any_of(live.ids.begin(), live.ids.end(), [&](const std::string& id) {
        return !missing(Files::join(path, id + ".jsonl")) || !missing(Files::join(path, id));
    });
}

// The open sessions as they are right before each path goes: those given, the config folder's
// session files, and what the account's processes use (`AccountProcesses`), read once and then
// brought up to date. The session files are read again before each place that can hold chats (a
// session can start, or a chat be resumed, while a long clean-up runs), and before any other
// path whenever one of them changed (a session started, or resumed another chat: Claude Code
// rewrites its session file in place, which leaves the folder's times as they were). The
// account's processes that started are read before each path, and every one as it is now
// before each temp item. While nothing changed, one reading serves every temp folder, however
// many sessions run.
class OpenNow {
public:
    OpenNow(const LiveSessions& given, const std::string& configDir)
        : given_(given), sessionsFolder_(configDir + "/sessions"), configDir_(configDir) {}

    const LiveSessions& read(bool mayHoldChats, bool newTempItem) {
        bool changed = false;
        if (!account_) {
            account_ = std::make_shared<AccountProcesses>(AccountProcesses::follow());
            changed = true;
        } else if (newTempItem ? account_->readAgain() : account_->update()) {
            changed = true;
        }
        if (sessionsChanged() || mayHoldChats) {
            config_ = LiveSessions::load(configDir_, given_.isAppRunning, given_.setAside);
            changed = true;
        }
        if (changed) rebuild();
        return now_;
    }

private:
    static bool isRecent(const std::optional<FileStamp>& stamp) { return stamp && stamp->isRecent; }

    // Whether the session files may have changed since they were last read (the first time, they
    // are to be read). While their folder is watched, what changed in it is told; else (no such
    // folder yet, no watch to be had) its times and each file's are looked at. Either way
    // before the files are read, so that a change while they are read shows next time.
    bool sessionsChanged() {
        const FolderWatch::Changes told = watch_.changes();
        if (watch_.watches(sessionsFolder_)) return !told.named.empty();
        if (watch_.watch(sessionsFolder_)) {
            stampsSettled_ = false;
            return true;
        }
        const std::optional<FileStamp> folder = FileStamp::of(sessionsFolder_);
        if (stampsSettled_ && folder == folder_ && !filesChanged()) return false;
        names_ = Files::listFolder(sessionsFolder_).value_or(std::vector<std::string>{});
        files_.clear();
        for (const auto& name : names_) files_.push_back(FileStamp::of(Files::join(sessionsFolder_, name)));
        stampsSettled_ = !isRecent(folder) && std::none_of(files_.begin(), files_.end(), isRecent);
        folder_ = folder;
        return true;
    }

    // Whether a file of the sessions folder changed since it was looked at: while the folder's
    // own times stand still, it holds the same names.
    bool filesChanged() const {
        for (size_t i = 0; i < names_.size(); ++i)
            if (FileStamp::of(Files::join(sessionsFolder_, names_[i])) != files_[i]) return true;
        return false;
    }

    void rebuild() {
        now_ = config_;
        now_.ids.insert(given_.ids.begin(), given_.ids.end());
        now_.cwds.insert(now_.cwds.end(), given_.cwds.begin(), given_.cwds.end());
        now_.open.insert(now_.open.end(), given_.open.begin(), given_.open.end());
        now_.setAside.insert(given_.setAside.begin(), given_.setAside.end());
        now_.codexIDs = given_.codexIDs;
        now_.accountIds = given_.accountIds;
        now_.unnamedProjects = given_.unnamedProjects;
        now_.hiddenProjects = given_.hiddenProjects;
        now_.useAccount(account_);
    }

    const LiveSessions& given_;
    const std::string sessionsFolder_, configDir_;
    std::shared_ptr<AccountProcesses> account_;
    LiveSessions config_;
    FolderWatch watch_; // of `sessionsFolder_`, while it can be
    // Where the sessions folder can't be watched: its stamp and its files' when last looked at,
    // and whether those tell of a change next time (none was within the clock's last tick).
    bool stampsSettled_ = false;
    std::optional<FileStamp> folder_;
    std::vector<std::string> names_;
    std::vector<std::optional<FileStamp>> files_; // of each of `names_`
    LiveSessions now_;
};

// Whether a project's chats or memories planned at `path` are no longer what the user saw: a
// gone project's working folder is back, it is not what the scan saw (a size, a time, a name
// added or removed, even with its time set back), or a memory the sheet did not list is there.
// What the scan saw decides alone where it was kept: a file dated ahead of the clock (another
// machine's, an archive's) that nobody touched since lets its folder go. Without it, anything
// at or below the path written since the scan began counts. Status alone (an access time, an
// extended attribute, a hard link, a chmod) changes nothing. What cannot be read cannot show it
// is as seen.
bool changedSinceSeen(const RemovalPlan& plan, const std::string& path, const std::string& realPath) {
    if (auto cwd = plan.goneCwds.find(path); cwd != plan.goneCwds.end() && !missing(cwd->second)) return true;
    const std::optional<Contents::Look> now = Contents::look(realPath, Instant::now());
    if (!now) return !missing(realPath);
    const auto seen = plan.seen.find(path);
    if (seen != plan.seen.end() ? seen->second != now->digest : now->newest > plan.scanned) return true;
    std::set<std::string> listed;
    if (auto shown = plan.memories.find(path); shown != plan.memories.end())
        listed.insert(shown->second.begin(), shown->second.end());
    const std::vector<std::string> memories = ProjectFolder::memories(realPath);
    return std::any_of(memories.begin(), memories.end(),
                       [&](const std::string& memory) { return !listed.contains(memory); });
}

// The temp item `path` belongs to: the folder it was planned from (a project's temp folder for
// its sessions' folders, the edit copies' folder for those), or itself when it was planned
// straight from one of the roots (a loose entry of the temp folder).
std::string tempItemOf(const std::string& path, const std::vector<std::string>& roots) {
    const std::string parent = Files::parent(path);
    const bool loose = std::any_of(roots.begin(), roots.end(), [&](std::string_view root) {
        if (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
        return root == parent;
    });
    return loose ? path : parent;
}

// The other half of a chat: a transcript "<id>.jsonl" and the folder "<id>" beside it that
// holds its tool output and subagents. A chat resumed since the scan keeps both.
std::string companionOf(const std::string& path) {
    return path.ends_with(".jsonl") ? path.substr(0, path.size() - 6) : path + ".jsonl";
}

// The usable roots as written and as they resolve, so a real place can be compared with them.
std::vector<std::string> usableRoots(const std::vector<std::string>& given) {
    std::vector<std::string> roots;
    for (const auto& root : given) {
        if (!Paths::isUsableRoot(root)) continue;
        roots.push_back(root);
        std::string real = Paths::real(root);
        if (real != root && Paths::isUsableRoot(real)) roots.push_back(real);
    }
    return roots;
}

bool isPlainName(const std::string& name) { return name != "/" && name != "." && name != ".."; }

// The path with as much of its start resolved as exists, so a place whose folders are gone
// can still be compared with one written with its links resolved.
std::string resolvedAsFarAsExists(const std::string& path) {
    std::string rest;
    for (std::string at = path; !at.empty() && at != "/" && at != ".";) {
        if (auto real = Files::realPath(at)) return rest.empty() ? *real : Files::join(*real, rest);
        rest = rest.empty() ? Paths::name(at) : Files::join(Paths::name(at), rest);
        at = Files::parent(at);
    }
    return path;
}

// Removes the empty project folder `name` of `folder` only while it still is one: its leftovers
// (a ".DS_Store", ".json" files, an empty "memory" folder) go first, each to the Trash or for
// good, then the folder itself by rmdir, so whatever arrived meanwhile stops it. ENOTEMPTY
// when it holds more than leftovers.
int removeIfEmpty(const Removal::Folder& folder, const std::string& name, const std::string& path, RemovalAction action,
                  const std::function<void(CleanupRecord::Moved)>& trashed) {
    Removal::Folder project(folder, name, false);
    if (!project.isOpen()) return project.error();
    auto entries = Removal::entries(project);
    if (!entries) return EACCES;
    std::vector<std::string> leftovers;
    bool hasMemory = false;
    for (const auto& entry : *entries) {
        if (ProjectFolder::isLeftover(entry.name, entry.isFile)) {
            leftovers.push_back(entry.name);
        } else if (entry.isDirectory && entry.name == "memory") {
            Removal::Folder memory(project, entry.name, false);
            auto inside = memory.isOpen() ? Removal::entries(memory) : std::nullopt;
            if (!inside || std::any_of(inside->begin(), inside->end(),
                                       [](const Removal::Entry& each) { return each.name != ".DS_Store"; }))
                return ENOTEMPTY;
            hasMemory = true;
        } else {
            return ENOTEMPTY;
        }
    }
    if (hasMemory) {
        Removal::Folder memory(project, "memory", false);
        Removal::removeEntry(memory, ".DS_Store");
        if (int error = Removal::removeEmptyFolder(project, "memory"); error != 0 && error != ENOENT) return error;
    }
    for (const auto& leftover : leftovers) {
        if (action == RemovalAction::permanent) {
            if (int error = Removal::removeEntry(project, leftover); error != 0 && error != ENOENT) return error;
            continue;
        }
        const std::string original = Files::join(path, leftover);
        Trash::Outcome outcome = Trash::put(project, leftover, original);
        if (outcome.error != 0 && outcome.error != ENOENT) return outcome.error;
        if (outcome.inTrash) trashed({original, *outcome.inTrash});
    }
    return Removal::removeEmptyFolder(folder, name);
}

// Puts one trashed entry back: only as the entry of a real folder inside one of the roots,
// reached from the root without passing a link (missing folders on the way are made), so
// a folder swapped for a link since the clean-up cannot send the item elsewhere.
bool restoreOne(const CleanupRecord::Moved& entry, const std::vector<std::string>& roots) {
    if (!isInTrash(entry)) return false;
    std::string name = Paths::name(entry.original);
    if (!isPlainName(name)) return false;
    const std::string parent = Files::parent(entry.original);
    for (std::string root : roots) {
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        if (!Paths::isUnder(entry.original, root) || entry.original == root) continue;
        Removal::Folder rootFolder(Paths::real(root));
        Removal::Folder folder(rootFolder, parent.size() > root.size() ? parent.substr(root.size() + 1) : "", true);
        return Trash::restore(entry.inTrash, folder, name) == 0;
    }
    return false;
}

} // namespace

int64_t sizeOnDisk(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode)) return 0;
    int64_t total = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<int64_t>(st.st_blocks) * 512;
    }
    return total;
}

bool isInTrash(const CleanupRecord::Moved& entry) {
    if (missing(entry.inTrash)) return false;
    auto original = Trash::originalOf(entry.inTrash);
    if (!original) return false;
    return *original == entry.original ||
           *original == Files::join(resolvedAsFarAsExists(Files::parent(entry.original)), Paths::name(entry.original));
}

Result remove(const RemovalPlan& plan, RemovalAction action, const LiveSessions& live, const std::string& configDir,
              const std::optional<std::string>& codexHome, bool allowOpenFiles, const MovedObserver& onMoved,
              const RemovedObserver& onRemoved, const EmptiedObserver& onEmptied, const GoingObserver& onGoing) {
    std::set<std::string> allowed;
    if (allowOpenFiles)
        for (const auto& file : plan.openFiles) allowed.insert(file.path);
    std::set<std::string> plannedEmpty, plannedAsSeen, plannedTemp;
    for (const auto& item : plan.items) {
        if (item.category == Category::emptyProjects) plannedEmpty.insert(item.paths.begin(), item.paths.end());
        // Chats can be resumed (both assistants append to the same transcript), projects' chats
        // and memories written to: each goes only as the user saw it.
        if (item.category == Category::oldHistories || item.category == Category::goneHistories ||
            item.category == Category::memoryOnlyProjects || item.category == Category::codexOldHistories ||
            item.category == Category::codexHistories)
            plannedAsSeen.insert(item.paths.begin(), item.paths.end());
        // A closed session's temp folder may belong to a session that runs under another config
        // folder of the account, or be written to again: each goes only while no process of the
        // account uses it (`OpenNow`) and it is as the user saw it.
        if (item.category == Category::temp) {
            plannedAsSeen.insert(item.paths.begin(), item.paths.end());
            plannedTemp.insert(item.paths.begin(), item.paths.end());
        }
    }
    // Looked at afresh each time (as late as possible), but once changed, a path stays so: a
    // chat's two halves each ask about the other.
    std::set<std::string> changedPaths;
    const auto changedAsSeen = [&](const std::string& path, const std::string& realPath) {
        if (changedPaths.contains(path)) return true;
        if (!changedSinceSeen(plan, path, realPath)) return false;
        changedPaths.insert(path);
        return true;
    };
    const std::vector<std::string> roots = usableRoots(plan.roots);
    const std::string projects = configDir + "/projects";
    OpenNow openNow(live, configDir);
    // The temp item every process of the account was last read as it is now for.
    std::optional<std::string> readFor;

    Result result;
    const auto hold = [&result](const std::string& path, Held why) {
        result.held.push_back(path);
        result.heldWhy.push_back(why);
    };
    const auto trashed = [&result, &onMoved](CleanupRecord::Moved entry) {
        result.moved.push_back(std::move(entry));
        if (onMoved) onMoved(result.moved.back());
    };
    for (const auto& path : plan.paths) {
        bool isAllowed = allowed.contains(path);
        std::string name = Paths::name(path);
        if (path.empty() || path.front() != '/' || !isPlainName(name)) {
            hold(path, Held::changed);
            continue;
        }
        // Test the place itself too: the parent folder with its links resolved, then the item
        // by name. A parent too long to resolve is taken as written; opening it refuses any link.
        std::string realParent = Paths::real(Files::parent(path));
        std::string realPath = Files::join(realParent, name);
        std::optional<Held> why = holdFor(path, roots, configDir, codexHome);
        if (!why) why = holdFor(realPath, roots, configDir, codexHome);
        const std::string companion = companionOf(path);
        const bool changed = !why && plannedAsSeen.contains(path) &&
                             (changedAsSeen(path, realPath) ||
                              (plannedAsSeen.contains(companion) &&
                               changedAsSeen(companion, Files::join(realParent, Paths::name(companion)))));
        const int64_t size = why ? 0 : sizeOnDisk(realPath);
        if (!why && !isAllowed) {
            // As late as possible: a session may have started since the clean-up began, or a
            // task opened a file in a closed session's temp folder, reopened one under the same
            // descriptor, or moved into it.
            std::optional<std::string> tempItem;
            if (plannedTemp.contains(path)) tempItem = tempItemOf(path, roots);
            const bool newTempItem = tempItem && tempItem != readFor;
            if (newTempItem) readFor = tempItem;
            const LiveSessions& open =
                openNow.read(Paths::isUnder(path, projects) || Paths::isUnder(realPath, projects), newTempItem);
            if (open.owns(path) || keepsChats(path, open, configDir) ||
                (realPath != path && (open.owns(realPath) || keepsChats(realPath, open, configDir))))
                why = Held::inUse;
            else if (open.mayUse(path) || (realPath != path && open.mayUse(realPath))) why = Held::mayBeInUse;
        }
        if (!why && changed) why = Held::changed;
        if (why) {
            hold(path, *why);
            continue;
        }
        if (action == RemovalAction::permanent && onGoing && !missing(realPath)) onGoing(path, size);
        Removal::Folder folder(realParent);
        int error = 0;
        if (!folder.isOpen()) {
            error = folder.error();
        } else if (plannedEmpty.contains(path)) {
            error = removeIfEmpty(folder, name, path, action, trashed);
            if (error == ENOTEMPTY) {
                hold(path, Held::changed);
                continue;
            }
        } else if (action == RemovalAction::permanent) {
            const Removal::Emptied emptied = [&](const std::string& below) {
                onEmptied(below.empty() ? path : Files::join(path, below));
            };
            error = Removal::removeEntry(folder, name, onEmptied ? emptied : Removal::Emptied{});
        } else {
            Trash::Outcome outcome = Trash::put(folder, name, realPath);
            error = outcome.error;
            if (outcome.inTrash) trashed({path, *outcome.inTrash});
        }
        // Gone only when the removal said so or the held parent no longer lists the name: a
        // parent that could not be held proves nothing, it may have been swapped for a link.
        if (error == ENOENT && Removal::isMissing(folder, name)) {
            // Nothing was there to take: not this clean-up's doing (another copy's, perhaps).
            result.removed.push_back(path);
            result.alreadyGone.push_back(path);
        } else if (error == 0 || Removal::isMissing(folder, name)) {
            result.removed.push_back(path);
            result.bytes += size;
            if (onRemoved) onRemoved(path, size);
        } else if (error == ENOTEMPTY && action == RemovalAction::permanent) {
            // Everything it held went; only what appeared meanwhile is left.
            result.emptied.push_back(path);
            result.bytes += size;
        } else {
            result.failed.push_back(path);
        }
    }
    return result;
}

Result removeNow(const RemovalPlan& plan, RemovalAction action, const Locations& locations, bool isAppRunning,
                 const std::set<std::string>& setAside, const std::set<std::string>& codexOpen, bool allowOpenFiles,
                 const MovedObserver& onMoved, const RemovedObserver& onRemoved, const GoingObserver& onGoing) {
    LiveSessions live = LiveSessions::load(locations.configDir, isAppRunning, setAside);
    live.codexIDs = codexOpen;
    return remove(plan, action, live, locations.configDir, locations.codexHome, allowOpenFiles, onMoved, onRemoved, {},
                  onGoing);
}

int restore(const std::vector<CleanupRecord::Moved>& moved, const std::vector<std::string>& roots) {
    const std::vector<std::string> usable = usableRoots(roots);
    return static_cast<int>(
        std::count_if(moved.begin(), moved.end(), [&](const auto& entry) { return restoreOne(entry, usable); }));
}

int stillInTrash(const std::vector<CleanupRecord::Moved>& moved) {
    return static_cast<int>(
        std::count_if(moved.begin(), moved.end(), [](const auto& entry) { return isInTrash(entry); }));
}

} // namespace ZovazozErar::Remover

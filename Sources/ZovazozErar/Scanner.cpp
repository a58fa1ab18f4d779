/*
 * Runs one scan from start to end and holds the tools its passes share. The passes list folders,
 * measure entries through walk, and record results either as finished items in items_ or by
 * merging contributions under an id in running_, while collectors fill files_. run calls the
 * passes first, then picks the workspace folders so that none is counted twice, and last joins and
 * sorts the results. The counters and lists are members that are not reset, so the entry cap spans
 * the whole scan and a scanner serves for one run.
 */
#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Contents.h"
#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"
#include "Platform/Trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace ZovazozErar {

namespace {

// Every age test of a scan is made against `now`: an entry dated ahead of it counts as
// changed when it was last touched (`Contents::changedAt`).
Scanner::Entry entryOf(const struct stat& st, std::string name, std::string path, Instant now) {
    // st_blocks counts units of 512 bytes whatever the file system's block size. A 100-byte file
    // that occupies one 4096-byte block has 8 of them and counts as 4096. A folder's contents stay
    // 0 here, because only a walk can tell them.
    return {std::move(name),
            std::move(path),
            S_ISDIR(st.st_mode),
            S_ISREG(st.st_mode),
            static_cast<int64_t>(st.st_blocks) * 512,
            Contents::changedAt(st, now),
            S_ISREG(st.st_mode) ? Contents::ofFile(st) : 0};
}

} // namespace

Scanner::Scanner(Locations locations, LiveSessions live, ScanOptions options, Instant now,
                 std::map<std::string, std::string> cwdCache, Progress progress, int64_t maxEntries, int64_t maxFiles)
    : loc_(std::move(locations)),
      live_(std::move(live)),
      options_(std::move(options)),
      now_(now),
      progress_(std::move(progress)),
      maxEntries_(maxEntries),
      maxFiles_(maxFiles),
      cwdCache_(std::move(cwdCache)) {}

Scan Scanner::run() {
    // A steady clock keeps the measured duration right even if the system time is changed during
    // the scan.
    auto start = std::chrono::steady_clock::now();
    std::vector<Project> projects = scanConfig();
    scanApp();
    scanVersions(loc_.cliVersions, Group::code);
    for (const auto& root : loc_.tempRoots) scanTemp(root);
    if (loc_.codexHome) scanCodex(*loc_.codexHome);

    // Workspace targets: the projects' working folders, then the user's extra folders.
    struct Target {
        std::string path;
        // An index rather than a pointer, since projects grows further down and may move its
        // elements.
        std::optional<size_t> project;
    };
    std::vector<Target> targets;
    auto listed = [&](const std::string& path) {
        return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.path == path; });
    };
    // When two projects share a working folder, the first one gets the target and with it the
    // local bytes.
    for (size_t i = 0; i < projects.size(); ++i) {
        const auto& project = projects[i];
        if (!project.cwd || project.isGone) continue;
        const std::string& cwd = *project.cwd;
        // "/" or "" would make every path a workspace path; the home folder is not a workspace.
        if (!Paths::isUsableRoot(cwd) || cwd == loc_.home) continue;
        if (std::any_of(options_.excluded.begin(), options_.excluded.end(),
                        [&](const std::string& x) { return Paths::isUnder(cwd, x); }))
            continue;
        if (!listed(cwd)) targets.push_back({cwd, i});
    }
    for (const auto& extra : options_.extraWorkspaces) {
        // Resolved before the comparison, so an extra folder given as a link to a folder already
        // listed does not become a second target.
        std::string path = Paths::real(extra);
        if (Paths::isUsableRoot(path) && !listed(path)) targets.push_back({path, std::nullopt});
    }
    // A folder inside what another target takes whole (a project's worktree that is a project
    // or an extra folder of its own) is counted there, once.
    std::vector<Target> counted;
    for (const auto& target : targets)
        if (std::none_of(targets.begin(), targets.end(), [&](const Target& other) {
                // Compares with the full list, not with the part already counted, so the order of
                // targets does not matter. With "/w/app" and "/w/app/.claude/worktrees/fix" the
                // second is dropped, and its bytes go to the first. The address test keeps a
                // target from being compared with itself.
                return &other != &target && insideWorkspacePlace(target.path, other.path);
            }))
            counted.push_back(target);
    targets = std::move(counted);

    // Codex-only projects, named by Codex items with no Claude Code namesake.
    std::set<std::string> codexNames;
    auto collectCodex = [&](const Item& item) {
        if (item.group == Group::codex && item.project) codexNames.insert(*item.project);
    };
    // Finished and merged items are kept apart until the end, so both have to be searched for
    // names.
    for (const auto& item : items_) collectCodex(item);
    for (const auto& id : order_) collectCodex(running_.at(id));
    // A name that a project already carries is taken out, so the same name does not get a second,
    // Codex-only entry.
    for (const auto& project : projects) codexNames.erase(project.name);
    for (const auto& name : codexNames) projects.push_back(Project{.folder = "codex:" + name, .name = name});

    for (const auto& target : targets) {
        std::optional<std::string> name;
        if (target.project) name = projects[*target.project].name;
        int64_t bytes = scanWorkspace(target.path, name);
        if (target.project) projects[*target.project].localBytes += bytes;
    }

    Scan scan;
    scan.items = items_;
    // Follows order_, the order in which ids first appeared; going through the map itself would
    // sort the items by id.
    for (const auto& id : order_) scan.items.push_back(running_.at(id));
    // Items without bytes or files are left out, such as a place that could not be read. Empty
    // projects are the exception, because having nothing in them is what the item reports.
    std::erase_if(scan.items, [](const Item& item) {
        return item.bytes <= 0 && item.files <= 0 && item.category != Category::emptyProjects;
    });
    scan.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    scan.files = files_;
    // A stable sort leaves files of equal size in the order they were found.
    std::stable_sort(scan.files.begin(), scan.files.end(),
                     [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    scan.projects = projects;
    std::stable_sort(scan.projects.begin(), scan.projects.end(), [](const auto& a, const auto& b) {
        return a.historyBytes + a.localBytes > b.historyBytes + b.localBytes;
    });
    for (const auto& item : scan.items) scan.totalBytes += item.bytes;
    scan.freeBytes = freeSpace();
    std::vector<std::string> workspaces;
    // Uses the targets left after filtering, so the roots match the workspaces that were really
    // scanned.
    for (const auto& target : targets) workspaces.push_back(target.path);
    scan.roots = loc_.roots(workspaces);
    scan.date = now_;
    scan.isPartial = isPartial_;
    scan.seen = contentsSeen_;
    return scan;
}

// ---- Recording ----------------------------------------------------------------------------

void Scanner::merge(const std::string& id, const Kind& kind, const Walk& walk, const std::string* path) {
    // The first call for an id fixes its title, level, reason and project; later calls add amounts
    // only. Two contributions of 4096 and 8192 bytes give one item of 12288 bytes, with both paths
    // if it is removable.
    auto found = running_.find(id);
    if (found == running_.end()) {
        found = running_
                    .emplace(id, Item{.id = id,
                                      .category = kind.category,
                                      .group = kind.group,
                                      .level = kind.level,
                                      .title = kind.title,
                                      .why = kind.why,
                                      .project = kind.project})
                    .first;
        order_.push_back(id);
    }
    Item& item = found->second;
    // Paths are kept only for removable levels, so an item that is kept or in use carries no path
    // even if a caller passes one.
    if (path && isRemovable(item.level)) item.paths.push_back(*path);
    item.bytes += walk.bytes;
    item.files += walk.files;
    // The date is unset on a new item, so the first contribution is compared with distantPast.
    item.modified = std::max(item.modified.value_or(distantPast), walk.newest);
}

void Scanner::setup(const Walk& walk) {
    merge("setup",
          {Category::setup, Group::code, Level::keep, "Your setup and memories",
           "Memories, settings, skills and plugins. Never touched"},
          walk);
}

// ---- The file system ----------------------------------------------------------------------

std::vector<Scanner::Entry> Scanner::list(const std::string& folder) const {
    std::vector<Entry> out;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that is missing or cannot be read gives an empty list, so callers need no error
    // path.
    if (fd < 0) return out;
    // On success the stream owns the descriptor and closedir closes it. On failure it still has to
    // be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return out;
    }
    while (dirent* child = ::readdir(dir)) {
        std::string_view name = child->d_name;
        // A folder that is a mount point (a tmpfs temp root) keeps its own Trash at its top:
        // what earlier clean-ups moved there, with their Undo, is never offered.
        if (name == "." || name == ".." || Trash::isTrashFolderName(name)) continue;
        struct stat st {};
        // The entry is examined relative to the open folder and without following links, so a link
        // is recognised as such and skipped.
        if (::fstatat(::dirfd(dir), child->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) continue;
        out.push_back(entryOf(st, std::string(name), Files::join(folder, name), now_));
    }
    ::closedir(dir);
    // readdir gives no fixed order. Sorting by name makes scans repeatable where the first entry
    // decides, as with an item's fixed fields or equal versions.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

// Starts from the value for an empty folder, so one that cannot be opened looks the same as one
// with nothing in it. The open refuses a link as the last part of the path.
Scanner::Walk Scanner::walk(const std::string& folder, const Collect& collect) {
    Walk out{.contents = Contents::emptyFolder};
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return out;
    walkFolder(fd, folder, collect, out, out.contents);
    return out;
}

// Walks the open folder `fd` (closed here) depth-first, adding its entries to `contents`;
// false once the entry cap is reached.
bool Scanner::walkFolder(int fd, const std::string& path, const Collect& collect, Walk& out, uint64_t& contents) {
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return true;
    }
    bool goOn = true;
    while (dirent* child = ::readdir(dir)) {
        std::string_view name = child->d_name;
        if (name == "." || name == "..") continue;
        // Counted before the entry is examined, so links and unreadable entries use up the cap
        // too.
        ++seen_;
        // With a step of 5,000, progress is reported at 5,000, 10,000 and so on. The remainder is
        // tested first because that test fails for nearly every entry.
        if (seen_ % progressEvery == 0 && progress_) progress_(seen_);
        // seen_ runs on across walks: once the cap is passed, each later walk stops at its first
        // entry. What was counted up to then is kept, and the scan is marked partial.
        if (seen_ > maxEntries_) {
            isPartial_ = true;
            goOn = false;
            break;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), child->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) continue;
        if (S_ISREG(st.st_mode)) {
            int64_t bytes = static_cast<int64_t>(st.st_blocks) * 512;
            Instant modified = Contents::changedAt(st, now_);
            out.bytes += bytes;
            out.files += 1;
            if (modified >= out.newest) out.newest = modified;
            // Contributions are added up, so the order in which readdir returns the entries does
            // not change the sum. Unsigned overflow wraps around and is harmless here.
            contents += Contents::entry(name, Contents::ofFile(st));
            if (collect) collect(Files::join(path, name), std::string(name), bytes, modified);
        } else if (S_ISDIR(st.st_mode)) {
            // Opened relative to the parent and without following links: if the folder is replaced
            // by a link after the check above, the open fails instead of leading elsewhere.
            int childFd = ::openat(::dirfd(dir), child->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            uint64_t inner = Contents::emptyFolder;
            // A subfolder that cannot be opened counts as empty and the walk goes on. False comes
            // back only when the cap was reached, and then each level above stops as well.
            const bool whole = childFd < 0 || walkFolder(childFd, Files::join(path, name), collect, out, inner);
            // Added before stopping, so contents also covers the part of a subfolder that was
            // reached before the cap.
            contents += Contents::entry(name, inner);
            if (!whole) {
                goOn = false;
                break;
            }
        }
    }
    ::closedir(dir);
    return goOn;
}

Scanner::Walk Scanner::measure(const Entry& entry, const Collect& collect) {
    if (entry.isDirectory) return walk(entry.path, collect);
    // Neither a folder nor a regular file, such as a socket or pipe: it counts as nothing, not
    // even as one file.
    if (!entry.isFile) return {};
    if (collect) collect(entry.path, entry.name, entry.bytes, entry.modified);
    // Reuses what list already read, so a single file is not examined again and does not add to
    // seen_.
    return {entry.bytes, 1, entry.modified, entry.contents};
}

Scanner::Collect Scanner::collector(std::function<std::string(FileKind)> source, std::function<Level(FileKind)> level,
                                    std::optional<std::string> project, bool isCodex) {
    // The returned function holds this scanner's address, so it must not outlive the scanner. The
    // rest is moved into it and does not depend on the caller's variables.
    return [this, source = std::move(source), level = std::move(level), project = std::move(project), isCodex](
               const std::string& path, const std::string& name, int64_t bytes, Instant modified) {
        FileKind kind = fileKindOf(name);
        // Transcripts and files below a "subagents" folder are left out of the file list; the walk
        // that calls this has already counted their bytes.
        if (kind == FileKind::other || name.ends_with(".jsonl") || path.find("/subagents/") != std::string::npos)
            return;
        // A full list drops further files from the list only. Sizes stay complete, and the scan is
        // not marked partial for it.
        if (static_cast<int64_t>(files_.size()) >= maxFiles_) return;
        // The level is settled at this moment. A caller that learns more after the walk has to
        // change the entry in files_, as scanTemp does for recent folders.
        files_.push_back({path, name, kind, bytes, modified, level(kind), source(kind), project, isCodex});
    };
}

std::function<Level(FileKind)> Scanner::mediaReview(bool inUse) {
    // Use by a session outweighs the kind of file. Otherwise pictures are left to the user to look
    // at, and other kinds count as removable.
    return [inUse](FileKind kind) { return inUse ? Level::inUse : isPicture(kind) ? Level::review : Level::safe; };
}

std::optional<int64_t> Scanner::freeSpace() const {
    struct statvfs st {};
    if (::statvfs(loc_.home.c_str(), &st) != 0) return std::nullopt;
    // f_bavail is the space open to ordinary users, without the blocks reserved for root, in units
    // of f_frsize: 1,000,000 blocks of 4096 bytes give 4,096,000,000. Both are widened first so
    // that the product is computed in 64 bits.
    return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

} // namespace ZovazozErar

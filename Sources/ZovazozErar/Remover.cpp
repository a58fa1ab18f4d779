#include "ZovazozErar/Remover.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>

namespace ZovazozErar::Remover {

namespace {

// Only a failed lstat that says ENOENT proves a path is gone; any other failure does not.
bool missing(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Whether `path` may be touched: not owned by an open session (unless allowed), not
// protected, and strictly inside one of the roots.
bool mayTouch(const std::string& path, const std::vector<std::string>& roots, const LiveSessions& live,
              const std::string& configDir, const std::optional<std::string>& codexHome, bool allowed) {
    if (live.owns(path) && !allowed) return false;
    if (RemovalPlan::isProtected(path, configDir, codexHome)) return false;
    return std::any_of(roots.begin(), roots.end(),
                       [&](const std::string& root) { return Paths::isUnder(path, root) && path != root; });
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

// The space a path's regular files take on disk (allocated blocks, as a scan counts them),
// links never followed; what cannot be read counts nothing.
int64_t allocatedBytes(const std::string& path) {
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

bool isPlainName(const std::string& name) { return name != "/" && name != "." && name != ".."; }

// Puts one trashed entry back: only as the entry of a real folder inside one of the roots,
// reached from the root without passing a link (missing folders on the way are made), so
// a folder swapped for a link since the clean-up cannot send the item elsewhere.
bool restoreOne(const CleanupRecord::Moved& entry, const std::vector<std::string>& roots) {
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

Result remove(const RemovalPlan& plan, RemovalAction action, const LiveSessions& live, const std::string& configDir,
              const std::optional<std::string>& codexHome, bool allowOpenFiles) {
    std::set<std::string> allowed;
    if (allowOpenFiles)
        for (const auto& file : plan.openFiles) allowed.insert(file.path);
    const std::vector<std::string> roots = usableRoots(plan.roots);

    Result result;
    for (const auto& path : plan.paths) {
        bool isAllowed = allowed.contains(path);
        std::string name = Paths::name(path);
        if (path.empty() || path.front() != '/' || !isPlainName(name) ||
            !mayTouch(path, roots, live, configDir, codexHome, isAllowed)) {
            result.held.push_back(path);
            continue;
        }
        // Test the place itself: the parent folder with its links resolved, then the item by
        // name. A parent too long to resolve is taken as written; opening it refuses any link.
        std::string realParent = Paths::real(Files::parent(path));
        std::string realPath = Files::join(realParent, name);
        if (!mayTouch(realPath, roots, live, configDir, codexHome, isAllowed)) {
            result.held.push_back(path);
            continue;
        }
        Removal::Folder folder(realParent);
        const int64_t size = allocatedBytes(realPath);
        int error = 0;
        if (!folder.isOpen()) {
            error = folder.error();
        } else if (action == RemovalAction::permanent) {
            error = Removal::removeEntry(folder, name);
        } else {
            Trash::Outcome outcome = Trash::put(folder, name, realPath);
            error = outcome.error;
            if (outcome.inTrash) result.moved.push_back({path, *outcome.inTrash});
        }
        // Gone only when the removal said so or the held parent no longer lists the name: a
        // parent that could not be held proves nothing, it may have been swapped for a link.
        if (error == 0 || Removal::isMissing(folder, name)) {
            result.removed.push_back(path);
            result.bytes += size;
        } else {
            result.failed.push_back(path);
        }
    }
    return result;
}

int restore(const std::vector<CleanupRecord::Moved>& moved, const std::vector<std::string>& roots) {
    const std::vector<std::string> usable = usableRoots(roots);
    return static_cast<int>(
        std::count_if(moved.begin(), moved.end(), [&](const auto& entry) { return restoreOne(entry, usable); }));
}

int stillInTrash(const std::vector<CleanupRecord::Moved>& moved) {
    return static_cast<int>(
        std::count_if(moved.begin(), moved.end(), [](const auto& entry) { return !missing(entry.inTrash); }));
}

} // namespace ZovazozErar::Remover

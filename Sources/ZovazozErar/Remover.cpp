#include "ZovazozErar/Remover.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"
#include "Platform/Removal.h"
#include "Platform/Trash.h"

#include <algorithm>
#include <cerrno>
#include <set>

namespace ZovazozErar::Remover {

namespace {

bool gone(const std::string& path) { return !Files::linkInfo(path).has_value(); }

// Whether `path` may be touched: not owned by an open session (unless allowed), not
// protected, and strictly inside one of the roots.
bool mayTouch(const std::string& path, const std::vector<std::string>& roots, const LiveSessions& live,
              const std::string& configDir, const std::optional<std::string>& codexHome, bool allowed) {
    if (live.owns(path) && !allowed) return false;
    if (RemovalPlan::isProtected(path, configDir, codexHome)) return false;
    return std::any_of(roots.begin(), roots.end(),
                       [&](const std::string& root) { return Paths::isUnder(path, root) && path != root; });
}

} // namespace

Result remove(const RemovalPlan& plan, RemovalAction action, const LiveSessions& live, const std::string& configDir,
              const std::optional<std::string>& codexHome, bool allowOpenFiles) {
    std::set<std::string> allowed;
    if (allowOpenFiles)
        for (const auto& file : plan.openFiles) allowed.insert(file.path);
    // The roots as written and as they resolve, so a real place can be compared with them.
    std::vector<std::string> roots;
    for (const auto& root : plan.roots) {
        if (!Paths::isUsableRoot(root)) continue;
        roots.push_back(root);
        std::string real = Paths::real(root);
        if (real != root && Paths::isUsableRoot(real)) roots.push_back(real);
    }

    Result result;
    for (const auto& path : plan.paths) {
        bool isAllowed = allowed.contains(path);
        std::string name = Paths::name(path);
        if (path.empty() || path.front() != '/' || name == "/" || name == "." || name == ".." ||
            !mayTouch(path, roots, live, configDir, codexHome, isAllowed)) {
            result.held.push_back(path);
            continue;
        }
        // Test the place itself: the parent folder with its links resolved, then the item by name.
        std::string parent = Files::parent(path);
        std::string realParent = Paths::real(parent);
        if (realParent == parent && gone(parent)) {
            result.removed.push_back(path);
            continue;
        }
        std::string realPath = realParent == "/" ? "/" + name : realParent + "/" + name;
        if (!mayTouch(realPath, roots, live, configDir, codexHome, isAllowed)) {
            result.held.push_back(path);
            continue;
        }
        Removal::Folder folder(realParent);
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
        if (error == 0 || error == ENOENT || gone(path)) result.removed.push_back(path);
        else result.failed.push_back(path);
    }
    return result;
}

int restore(const std::vector<CleanupRecord::Moved>& moved) {
    int count = 0;
    for (const auto& entry : moved)
        if (Trash::restore(entry.inTrash, entry.original) == 0) ++count;
    return count;
}

int stillInTrash(const std::vector<CleanupRecord::Moved>& moved) {
    return static_cast<int>(
        std::count_if(moved.begin(), moved.end(), [](const auto& entry) { return !gone(entry.inTrash); }));
}

} // namespace ZovazozErar::Remover

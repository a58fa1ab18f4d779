/*
 * Turns a scan and the user's choices into a removal plan, and holds the rules on what may never
 * go. Chosen items are settled first, then single files not already covered by them; their paths
 * are reduced to the outermost and kept only when strictly inside a usable root. What the scan saw
 * is then copied over for the surviving paths, so it can be compared later. The fingerprint writes
 * a plan out as text, and the protection tests judge a path without needing a plan.
 */
#include "ZovazozErar/RemovalPlan.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"

#include <algorithm>
#include <unordered_set>

namespace ZovazozErar {

RemovalPlan RemovalPlan::make(const Scan& scan, const std::set<std::string>& itemIDs,
                              const std::set<std::string>& filePaths, bool allowOpenFiles) {
    RemovalPlan plan;
    for (const auto& item : scan.items) {
        if (!itemIDs.contains(item.id)) continue;
        if (isRemovable(item.level)) plan.items.push_back(item);
        else ++plan.skipped;
    }
    for (const auto& file : scan.files) {
        if (filePaths.empty() || !filePaths.contains(file.path)) continue;
        // Permission for open files lifts the in-use level alone, and for single files only; an
        // in-use item is judged by `isRemovable` above.
        if (!isRemovable(file.level) && !(file.level == Level::inUse && allowOpenFiles)) {
            ++plan.skipped;
            continue;
        }
        // Needs the finished `plan.items`. A file below a chosen item goes with it, so listing it
        // again would count its bytes twice; it isn't counted as skipped either.
        bool covered = std::any_of(plan.items.begin(), plan.items.end(), [&](const Item& item) {
            return std::any_of(item.paths.begin(), item.paths.end(),
                               [&](const std::string& p) { return Paths::isUnder(file.path, p); });
        });
        if (!covered) plan.files.push_back(file);
    }
    std::vector<std::string> candidates;
    for (const auto& item : plan.items) candidates.insert(candidates.end(), item.paths.begin(), item.paths.end());
    for (const auto& file : plan.files) candidates.push_back(file.path);
    for (const auto& root : scan.roots)
        if (Paths::isUsableRoot(root)) plan.roots.push_back(root);
    for (const auto& path : outermost(candidates)) {
        // A root itself is never a removal: with the root "/r", "/r/x" stays in the plan and "/r"
        // is dropped.
        bool inside = std::any_of(plan.roots.begin(), plan.roots.end(),
                                  [&](const std::string& root) { return Paths::isUnder(path, root) && path != root; });
        if (inside) plan.paths.push_back(path);
    }
    for (const auto& item : plan.items) plan.bytes += item.bytes;
    for (const auto& file : plan.files) plan.bytes += file.bytes;
    for (const auto& file : plan.files)
        if (file.level == Level::inUse) plan.openFiles.push_back(file);
    plan.scanned = scan.date;
    for (const auto& path : plan.paths)
        if (auto seen = scan.seen.find(path); seen != scan.seen.end()) plan.seen.insert(*seen);
    for (const auto& item : plan.items) {
        if (item.category != Category::goneHistories && item.category != Category::memoryOnlyProjects) continue;
        // The item's id ends in its project's folder name: "gone:", "gonemem:" or "memonly:" before it.
        const std::string folder = item.id.substr(item.id.find(':') + 1);
        auto project = std::find_if(scan.projects.begin(), scan.projects.end(),
                                    [&](const Project& each) { return each.folder == folder; });
        if (project == scan.projects.end() || !project->isGone || !project->cwd) continue;
        for (const auto& path : item.paths) plan.goneCwds[path] = *project->cwd;
    }
    return plan;
}

std::string RemovalPlan::fingerprint() const {
    // Each text goes in with its length, so no path can pass for two or for part of another.
    std::string out;
    // For example, tag "p" with "/a/b" becomes "p4:/a/b".
    const auto put = [&out](char tag, std::string_view text) {
        out += tag;
        out += std::to_string(text.size());
        out += ':';
        out += text;
    };
    const auto number = [&put](char tag, int64_t value) { put(tag, std::to_string(value)); };
    for (const auto& path : paths) put('p', path);
    for (const auto& item : items) {
        put('i', item.id);
        number('b', item.bytes);
        for (const auto& path : item.paths) put('p', path);
    }
    for (const auto& file : files) {
        put('f', file.path);
        number('b', file.bytes);
    }
    for (const auto& file : openFiles) put('o', file.path);
    // `seen` and `memories` are sorted maps, so the order they were filled in doesn't alter the
    // text. The scan's date stays out, so a later scan that found the same things can still match.
    for (const auto& [path, contents] : seen) {
        put('c', path);
        put('d', std::to_string(contents));
    }
    for (const auto& [folder, names] : memories) {
        put('m', folder);
        for (const auto& name : names) put('n', name);
    }
    number('t', bytes);
    number('s', skipped);
    return out;
}

std::vector<std::string> RemovalPlan::outermost(const std::vector<std::string>& paths) {
    std::unordered_set<std::string> all(paths.begin(), paths.end());
    std::unordered_set<std::string> taken;
    std::vector<std::string> out;
    for (const auto& path : paths) {
        if (taken.contains(path)) continue;
        bool inside = false;
        // Looks up each ancestor in the full set, so the input order doesn't matter: "/a/b/c"
        // before "/a" still leaves just "/a". The walk ends before "/", which therefore never
        // covers another path.
        for (std::string ancestor = Files::parent(path); ancestor.size() >= 2; ancestor = Files::parent(ancestor)) {
            if (all.contains(ancestor)) {
                inside = true;
                break;
            }
        }
        if (inside) continue;
        taken.insert(path);
        out.push_back(path);
    }
    return out;
}

bool RemovalPlan::isProtected(std::string_view path, std::string_view configDir) {
    static constexpr std::array<std::string_view, 11> protectedNames{
        "settings.json", "settings.local.json", "skills", "plugins", "agents",  "commands",
        "sessions",      "history.jsonl",       "ide",    "backups", "dev-mods"};
    // Applies wherever the path lies, not just below the configuration folder.
    if (path.find("/memory/") != std::string_view::npos || path.ends_with("/memory")) return true;
    std::string last = Paths::name(path);
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) {
        // Lowers ASCII letters alone, whatever the locale, so "CLAUDE.MD" is caught as well.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c);
    });
    if (last == "claude.md") return true;
    std::string config(configDir);
    // Exact matches, so a project's folder below "projects" can still be removed.
    if (path == config || path == config + "/projects") return true;
    return std::any_of(protectedNames.begin(), protectedNames.end(),
                       [&](std::string_view name) { return Paths::isUnder(path, config + "/" + std::string(name)); });
}

bool RemovalPlan::isProtected(std::string_view path, std::string_view configDir,
                              const std::optional<std::string>& codexHome) {
    if (isProtected(path, configDir)) return true;
    if (!codexHome || !Paths::isUnder(path, *codexHome)) return false;
    for (auto name : codexCleanable) {
        std::string folder = *codexHome + "/" + std::string(name);
        // The cleanable folder itself stays protected: "sessions/x" may go, "sessions" may not.
        if (Paths::isUnder(path, folder) && path != folder) return false;
    }
    return true;
}

} // namespace ZovazozErar

/*
 * Works out a project's name from the text of a folder path; only `gitRoot` looks at the disk.
 * `candidates` supplies the possible roots, which `gitRoot` probes from the nearest upwards, while
 * `name` falls back on the first of them when it is given no root.
 */
#include "Usage/ProjectNames.h"

#include "Platform/Files.h"

namespace {

using namespace std::string_view_literals;

// The parent folder the way path texts are cut: "/a/b" → "/a", "/a" → "/", "a" → "".
std::string_view parentFolder(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

} // namespace

namespace ProjectNames {

std::vector<std::string> candidates(std::string_view folder) {
    std::string_view p = folder;
    if (!p.empty() && p.back() == '/') p.remove_suffix(1);
    // The longest marker has to come first: "/a/app/.claude/worktrees/x" becomes "/a/app", whereas
    // "/worktrees/" alone would leave "/a/app/.claude".
    for (std::string_view marker : {"/.claude/worktrees/"sv, "/.worktrees/"sv, "/worktrees/"sv})
        if (size_t at = p.find(marker); at != std::string_view::npos) p = p.substr(0, at);
    std::vector<std::string> out;
    if (p.empty()) return out;
    out.emplace_back(p);
    while (out.size() < 12) {
        std::string_view parent = parentFolder(out.back());
        // A relative path ends with an empty parent, an absolute one at "/".
        if (parent.empty() || parent == "/" || parent == out.back()) break;
        out.emplace_back(parent);
    }
    return out;
}

std::optional<std::string> gitRoot(std::string_view folder) {
    for (std::string& candidate : candidates(folder))
        if (Files::exists(candidate + "/.git")) return std::move(candidate);
    return std::nullopt;
}

std::string name(std::string_view folder, const std::optional<std::string>& gitRoot) {
    std::string base;
    if (gitRoot) {
        base = *gitRoot;
    } else {
        auto found = candidates(folder);
        base = found.empty() ? std::string(folder) : found.front();
    }
    if (!base.empty() && base.back() == '/') base.pop_back();
    std::string_view shown = base;
    if (size_t slash = shown.rfind('/'); slash != std::string_view::npos) shown.remove_prefix(slash + 1);
    // Both "" and "/" have nothing left here and are shown as "unknown".
    return shown.empty() ? "unknown" : std::string(shown);
}

} // namespace ProjectNames

// What the assistants' tools leave in a project's own folder: browser output, test output
// and separate worktrees. Only these fixed places are looked at, and never through a link:
// a repository could hold ".claude/worktrees" pointing at the user's home.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"

#include <algorithm>

namespace ZovazozErar {

namespace {

// Something is at `path` and it is not a link.
bool existsHere(const std::string& path) {
    // A missing path and a link both give false, so callers treat a linked place as if it were not
    // there.
    auto info = Files::linkInfo(path);
    return info && !info->isSymlink;
}

// The places of a project's folder that scanWorkspace walks whole.
constexpr std::string_view wholePlaces[] = {".playwright-mcp", "test-results", "playwright-report",
                                            ".claude/worktrees"};

} // namespace

// Has to agree with what scanWorkspace walks: a place added there but not to wholePlaces would be
// counted twice. For root "/w/app", "/w/app/.claude/worktrees/fix" is inside, while "/w/app/src"
// is not and is scanned as a workspace of its own.
bool Scanner::insideWorkspacePlace(const std::string& path, const std::string& root) {
    return std::any_of(std::begin(wholePlaces), std::end(wholePlaces),
                       [&](std::string_view place) { return Paths::isUnder(path, root + "/" + std::string(place)); });
}

// Returns the bytes found in this workspace, which run adds to the project's local size. An extra
// folder comes without a project and is titled by its own name instead.
int64_t Scanner::scanWorkspace(const std::string& path, const std::optional<std::string>& project) {
    std::string name = project.value_or(Paths::name(path));
    int64_t total = 0;
    auto place = [&](const std::string& relative, const std::string& source, Level level, const std::string& why) {
        std::string p = path + "/" + relative;
        // Without this check, each missing place would still push an item with nothing in it.
        if (!existsHere(p)) return;
        // The place counts as not in use, so pictures are listed for review and the other listed
        // kinds as removable, whatever level the item itself has.
        auto found = walk(p, collector([source](FileKind) { return source; }, mediaReview(false), name, false));
        total += found.bytes;
        // Goes straight into items_ rather than through merge, because each place is an item of
        // its own with its full path in the id.
        items_.push_back(Item::make({.id = "ws:" + p,
                                     .category = Category::workspace,
                                     .group = Group::workspace,
                                     .level = level,
                                     .title = name + "/" + relative,
                                     .why = why,
                                     .paths = {p},
                                     .bytes = found.bytes,
                                     .files = found.files,
                                     .modified = found.newest,
                                     .project = name}));
    };
    place(".playwright-mcp", "Browser images", Level::safe, "Browser screenshots and page snapshots from Claude");
    for (const char* folder : {"test-results", "playwright-report"})
        place(folder, "Test output", Level::review, "Test run output, made again on the next run");

    std::string worktrees = path + "/.claude/worktrees";
    // Both levels are checked because a link test looks only at the last part of a path. If
    // ".claude" were a link, "worktrees" behind it could be a real folder somewhere else entirely.
    if (!existsHere(path + "/.claude") || !existsHere(worktrees)) return total;
    for (const auto& tree : list(worktrees)) {
        if (!tree.isDirectory) continue;
        // A session working anywhere below the tree holds it: a working folder of
        // "/w/app/.claude/worktrees/fix/src" marks "fix" as in use.
        bool inUse = std::any_of(live_.cwds.begin(), live_.cwds.end(),
                                 [&](const std::string& cwd) { return Paths::isUnder(cwd, tree.path); });
        // No collector is passed, so the files of a worktree are counted but not listed one by
        // one.
        Walk found = walk(tree.path);
        // Trees in use count towards the project's size too; the level affects only what is
        // offered.
        total += found.bytes;
        items_.push_back(Item::make({.id = "wt:" + tree.path,
                                     .category = Category::worktrees,
                                     .group = Group::workspace,
                                     .level = inUse ? Level::inUse : Level::review,
                                     .title = name + "/.claude/worktrees/" + tree.name,
                                     .why = inUse ? "Used by a session that’s open now"
                                                  : "A separate copy of the project; may hold work not yet merged",
                                     .paths = {tree.path},
                                     .bytes = found.bytes,
                                     .files = found.files,
                                     .modified = found.newest,
                                     .project = name}));
    }
    return total;
}

} // namespace ZovazozErar

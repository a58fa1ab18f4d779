// The Claude Code folder: per-session folders, scratch folders, plans and uploads, the chat
// histories (through the projects pass), and everything else as the user's own setup.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Format.h"

namespace ZovazozErar {

namespace {

// Claude Code's folder of per-session environments, one sub-folder per session id.
constexpr std::string_view sessionEnvironments = "session-env";
// The id suffix of a per-session folder's items for open sessions.
constexpr std::string_view openSuffix = ":open";

// Words paste-cache and debug by name; the other two folders that scanConfig looks up here,
// shell-snapshots and cache, take the last wording.
std::string scratchSource(std::string_view name) {
    if (name == "paste-cache") return "Text pasted into a chat";
    if (name == "debug") return "Debug logs";
    return "Claude Code scratch";
}

} // namespace

// Returns what the projects folder yields, or an empty list when there is no such folder; the
// other branches add nothing to that list. A plain file is setup whatever its name, since the
// names are tested on folders alone.
std::vector<Project> Scanner::scanConfig() {
    std::vector<Project> projects;
    for (const auto& entry : list(loc_.configDir)) {
        const std::string& name = entry.name;
        if (!entry.isDirectory) {
            setup(measure(entry));
        } else if (name == "projects") {
            projects = scanProjects(entry.path);
        } else if (name == "file-history") {
            sessionFolder(entry, Category::fileHistory);
        } else if (name == sessionEnvironments) {
            sessionFolder(entry, Category::codeScratch);
        } else if (name == "shell-snapshots" || name == "paste-cache" || name == "debug" || name == "cache") {
            scratchFolder(entry, scratchSource(name));
        } else if (name == "plans" || name == "uploads") {
            bool plans = name == "plans";
            std::string source = plans ? "Plans" : "Uploaded to Claude";
            Walk found = walk(entry.path, collector([source](FileKind) { return source; },
                                                    [](FileKind) { return Level::review; }, std::nullopt, false));
            std::string title = plans ? "Plans" : "Uploads";
            // One item stands for the whole folder here, with the folder itself as its path, so it
            // is pushed directly instead of merged child by child. An empty folder still gives an
            // item.
            items_.push_back(Item::make({.id = name,
                                         .category = plans ? Category::plans : Category::uploads,
                                         .group = Group::code,
                                         .level = Level::review,
                                         .title = title,
                                         .why = Format::count(found.files, plans ? "plan" : "file"),
                                         .paths = {entry.path},
                                         .bytes = found.bytes,
                                         .files = found.files,
                                         .modified = found.newest}));
        } else {
            setup(walk(entry.path));
        }
    }
    return projects;
}

// Splits a folder by session: a child whose whole name is an open session's id is held as in use
// and passes no path, while the other children each add their own path to the closed item. The
// folder's own path is never passed, as it may hold both sorts.
void Scanner::sessionFolder(const Entry& folder, Category category) {
    bool history = category == Category::fileHistory;
    for (const auto& child : list(folder.path)) {
        Walk found = measure(child);
        if (live_.ids.contains(child.name)) {
            merge(folder.name + std::string(openSuffix),
                  {category, Group::code, Level::inUse, folder.name, "Belongs to a session that’s open now"}, found);
        } else {
            merge(folder.name + ":closed",
                  {category, Group::code, Level::safe, history ? "Edit snapshots" : "Session environments",
                   history ? "Undo snapshots of edited files, for closed sessions" : "Environment of closed sessions"},
                  found, &child.path);
        }
    }
}

// Splits a folder at one day of age, child by child. A child is old only when both its own date
// and the newest date found by measure lie before the limit; one at exactly 86400 seconds counts
// as recent.
void Scanner::scratchFolder(const Entry& folder, const std::string& source) {
    const Instant dayAgo = now_ - 86400;
    for (const auto& child : list(folder.path)) {
        bool old = child.modified < dayAgo;
        Collect collect;
        // A child changed within the day keeps an empty Collect, so its files are not collected as
        // safe ones.
        if (old)
            collect = collector([source](FileKind) { return source; }, [](FileKind) { return Level::safe; },
                                std::nullopt, false);
        Walk found = measure(child, collect);
        // A folder's own date doesn't move when a file inside it is merely written to. One dated
        // three days ago with a log written two hours ago looks old by the first test, and the
        // newest date found inside makes it recent.
        bool recent = !old || found.newest >= dayAgo;
        if (recent)
            merge(folder.name + ":recent",
                  {Category::codeScratch, Group::code, Level::inUse, folder.name, "Changed in the last day"}, found);
        else
            merge(folder.name + ":old",
                  {Category::codeScratch, Group::code, Level::safe, folder.name,
                   "Shell state, pasted text and logs, rebuilt as needed"},
                  found, &child.path);
    }
}

} // namespace ZovazozErar

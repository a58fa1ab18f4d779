// Codex's folder: session histories (open, recent and old, per project), archived sessions,
// caches and shell snapshots, generated images, and everything else as its setup.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"

namespace ZovazozErar {

namespace {

constexpr std::string_view setupId = "codex-setup";

} // namespace

// Takes the children of `home` by name and gives whatever it doesn't recognise to the setup item,
// which is kept. Items that are open or kept reach merge without a path; the others pass the path
// of one session file or one child, never that of the sessions, cache or image folder itself.
void Scanner::scanCodex(const std::string& home) {
    // With 30 history days the cutoff lies 30 * 86400 = 2592000 seconds before the scan's time. A
    // session modified exactly then still counts as recent, because the test below is strict.
    const Instant cutoff = now_ + static_cast<double>(options_.historyDays) * -86400.0;
    const std::string days = std::to_string(options_.historyDays);
    auto addSetup = [&](const Walk& found) {
        merge(std::string(setupId),
              {Category::codexSetup, Group::codex, Level::keep, "Codex setup and data",
               "Sign-in, settings, plugins, skills, memories and its databases. Never touched"},
              found);
    };
    // Runs for each file that walk reports under sessions and files it as a one-file Walk. The
    // project name comes from looking the path up in codexProjects; sessions not found there have
    // no name and share the id with nothing after the last colon.
    auto sessionFile = [&](const std::string& path, const std::string&, int64_t bytes, Instant modified) {
        Walk one{bytes, 1, modified};
        std::optional<std::string> name;
        if (auto found = options_.codexProjects.find(path); found != options_.codexProjects.end())
            name = Paths::name(found->second);
        // Ownership comes before age: a session left open past the cutoff is old by its date, yet
        // must stay in use.
        if (live_.owns(path)) {
            merge("codex-histories:open",
                  {Category::codexHistories, Group::codex, Level::inUse, "Open Codex sessions", "Open in Codex now"},
                  one);
        } else if (modified < cutoff) {
            merge("codex-histories:old:" + name.value_or(""),
                  {Category::codexOldHistories, Group::codex, Level::review,
                   name ? "Old Codex sessions in " + *name : "Old Codex sessions",
                   "Not used for " + days + " days. Codex can’t reopen them once they’re gone", name},
                  one, &path);
        } else {
            merge("codex-histories:" + name.value_or(""),
                  {Category::codexHistories, Group::codex, Level::review,
                   name ? "Codex sessions in " + *name : "Recent Codex sessions", "Used in the last " + days + " days",
                   name},
                  one, &path);
        }
    };
    for (const auto& entry : list(home)) {
        const std::string& name = entry.name;
        if (!entry.isDirectory) {
            addSetup(measure(entry));
        } else if (name == "sessions") {
            // The returned total is dropped, since the callback has already merged the files one
            // by one.
            walk(entry.path, sessionFile);
        } else if (name == "archived_sessions") {
            for (const auto& child : list(entry.path))
                merge("codex-archived",
                      {Category::codexArchived, Group::codex, Level::safe, "Archived Codex sessions",
                       "Sessions you archived in Codex"},
                      measure(child), &child.path);
        } else if (name == "cache" || name == "shell_snapshots") {
            for (const auto& child : list(entry.path)) {
                // Asked child by child, so an open session's snapshot holds back just that
                // snapshot while its neighbours stay clearable.
                if (live_.owns(child.path))
                    merge("codex-cache:open",
                          {Category::codexCache, Group::codex, Level::inUse, "Codex shell snapshots in use",
                           "An open Codex session’s"},
                          measure(child));
                else
                    merge("codex-cache",
                          {Category::codexCache, Group::codex, Level::safe, "Codex caches and shell snapshots",
                           "Codex makes these again when it needs them"},
                          measure(child), &child.path);
            }
        } else if (name == "generated_images") {
            // The kind is ignored, so the images folder's files share one source whatever their
            // extension.
            auto collect = collector([](FileKind) { return std::string("Images Codex made"); }, mediaReview(false),
                                     std::nullopt, true);
            for (const auto& child : list(entry.path))
                merge("codex-images",
                      {Category::codexImages, Group::codex, Level::review, "Images Codex made",
                       "Your images. Look through them in Files"},
                      measure(child, collect), &child.path);
        } else {
            addSetup(walk(entry.path));
        }
    }
    // Tests that the folder is there first, so a machine without it gets no item of zero bytes.
    if (loc_.codexAppDir && Files::linkInfo(*loc_.codexAppDir))
        merge("codex-app",
              {Category::codexSetup, Group::codex, Level::keep, "Codex app data",
               "The Codex app’s own data. Never touched"},
              walk(*loc_.codexAppDir));
}

} // namespace ZovazozErar

// Claude Code's temporary folder: per-project session folders, its working files, the edit
// copies it compares, and loose logs and files.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Paths.h"

#include <algorithm>

namespace ZovazozErar {

namespace {

// Item ids double as merge keys. The open prefix is completed with the project's folder name,
// giving one item per project, while the other two ids are whole, so their contributions from
// several temp roots add up in one item.
constexpr std::string_view openPrefix = "temp:open:";
constexpr std::string_view engineId = "temp:engine";
constexpr std::string_view looseId = "temp:loose";

} // namespace

// Runs once per temp root and sorts each direct entry by name: project folders, bundled skills,
// edit diffs, then anything else. Amounts reach the result through merge, so a second root adds to
// items the first one started.
void Scanner::scanTemp(const std::string& root) {
    // Two quiet periods: an hour for session folders and edit diffs, a day for loose entries. With
    // now_ at 10:00, a session folder written at 9:20 is still recent and one written at 8:50 is
    // not.
    const Instant hourAgo = now_ - 3600;
    const Instant dayAgo = now_ - 86400;
    // Passes no path to merge, so the shared item shows the size of recent files without listing
    // anything to remove.
    auto recent = [&](const Walk& found, const char* why) {
        merge("temp:recent", {Category::temp, Group::temp, Level::inUse, "Recent temp files", why}, found);
    };
    for (const auto& entry : list(root)) {
        // An absolute path turned into a folder name starts with "-", because its leading "/" is
        // replaced: "/home/ann/app" becomes "-home-ann-app".
        if (entry.isDirectory && entry.name.starts_with("-")) {
            std::optional<std::string> project;
            std::string label;
            if (auto known = projectNames_.find(entry.name); known != projectNames_.end()) {
                project = known->second;
                label = known->second;
            } else {
                // The folder name cannot be turned back exactly, since "-" may stand for other
                // characters too: "-home-ann-my-app" becomes "/home/ann/my/app". The result
                // therefore serves only as a label for the listed files, and project stays unset.
                std::string slashed = entry.name;
                std::replace(slashed.begin(), slashed.end(), '-', '/');
                label = Paths::name(slashed);
            }
            const std::string closedTitle =
                project ? *project + " \u00b7 session temp files" : "Closed sessions’ temp files";
            for (const auto& child : list(entry.path)) {
                // The folder is the session's whatever config folder it runs under: every
                // Claude Code config folder of the account shares this temp folder.
                bool open = live_.owns(child.path);
                // Marks where this child's files will start in files_, so their level can be
                // changed once the walk has shown how recent they are.
                const size_t listedBefore = files_.size();
                Walk found = measure(child, collector([](FileKind) { return std::string("Session temp folders"); },
                                                      mediaReview(open), label, false));
                // Written in the last hour: its session may still be running unseen.
                const bool recentlyWritten = std::max(found.newest, child.modified) >= hourAgo;
                // The order of the tests matters: a session known to own the folder comes first,
                // then recent writing, then a possible use. Only a folder that passes all three is
                // offered for removal.
                if (open) {
                    merge(std::string(openPrefix) + entry.name,
                          {Category::temp, Group::temp, Level::inUse,
                           project ? *project + " \u00b7 open sessions’ temp files" : "Open sessions’ temp files",
                           "Skipped until they close", project},
                          found);
                } else if (recentlyWritten) {
                    // The collector set these levels during the walk, before the newest date was
                    // known. If files_ held 40 entries before and 43 after, entries 40 to 42 are
                    // raised here and those of other folders stay as they were.
                    for (size_t i = listedBefore; i < files_.size(); ++i) files_[i].level = Level::inUse;
                    recent(found, "Changed in the last hour");
                } else if (live_.mayUse(child.path)) {
                    // A clean-up would keep it: said here, beside the item, not only after.
                    merge("temp:hidden:" + entry.name,
                          {Category::temp, Group::temp, Level::inUse, closedTitle, std::string(mayBeInUseWhy), project},
                          found);
                } else {
                    // Recorded only on the branches that offer a path, so the scan result carries
                    // the contents seen for what is offered here.
                    contentsSeen_[child.path] = found.contents;
                    merge("temp:closed:" + entry.name,
                          {Category::temp, Group::temp, Level::safe, closedTitle,
                           "Scratch folders, tool output and images from closed sessions", project},
                          found, &child.path);
                }
            }
        } else if (entry.name == "bundled-skills") {
            // Measured without a collector, so these files count towards the size but do not
            // appear in the file list.
            merge(std::string(engineId),
                  {Category::temp, Group::temp, Level::keep, "Claude Code’s working files",
                   "Used while Claude Code runs"},
                  measure(entry));
        } else if (entry.isDirectory && entry.name == "bash-edit-diff") {
            // Each child is judged by itself, so one fresh comparison does not hold back the older
            // ones.
            for (const auto& child : list(entry.path)) {
                Walk found = measure(child);
                if (std::max(found.newest, child.modified) >= hourAgo) {
                    recent(found, "Changed in the last hour");
                } else {
                    contentsSeen_[child.path] = found.contents;
                    merge("temp:diffs",
                          {Category::temp, Group::temp, Level::safe, "Edit diffs",
                           "Copies kept while Claude compared edits"},
                          found, &child.path);
                }
            }
        } else {
            bool old = entry.modified < dayAgo;
            // An empty collector makes the walk count without listing. An entry that was itself
            // changed within the day is handled that way.
            Collect collect;
            if (old)
                collect = collector([](FileKind) { return std::string("Temp files"); }, mediaReview(false),
                                    std::nullopt, false);
            Walk found = measure(entry, collect);
            // Rewriting a file deep inside a folder does not change the folder's own date, so an
            // entry that looks old is checked again by its newest file.
            if (!old || found.newest >= dayAgo) {
                recent(found, "Changed in the last day");
            } else {
                contentsSeen_[entry.path] = found.contents;
                merge(std::string(looseId),
                      {Category::temp, Group::temp, Level::safe, "Other temp files",
                       "Logs and files Claude wrote while working"},
                      found, &entry.path);
            }
        }
    }
}

} // namespace ZovazozErar

// Claude Code's chat histories: one folder per project under projects/, turned into a
// project record and items for recent, old and orphaned chats, memory-only and empty folders.

#include "ZovazozErar/Scanner.h"

#include "ZovazozErar/Contents.h"
#include "ZovazozErar/Format.h"
#include "ZovazozErar/Paths.h"
#include "ZovazozErar/ProjectFolder.h"

#include "Platform/Files.h"
#include "Support/Text.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace ZovazozErar {

namespace {

// Together these bound the search for a working directory: at most 5 transcripts per project,
// 262,144 bytes (256 KiB) of each, and the first 200 lines of what was read.
constexpr size_t cwdReadLimit = 262'144;
constexpr size_t cwdLineLimit = 200;
constexpr size_t cwdTranscripts = 5;

// Nothing is at `path`: only a missing entry counts, not one that cannot be read.
bool isMissing(const std::string& path) {
    // lstat does not follow a link, so a symbolic link whose target is gone still counts as
    // present. ENOTDIR covers a parent that is now a plain file. A permission error gives false,
    // so a project behind a locked folder is not taken for a deleted one.
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// A fixed set of six characters, independent of the locale and usable with the negative char
// values that UTF-8 bytes can have.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

// Keeps ASCII letters and digits and turns each other character, however many bytes it has, into
// one dash: "/home/ana/my_app" becomes "-home-ana-my-app". Different paths can give the same name,
// as "/a/b-c" and "/a/b/c" do, so the result can confirm a path but not be turned back into one.
std::string Scanner::folderName(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        std::string_view character = Text::prefix(path, 1);
        if (character.empty()) break;
        unsigned char c = static_cast<unsigned char>(character.front());
        bool plain =
            character.size() == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        out += plain ? static_cast<char>(c) : '-';
        path.remove_prefix(character.size());
    }
    return out;
}

// Searches the raw text instead of parsing the line as JSON, so a line cut short by the read limit
// can still give its directory.
std::optional<std::string> Scanner::parseCwd(std::string_view line) {
    // "cwd", blanks, ":", blanks, then a JSON string; the first place that fits wins.
    for (size_t at = line.find("\"cwd\""); at != std::string_view::npos; at = line.find("\"cwd\"", at + 1)) {
        // Skips the five characters of the quoted key. In `"cwd": "/a"` the colon is at 5, the
        // opening quote at 7 and the closing one at 10, so the slice parsed below is the four
        // characters from 7.
        size_t i = at + 5;
        while (i < line.size() && isSpace(line[i])) ++i;
        // Without a colon this is a value or other text that happens to read "cwd"; the search
        // resumes one character further on.
        if (i >= line.size() || line[i] != ':') continue;
        ++i;
        while (i < line.size() && isSpace(line[i])) ++i;
        if (i >= line.size() || line[i] != '"') continue;
        // start stays on the opening quote, because the parser needs both quotes to see a complete
        // JSON string.
        size_t start = i++;
        while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
        // An escape moves two characters, so an escaped quote does not end the string. A backslash
        // at the very end can carry i past the size, hence >= here. An unclosed string is passed
        // over.
        if (i >= line.size()) continue;
        // The parser decodes the escapes; the false argument makes bad input a discarded value
        // instead of an exception.
        auto value = nlohmann::json::parse(line.substr(start, i - start + 1), nullptr, false);
        if (value.is_discarded() || !value.is_string()) return std::nullopt;
        return value.get<std::string>();
    }
    return std::nullopt;
}

// Takes the transcripts by value, so sorting and shortening them leaves the caller's list whole.
// Smallest go first, and equal sizes keep their listing order.
std::optional<std::string> Scanner::readCwd(std::vector<Entry> transcripts, const std::string& folder) const {
    std::stable_sort(transcripts.begin(), transcripts.end(),
                     [](const Entry& a, const Entry& b) { return a.bytes < b.bytes; });
    if (transcripts.size() > cwdTranscripts) transcripts.resize(cwdTranscripts);
    std::optional<std::string> fallback;
    for (const auto& transcript : transcripts) {
        auto file = Files::OwnedFile::open(transcript.path);
        // A file that cannot be opened or read counts as empty text, and the next one is tried.
        // The byte limit can cut through a character, so the text goes through validUtf8 before it
        // is split.
        std::string text = Text::validUtf8(file ? file->read(0, cwdReadLimit).value_or("") : "");
        auto lines = Text::split(text, '\n');
        if (lines.size() > cwdLineLimit) lines.resize(cwdLineLimit);
        for (auto line : lines) {
            auto cwd = parseCwd(line);
            if (!cwd) continue;
            // A chat can record several directories. For folder "-home-ana-app",
            // "/home/ana/app/src" gives "-home-ana-app-src" and only becomes the fallback, while
            // "/home/ana/app" matches and ends the search. The recorded spelling is compared,
            // before Paths::real is applied.
            if (folderName(*cwd) == folder) return Paths::real(*cwd);
            // Only the first directory that does not match is remembered; it is used when none of
            // the lines read matches.
            if (!fallback) fallback = cwd;
        }
    }
    if (fallback) return Paths::real(*fallback);
    return std::nullopt;
}

std::vector<Project> Scanner::scanProjects(const std::string& projectsFolder) {
    // With historyDays at 30 the cutoff lies 2,592,000 seconds before now_.
    const Instant cutoff = now_ - static_cast<double>(options_.historyDays) * 86400.0;
    const std::string days = std::to_string(options_.historyDays);
    std::vector<Project> projects;
    for (const auto& folder : list(projectsFolder)) {
        if (!folder.isDirectory) continue;
        std::vector<Entry> files = list(folder.path);
        std::vector<Entry> transcripts;
        std::set<std::string> transcriptIds;
        for (const auto& file : files) {
            // A directory with this ending is not a transcript. The six characters cut off are
            // ".jsonl", so "abc.jsonl" gives the session id "abc".
            if (file.isFile && file.name.ends_with(".jsonl")) {
                transcripts.push_back(file);
                transcriptIds.insert(file.name.substr(0, file.name.size() - 6));
            }
        }
        std::optional<std::string> cwd;
        if (auto cached = cwdCache_.find(folder.name); cached != cwdCache_.end()) cwd = cached->second;
        else cwd = readCwd(transcripts, folder.name);
        // Only a directory that was found is cached, so a folder without one is read again when it
        // next comes up.
        if (cwd) cwdCache_[folder.name] = *cwd;
        std::string name;
        if (cwd) {
            name = Paths::name(*cwd);
        } else {
            // With no known directory the name is an approximation: "-home-ana-my-app" is read as
            // "/home/ana/my/app", which loses the dash the real name may have had.
            std::string slashed = folder.name;
            std::replace(slashed.begin(), slashed.end(), '-', '/');
            name = Paths::name(slashed);
        }
        // Without a known directory a project is neither gone nor excluded, so its chats are
        // handled as those of a living project.
        bool isGone = cwd && isMissing(*cwd);
        bool excluded = cwd && std::any_of(options_.excluded.begin(), options_.excluded.end(),
                                           [&](const std::string& x) { return Paths::isUnder(*cwd, x); });
        // Two sources are joined: open sessions whose transcript lies here, and sessions live_
        // reports for the directory. The set drops an id that both give.
        std::set<std::string> openSet;
        for (const auto& session : live_.open)
            if (transcriptIds.contains(session.id)) openSet.insert(session.id);
        if (cwd)
            for (const auto& id : live_.sessions(*cwd)) openSet.insert(id);
        std::vector<std::string> openSessions(openSet.begin(), openSet.end());

        auto isIgnorable = [](const Entry& e) { return ProjectFolder::isLeftover(e.name, e.isFile); };
        const Entry* memoryFolder = nullptr;
        // The pointer refers into files, which must not be changed while it is in use.
        for (const auto& file : files)
            if (file.isDirectory && file.name == "memory") {
                memoryFolder = &file;
                break;
            }
        bool memoryHoldsAnything = false; // Claude Code makes an empty memory folder in every project
        if (memoryFolder)
            for (const auto& entry : list(memoryFolder->path))
                if (entry.name != ".DS_Store") memoryHoldsAnything = true;
        // The item, the project row and the clean-up sheet all count by this one rule.
        const auto memories = static_cast<int64_t>(memoryFolder ? ProjectFolder::memories(folder.path).size() : 0);
        // True also for a folder with no entries at all, since all_of holds for an empty range.
        bool isEmpty =
            transcripts.empty() && std::all_of(files.begin(), files.end(), [&](const Entry& e) {
                if (isIgnorable(e)) return true;
                if (!(e.isDirectory && e.name == "memory")) return false;
                auto inside = list(e.path);
                return std::all_of(inside.begin(), inside.end(), [](const Entry& m) { return m.name == ".DS_Store"; });
            });
        // Only the index left is no memory to offer: it stays with its folder.
        bool memoryOnly = !isEmpty && transcripts.empty() && memories > 0 &&
                          std::all_of(files.begin(), files.end(), [&](const Entry& e) {
                              return isIgnorable(e) || (e.isDirectory && e.name == "memory");
                          });
        // A process that hides its open files works inside the project: a clean-up would keep
        // what it offers, which is said here, beside each item, not only after.
        const bool mayBeInUse = live_.mayUse(folder.path);
        // Each removable item of this project should go through here. When the project may be in
        // use, safe and review become inUse and Item::make then drops the paths, so nothing is
        // offered; an item already at inUse keeps its own reason.
        auto record = [&](Item fields) {
            fields.group = Group::code;
            fields.project = name;
            if (mayBeInUse && isRemovable(fields.level)) {
                fields.level = Level::inUse;
                fields.why = mayBeInUseWhy;
            }
            items_.push_back(Item::make(std::move(fields)));
        };
        Project project{.folder = folder.name, .cwd = cwd, .name = name, .openSessions = openSessions};

        // Empty and memory-only folders are handled here only while the project exists and is not
        // excluded. Gone and excluded ones fall to the last branch, which decides between them
        // with keep.
        if (isEmpty && !isGone && !excluded) {
            Walk found = walk(folder.path);
            bool inUse = !openSessions.empty();
            record({.id = "empty:" + folder.name,
                    .category = Category::emptyProjects,
                    .level = inUse ? Level::inUse : Level::safe,
                    .title = name,
                    .why = inUse ? "Empty, but a session is open in it"
                                 : "No chats or memories left: only an empty folder",
                    .paths = {folder.path},
                    .bytes = found.bytes,
                    .files = found.files,
                    .modified = found.newest});
        } else if (memoryOnly && !isGone && !excluded) {
            Walk found = walk(folder.path);
            // Remembers what the walk saw of the offered folder, under the same path the item
            // lists.
            contentsSeen_[folder.path] = found.contents;
            bool inUse = !openSessions.empty();
            record({.id = "memonly:" + folder.name,
                    .category = Category::memoryOnlyProjects,
                    .level = inUse ? Level::inUse : Level::review,
                    .title = name,
                    .why = inUse ? "Only memories left, but a session is open in it"
                                 : "Only " + Format::count(memories, "memory file") + " left: no chats",
                    .paths = {folder.path},
                    .bytes = found.bytes,
                    .files = found.files,
                    .modified = found.newest});
            project.memories = memories;
        } else {
            // An excluded project whose directory is gone counts as kept, so it gets none of the
            // items for gone projects.
            bool keep = !isGone || excluded;
            std::vector<std::string> allPaths, oldPaths;
            int64_t oldBytes = 0, oldFiles = 0;
            bool anyOpen = false;
            Instant newest = distantPast;
            // A sum of the entries' values, so the order of the listing does not matter; unsigned
            // overflow wraps and is harmless.
            uint64_t whole = Contents::emptyFolder; // the project folder's, from its entries'
            project.memories = memories;
            for (const auto& entry : files) {
                // The memory folder counts towards whole but stays out of historyBytes, allPaths
                // and newest, which keeps it off the list of paths for the chats.
                if (entry.isDirectory && entry.name == "memory") {
                    Walk found = walk(entry.path);
                    whole += Contents::entry(entry.name, found.contents);
                    setup(found);
                    continue;
                }
                // A transcript and the directory named after it share one session: "abc.jsonl" and
                // "abc" both give "abc". Other entries have none and are never open.
                std::optional<std::string> session;
                if (entry.isFile && entry.name.ends_with(".jsonl"))
                    session = entry.name.substr(0, entry.name.size() - 6);
                else if (entry.isDirectory && transcriptIds.contains(entry.name)) session = entry.name;
                bool open = session && live_.ids.contains(*session);
                Walk found;
                if (entry.isDirectory) {
                    found = walk(entry.path, collector(
                                                 [](FileKind kind) {
                                                     return std::string(isPicture(kind) ? "Images Claude saved"
                                                                                        : "Saved tool output");
                                                 },
                                                 mediaReview(open), name, false));
                } else {
                    found = measure(entry);
                }
                project.historyBytes += found.bytes;
                newest = std::max(newest, found.newest);
                allPaths.push_back(entry.path);
                if (entry.isFile || entry.isDirectory) {
                    whole += Contents::entry(entry.name, found.contents);
                    contentsSeen_[entry.path] = found.contents;
                }
                anyOpen = anyOpen || open;
                // A session's directory takes the date of its transcript, so the two are old or
                // recent together. With a 30-day limit, a transcript of 40 days ago makes its
                // directory old even if that changed 5 days ago.
                Instant age = found.newest;
                if (session) {
                    auto transcript = std::find_if(transcripts.begin(), transcripts.end(),
                                                   [&](const Entry& t) { return t.name == *session + ".jsonl"; });
                    if (transcript != transcripts.end()) age = transcript->modified;
                }
                // An open session is never old, and a date exactly at the cutoff still counts as
                // recent.
                bool old = !open && age < cutoff;
                // For a gone project age does not matter: its entries are offered together after
                // the loop, so only the totals above are needed.
                if (!keep) continue;
                if (old && !excluded) {
                    // Paths and bytes take in session directories, but oldFiles counts plain
                    // files: one old chat with its directory gives two paths and "1" in the
                    // reason.
                    oldPaths.push_back(entry.path);
                    oldBytes += found.bytes;
                    if (entry.isFile) ++oldFiles;
                } else {
                    // Entries sharing this id are gathered into one item per project. Excluded
                    // projects land here whatever their age, at a level that is not removable.
                    merge("histories:" + folder.name,
                          {Category::histories, Group::code, Level::keep, "Recent chat histories",
                           "Newer than " + days + " days, or open now", name},
                          found);
                }
            }
            if (keep) {
                if (!oldPaths.empty())
                    record({.id = "old:" + folder.name,
                            .category = Category::oldHistories,
                            .level = Level::review,
                            .title = name,
                            .why = Format::count(oldFiles, "chat") + " older than " + days + " days",
                            .paths = oldPaths,
                            .bytes = oldBytes,
                            .files = oldFiles});
            } else {
                // Skipped when there are memories but no transcripts; the item below then covers
                // the folder alone. With both, two items appear: one for the chats, one for the
                // whole folder.
                if (!transcripts.empty() || memories == 0) {
                    // Everything but the memory folder whenever it holds anything: its notes
                    // are the user's, even when none of them counts as a memory. An empty one
                    // goes with the whole folder, or the folder would outlive every clean-up.
                    std::vector<std::string> paths =
                        memories > 0 || memoryHoldsAnything ? allPaths : std::vector{folder.path};
                    // Stored for the folder even when the item lists its entries one by one. If
                    // there are memories, the fresh walk below replaces it.
                    contentsSeen_[folder.path] = whole;
                    record({.id = "gone:" + folder.name,
                            .category = Category::goneHistories,
                            .level = anyOpen ? Level::inUse : Level::review,
                            .title = name,
                            .why = memories > 0
                                       ? "Folder gone \u00b7 " + Format::count(memories, "memory", "memories") + " kept"
                                       : "Its project folder no longer exists",
                            .paths = paths,
                            .bytes = project.historyBytes,
                            .files = static_cast<int64_t>(transcripts.size()),
                            .modified = newest});
                }
                if (memories > 0) {
                    // This item removes the whole folder but shows only the bytes beyond the
                    // chats, so the two items do not count the same bytes twice: 10 MB in all with
                    // 9 MB of history shows 1 MB. The lower bound of zero covers a folder that
                    // shrank between the two measurements.
                    Walk found = walk(folder.path);
                    contentsSeen_[folder.path] = found.contents;
                    bool inUse = anyOpen || !openSessions.empty();
                    record({.id = "gonemem:" + folder.name,
                            .category = Category::memoryOnlyProjects,
                            .level = inUse ? Level::inUse : Level::review,
                            .title = name,
                            .why = inUse ? "Folder gone, but a session is open in it"
                                         : "Folder gone \u00b7 removes its " +
                                               Format::count(memories, "memory", "memories") +
                                               (transcripts.empty() ? "" : " and everything else left"),
                            .paths = {folder.path},
                            .bytes = std::max<int64_t>(0, found.bytes - project.historyBytes),
                            .files = found.files,
                            .modified = found.newest});
                }
            }
            // Needed only in this branch, as the two above require a project that is not gone and
            // leave the default false.
            project.isGone = isGone;
        }
        projectNames_[folder.name] = name;
        // Each directory gives one project row, also when no item was recorded for it.
        projects.push_back(std::move(project));
    }
    return projects;
}

} // namespace ZovazozErar

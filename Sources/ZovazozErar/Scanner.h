#pragma once
// One storage scan: walks the folders of Claude Code, the Claude desktop app, Codex and the
// project workspaces once, and turns what it finds into classified items, listed files and
// projects, within a cap on walked entries and one on listed files. Only reads; never
// follows a symbolic link; never fails (what cannot be read counts as empty). One scanner
// per scan, used by one thread.

#include "ZovazozErar/Locations.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/ScanModel.h"

#include "Support/Instant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar {

// The user's settings for one scan.
struct ScanOptions {
    int64_t historyDays = 30;                         // chats and Codex sessions older than this are old
    std::vector<std::string> extraWorkspaces;         // further folders the workspace pass looks into
    std::vector<std::string> excluded;                // folders never looked into as workspaces
    std::map<std::string, std::string> codexProjects; // Codex session file → its working folder
};

class Scanner {
public:
    // One listed or walked entry; links are never entries.
    struct Entry {
        std::string name;
        std::string path;
        bool isDirectory = false;
        bool isFile = false; // a regular file
        int64_t bytes = 0;   // space on disk (allocated blocks)
        Instant modified = distantPast;
        uint64_t contents = 0; // a regular file's `Contents::ofFile`
    };
    // What walking one tree counted: its regular files.
    struct Walk {
        int64_t bytes = 0;
        int64_t files = 0;
        Instant newest = distantPast;
        uint64_t contents = 0; // `Contents` of what was walked, as far as the walk got
    };
    using Progress = std::function<void(int64_t entriesSeen)>;
    using Collect =
        std::function<void(const std::string& path, const std::string& name, int64_t bytes, Instant modified)>;

    static constexpr int64_t defaultMaxEntries = 3'000'000;
    static constexpr int64_t defaultMaxFiles = 20'000;
    static constexpr int64_t progressEvery = 5'000;

    Scanner(Locations locations, LiveSessions live, ScanOptions options, Instant now,
            std::map<std::string, std::string> cwdCache, Progress progress = {}, int64_t maxEntries = defaultMaxEntries,
            int64_t maxFiles = defaultMaxFiles);

    // The scan. Call once.
    Scan run();

    // Project folder name → working folder, as the scan left it, for the next scan.
    const std::map<std::string, std::string>& cwdCache() const { return cwdCache_; }

    // The folder name Claude Code gives a project path: every character that is not an ASCII
    // letter or digit becomes "-".
    static std::string folderName(std::string_view path);
    // The value of the first "cwd" key of a transcript line.
    static std::optional<std::string> parseCwd(std::string_view line);
    // Orders version names number by number: negative, 0 or positive.
    static int64_t compareVersions(std::string_view a, std::string_view b);

    // The frame's operations, public for the passes' tests.
    std::vector<Entry> list(const std::string& folder) const;
    Walk walk(const std::string& folder, const Collect& collect = {});
    Collect collector(std::function<std::string(FileKind)> source, std::function<Level(FileKind)> level,
                      std::optional<std::string> project, bool isCodex);
    static std::function<Level(FileKind)> mediaReview(bool inUse);
    std::optional<int64_t> freeSpace() const;
    int64_t seen() const { return seen_; }

private:
    // An item's fixed fields for the merge by id (paths, sizes and date come from contributions).
    struct Kind {
        Category category;
        Group group;
        Level level;
        std::string title;
        std::string why;
        std::optional<std::string> project;
    };
    void merge(const std::string& id, const Kind& kind, const Walk& walk, const std::string* path = nullptr);
    void setup(const Walk& walk);
    Walk measure(const Entry& entry, const Collect& collect = {});
    bool walkFolder(int fd, const std::string& path, const Collect& collect, Walk& out, uint64_t& contents);

    std::vector<Project> scanConfig();
    void sessionFolder(const Entry& folder, Category category);
    void scratchFolder(const Entry& folder, const std::string& source);
    void scanApp();
    void scanVersions(const std::string& folder, Group group);
    void scanTemp(const std::string& root);
    void scanCodex(const std::string& home);
    std::vector<Project> scanProjects(const std::string& folder);
    std::optional<std::string> readCwd(std::vector<Entry> transcripts, const std::string& folder) const;
    int64_t scanWorkspace(const std::string& path, const std::optional<std::string>& project);
    // Whether `path` lies in a place the workspace pass takes whole from `root` (its test
    // output, its browser folder, its worktrees), so scanning `path` too would count it twice.
    static bool insideWorkspacePlace(const std::string& path, const std::string& root);

    Locations loc_;
    LiveSessions live_;
    ScanOptions options_;
    Instant now_;
    Progress progress_;
    int64_t maxEntries_;
    int64_t maxFiles_;
    std::vector<Item> items_;
    std::map<std::string, Item> running_;
    std::vector<std::string> order_;
    std::vector<FileEntry> files_;
    int64_t seen_ = 0;
    std::map<std::string, std::string> projectNames_;
    bool isPartial_ = false;
    std::map<std::string, std::string> cwdCache_;
    std::map<std::string, uint64_t> contentsSeen_; // `Scan::seen`
};

} // namespace ZovazozErar

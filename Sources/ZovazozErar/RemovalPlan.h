#pragma once
// What a clean-up will remove: the user's chosen items and files of one scan turned into the
// exact outermost paths inside the scan's roots, with the bytes that frees and what was left
// out. Works on the scan's data alone; nothing on disk is looked at. Also the paths a clean-up
// must never touch, whatever a plan holds.

#include "ZovazozErar/ScanModel.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar {

struct RemovalPlan {
    std::vector<std::string> paths;   // outermost, each strictly inside a usable root, first-seen order
    int64_t bytes = 0;                // what the chosen items and files measured
    std::vector<Item> items;          // chosen removable items, in scan order
    std::vector<FileEntry> files;     // chosen single files not inside a chosen item
    int64_t skipped = 0;              // chosen items and files left out for their level
    std::vector<FileEntry> openFiles; // the entries of `files` that an open session uses
    std::vector<std::string> roots;   // the scan's roots that removals stay confined to
    // What the user saw of the chats and memories it removes: when the scan began, what the scan
    // saw of each path (`Scan::seen`), each path of a gone project with that project's working
    // folder, and each memories-only folder with the memories the sheet listed (filled by
    // whoever shows the plan; none listed when missing). A project's chats or memories go only
    // while they are still what was seen.
    Instant scanned;
    std::map<std::string, uint64_t> seen;
    std::map<std::string, std::string> goneCwds;
    std::map<std::string, std::vector<std::string>> memories;

    static RemovalPlan make(const Scan& scan, const std::set<std::string>& itemIDs,
                            const std::set<std::string>& filePaths, bool allowOpenFiles);

    int64_t count() const { return static_cast<int64_t>(items.size() + files.size()); }

    // Every path and size the plan stands for, as one text: two plans with the same text remove
    // the same things. A clean-up confirmed for one plan runs only while the plan is still that.
    std::string fingerprint() const;

    // The paths without duplicates and without any path whose ancestor is also listed.
    static std::vector<std::string> outermost(const std::vector<std::string>& paths);

    // The only folders of the Codex home whose contents may be removed.
    static constexpr std::array<std::string_view, 5> codexCleanable{"sessions", "archived_sessions", "cache",
                                                                    "shell_snapshots", "generated_images"};

    // Memories, CLAUDE.md files, the configuration folder and its projects folder, and the
    // user's settings, skills, plugins, agents, commands, sessions, history, IDE links,
    // backups and dev-mods.
    static bool isProtected(std::string_view path, std::string_view configDir);
    // The same, and inside the Codex home everything but the contents of `codexCleanable`.
    static bool isProtected(std::string_view path, std::string_view configDir,
                            const std::optional<std::string>& codexHome);
};

} // namespace ZovazozErar

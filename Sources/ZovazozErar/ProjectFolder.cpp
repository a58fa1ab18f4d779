/*
 * Matches project folders to working folders by encoded name, and decides what inside one is a
 * mere leftover or a memory. The name tests work on text alone; only the memory listing reads the
 * disk.
 */
#include "ZovazozErar/ProjectFolder.h"

#include "ZovazozErar/Scanner.h"

#include <algorithm>
#include <filesystem>

namespace ZovazozErar::ProjectFolder {

namespace {

// Where Claude Code cuts a long folder name.
constexpr size_t longestName = 200;

// A memory folder holds a handful of notes; past this many entries the rest is not looked at.
constexpr size_t mostEntries = 10'000;

} // namespace

bool isFolderOf(std::string_view name, std::string_view cwd) {
    const std::string encoded = Scanner::folderName(cwd);
    if (name == encoded) return true;
    // Both names must exceed 200 characters: an encoded name of 230 matches a folder name of 207
    // when their first 200 agree. Two long working folders alike that far match the same folder.
    return encoded.size() > longestName && name.size() > longestName &&
           name.substr(0, longestName) == std::string_view(encoded).substr(0, longestName);
}

bool isLeftover(std::string_view name, bool isFile) {
    return name == ".DS_Store" || (isFile && name.ends_with(".json"));
}

std::vector<std::string> memories(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path memory = fs::path(folder) / "memory";
    std::vector<std::string> out;
    std::error_code error;
    // `symlink_status` looks at the link itself, so a "memory" that is a link yields an empty
    // list.
    if (fs::symlink_status(memory, error).type() != fs::file_type::directory) return out;
    size_t seen = 0;
    // Folders count towards the limit too.
    for (auto it = fs::recursive_directory_iterator(memory, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator() && ++seen <= mostEntries; it.increment(error)) {
        if (it->symlink_status(error).type() != fs::file_type::regular) continue;
        const std::string name = it->path().filename().string();
        const std::string relative = it->path().lexically_relative(memory).string();
        if (name == ".DS_Store" || relative == memoryIndex) continue;
        out.push_back(relative);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace ZovazozErar::ProjectFolder

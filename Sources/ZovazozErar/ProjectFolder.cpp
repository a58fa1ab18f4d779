#include "ZovazozErar/ProjectFolder.h"

#include "ZovazozErar/Scanner.h"

namespace ZovazozErar::ProjectFolder {

namespace {

// Where Claude Code cuts a long folder name.
constexpr size_t longestName = 200;

} // namespace

bool isFolderOf(std::string_view name, std::string_view cwd) {
    const std::string encoded = Scanner::folderName(cwd);
    if (name == encoded) return true;
    return encoded.size() > longestName && name.size() > longestName &&
           name.substr(0, longestName) == std::string_view(encoded).substr(0, longestName);
}

bool isLeftover(std::string_view name, bool isFile) {
    return name == ".DS_Store" || (isFile && name.ends_with(".json"));
}

} // namespace ZovazozErar::ProjectFolder

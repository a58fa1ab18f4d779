#pragma once
// Claude Code's folder of one project's chats, <configDir>/projects/<encoded working folder>:
// how a working folder names it, and what it may hold while it still counts as empty.

#include <string_view>

namespace ZovazozErar::ProjectFolder {

// Whether the folder named `name` in the projects folder is where a session working in `cwd`
// keeps its chats (`Scanner::folderName` of it). Claude Code cuts a long name and gives it a
// suffix of its own, so beyond that length only the start is compared.
bool isFolderOf(std::string_view name, std::string_view cwd);

// An entry that an empty project folder may still hold: a ".DS_Store", or a file whose name
// ends in ".json". (A "memory" folder holding nothing else counts too.)
bool isLeftover(std::string_view name, bool isFile);

} // namespace ZovazozErar::ProjectFolder

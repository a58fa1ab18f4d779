#pragma once
// Claude Code's folder of one project's chats, <configDir>/projects/<encoded working folder>:
// how a working folder names it, what it may hold while it still counts as empty, and which of
// its files are memories.

#include <string>
#include <string_view>
#include <vector>

namespace ZovazozErar::ProjectFolder {

// Whether the folder named `name` in the projects folder is where a session working in `cwd`
// keeps its chats (`Scanner::folderName` of it). Claude Code cuts a long name and gives it a
// suffix of its own, so beyond that length only the start is compared.
bool isFolderOf(std::string_view name, std::string_view cwd);

// An entry that an empty project folder may still hold: a ".DS_Store", or a file whose name
// ends in ".json". (A "memory" folder holding nothing else counts too.)
bool isLeftover(std::string_view name, bool isFile);

// The memories of the project folder `folder`, the one rule every count and list of memories
// follows: each regular file in its "memory" folder or a folder inside it, by its path below
// "memory", sorted; links are not followed, and neither a ".DS_Store" nor the index Claude
// Code keeps at the top (`memoryIndex`) is a memory.
std::vector<std::string> memories(const std::string& folder);

} // namespace ZovazozErar::ProjectFolder

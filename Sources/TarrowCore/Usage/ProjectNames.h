#pragma once
// The project a working folder belongs to, as the usage screen names it: the name of the git
// root above the folder, worktree folders standing for their main checkout.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ProjectNames {

// The folders that may be the project root of `folder`, nearest first: worktree folders
// stand for their main checkout, at most 12 entries, "/" never.
std::vector<std::string> candidates(std::string_view folder);
// The nearest of the candidates holding a ".git" entry; none when no candidate does.
std::optional<std::string> gitRoot(std::string_view folder);
// The display name of a folder's project: the git root's name when there is one.
std::string name(std::string_view folder, const std::optional<std::string>& gitRoot);

} // namespace ProjectNames

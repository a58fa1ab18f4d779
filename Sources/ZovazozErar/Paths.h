#pragma once
// The one path-containment test of the storage library, and the two path helpers beside it.
// The library keeps its roots and the working folders of open sessions canonical, so that
// paths compare as plain text.

#include <string>
#include <string_view>

namespace ZovazozErar::Paths {

// Whether `path` is `folder` or lies inside it, on the text alone: one trailing "/" is
// dropped from each, then they are equal or `path` starts with `folder` + "/". A folder of
// "/" becomes "" and so holds every absolute path.
bool isUnder(std::string_view path, std::string_view folder);

// The canonical path (links and ".." resolved), or `path` unchanged when it cannot be resolved.
std::string real(const std::string& path);

// The last path component, trailing "/" ignored; "/" stays "/".
std::string name(std::string_view path);

// Whether a folder may serve as a root that removals are confined to: an absolute path, never
// "" or "/", under which every path would lie.
bool isUsableRoot(std::string_view root);

} // namespace ZovazozErar::Paths

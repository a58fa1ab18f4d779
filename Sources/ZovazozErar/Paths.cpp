/*
 * Text tests and lookups on paths: only the canonicalising step asks the file system, the rest
 * compare or cut the string as given.
 */
#include "ZovazozErar/Paths.h"

#include <climits>
#include <cstdlib>

namespace ZovazozErar::Paths {

namespace {

std::string_view dropOneSlash(std::string_view text) {
    if (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return text;
}

} // namespace

bool isUnder(std::string_view path, std::string_view folder) {
    path = dropOneSlash(path);
    folder = dropOneSlash(folder);
    if (path == folder) return true;
    // The "/" test stops a sibling from matching: "/a/bc" starts with "/a/b", but its character at
    // index 4 is "c".
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string real(const std::string& path) {
    if (path.empty()) return path;
    char buffer[PATH_MAX];
    // `realpath` writes at most PATH_MAX bytes, so the buffer must keep that size.
    if (::realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

std::string name(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return "/";
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isUsableRoot(std::string_view root) {
    return root.starts_with('/') && root.find_first_not_of('/') != std::string_view::npos;
}

} // namespace ZovazozErar::Paths

/*
 * Turns colon-separated PATH values, taken from this process's environment and from a login
 * shell's output, into lists of absolute folders. Both sources go through one splitter, so merging
 * them only has to drop the folders they share.
 */
#include "Setup/UserPath.h"

#include "Platform/UserAccount.h"
#include "System/CommandRunner.h"

#include <algorithm>

namespace UserPath {

std::vector<std::string> folders(std::string_view path) {
    std::vector<std::string> out;
    while (true) {
        size_t colon = path.find(':');
        std::string_view folder = path.substr(0, colon);
        // "/a::bin:/a:/b" gives /a and /b: the empty entry and bin lack the slash, and the second
        // /a is already listed.
        if (folder.starts_with('/') && std::find(out.begin(), out.end(), folder) == out.end()) out.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return out;
}

std::vector<std::string> fromEnvironment() { return folders(UserAccount::environment("PATH").value_or("")); }

std::vector<std::string> fromLoginShell(const std::string& shell, double timeout) {
    if (!shell.starts_with('/')) return {};
    // An interactive login shell reads the files where version managers set PATH up. Its
    // start-up files may print anything, so the value is fenced by a mark on both sides.
    constexpr std::string_view mark = "<tarrow-path>";
    const std::string print = "printf '%s%s%s' '" + std::string(mark) + "' \"$PATH\" '" + std::string(mark) + "'";
    CommandRunner::Result result = CommandRunner::run(shell, {"-l", "-i", "-c", print}, timeout);
    if (!result.ok()) return {};
    size_t end = result.out.rfind(mark);
    // With a mark at 0, end - 1 would wrap to the largest size_t and the next search would find
    // the same mark again.
    if (end == std::string::npos || end == 0) return {};
    size_t start = result.out.rfind(mark, end - 1);
    if (start == std::string::npos) return {};
    start += mark.size();
    return folders(std::string_view(result.out).substr(start, end - start));
}

std::vector<std::string> ofApp(const std::string& shell, double timeout) {
    std::vector<std::string> out = fromEnvironment();
    // A shell that fails adds nothing, so the environment's folders still come back.
    for (std::string& folder : fromLoginShell(shell, timeout))
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(std::move(folder));
    return out;
}

} // namespace UserPath

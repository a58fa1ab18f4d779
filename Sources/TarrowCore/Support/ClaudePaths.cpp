/*
 * Builds the root folders from a home folder and the environment, and shortens paths for display.
 * The folders are set in `forHome`, so its callers differ only in where the home comes from.
 */
#include "Support/ClaudePaths.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"

#include <utility>

std::optional<ClaudePaths> ClaudePaths::fromEnvironment() {
    auto home = UserAccount::homeFromEnvironment();
    if (!home) return std::nullopt;
    return forHome(std::move(*home));
}

ClaudePaths ClaudePaths::forHome(std::string home) {
    ClaudePaths paths;
    // Moved first: the folders below are joined from `paths.home`, as `home` no longer holds the
    // text.
    paths.home = std::move(home);
    // Joined, so that a home of "/" gives "/.claude".
    const std::optional<std::string> config = UserAccount::nonEmptyEnvironment("CLAUDE_CONFIG_DIR");
    paths.configDir = config ? Files::tidied(*config) : Files::join(paths.home, ".claude");
    paths.appDir = Files::join(paths.home, ".config/Claude");
    paths.supportDir = Files::join(paths.home, ".local/share/Tarrow");
    return paths;
}

bool ClaudePaths::hasDesktopApp() const { return Files::exists(appDir); }

namespace Folder {

std::string shortPath(std::string_view path) {
    // Without a home the empty string makes the other overload return the path unchanged.
    return shortPath(path, UserAccount::homeFromEnvironment().value_or(""));
}

std::string shortPath(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || path.substr(0, home.size()) != home) return std::string(path);
    std::string_view rest = path.substr(home.size());
    // With home "/", /etc leaves "etc" and so comes back as it is.
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    std::string shortened = "~";
    shortened += rest;
    return shortened;
}

} // namespace Folder

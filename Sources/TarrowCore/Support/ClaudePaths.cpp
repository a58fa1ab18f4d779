#include "Support/ClaudePaths.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"

ClaudePaths ClaudePaths::standard() {
    ClaudePaths paths;
    // The account record is looked up only when HOME is unset: tarrow-hook runs on every
    // tool call and should not pay for a user-database lookup it does not need.
    // A HOME that is not absolute counts as unset: it would put the data folder below the
    // current folder, which for the hook is Claude Code's project.
    auto home = UserAccount::nonEmptyEnvironment("HOME");
    paths.home = home && home->starts_with('/') ? *home : UserAccount::homeDirectory();
    paths.configDir = UserAccount::nonEmptyEnvironment("CLAUDE_CONFIG_DIR").value_or(paths.home + "/.claude");
    paths.appDir = paths.home + "/.config/Claude";
    paths.supportDir = paths.home + "/.local/share/Tarrow";
    return paths;
}

bool ClaudePaths::hasDesktopApp() const { return Files::exists(appDir); }

namespace Folder {

std::string shortPath(std::string_view path) {
    static const std::string accountHome = UserAccount::homeDirectory();
    return shortPath(path, accountHome);
}

std::string shortPath(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home.empty() || path.substr(0, home.size()) != home) return std::string(path);
    std::string_view rest = path.substr(home.size());
    if (!rest.empty() && rest.front() != '/') return std::string(path);
    std::string shortened = "~";
    shortened += rest;
    return shortened;
}

} // namespace Folder

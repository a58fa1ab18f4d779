#pragma once
// The root folders of the user's setup, from which every other location is derived by
// plain text concatenation. The roots read from the environment are tidied as they are read
// (Files::tidied: no doubled slash, none at the end), so a path or a hook command made from
// them is the same however HOME was written; nothing is checked for existence.

#include <optional>
#include <string>

struct ClaudePaths {
    std::string home;       // the user's home folder
    std::string configDir;  // Claude Code's folder: CLAUDE_CONFIG_DIR, else ~/.claude
    std::string appDir;     // the Claude desktop app's data folder (~/.config/Claude)
    std::string supportDir; // Tarrow's own data folder (~/.local/share/Tarrow)

    // The current user's folders, from the process environment:
    // home = HOME when set and absolute, else the account's home folder when absolute;
    // configDir = CLAUDE_CONFIG_DIR when set and not empty, else home + "/.claude".
    // Throws UserError saying what is missing when there is no home folder (no HOME and an
    // account /etc/passwd doesn't list, as a container's arbitrary user id): the folders
    // would lie below wherever the program runs.
    // The app's; tarrow-hook takes `fromEnvironment` and never looks the account up.
    static ClaudePaths standard();
    // The same from the environment alone: none without an absolute HOME.
    static std::optional<ClaudePaths> fromEnvironment();

    std::string projectsDir() const { return configDir + "/projects"; }
    std::string sessionsDir() const { return configDir + "/sessions"; }
    std::string settingsFile() const { return configDir + "/settings.json"; }
    std::string hookDir() const { return supportDir + "/hook"; }
    std::string connectorFile() const { return supportDir + "/connector/state.json"; }
    std::string indexStoreFile() const { return supportDir + "/index.sqlite"; }
    std::string desktopSessionsDir() const { return appDir + "/claude-code-sessions"; }

    // Whether the Claude desktop app is (or was) installed: its data folder exists.
    bool hasDesktopApp() const;

private:
    // The folders below `home`, with configDir as `standard` takes it.
    static ClaudePaths forHome(std::string home);
};

// The display forms of a folder path.
namespace Folder {

// The path with the user's home folder (HOME, when absolute) written as "~"; as it is
// without one.
std::string shortPath(std::string_view path);
// The same with a given home folder. The home is replaced only when the path equals it
// or continues with "/": with home /home/me, /home/meow stays as it is.
std::string shortPath(std::string_view path, std::string_view home);

} // namespace Folder

#pragma once
// Where the assistants keep their files on this machine: the roots of every storage scan.

#include <optional>
#include <string>
#include <vector>

namespace ZovazozErar {

struct Locations {
    std::string home;
    std::string configDir;              // Claude Code's folder
    std::string appDir;                 // the Claude desktop app's data folder
    std::string cliVersions;            // one entry per installed Claude Code version
    std::vector<std::string> tempRoots; // Claude Code's temporary folders
    std::optional<std::string> codexHome;
    std::optional<std::string> codexAppDir;

    // The roots a scan looks into and a clean-up stays inside, in this order: configDir,
    // appDir, cliVersions, the temp roots, the given workspace folders, codexHome when set.
    std::vector<std::string> roots(const std::vector<std::string>& workspaces = {}) const;

    // The same locations with every path made canonical (`Paths::real`).
    static Locations make(Locations paths);

    // The folders Claude Code may have kept its temporary folder in: /tmp, and TMPDIR and
    // CLAUDE_CODE_TMPDIR when they are set.
    static std::vector<std::string> tempBases();

    // The current user's roots. configDir is CLAUDE_CONFIG_DIR (empty counts as unset), else
    // ~/.claude; appDir ~/.config/Claude; cliVersions ~/.local/share/claude/versions; the temp
    // roots claude-<uid> inside each of `bases`, once each, each only when it is a real folder
    // (not a link) owned by this user that others cannot write;
    // with `codex`, codexHome = CODEX_HOME (else ~/.codex) when something exists there. There is
    // no Codex app folder on this system.
    static Locations standard(bool codex, const std::vector<std::string>& bases = tempBases());
};

} // namespace ZovazozErar

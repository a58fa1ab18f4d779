#include "ZovazozErar/Locations.h"

#include "ZovazozErar/Paths.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"
#include "Support/ClaudePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace ZovazozErar {

namespace {

// Claude Code's temporary folder inside `base`, when it is safe to treat as ours: a folder
// another user could write to, or a link, could hand us someone else's files.
std::optional<std::string> tempRoot(const std::string& base) {
    std::string path = Files::join(base, "claude-" + std::to_string(::getuid()));
    auto info = Files::linkInfo(path);
    if (!info || !info->isDirectory || info->owner != ::getuid()) return std::nullopt;
    if (info->mode & (S_IWGRP | S_IWOTH)) return std::nullopt;
    return path;
}

} // namespace

std::vector<std::string> Locations::roots(const std::vector<std::string>& workspaces) const {
    std::vector<std::string> out{configDir, appDir, cliVersions};
    out.insert(out.end(), tempRoots.begin(), tempRoots.end());
    out.insert(out.end(), workspaces.begin(), workspaces.end());
    if (codexHome) out.push_back(*codexHome);
    return out;
}

Locations Locations::make(Locations paths) {
    paths.home = Paths::real(paths.home);
    paths.configDir = Paths::real(paths.configDir);
    paths.appDir = Paths::real(paths.appDir);
    paths.cliVersions = Paths::real(paths.cliVersions);
    for (auto& root : paths.tempRoots) root = Paths::real(root);
    if (paths.codexHome) paths.codexHome = Paths::real(*paths.codexHome);
    if (paths.codexAppDir) paths.codexAppDir = Paths::real(*paths.codexAppDir);
    return paths;
}

std::vector<std::string> Locations::tempBases() {
    // Claude Code puts its temporary folder in CLAUDE_CODE_TMPDIR, else in TMPDIR, else in
    // /tmp; sessions started with other settings may have left one in each.
    std::vector<std::string> bases{"/tmp"};
    for (const char* variable : {"TMPDIR", "CLAUDE_CODE_TMPDIR"})
        if (auto base = UserAccount::nonEmptyEnvironment(variable)) bases.push_back(*base);
    return bases;
}

Locations Locations::standard(bool codex, const std::vector<std::string>& bases) {
    ClaudePaths claude = ClaudePaths::standard();
    Locations out;
    out.home = claude.home;
    out.configDir = claude.configDir;
    out.appDir = claude.appDir;
    out.cliVersions = claude.home + "/.local/share/claude/versions";
    std::vector<std::string> seen;
    for (const auto& base : bases) {
        auto root = tempRoot(base);
        if (!root) continue;
        std::string real = Paths::real(*root);
        if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        seen.push_back(real);
        out.tempRoots.push_back(*root);
    }
    if (codex) {
        std::string candidate = UserAccount::nonEmptyEnvironment("CODEX_HOME").value_or(claude.home + "/.codex");
        if (Files::linkInfo(candidate)) out.codexHome = candidate;
    }
    return make(std::move(out));
}

} // namespace ZovazozErar

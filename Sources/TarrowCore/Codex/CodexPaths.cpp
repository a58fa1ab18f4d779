/*
 * Picks Codex's home folder from the environment or the user's home, and tests for its sessions
 * folder.
 */
#include "Codex/CodexPaths.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"
#include "Support/ClaudePaths.h"

CodexPaths CodexPaths::standard() {
    if (auto home = UserAccount::nonEmptyEnvironment("CODEX_HOME")) return {*home};
    return {ClaudePaths::standard().home + "/.codex"};
}

bool CodexPaths::exists() const { return Files::exists(sessionsDir()); }

#pragma once
// Paths of the checked-in test fixtures (Tests/Fixtures).

#include "TestSupport/BuildPaths.h"

#include <string>
#include <string_view>

inline std::string fixturePath(std::string_view relative) {
    return std::string(BuildPaths::fixtures()) + "/" + std::string(relative);
}

// Files recorded from the real clients on Linux.
inline std::string recordedClaudeDir() { return fixturePath("claude-code-2.1.346"); }
inline std::string recordedCodexDir() { return fixturePath("codex-0.172.0"); }

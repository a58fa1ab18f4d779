#pragma once
// Paths of the checked-in test fixtures (Tests/Fixtures), in the running program's own copy.

#include "TestSupport/BuildPaths.h"

#include <string>
#include <string_view>

// The copy of Tests/Fixtures the tests read, made at the first call (a test file's static value
// may be the first) in a folder of its own under TMPDIR, removed when the program ends. The copy
// is the account's own: the app reads only files the user or root owns, and the checkout may be
// another account's (a developer's clone that CI's account or root runs the tests in).
const std::string& fixturesFolder();

inline std::string fixturePath(std::string_view relative) { return fixturesFolder() + "/" + std::string(relative); }

// A path in the source tree, such as the app's Resources, which a build run from the tree reads
// where they are, as the tests do.
inline std::string sourceTreePath(std::string_view relative) {
    return std::string(BuildPaths::fixtures()) + "/../../" + std::string(relative);
}

// Files recorded from the real clients on Linux.
inline std::string recordedClaudeDir() { return fixturePath("claude-code-2.1.346"); }
inline std::string recordedCodexDir() { return fixturePath("codex-0.172.0"); }

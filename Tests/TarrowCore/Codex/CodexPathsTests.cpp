/*
 * Checks where the Codex home is taken from, which folders and files are derived from it, and when
 * it counts as present.
 */
#include "Codex/CodexPaths.h"

#include "Support/ClaudePaths.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

TEST(CodexPaths, HomeFromCodexHomeOrTheUsersFolder) {
    {
        ScopedEnvironment set("CODEX_HOME", "relative/codex/");
        auto paths = CodexPaths::standard();
        EXPECT_EQ(paths.home, "relative/codex/");
        EXPECT_EQ(paths.sessionsDir(), "relative/codex//sessions"); // used exactly as given
    }
    // An empty variable counts as unset, so the home falls back to .codex in the user's folder
    // instead of becoming an empty path.
    ScopedEnvironment empty("CODEX_HOME", "");
    auto paths = CodexPaths::standard();
    EXPECT_EQ(paths.home, ClaudePaths::standard().home + "/.codex");
    EXPECT_EQ(paths.archivedDir(), paths.home + "/archived_sessions");
    EXPECT_EQ(paths.indexFile(), paths.home + "/session_index.jsonl");
    EXPECT_EQ(paths.locksDir(), paths.home + "/thread-writer-locks");
}

TEST(CodexPaths, ExistsWhenTheSessionsFolderDoes) {
    TempDir dir;
    CodexPaths paths{dir / "codex"};
    EXPECT_FALSE(paths.exists());
    dir.write("codex/config.toml", "");
    EXPECT_FALSE(paths.exists()); // the home folder alone is not enough
    // Writing a file inside it is what brings the sessions folder into being; the file's own name
    // and content do not matter.
    dir.write("codex/sessions/.keep", "");
    EXPECT_TRUE(paths.exists());
}

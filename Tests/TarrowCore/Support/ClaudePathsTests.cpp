#include "Support/ClaudePaths.h"

#include "Platform/UserAccount.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

TEST(ClaudePaths, StandardFollowsTheEnvironment) {
    TempDir dir;
    ScopedEnvironment home("HOME", dir.path().c_str());
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", nullptr);
    ClaudePaths paths = ClaudePaths::standard();
    EXPECT_EQ(paths.home, dir.path());
    EXPECT_EQ(paths.configDir, dir.path() + "/.claude");
    EXPECT_EQ(paths.appDir, dir.path() + "/.config/Claude");
    EXPECT_EQ(paths.supportDir, dir.path() + "/.local/share/Tarrow");
    EXPECT_EQ(paths.projectsDir(), dir.path() + "/.claude/projects");
    EXPECT_EQ(paths.sessionsDir(), dir.path() + "/.claude/sessions");
    EXPECT_EQ(paths.settingsFile(), dir.path() + "/.claude/settings.json");
    EXPECT_EQ(paths.hookDir(), dir.path() + "/.local/share/Tarrow/hook");
    EXPECT_EQ(paths.connectorFile(), dir.path() + "/.local/share/Tarrow/connector/state.json");
    EXPECT_EQ(paths.desktopSessionsDir(), dir.path() + "/.config/Claude/claude-code-sessions");
}

TEST(ClaudePaths, ConfigDirVariableMovesOnlyClaudeCodesFolder) {
    TempDir dir;
    ScopedEnvironment home("HOME", dir.path().c_str());
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", "/tmp/cc");
    ClaudePaths paths = ClaudePaths::standard();
    EXPECT_EQ(paths.configDir, "/tmp/cc");
    EXPECT_EQ(paths.projectsDir(), "/tmp/cc/projects");
    EXPECT_EQ(paths.settingsFile(), "/tmp/cc/settings.json");
    EXPECT_EQ(paths.supportDir, dir.path() + "/.local/share/Tarrow");
}

TEST(ClaudePaths, EmptyVariablesCountAsUnset) {
    ScopedEnvironment home("HOME", "");
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", "");
    ClaudePaths paths = ClaudePaths::standard();
    EXPECT_EQ(paths.home, UserAccount::homeDirectory());
    EXPECT_FALSE(paths.home.empty());
    EXPECT_EQ(paths.configDir, paths.home + "/.claude");
}

TEST(ClaudePaths, FromTheEnvironmentAloneNeedsAnAbsoluteHome) {
    for (const char* unset : {static_cast<const char*>(nullptr), "", "home", "~"}) {
        ScopedEnvironment home("HOME", unset);
        EXPECT_FALSE(ClaudePaths::fromEnvironment()) << (unset ? unset : "unset");
    }
    ScopedEnvironment home("HOME", "/home/me");
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", "/cc");
    const std::optional<ClaudePaths> paths = ClaudePaths::fromEnvironment();
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->home, "/home/me");
    EXPECT_EQ(paths->configDir, "/cc");
    EXPECT_EQ(paths->supportDir, "/home/me/.local/share/Tarrow");
}

TEST(ClaudePaths, ARelativeHomeCountsAsUnset) {
    // Taken as it is, the data folder would land below the current folder (for the hook,
    // Claude Code's project).
    for (const char* relative : {"home", ".", "./me", "~"}) {
        ScopedEnvironment home("HOME", relative);
        EXPECT_EQ(ClaudePaths::standard().supportDir, UserAccount::homeDirectory() + "/.local/share/Tarrow")
            << relative;
    }
}

TEST(ClaudePaths, DesktopAppIsPresentWhenItsFolderExists) {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    EXPECT_FALSE(paths.hasDesktopApp());
    dir.write(".config/Claude/config.json", "{}");
    EXPECT_TRUE(paths.hasDesktopApp());
}

TEST(Folder, ShortPathReplacesOnlyTheWholeHomeFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/work", "~/work"},
        {"/home/me", "~"},
        {"/home/me/", "~/"},
        {"/home/meow", "/home/meow"},
        {"/home/meow/x", "/home/meow/x"},
        {"/tmp/x", "/tmp/x"},
        {"", ""},
    };
    for (const auto& [path, shortened] : cases) EXPECT_EQ(Folder::shortPath(path, "/home/me"), shortened) << path;
    EXPECT_EQ(Folder::shortPath("/home/me/x", "/home/me/"), "~/x");
    EXPECT_EQ(Folder::shortPath("/x", ""), "/x");
    // Without a home given, HOME is used; without one (or a relative one) nothing is shortened:
    // tarrow-hook shortens paths and never looks the account up.
    {
        ScopedEnvironment home("HOME", "/home/me");
        EXPECT_EQ(Folder::shortPath("/home/me/src"), "~/src");
    }
    for (const char* unset : {static_cast<const char*>(nullptr), "", "home/me"}) {
        ScopedEnvironment home("HOME", unset);
        EXPECT_EQ(Folder::shortPath(UserAccount::homeDirectory() + "/src"), UserAccount::homeDirectory() + "/src");
        EXPECT_EQ(Folder::shortPath("home/me/src"), "home/me/src");
    }
}

#include "Support/ClaudePaths.h"

#include "Platform/Files.h"
#include "Platform/UserAccount.h"
#include "Setup/HookInstaller.h"
#include "Support/UserError.h"
#include "TestSupport/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

// The account's home folder on record, which the standard folders fall back on without HOME;
// none for an account /etc/passwd doesn't list (a container's arbitrary user id).
std::optional<std::string> recordedHome() {
    const std::string recorded = UserAccount::homeDirectory();
    if (!recorded.starts_with('/')) return std::nullopt;
    return recorded;
}

// Without HOME and without a home on record there are no standard folders: the refusal says
// what is missing.
void expectNoHomeFolder() {
    try {
        const ClaudePaths paths = ClaudePaths::standard();
        ADD_FAILURE() << "folders made up without a home: " << paths.supportDir;
    } catch (const UserError& missing) {
        EXPECT_STREQ(missing.what(), ("No home folder: HOME isn\u2019t set to a full path, and user " +
                                      std::to_string(::getuid()) + " has no home folder on record.")
                                         .c_str());
    }
}

} // namespace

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
    const std::optional<std::string> recorded = recordedHome();
    if (!recorded) return expectNoHomeFolder();
    ClaudePaths paths = ClaudePaths::standard();
    EXPECT_EQ(paths.home, *recorded);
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
    const std::optional<std::string> recorded = recordedHome();
    for (const char* relative : {"home", ".", "./me", "~"}) {
        SCOPED_TRACE(relative);
        ScopedEnvironment home("HOME", relative);
        if (!recorded) {
            expectNoHomeFolder();
            continue;
        }
        EXPECT_EQ(ClaudePaths::standard().supportDir, *recorded + "/.local/share/Tarrow");
    }
}

// HOME written with a slash at its end, or with doubled ones, names the home it would without:
// the setup sheet and `tarrow-hook --uninstall` say "~/.claude", and the hook command has no
// "//" that a start with HOME written plainly would take for another command.
TEST(ClaudePaths, HomeWrittenWithMoreSlashesIsTheSameHome) {
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", nullptr);
    ClaudePaths plain;
    {
        ScopedEnvironment home("HOME", "/home/me");
        plain = *ClaudePaths::fromEnvironment();
    }
    for (const char* written : {"/home/me/", "/home/me//", "//home/me", "/home//me", "///home///me///"}) {
        SCOPED_TRACE(written);
        ScopedEnvironment home("HOME", written);
        const std::optional<ClaudePaths> paths = ClaudePaths::fromEnvironment();
        ASSERT_TRUE(paths);
        EXPECT_EQ(paths->home, "/home/me");
        EXPECT_EQ(paths->configDir, "/home/me/.claude");
        EXPECT_EQ(paths->supportDir, "/home/me/.local/share/Tarrow");
        EXPECT_EQ(ClaudePaths::standard().home, "/home/me");
        EXPECT_EQ(Folder::shortPath(paths->configDir, paths->home), "~/.claude");
        EXPECT_EQ(Folder::shortPath(paths->settingsFile()), "~/.claude/settings.json");
        EXPECT_EQ(Folder::shortPath(paths->supportDir), "~/.local/share/Tarrow");
        EXPECT_EQ(HookInstaller::command(*paths), HookInstaller::command(plain));
        EXPECT_EQ(HookInstaller::command(*paths).find("//"), std::string::npos) << HookInstaller::command(*paths);
    }
    // The root's own home: its folders below "/", not "//".
    for (const char* root : {"/", "//"}) {
        ScopedEnvironment home("HOME", root);
        const std::optional<ClaudePaths> paths = ClaudePaths::fromEnvironment();
        ASSERT_TRUE(paths);
        EXPECT_EQ(paths->home, "/") << root;
        EXPECT_EQ(paths->configDir, "/.claude") << root;
        EXPECT_EQ(paths->supportDir, "/.local/share/Tarrow") << root;
    }
    // Claude Code's own folder, moved, is tidied the same way.
    ScopedEnvironment home("HOME", "/home/me");
    ScopedEnvironment moved("CLAUDE_CONFIG_DIR", "/work//claude/");
    EXPECT_EQ(ClaudePaths::fromEnvironment()->settingsFile(), "/work/claude/settings.json");
}

// The hook installed while HOME had a slash at its end is the current hook for a start with HOME
// written plainly, and the other way round: neither start rewrites the other's settings.
TEST(ClaudePaths, AHookInstalledUnderOneWayOfWritingHomeIsCurrentUnderTheOther) {
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", nullptr);
    TempDir dir;
    const std::string source = dir.write("app/tarrow-hook", "#!/bin/sh\nexit 0\n");
    ::chmod(source.c_str(), 0755);
    const std::string home = dir / "home";
    dir.write("home/.claude/settings.json", R"({"model": "opus"})");
    for (const auto& [installedWith, startedWith] :
         {std::pair{home + "/", home}, std::pair{home, home + "//"}, std::pair{"/" + home, home + "/"}}) {
        SCOPED_TRACE(installedWith + " then " + startedWith);
        {
            ScopedEnvironment variable("HOME", installedWith.c_str());
            HookInstaller::install(*ClaudePaths::fromEnvironment(), source, false, std::string("1.0"),
                                   Instant{1'800'000'000});
        }
        const std::string settings = Files::read(home + "/.claude/settings.json").value_or("");
        EXPECT_EQ(settings.find("//"), std::string::npos) << settings;
        ScopedEnvironment variable("HOME", startedWith.c_str());
        const ClaudePaths started = *ClaudePaths::fromEnvironment();
        EXPECT_TRUE(HookInstaller::isInstalled(started));
        EXPECT_FALSE(HookInstaller::needsUpgrade(started));
        EXPECT_TRUE(HookInstaller::isCurrent(started, source));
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

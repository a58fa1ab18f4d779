/*
 * Runs the uninstaller against a throwaway home folder and checks what it reports, whether it
 * calls the run failed, and what is left on disk. Each test lays out a Sandbox, puts a FakeClaude
 * in place of the command-line tool, then calls Uninstaller::run with those paths. The report's
 * lines come in a fixed order: hook, companion plug-in, data folder, with the login entry or
 * Tarrow's own settings last where there are any. A step that fails adds its line and sets the
 * failed flag, and the steps after it still run.
 */
#include "Setup/Uninstaller.h"

#include "Platform/Files.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/TempDir.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The one time given to both install and uninstall, so a test can work out a backup's file name
// before the run makes it.
const Instant noon{1'800'000'000};

// A home folder inside a temporary directory. The constructor only fills in paths and writes no
// files, so a fresh Sandbox stands for a user with nothing installed; tests add what they need
// through dir, whose names are relative to the temporary directory, as in
// "home/.claude/settings.json".
struct Sandbox {
    TempDir dir;
    ClaudePaths paths;
    // The short forms that most report lines use for these two paths. The messages about settings
    // that can't be read or saved show the full path instead, so those tests compare with
    // paths.settingsFile().
    std::string settingsShown;
    std::string supportShown;

    Sandbox() {
        paths.home = dir / "home";
        paths.configDir = paths.home + "/.claude";
        paths.appDir = paths.home + "/.config/Claude";
        paths.supportDir = paths.home + "/.local/share/Tarrow";
        settingsShown = Folder::shortPath(paths.settingsFile());
        supportShown = Folder::shortPath(paths.supportDir);
    }
    // The hook installed beside another tool's entry, the plug-in registered, data present.
    void installEverything() const {
        // Written before the hook is installed, since writing it afterwards would replace the file
        // and lose the hook. The other tool's entry and the model give the uninstaller something
        // it must leave alone.
        dir.write("home/.claude/settings.json",
                  R"({"model": "opus", "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "other"}]}]}})");
        std::string program = dir.write("app/tarrow-hook", "#!/bin/sh\n");
        HookInstaller::install(paths, program, false, std::string("1.0"), noon);
        // The key is the plug-in's name, an @, then its marketplace's name. Uninstalling passes
        // the whole key to one command and only the part after the @ to the other.
        dir.write("home/.claude/plugins/installed_plugins.json",
                  R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "1.0"}]}})");
        dir.write("home/.local/share/Tarrow/index.sqlite", "db");
    }
    // File names without their folder, for counting how many backups a run left beside the
    // settings.
    std::vector<std::string> backups() const {
        std::vector<std::string> found;
        for (auto& name : Files::list(paths.configDir))
            if (name.starts_with("settings.backup-")) found.push_back(name);
        return found;
    }
};

} // namespace

// Finding nothing is not a failure. The missing data folder gets no line at all, and the
// command-line tool is never started.
TEST(Uninstaller, NothingInstalled) {
    Sandbox s;
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"The hook wasn’t in " + s.settingsShown + ".",
                                                      "The companion plugin wasn’t installed."}));
    EXPECT_FALSE(report.failed);
    EXPECT_TRUE(claude.calls().empty());
}

TEST(Uninstaller, GivesBackTheUsersSettingsByteForByte) {
    Sandbox s;
    // Keys out of alphabetical order, a letter outside ASCII and a closing newline: details that
    // parsing the file and writing it out afresh could easily change.
    const std::string before =
        "{\n  \"theme\": \"dark\",\n  \"env\": {\n    \"Z_LAST\": \"1\",\n    \"A_FIRST\": \"ü\"\n  },\n"
        "  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": [\n          {\n"
        "            \"type\": \"command\",\n            \"command\": \"other\"\n          }\n"
        "        ]\n      }\n    ]\n  },\n  \"model\": \"opus\"\n}\n";
    s.dir.write("home/.claude/settings.json", before);
    HookInstaller::install(s.paths, s.dir.write("app/tarrow-hook", "#!/bin/sh\n"), false, std::string("1.0"), noon);
    // Without this check the test would also pass if installing had left the file untouched.
    ASSERT_NE(Files::read(s.paths.settingsFile()), before);
    FakeClaude claude(s.dir);
    EXPECT_FALSE(Uninstaller::run(s.paths, noon).failed);
    EXPECT_EQ(Files::read(s.paths.settingsFile()), before);
}

TEST(Uninstaller, EverythingInstalled) {
    Sandbox s;
    s.installEverything();
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_EQ(report.lines, (std::vector<std::string>{
                                "Removed the hook from " + s.settingsShown + " (a backup was saved beside it).",
                                "Uninstalled the companion plugin.",
                                "Deleted " + s.supportShown + ".",
                            }));
    EXPECT_FALSE(report.failed);
    EXPECT_FALSE(HookInstaller::isInstalled(s.paths));
    EXPECT_EQ(HookInstaller::readSettingsFile(s.paths.settingsFile())->at("model"), "opus");
    EXPECT_EQ(s.backups().size(), 1u);
    EXPECT_FALSE(Files::exists(s.paths.supportDir));
    // The plug-in goes before the marketplace it came from.
    EXPECT_EQ(claude.calls(), (std::vector<std::string>{"plugin uninstall quenby-tarrow-connector@quenby-tarrow",
                                                        "plugin marketplace remove quenby-tarrow"}));
}

// A backup that could not be saved does not keep the hook, and the line does not claim one.
TEST(Uninstaller, TheHookLineSaysNoBackupWhenNoneCouldBeSaved) {
    Sandbox s;
    s.installEverything();
    // Every name the backup could take within this second is taken.
    const std::string stem = "home/.claude/settings.backup-" + noon.localDateTimeStamp();
    s.dir.write(stem + ".json", "taken");
    // With the plain name above, this takes 100 names: the suffixes run from -2 to -100, as the
    // first backup has none.
    for (int n = 2; n <= 100; ++n) s.dir.write(stem + "-" + std::to_string(n) + ".json", "taken");
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    ASSERT_FALSE(report.lines.empty());
    EXPECT_EQ(report.lines[0], "Removed the hook from " + s.settingsShown + ".");
    EXPECT_FALSE(HookInstaller::isInstalled(s.paths));
}

TEST(Uninstaller, UnparseableSettingsAreAFailedStep) {
    Sandbox s;
    s.installEverything();
    // Replaces the settings after the install with text that names the hook but does not parse.
    // The step must fail and leave the file as it is, not report that the hook wasn't there.
    s.dir.write("home/.claude/settings.json", "{ \"hooks\": // tarrow-hook\n }");
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[0], "Couldn’t remove the hook: Couldn’t read " + s.paths.settingsFile() +
                                   ". It may not be valid JSON; nothing was changed.");
    EXPECT_EQ(report.lines[1], "Uninstalled the companion plugin.");
    EXPECT_EQ(report.lines[2], "Deleted " + s.supportShown + ".");
    EXPECT_TRUE(report.failed);
    EXPECT_EQ(Files::read(s.paths.settingsFile()), "{ \"hooks\": // tarrow-hook\n }");
    EXPECT_TRUE(s.backups().empty());
}

TEST(Uninstaller, LaterStepsRunAfterAFailure) {
    Sandbox s;
    s.installEverything();
    {
        // The fake sleeps for 30 seconds against a cap of 0.5, so the plug-in step always times
        // out. The braces end both before the second run.
        FakeClaude claude(s.dir, "exec /bin/sleep 30");
        ConnectorInstaller::TimeoutCap cap(0.5);
        auto report = Uninstaller::run(s.paths, noon);
        ASSERT_EQ(report.lines.size(), 3u);
        EXPECT_EQ(report.lines[1], "Couldn’t uninstall the companion plugin: it took too long");
        EXPECT_EQ(report.lines[2], "Deleted " + s.supportShown + ".");
        EXPECT_TRUE(report.failed);
    }
    // A search path holding only a folder that was never made, so no command-line tool is found.
    // The first run already removed the hook and the data, which leaves the still registered
    // plug-in as the only failure and the data folder without a line.
    CommandRunner::SearchPathOverride nothing({s.dir / "empty"});
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_EQ(report.lines,
              (std::vector<std::string>{
                  "The hook wasn’t in " + s.settingsShown + ".",
                  "Couldn’t uninstall the companion plugin: Couldn’t find Claude Code’s command-line tool.",
              }));
    EXPECT_TRUE(report.failed);
}

// A folder with mode 0555 can be read but takes no new files, so the hook is found and the save
// then fails. The mode is put back before the checks, so that a failed one can't leave the folder
// locked for the clean-up.
TEST(Uninstaller, UnsavableSettings) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    Sandbox s;
    s.installEverything();
    ::chmod(s.paths.configDir.c_str(), 0555);
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    ::chmod(s.paths.configDir.c_str(), 0755);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[0], "Couldn’t remove the hook: Couldn’t save " + s.paths.settingsFile() + ": " +
                                   std::make_error_code(std::errc::permission_denied).message() + ".");
    EXPECT_TRUE(report.failed);
}

// "Couldn’t delete D: E", the error's own words with no full stop added.
TEST(Uninstaller, UndeletableDataFolder) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    Sandbox s;
    s.installEverything();
    // Removing a folder needs write permission on its parent, so the parent is locked, not the
    // data folder itself.
    const std::string parent = Files::parent(s.paths.supportDir);
    ::chmod(parent.c_str(), 0555);
    FakeClaude claude(s.dir);
    auto report = Uninstaller::run(s.paths, noon);
    ::chmod(parent.c_str(), 0755);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[2], "Couldn’t delete " + s.supportShown + ": " +
                                   std::make_error_code(std::errc::permission_denied).message());
    EXPECT_TRUE(report.failed);
}

TEST(Uninstaller, KeepsTheMarketplaceWhileThePluginIsStillRegistered) {
    Sandbox s;
    s.installEverything();
    // This folder makes the difference to LaterStepsRunAfterAFailure, where the plug-in also stays
    // registered but the data folder is deleted whole.
    s.dir.write("home/.local/share/Tarrow/marketplace/.claude-plugin/marketplace.json", "{}");
    CommandRunner::SearchPathOverride nothing({s.dir / "empty"}); // no CLI: the plug-in stays registered
    auto report = Uninstaller::run(s.paths, noon);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(report.lines[1],
              "Couldn’t uninstall the companion plugin: Couldn’t find Claude Code’s command-line tool.");
    EXPECT_EQ(report.lines[2], "Deleted " + s.supportShown + " except " + s.supportShown +
                                   "/marketplace, which Claude Code still uses for the companion plugin.");
    EXPECT_TRUE(report.failed);
    // The database is gone; only what the registered plug-in still needs stays.
    EXPECT_EQ(Files::list(s.paths.supportDir), std::vector<std::string>{"marketplace"});
    EXPECT_TRUE(Files::exists(ConnectorInstaller::marketplaceDir(s.paths) + "/.claude-plugin/marketplace.json"));
}

TEST(Uninstaller, RemovesAMarketplaceRegisteredWithoutThePlugin) {
    // What an install that failed at `plugin install` leaves behind.
    Sandbox s;
    const std::string known = s.dir.write("home/.claude/plugins/known_marketplaces.json",
                                          R"({"quenby-tarrow": {"source": {"source": "directory"}}})");
    s.dir.write("home/.local/share/Tarrow/marketplace/.claude-plugin/marketplace.json", "{}");
    // The fake deletes the registration when told to remove the marketplace, so it no longer
    // counts as in use and the whole data folder can go. Other commands do nothing.
    FakeClaude claude(s.dir, "case \"$*\" in \"plugin marketplace remove\"*) /bin/rm '" + known + "';; esac");
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"The hook wasn’t in " + s.settingsShown + ".",
                                                      "The companion plugin wasn’t installed; removed its marketplace.",
                                                      "Deleted " + s.supportShown + "."}));
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(claude.calls(), std::vector<std::string>{"plugin marketplace remove quenby-tarrow"});
    EXPECT_FALSE(Files::exists(s.paths.supportDir));

    // Another marketplace's name that merely starts the same is not ours.
    Sandbox other;
    other.dir.write("home/.claude/plugins/known_marketplaces.json", R"({"quenby-tarrow-extra": {}})");
    FakeClaude otherClaude(other.dir);
    EXPECT_EQ(Uninstaller::run(other.paths, noon).lines.back(), "The companion plugin wasn’t installed.");
    EXPECT_TRUE(otherClaude.calls().empty());

    Sandbox failing;
    failing.dir.write("home/.claude/plugins/known_marketplaces.json", R"({"quenby-tarrow": {}})");
    // What the tool prints to its error stream becomes the reason in the report line.
    FakeClaude failingClaude(failing.dir, "echo 'Marketplace is in use' >&2; exit 1");
    auto failed = Uninstaller::run(failing.paths, noon);
    EXPECT_EQ(failed.lines.back(), "Couldn’t remove the companion plugin’s marketplace: Marketplace is in use");
    EXPECT_TRUE(failed.failed);
}

// The entry that opens the app at login goes too, also when `tarrow-hook --uninstall` runs
// without the app: by default the one in the user's configuration folder.
TEST(Uninstaller, LoginEntryGoesWithTheRest) {
    Sandbox s;
    FakeClaude claude(s.dir);
    // Points the configuration folder outside the sandbox's home, so the entry is found through
    // the variable and not through paths.
    ScopedEnvironment config("XDG_CONFIG_HOME", (s.dir / "config").c_str());
    const std::string entry = s.dir.write("config/autostart/tarrow.desktop", "[Desktop Entry]\n");
    // Another program's login entry in the same folder, which must survive.
    const std::string other = s.dir.write("config/autostart/editor.desktop", "[Desktop Entry]\n");
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.lines.back(), "Deleted " + Folder::shortPath(entry) + ", so Tarrow no longer opens at login.");
    EXPECT_FALSE(Files::linkInfo(entry));
    EXPECT_TRUE(Files::exists(other));
    EXPECT_NE(Uninstaller::run(s.paths, noon).lines.back(), report.lines.back()) << "nothing to say the second time";
}

// `tarrow-hook --uninstall` does the same clean-up as the app: Tarrow's own settings go too.
TEST(Uninstaller, DeletesTarrowsOwnSettings) {
    Sandbox s;
    FakeClaude claude(s.dir);
    const std::string preferences = s.dir.write("home/.config/Tarrow/settings.json", R"({"isPaused": true})");
    auto report = Uninstaller::run(s.paths, noon);
    EXPECT_FALSE(report.failed);
    EXPECT_EQ(report.lines.back(), "Deleted " + Folder::shortPath(preferences) + ", Tarrow’s own settings.");
    EXPECT_FALSE(Files::exists(preferences));
    EXPECT_FALSE(Files::exists(s.dir / "home/.config/Tarrow")) << "its folder held nothing else";
}

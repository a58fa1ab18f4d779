#include "Setup/ConnectorInstaller.h"
#include "Setup/Notices.h"
#include "Setup/Uninstaller.h"
#include "Support/Text.h"
#include "Support/UserError.h"

#include "Platform/Files.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/OwnerPermissions.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/TestTimeLimit.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>
#include <type_traits>
#include <utility>

using nlohmann::json;

namespace {

// A std::string copy, so the tests can join it with + into JSON text and command lines.
const std::string key(ConnectorInstaller::key);

std::string connectorResource() { return sourceTreePath("Resources/connector"); }

// A home of its own in a temporary folder, with the paths pointing into it. The constructor makes
// no folders there, so a test starts with no registry, no settings and no copied marketplace
// unless it writes them.
struct Sandbox {
    TempDir dir;
    ClaudePaths paths;

    Sandbox() {
        paths.home = dir / "home";
        paths.configDir = paths.home + "/.claude";
        paths.appDir = paths.home + "/.config/Claude";
        paths.supportDir = paths.home + "/.local/share/Tarrow";
    }
    std::string registry() const { return paths.configDir + "/plugins/installed_plugins.json"; }
    // Always writes below home/.claude, whatever configDir says; a test that moves configDir
    // elsewhere has to write its own registry.
    void writeRegistry(std::string_view text) const { dir.write("home/.claude/plugins/installed_plugins.json", text); }
    // The smallest registry that gives a version: the key maps to a list of installations, here
    // with a single entry.
    void writeRegistryVersion(std::string_view version) const {
        writeRegistry(R"({"plugins": {")" + key + R"(": [{"version": ")" + std::string(version) + R"("}]}})");
    }
    // A marketplace folder carrying the plug-in at `version`.
    std::string marketplace(std::string_view relative, std::string_view version) const {
        // The path below the marketplace matches the layout that versionInMarketplace reads, so
        // the returned folder can serve both as the app's carried copy and as the installed one.
        dir.write(std::string(relative) + "/plugins/quenby-tarrow-connector/.claude-plugin/plugin.json",
                  R"({"name": "quenby-tarrow-connector", "version": ")" + std::string(version) + R"("})");
        return dir / relative;
    }
};

// What a plug-in operation tells the user: the sentence it returns (empty for one that returns
// nothing), or its failure's.
struct Said {
    bool ok = false;
    std::string message;
    bool operator==(const Said&) const = default;
    // GoogleTest prints a failed comparison through this operator, so a failure shows the sentence
    // itself.
    friend std::ostream& operator<<(std::ostream& out, const Said& said) {
        return out << (said.ok ? "ok: " : "failed: ") << said.message;
    }
};

// Turns a call that either returns or throws into a value that can be compared. The void case
// needs its own branch, as there is no value to put into the message. Only UserError is caught:
// another exception is no message for the user and has to fail the test.
template <typename Call>
Said said(Call call) {
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            return {true, ""};
        } else {
            return {true, call()};
        }
    } catch (const UserError& failure) {
        return {false, failure.what()};
    }
}

CommandRunner::Result result(int status, std::string out, std::string err, bool timedOut = false) {
    CommandRunner::Result r;
    r.status = status;
    r.out = std::move(out);
    r.err = std::move(err);
    r.timedOut = timedOut;
    return r;
}

} // namespace

TEST(ConnectorInstaller, CarriedMarketplaceIsValid) {
    const std::string root = connectorResource();
    // A missing file reads as the JSON text null, so the check below fails with a clear message
    // instead of the parser throwing.
    json marketplace = json::parse(Files::read(root + "/.claude-plugin/marketplace.json").value_or("null"));
    ASSERT_TRUE(marketplace.is_object());
    EXPECT_EQ(marketplace["name"], ConnectorInstaller::marketplace);
    EXPECT_TRUE(marketplace["owner"]["name"].is_string());
    ASSERT_EQ(marketplace["plugins"].size(), 1u);
    json entry = marketplace["plugins"][0];
    EXPECT_EQ(entry["name"], ConnectorInstaller::plugin);
    // The source is relative to the marketplace folder; substr(2) below takes off the "./" before
    // it is joined to the root.
    std::string source = entry["source"];
    ASSERT_TRUE(source.starts_with("./"));

    json manifest =
        json::parse(Files::read(root + "/" + source.substr(2) + "/.claude-plugin/plugin.json").value_or("null"));
    ASSERT_TRUE(manifest.is_object());
    EXPECT_EQ(manifest["name"], ConnectorInstaller::plugin);
    // The version stands in two carried files, the plug-in's manifest and the marketplace's entry.
    // Raising one without the other fails here.
    auto version = ConnectorInstaller::versionInMarketplace(root);
    ASSERT_TRUE(version);
    EXPECT_EQ(manifest["version"], *version);
    EXPECT_EQ(entry["version"], *version);
}

TEST(ConnectorInstaller, NamesAndPaths) {
    EXPECT_EQ(ConnectorInstaller::key,
              std::string(ConnectorInstaller::plugin) + "@" + std::string(ConnectorInstaller::marketplace));
    ClaudePaths paths;
    paths.supportDir = "/h/.local/share/Tarrow";
    EXPECT_EQ(ConnectorInstaller::marketplaceDir(paths), "/h/.local/share/Tarrow/marketplace");

    Sandbox s;
    EXPECT_FALSE(ConnectorInstaller::versionInMarketplace(s.dir / "absent"));
    // Text that is no JSON, JSON that is no object, and a version that is no string all give no
    // version, as an absent folder does.
    for (std::string manifest : {"not json", "[]", R"({"version": 3})"}) {
        s.dir.write("m/plugins/quenby-tarrow-connector/.claude-plugin/plugin.json", manifest);
        EXPECT_FALSE(ConnectorInstaller::versionInMarketplace(s.dir / "m")) << manifest;
    }
}

TEST(ConnectorInstaller, FirstLineSummarisesAFailedRun) {
    struct Case {
        CommandRunner::Result run;
        std::string summary;
    };
    // Standard error comes first, then standard output, then the exit status. Leading blank lines
    // are passed over and the line is trimmed, so output of only spaces and line feeds counts as
    // none and gives "exit 2". A run that timed out is reported as such even when it printed
    // something.
    for (const auto& c : std::vector<Case>{
             {result(1, "ignored", "  Marketplace not found\nsecond line\n"), "Marketplace not found"},
             {result(1, "\n   Plugin is not in any marketplace\nmore", ""), "Plugin is not in any marketplace"},
             {result(2, "", ""), "exit 2"},
             {result(2, " \n\n", ""), "exit 2"},
             {result(15, "partial", "partial", true), "it took too long"},
         }) {
        EXPECT_EQ(ConnectorInstaller::firstLine(c.run), c.summary);
    }
}

TEST(ConnectorInstaller, ReadsTheRegistry) {
    Sandbox s;
    EXPECT_FALSE(ConnectorInstaller::isInstalled(s.paths));
    EXPECT_FALSE(ConnectorInstaller::installedVersion(s.paths));

    s.writeRegistry(*Files::read(fixturePath("plugins/installed_plugins.json")));
    EXPECT_TRUE(ConnectorInstaller::isInstalled(s.paths));
    EXPECT_EQ(ConnectorInstaller::installedVersion(s.paths), "1.10.0");

    // The key anywhere in the text counts, also in a file that is not JSON.
    s.writeRegistry(R"({"note": "once had )" + key + "\"}\xff");
    EXPECT_TRUE(ConnectorInstaller::isInstalled(s.paths));
    // The version needs text that parses, and the stray \xff after the object prevents that, so a
    // plug-in can be installed with its version unknown.
    EXPECT_FALSE(ConnectorInstaller::installedVersion(s.paths));

    // The three shapes are: plugins as a list, the key holding an object where a list of
    // installations is expected, and a list with no usable entry, as one version is a number and
    // the other element is no object.
    for (std::string odd :
         std::vector<std::string>{R"({"plugins": []})", R"({"plugins": {")" + key + R"(": {"version": "1"}}})",
                                  R"({"plugins": {")" + key + R"(": [{"version": 1}, "x"]}})"}) {
        s.writeRegistry(odd);
        EXPECT_FALSE(ConnectorInstaller::installedVersion(s.paths)) << odd;
    }
    // The "x" is stepped over. 2.0 and 2.00 compare as equal, so the second does not replace the
    // first, and the version comes back in the spelling it was found in.
    s.writeRegistry(R"({"plugins": {")" + key + R"(": ["x", {"version": "2.0"}, {"version": "2.00"}]}})");
    EXPECT_EQ(ConnectorInstaller::installedVersion(s.paths), "2.0"); // equal versions: the first
}

TEST(ConnectorInstaller, InstallHistoryFollowsCreationTimes) {
    Sandbox s;
    EXPECT_TRUE(ConnectorInstaller::installHistory(s.paths).empty());
    const std::string cache = "home/.claude/plugins/cache/quenby-tarrow/quenby-tarrow-connector/";
    // The higher version is written first, so sorting by name or by number would put 0.9.0 in
    // front and fail the test.
    s.dir.write(cache + "1.1.0/.claude-plugin/plugin.json", "{}");
    s.dir.write(cache + "0.9.0/.claude-plugin/plugin.json", "{}");
    s.dir.write(cache + "stray-file", "");
    // The order rests on creation times, which not each filesystem records; without them there is
    // nothing to compare.
    if (!Files::birthTime(s.dir / cache)) GTEST_SKIP() << "this filesystem keeps no creation times";
    auto history = ConnectorInstaller::installHistory(s.paths);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].version, "1.1.0");
    EXPECT_EQ(history[1].version, "0.9.0");
    EXPECT_EQ(history[2].version, "stray-file");
    // Folders made right after each other may carry the same time, so equal is allowed.
    EXPECT_LE(history[0].at, history[1].at);
    EXPECT_NEAR(history[0].at.seconds, Instant::now().seconds, 60);
}

// Three versions play a part: the one in Claude Code's registry, the one in the copy below the
// data folder, and the one the app carries. An installed plug-in needs an update when its
// registered version or its copy is behind the carried one, or when the copy is missing.
TEST(ConnectorInstaller, NeedsUpdateOnlyForAnInstalledOlderPlugin) {
    struct Case {
        std::optional<std::string> installed, copy;
        std::string carried;
        bool expected;
    };
    for (const auto& c : std::vector<Case>{
             {"1.4.0", "1.4.0", "1.5.0", true},
             {"1.4.0", "1.4.0", "1.3.0", false},
             {std::nullopt, "1.4.0", "1.5.0", false},
             {"1.4.0", std::nullopt, "1.4.0", true},
             {"1.5.0", "1.4.0", "1.5.0", true},   // the copy is behind
             {"1.9.0", "1.10.0", "1.10.0", true}, // 1.9 is below 1.10
             {"1.6.0", "1.5.0", "1.5.0", false},  // a newer app ran before
         }) {
        // A new sandbox for each row, so that a copy or registry from the row before cannot decide
        // the next one.
        Sandbox s;
        if (c.installed) s.writeRegistryVersion(*c.installed);
        if (c.copy) s.marketplace("home/.local/share/Tarrow/marketplace", *c.copy);
        std::string source = s.marketplace("app/connector", c.carried);
        EXPECT_EQ(ConnectorInstaller::needsUpdate(s.paths, source), c.expected)
            << c.installed.value_or("-") << " " << c.copy.value_or("-") << " " << c.carried;
    }
    Sandbox s;
    s.writeRegistry(R"({"plugins": {")" + key + R"(": [{"scope": "user"}]}})"); // registered, no version
    s.marketplace("home/.local/share/Tarrow/marketplace", "1.0");
    // Copy and carried version are both 1.0, so the unknown registered version alone asks for the
    // update.
    EXPECT_TRUE(ConnectorInstaller::needsUpdate(s.paths, s.marketplace("app/connector", "1.0")));
    // Without a carried version there is nothing to update to, so the answer is no although the
    // plug-in is registered.
    EXPECT_FALSE(ConnectorInstaller::needsUpdate(s.paths, s.dir / "no-manifest"));
}

TEST(ConnectorInstaller, FindsClaudeOnTheSearchPathThenInTheHomeFolder) {
    Sandbox s;
    {
        // In a block of its own, so the fake claude is off the search path again before the home
        // folder is tried.
        FakeClaude claude(s.dir);
        EXPECT_EQ(ConnectorInstaller::claudeCLI(s.paths), claude.path());
    }
    // The search path becomes one folder without a claude, so that a real one on the machine
    // running the tests cannot be found.
    CommandRunner::SearchPathOverride nothing({s.dir / "empty"});
    EXPECT_FALSE(ConnectorInstaller::claudeCLI(s.paths));
    s.dir.write("home/.claude/local/claude", "#!/bin/sh\n");
    EXPECT_FALSE(ConnectorInstaller::claudeCLI(s.paths)); // not executable
    ::chmod((s.paths.home + "/.claude/local/claude").c_str(), 0755);
    EXPECT_EQ(ConnectorInstaller::claudeCLI(s.paths), s.paths.home + "/.claude/local/claude");
    s.dir.write("home/.local/bin/claude", "#!/bin/sh\n");
    ::chmod((s.paths.home + "/.local/bin/claude").c_str(), 0755);
    // Both places now hold an executable, which shows that ~/.local/bin is asked before
    // ~/.claude/local.
    EXPECT_EQ(ConnectorInstaller::claudeCLI(s.paths), s.paths.home + "/.local/bin/claude");
}

TEST(ConnectorInstaller, FindsClaudeOnTheUsersPath) {
    // npm under nvm or ~/.npm-global: only the user's PATH names the folder.
    Sandbox s;
    FakeClaude claude(s.dir);
    const std::string npm = s.dir / "npm-global/bin";
    claude.install(npm + "/claude", "exit 0");
    // Set after the fake claude, so it hides the fake's own folder as well and leaves the user's
    // path as the only way to it.
    CommandRunner::SearchPathOverride nothing({s.dir / "empty"});
    EXPECT_FALSE(ConnectorInstaller::claudeCLI(s.paths));
    const std::vector<std::string> userPath = {s.dir / "elsewhere", npm};
    EXPECT_EQ(ConnectorInstaller::claudeCLI(s.paths, userPath), npm + "/claude");
    EXPECT_NO_THROW(ConnectorInstaller::install(s.paths, connectorResource(), userPath));
    EXPECT_NO_THROW(ConnectorInstaller::remove(s.paths, userPath));
    // Three commands for the install (marketplace remove, marketplace add, plugin install) and two
    // for the removal. The count shows that both operations used the claude found through
    // userPath.
    EXPECT_EQ(claude.calls().size(), 5u);
}

TEST(ConnectorInstaller, InstallCopiesTheMarketplaceAndRunsClaudesCommands) {
    Sandbox s;
    FakeClaude claude(s.dir);
    // A file the carried marketplace does not have: it must be gone afterwards, so the old copy is
    // replaced and not merged with the new one.
    s.dir.write("home/.local/share/Tarrow/marketplace/stale-file", "old");
    EXPECT_EQ(ConnectorInstaller::install(s.paths, connectorResource()),
              "Installed. Sessions pick it up when they next start, or after /reload-plugins.");
    const std::string copy = ConnectorInstaller::marketplaceDir(s.paths);
    // The order matters: the earlier registration is taken away first, then the copy is added, and
    // only then can the plug-in be installed from it. Claude Code is given the copy in the data
    // folder, not the app's own resource folder.
    EXPECT_EQ(claude.calls(), (std::vector<std::string>{"plugin marketplace remove quenby-tarrow",
                                                        "plugin marketplace add " + copy, "plugin install " + key}));
    EXPECT_EQ(ConnectorInstaller::versionInMarketplace(copy),
              ConnectorInstaller::versionInMarketplace(connectorResource()));
    EXPECT_TRUE(Files::exists(copy + "/.claude-plugin/marketplace.json"));
    EXPECT_FALSE(Files::exists(copy + "/stale-file"));
    // The install also makes the folder in which the plug-in keeps its own files.
    EXPECT_TRUE(Files::isDirectory(s.paths.supportDir + "/connector"));
}

TEST(ConnectorInstaller, InstallFailuresSayWhichStepFailed) {
    struct Case {
        std::string body;
        std::string message;
        size_t calls;
    };
    // Each body is shell code for the fake claude, which finds the command's words in $*. The
    // number of calls tells how far the install came: 2 when adding the marketplace failed, 3 when
    // the plug-in's own install was reached.
    for (const auto& c : std::vector<Case>{
             {"case \"$*\" in \"plugin marketplace add\"*) echo 'Invalid marketplace schema' >&2; exit 1;; esac",
              "Adding the plugin failed: Invalid marketplace schema", 2},
             {"case \"$*\" in \"plugin install\"*) printf '\\n    Plugin not found in marketplace\\n'; exit 1;; esac",
              "Installing the plugin failed: Plugin not found in marketplace", 3},
             {"case \"$*\" in \"plugin install\"*) exit 2;; esac", "Installing the plugin failed: exit 2", 3},
             // The earlier registration's removal failing does not matter.
             {"case \"$*\" in \"plugin marketplace remove\"*) exit 1;; esac",
              "Installed. Sessions pick it up when they next start, or after /reload-plugins.", 3},
         }) {
        Sandbox s;
        FakeClaude claude(s.dir, c.body);
        // The expected result is read off the message: only the success sentence starts with
        // "Installed", while "Installing the plugin failed" does not.
        EXPECT_EQ(said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); }),
                  (Said{c.message.starts_with("Installed"), c.message}));
        EXPECT_EQ(claude.calls().size(), c.calls) << c.message;
        // The copy is made before the first command and stays after a failure.
        EXPECT_TRUE(ConnectorInstaller::versionInMarketplace(ConnectorInstaller::marketplaceDir(s.paths)));
    }
}

TEST(ConnectorInstaller, InstallWithoutClaudeOrSource) {
    Sandbox s;
    {
        CommandRunner::SearchPathOverride nothing({s.dir / "empty"});
        EXPECT_EQ(said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); }),
                  (Said{false, "Couldn’t find Claude Code’s command-line tool."}));
        // The copy is made before claude is looked for, which is why it is there although the
        // install failed.
        EXPECT_TRUE(
            ConnectorInstaller::versionInMarketplace(ConnectorInstaller::marketplaceDir(s.paths))); // the copy stays
    }
    FakeClaude claude(s.dir);
    // Here the copying itself fails. The reason after the colon comes from the system, so only the
    // start of the message is compared, and no claude command may have run.
    auto outcome = said([&] { return ConnectorInstaller::install(s.paths, s.dir / "no-such-folder"); });
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.message.starts_with("Couldn’t copy the plugin: ")) << outcome.message;
    EXPECT_TRUE(claude.calls().empty());
}

TEST(ConnectorInstaller, ACommandThatHangsIsStoppedAndReported) {
    Sandbox s;
    // exec puts the sleep in the place of the shell, so ending the started process ends the sleep
    // too and no child is left behind.
    FakeClaude claude(s.dir, "case \"$*\" in \"plugin marketplace add\"*) exec /bin/sleep 30;; esac");
    // Shortens the installer's own time limit while it is in scope; the hanging command would
    // otherwise hold the test for up to 30 seconds.
    ConnectorInstaller::TimeoutCap cap(0.5);
    EXPECT_EQ(said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); }),
              (Said{false, "Adding the plugin failed: it took too long"}));
}

TEST(ConnectorInstaller, RemoveUninstallsThenUnregisters) {
    struct Case {
        std::string body;
        Said outcome;
    };
    // A failing uninstall is reported, a failing unregistration is not. The two calls expected
    // below are the same in each row: the marketplace is unregistered even when the uninstall
    // before it failed.
    for (const auto& c : std::vector<Case>{
             {"exit 0", {true, ""}},
             {"case \"$*\" in \"plugin marketplace remove\"*) exit 1;; esac", {true, ""}},
             {"case \"$*\" in \"plugin uninstall\"*) echo 'Plugin not installed' >&2; exit 1;; esac",
              {false, "Plugin not installed"}},
         }) {
        Sandbox s;
        FakeClaude claude(s.dir, c.body);
        EXPECT_EQ(said([&] { ConnectorInstaller::remove(s.paths); }), c.outcome);
        EXPECT_EQ(claude.calls(),
                  (std::vector<std::string>{"plugin uninstall " + key, "plugin marketplace remove quenby-tarrow"}));
    }
    Sandbox s;
    CommandRunner::SearchPathOverride nothing({s.dir / "empty"});
    EXPECT_EQ(said([&] { ConnectorInstaller::remove(s.paths); }),
              (Said{false, "Couldn’t find Claude Code’s command-line tool."}));
}

TEST(ConnectorInstaller, TheSettingsClaudeCodeAddsForThePluginGoWithIt) {
    // Claude Code's plug-in commands add "enabledPlugins" and "extraKnownMarketplaces" to its
    // settings and, once the plug-in is gone, leave them behind empty, as this stand-in does
    // (keeping what the user had in them).
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::string plain = "{\n  \"theme\": \"dark\"\n}\n";
    const std::string ownEmpty = "{\n  \"enabledPlugins\": {},\n  \"theme\": \"dark\"\n}\n";
    const std::vector<Case> cases = {
        {"neither was there: both go", plain, plain},
        {"the user's own empty one stays", ownEmpty, ownEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        const std::string settings = s.dir.write("home/.claude/settings.json", c.before);
        const bool hadOwn = c.before.find("enabledPlugins") != std::string::npos;
        // What the fake claude writes on install: both keys filled. On uninstall it writes
        // leftEmpty, where both are present but empty, so the installer has to remember which of
        // them the user had before.
        const std::string installed = std::string("{\"enabledPlugins\": {\"") + key +
                                      "\": true}, \"extraKnownMarketplaces\": {\"quenby-tarrow\": {}}, "
                                      "\"theme\": \"dark\"}";
        const std::string leftEmpty = R"({"enabledPlugins": {}, "extraKnownMarketplaces": {}, "theme": "dark"})";
        // Both texts go into the shell script between single quotes, which works because neither
        // contains one.
        FakeClaude claude(s.dir, "case \"$*\" in \"plugin install\"*) printf '%s' '" + installed + "' > '" + settings +
                                     "';; \"plugin uninstall\"*) printf '%s' '" + leftEmpty + "' > '" + settings +
                                     "';; esac");
        ASSERT_TRUE(said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); }).ok);
        // An update while installed does not take Claude Code's keys for the user's.
        ASSERT_TRUE(said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); }).ok);
        ASSERT_TRUE(said([&] { ConnectorInstaller::remove(s.paths); }).ok);
        EXPECT_EQ(Files::read(settings), c.after) << (hadOwn ? "kept" : "dropped");
    }
}

TEST(ConnectorInstaller, ReinstallRemovesOnlyARegisteredPlugin) {
    const std::string reinstalled = "Reinstalled. Sessions pick it up when they next start, or after /reload-plugins.";
    {
        Sandbox s;
        FakeClaude claude(s.dir);
        EXPECT_EQ(ConnectorInstaller::reinstall(s.paths, connectorResource()), reinstalled);
        // Not registered, so no uninstall is tried: these are the three commands of a plain
        // install.
        EXPECT_EQ(claude.calls().size(), 3u);
        EXPECT_EQ(claude.calls()[0], "plugin marketplace remove quenby-tarrow");
    }
    {
        Sandbox s;
        s.writeRegistryVersion("0.0.1");
        FakeClaude claude(s.dir);
        EXPECT_EQ(ConnectorInstaller::reinstall(s.paths, connectorResource()), reinstalled);
        // Two commands for the removal and three for the install; the uninstall has to come first.
        EXPECT_EQ(claude.calls().size(), 5u);
        EXPECT_EQ(claude.calls()[0], "plugin uninstall " + key);
    }
    {
        Sandbox s;
        s.writeRegistryVersion("0.0.1");
        FakeClaude claude(s.dir, "case \"$*\" in \"plugin uninstall\"*) echo 'locked' >&2; exit 1;; esac");
        EXPECT_EQ(said([&] { return ConnectorInstaller::reinstall(s.paths, connectorResource()); }),
                  (Said{false, "Removing the old copy failed: locked"}));
        // The two calls are both the removal's: it still unregisters the marketplace after the
        // failed uninstall, and then the reinstall stops before copying anything.
        EXPECT_EQ(claude.calls().size(), 2u);
        EXPECT_FALSE(Files::exists(ConnectorInstaller::marketplaceDir(s.paths)));
    }
    {
        Sandbox s;
        // When the install half fails, its message passes through without a mention of
        // reinstalling.
        FakeClaude claude(s.dir, "case \"$*\" in \"plugin install\"*) echo 'no' >&2; exit 1;; esac");
        EXPECT_EQ(said([&] { return ConnectorInstaller::reinstall(s.paths, connectorResource()); }),
                  (Said{false, "Installing the plugin failed: no"}));
    }
}

namespace {

// A user who keeps their own status line, with the plug-in copied where Tarrow installs it.
struct StatusLineSandbox : Sandbox {
    const std::string own =
        "{\n  \"model\": \"opus\",\n  \"statusLine\": {\n    \"type\": \"command\",\n"
        "    \"command\": \"~/bin/line \\\"$PWD\\\"\",\n    \"padding\": 1\n  },\n"
        "  \"env\": {\"A\": \"\\u00e9\"}\n}\n";
    std::string pluginRoot;
    // These put the sandbox's folders into the environment, where the plug-in's scripts and the
    // command-line uninstall find them. They are declared after pluginRoot because root is
    // initialised from it, and members are initialised in the order of their declaration.
    ScopedEnvironment home, config, root;

    StatusLineSandbox()
        : pluginRoot(ConnectorInstaller::marketplaceDir(paths) + "/plugins/quenby-tarrow-connector"),
          home("HOME", paths.home.c_str()),
          config("CLAUDE_CONFIG_DIR", paths.configDir.c_str()),
          root("CLAUDE_PLUGIN_ROOT", pluginRoot.c_str()) {
        // filesystem::copy does not make missing parents, so the folder above the marketplace is
        // made first.
        Files::makeDirectories(Files::parent(ConnectorInstaller::marketplaceDir(paths)));
        std::filesystem::copy(connectorResource(), ConnectorInstaller::marketplaceDir(paths),
                              std::filesystem::copy_options::recursive);
        dir.write("home/.claude/settings.json", own);
    }
    std::string settings() const { return Files::read(paths.settingsFile()).value_or("<none>"); }
    // The plug-in's start hook, as Claude Code runs it when a session starts.
    void startSession() const {
        const std::string input =
            dir.write("start.json", R"({"session_id":"s1","cwd":"/w","hook_event_name":"SessionStart"})");
        // The two words after the -c text become $0 and $1, so the paths never have to be quoted
        // into shell code. The hook reads its JSON from standard input, hence the redirection.
        auto run =
            CommandRunner::run("/bin/sh", {"-c", "exec sh \"$0\" < \"$1\"", pluginRoot + "/scripts/session.sh", input},
                               TestTimeLimit::programSeconds);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    bool wrapped() const {
        // With the last argument false, text that does not parse gives a discarded value instead
        // of an exception; that is no object, so the answer is no.
        json settings = json::parse(this->settings(), nullptr, false);
        // The plug-in stands in when the status line's command names a path inside the plug-in's
        // folder.
        return settings.is_object() &&
               settings["statusLine"].value("command", "").find(pluginRoot) != std::string::npos;
    }
};

} // namespace

TEST(ConnectorInstaller, PlanLimitsConsentOnOffOnAndUninstall) {
    StatusLineSandbox s;
    EXPECT_FALSE(ConnectorInstaller::planLimits(s.paths));
    s.startSession();
    // The start hook runs at each session start, also for users who never agreed, so it has to
    // leave their file untouched.
    EXPECT_EQ(s.settings(), s.own); // no consent, no change

    ConnectorInstaller::setPlanLimits(s.paths, true);
    EXPECT_TRUE(ConnectorInstaller::planLimits(s.paths));
    EXPECT_EQ(s.settings(), s.own); // takes effect with the next session
    s.startSession();
    EXPECT_TRUE(s.wrapped()) << s.settings();
    // The user's other status line options stay in force while the plug-in's command stands in.
    EXPECT_EQ(json::parse(s.settings())["statusLine"]["padding"], 1);

    ConnectorInstaller::setPlanLimits(s.paths, false);
    EXPECT_FALSE(ConnectorInstaller::planLimits(s.paths));
    // Turning the choice on waits for a session, but turning it off puts the line back at once.
    // The session started next must not bring the wrapper back.
    EXPECT_EQ(s.settings(), s.own);
    s.startSession();
    EXPECT_EQ(s.settings(), s.own);

    ConnectorInstaller::setPlanLimits(s.paths, true);
    s.startSession();
    ASSERT_TRUE(s.wrapped());
    // The status line script does not touch the registry, so it is written by hand here to make
    // the uninstaller see an installed plug-in.
    s.writeRegistryVersion("0.2.0");
    FakeClaude claude(s.dir);
    // The plug-in's script needs the system's tools beside the stand-in.
    CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
    auto report = Uninstaller::run(s.paths, Instant{1'800'000'000});
    EXPECT_FALSE(report.failed) << ::testing::PrintToString(report.lines);
    EXPECT_EQ(s.settings(), s.own);
}

TEST(ConnectorInstaller, StatusLineComesBackAfterRemovalByClaudeCode) {
    StatusLineSandbox s;
    ConnectorInstaller::setPlanLimits(s.paths, true);
    s.startSession();
    s.writeRegistryVersion("0.2.0");
    ConnectorInstaller::restoreStatusLineIfRemoved(s.paths);
    EXPECT_TRUE(s.wrapped()); // still installed: left as it is

    // The registry still exists but no longer holds the key, which is what marks the plug-in as
    // removed by Claude Code itself.
    s.writeRegistry(R"({"version": 2, "plugins": {}})"); // `claude plugin uninstall` ran
    ConnectorInstaller::restoreStatusLineIfRemoved(s.paths);
    EXPECT_EQ(s.settings(), s.own);
}

TEST(ConnectorInstaller, RemoveStopsWhenTheStatusLineCannotComeBack) {
    StatusLineSandbox s;
    ConnectorInstaller::setPlanLimits(s.paths, true);
    s.startSession();
    s.writeRegistryVersion("0.2.0");
    // This deletes the script that would put the line back, while the settings file still points
    // into the deleted folder.
    Files::removeAll(ConnectorInstaller::marketplaceDir(s.paths));
    FakeClaude claude(s.dir);
    auto removed = said([&] { ConnectorInstaller::remove(s.paths); });
    EXPECT_FALSE(removed.ok);
    EXPECT_NE(removed.message.find("status line"), std::string::npos) << removed.message;
    // The line has to be back before the plug-in goes, so the removal stops ahead of its first
    // claude command.
    EXPECT_TRUE(claude.calls().empty());
    // The same missing script makes turning the choice off fail too, with a message for the user.
    EXPECT_THROW(ConnectorInstaller::setPlanLimits(s.paths, false), UserError);
}

// The script's copy of the user's own line unfit to put back (emptied, or gone with no other
// copy left; the script's tests hold every way): turning plan limits off, or removing the
// plug-in, says the script's own sentence, and the plug-in stays.
TEST(ConnectorInstaller, OffSaysWhyTheUsersOwnLineCannotComeBack) {
    for (bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "emptied");
        StatusLineSandbox s;
        ConnectorInstaller::setPlanLimits(s.paths, true);
        s.startSession();
        ASSERT_TRUE(s.wrapped()) << s.settings();
        const std::string connector = s.paths.supportDir + "/connector";
        std::string copy;
        // The name holds a key that the test does not know, so the copy is found by its prefix.
        for (const std::string& name : Files::list(connector))
            if (name.starts_with("statusline-")) copy = connector + "/" + name;
        ASSERT_FALSE(copy.empty());
        // writeAtomically is expected to return nothing on success, hence ASSERT_FALSE in the
        // branch that empties the copy.
        if (removed) ASSERT_EQ(::unlink(copy.c_str()), 0);
        else ASSERT_FALSE(Files::writeAtomically(copy, ""));
        s.writeRegistryVersion("0.2.0");
        FakeClaude claude(s.dir);
        // The plug-in's script needs the system's tools beside the stand-in.
        CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
        const Said notBack{false, "Couldn’t put your status line back: Tarrow’s copy of it, " + copy + ", " +
                                      (removed ? "is missing" : "is empty") + ". The plugin’s status line stays in " +
                                      s.paths.settingsFile() +
                                      "; set yours again with /statusline in Claude Code, or in that file."};
        EXPECT_EQ(said([&] { ConnectorInstaller::setPlanLimits(s.paths, false); }), notBack);
        // The next session start reads this choice; were it still on, the wrapper would be put in
        // again against the user's wish.
        EXPECT_FALSE(ConnectorInstaller::planLimits(s.paths)) << "the choice is saved all the same";
        // The choice is off by now, but the wrapper still stands in, so the removal tries again
        // and has to give the same reason.
        EXPECT_EQ(said([&] { ConnectorInstaller::remove(s.paths); }), notBack);
        EXPECT_TRUE(claude.calls().empty()) << "the plug-in stays";
        EXPECT_TRUE(s.wrapped());
    }
}

// What the script says when it fails is its own whole sentence, which names the file: one that
// says what couldn't be done stands as it is, anything else follows what the user asked for.
TEST(ConnectorInstaller, TheScriptsFailureIsSaidOnce) {
    const std::string heldOpen =
        "Couldn’t save /w/settings.json: another program has it open for writing. Nothing was "
        "changed; try again once it’s closed.";
    // The first sentence starts with "Couldn’t" and has to come through unchanged; the second is a
    // bare reason and gets "Couldn’t put your status line back: " in front.
    for (const std::string& sentence : {heldOpen, std::string("the disk is full")}) {
        StatusLineSandbox s;
        ConnectorInstaller::setPlanLimits(s.paths, true);
        s.startSession();
        ASSERT_TRUE(s.wrapped()) << s.settings();
        // A stand-in for the script that fails so.
        ASSERT_FALSE(Files::writeAtomically(s.pluginRoot + "/scripts/statusline-setting.sh",
                                            "#!/bin/sh\necho '" + sentence + "' >&2\nexit 1\n"));
        EXPECT_EQ(said([&] { ConnectorInstaller::setPlanLimits(s.paths, false); }),
                  (Said{false, sentence == heldOpen ? heldOpen : "Couldn’t put your status line back: " + sentence}));
    }
}

// The script, putting the user's line back, keeps aside an older settings file that a stopped
// run of it had taken away: turning plan limits off leaves where as a notice until the user
// has read it, and an uninstall, which deletes the notices with the data folder, says it.
TEST(ConnectorInstaller, OffAndUninstallTellWhereASettingsFileTakenAsideIsKept) {
    for (bool uninstall : {false, true}) {
        SCOPED_TRACE(uninstall ? "uninstall" : "plan limits off");
        StatusLineSandbox s;
        ConnectorInstaller::setPlanLimits(s.paths, true);
        s.startSession();
        ASSERT_TRUE(s.wrapped()) << s.settings();
        // A child that ends at once and is waited for gives a pid that was real and belongs to no
        // running process any more. With it in its name, the file below looks like one left by a
        // run of the script that has stopped.
        const pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        ASSERT_GT(ended, 0);
        ::waitpid(ended, nullptr, 0);
        const std::string beside = s.paths.settingsFile() + ".tarrow-" + std::to_string(ended);
        // dir.write takes a path relative to the temporary folder, so the folder's own path and
        // the slash after it are cut off.
        const std::string taken = s.dir.write(beside.substr(s.dir.path().size() + 1) + ".taken.json", "{}");
        // Sets the changed time an hour back and leaves the access time alone, which makes this
        // file older than the settings file the session has just written.
        const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, taken.c_str(), anHourAgo, 0), 0);
        const std::string said =
            "Tarrow’s own edit of Claude Code’s settings was cut short; the older copy it had set aside is kept in " +
            beside + ".kept.json.";

        if (uninstall) {
            s.writeRegistryVersion("0.2.0");
            FakeClaude claude(s.dir);
            CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
            const auto report = Uninstaller::run(s.paths, Instant{1'800'000'000});
            EXPECT_FALSE(report.failed) << ::testing::PrintToString(report.lines);
            // Looks for a line equal to the whole sentence, not one that merely contains it.
            EXPECT_NE(std::find(report.lines.begin(), report.lines.end(), said), report.lines.end())
                << ::testing::PrintToString(report.lines);
        } else {
            ConnectorInstaller::setPlanLimits(s.paths, false);
            const auto notices = Notices::read(s.paths);
            EXPECT_EQ(notices.size(), 1u);
            if (!notices.empty()) {
                EXPECT_EQ(notices[0].text, said);
            }
        }
        EXPECT_EQ(s.settings(), s.own);
        // The file taken aside was renamed from .taken.json to .kept.json with its content as it
        // was; the newer settings file is the one that stays in use.
        EXPECT_EQ(Files::read(beside + ".kept.json"), "{}");
    }
}

namespace {

// The status line on in several config folders of one home: the app's own (~/.claude), a second
// (~/.claude-work) and a third outside the home, which only the copy of its line names.
struct ConfigFolders : StatusLineSandbox {
    std::vector<std::string> folders;

    // The count runs from 1 to 3 and picks that many folders from the front of the list. The base
    // class has written the first folder's settings already, so the loop writes the others. Each
    // needs its own line in place before its session starts, as the start hook keeps a copy of
    // what it finds there.
    explicit ConfigFolders(int count) {
        const std::string all[] = {paths.configDir, paths.home + "/.claude-work", dir / "elsewhere/claude"};
        folders.assign(all, all + count);
        ConnectorInstaller::setPlanLimits(paths, true);
        for (int folder = 1; folder < count; ++folder) {
            Files::makeDirectories(folders[folder]);
            EXPECT_FALSE(Files::writeAtomically(settingsOf(folder), own(folder)));
        }
        for (int folder = 0; folder < count; ++folder) startSessionIn(folder);
    }
    std::string settingsOf(int folder) const { return folders[folder] + "/settings.json"; }
    // Each folder's own line, byte for byte; the first is the sandbox's.
    std::string own(int folder) const {
        if (folder == 0) return StatusLineSandbox::own;
        return "{\n  \"statusLine\": {\"type\": \"command\", \"command\": \"echo " + std::to_string(folder) +
               "\"}\n}\n";
    }
    std::string text(int folder) const { return Files::read(settingsOf(folder)).value_or("<none>"); }
    // The plug-in's start hook in one folder, as Claude Code runs it when a session starts there.
    void sessionStartsIn(int folder) const {
        const std::string input =
            dir.write("start.json", R"({"session_id":"s1","cwd":"/w","hook_event_name":"SessionStart"})");
        // The assignment in front of exec replaces, for this one run, the CLAUDE_CONFIG_DIR that
        // the base class set, so the hook takes the given folder for its own.
        auto run = CommandRunner::run("/bin/sh",
                                      {"-c", "CLAUDE_CONFIG_DIR=$2 exec sh \"$0\" < \"$1\"",
                                       pluginRoot + "/scripts/session.sh", input, folders[folder]},
                                      TestTimeLimit::programSeconds);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    // For setting up: it also insists that the wrapper stands in afterwards. sessionStartsIn goes
    // without that check, for a session that starts while an uninstall runs and must not leave a
    // wrapper.
    void startSessionIn(int folder) const {
        sessionStartsIn(folder);
        ASSERT_NE(text(folder).find(pluginRoot), std::string::npos) << text(folder);
    }
    // Searches the raw text, so it needs no JSON that parses. A settings file whose slashes were
    // escaped would not match.
    bool wrappedIn(int folder) const { return text(folder).find(pluginRoot) != std::string::npos; }
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        const std::string connector = paths.supportDir + "/connector";
        // The prefix has no dash, so this finds the single statusline.json of earlier versions as
        // well as the copies with a key in their name.
        for (const std::string& name : Files::list(connector))
            if (name.starts_with("statusline")) found.push_back(connector + "/" + name);
        return found;
    }
};

// Whether `ended` comes true within a minute; a process sent SIGKILL is gone long before.
template <typename Check>
bool endsWithin60s(Check ended) {
    // The steady clock keeps the limit right even if the system's time is set meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The uninstall as the app runs it, or as `tarrow-hook --uninstall` does; its exit status, and
// what it said.
std::pair<int, std::string> uninstall(bool commandLine, const ClaudePaths& paths) {
    // The command-line form is given no paths: it finds its folders through the environment, which
    // StatusLineSandbox has pointed into the sandbox. Both forms come out as a status and one
    // text, so a test can check them alike.
    if (commandLine) {
        std::ostringstream out;
        const int status = Uninstaller::runFromCommandLine(out);
        return {status, out.str()};
    }
    const Uninstaller::Report report = Uninstaller::run(paths, Instant{1'800'000'000});
    std::string lines;
    for (const std::string& line : report.lines) lines += line + "\n";
    return {report.failed ? 1 : 0, lines};
}

} // namespace

// Each config folder with the status line on gets its own line back from the uninstall, byte
// for byte, and the data folder goes. Copies kept by 0.2.5 name no settings file: their key
// tells which; the one copy of earlier versions serves the wrapper without a key it stood behind.
// A settings file that another program saved with every "/" written "\/" (as some JSON writers
// do) holds the same wrapper.
TEST(ConnectorInstaller, UninstallPutsBackEveryConfigFoldersOwnLine) {
    enum class Copies { named, keyedOnly, earlier, slashesEscaped };
    for (int count : {2, 3}) {
        for (Copies copies : {Copies::named, Copies::keyedOnly, Copies::earlier, Copies::slashesEscaped}) {
            // A folder outside the home is found through the copy that names it.
            if (copies != Copies::named && count == 3) continue;
            for (bool commandLine : {false, true}) {
                SCOPED_TRACE(std::to_string(count) + " folders" +
                             (copies == Copies::keyedOnly        ? ", copies of 0.2.5"
                              : copies == Copies::earlier        ? ", the earlier wrapper in the second"
                              : copies == Copies::slashesEscaped ? ", the second's settings saved with \\/ for /"
                                                                 : "") +
                             (commandLine ? ", tarrow-hook --uninstall" : ", the app"));
                ConfigFolders s(count);
                if (copies == Copies::keyedOnly) {
                    // Cuts the settings entry out of each copy, so that only the key in the file's
                    // name can tell where the line belongs.
                    for (const std::string& copy : s.copies()) {
                        std::string saved = Files::read(copy).value_or("");
                        const size_t from = saved.find(", \"settings\": \"");
                        ASSERT_NE(from, std::string::npos) << saved;
                        // The searched text is 15 characters long, so from + 15 is the first
                        // character of the path. The erased part runs from the comma up to and
                        // including the quote that closes the path.
                        saved.erase(from, saved.find('"', from + 15) + 1 - from);
                        ASSERT_FALSE(Files::writeAtomically(copy, saved));
                    }
                }
                if (copies == Copies::earlier) {
                    // The second folder's copy with a key has to go, or the uninstall could use it
                    // and the older single copy would not be tested.
                    for (const std::string& copy : s.copies())
                        if (Files::read(copy).value_or("").find(s.settingsOf(1)) != std::string::npos)
                            ::unlink(copy.c_str());
                    std::string text = s.text(1);
                    // Points just behind the quote that ends the script's path. The erase takes
                    // everything from there to the end of the JSON string, which leaves the
                    // wrapper's command without its key.
                    const size_t key = text.find("statusline.sh' ") + std::string("statusline.sh'").size();
                    text.erase(key, text.find('"', key) - key);
                    ASSERT_FALSE(Files::writeAtomically(s.settingsOf(1), text));
                    s.dir.write("home/.local/share/Tarrow/connector/statusline.json",
                                R"({"file": true, "previous": {"type": "command", "command": "echo 1"}})");
                }
                if (copies == Copies::slashesEscaped) {
                    std::string text = s.text(1);
                    // After the insertion the slash stands at at + 1, so the search goes on from
                    // at + 2; from any earlier place it would find the same slash again without
                    // end.
                    for (size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 2))
                        text.insert(at, "\\");
                    // Makes sure the edit changed only the spelling: both texts must still mean
                    // the same JSON.
                    ASSERT_EQ(json::parse(text), json::parse(s.text(1)));
                    ASSERT_FALSE(Files::writeAtomically(s.settingsOf(1), text));
                }
                s.writeRegistryVersion("0.2.0");
                FakeClaude claude(s.dir);
                // The uninstall runs the plug-in's real script here, which needs the system's
                // tools, while claude must still be the fake one.
                CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
                const auto [status, said] = uninstall(commandLine, s.paths);
                EXPECT_EQ(status, 0) << said;
                for (int folder = 0; folder < count; ++folder)
                    EXPECT_EQ(s.text(folder), s.own(folder)) << folder << said;
                EXPECT_TRUE(s.copies().empty()) << said;
                // The folder itself has to go too, not just the copies inside it.
                EXPECT_FALSE(Files::exists(s.paths.supportDir + "/connector")) << said;
            }
        }
    }
}

// A copy the uninstall could not put back is never deleted: with the plug-in's files gone from
// the marketplace, with a copy of 0.2.5 whose settings file it can't tell, or with a config
// folder it can't reach or change at that moment (moved away, on a disk not mounted, not
// readable or not writable for the account). It stays where it is, the uninstall says why in
// its own words, names the copy and fails; the wrapper left standing keeps the script it runs.
TEST(ConnectorInstaller, UninstallKeepsTheCopiesItCouldNotPutBack) {
    enum class Case { noScript, unknownFile, movedAway, notMounted, unreadable, unwritable };
    const std::vector<std::pair<Case, std::string>> cases = {
        {Case::noScript, "the plug-in's files missing"},     {Case::unknownFile, "a copy of an unknown file"},
        {Case::movedAway, "the third folder moved away"},    {Case::notMounted, "the third folder a disk not mounted"},
        {Case::unreadable, "the third folder not readable"}, {Case::unwritable, "the third folder not writable"},
    };
    for (const auto& [which, name] : cases) {
        for (bool commandLine : {false, true}) {
            SCOPED_TRACE(name + (commandLine ? ", tarrow-hook --uninstall" : ", the app"));
            // The first two cases need no third folder and run in both forms. The other four turn
            // on a folder outside the home that the uninstall cannot use.
            const bool third = which != Case::noScript && which != Case::unknownFile;
            // The folder cases once, as tarrow-hook --uninstall says them.
            if (third && !commandLine) continue;
            ConfigFolders s(third ? 3 : 2);
            // Taken while the plug-in still stands in. Each case below narrows this to the copies
            // that must survive and sets the settings text that each folder must end with.
            std::vector<std::string> kept = s.copies();
            ASSERT_EQ(kept.size(), third ? 3u : 2u);
            std::vector<std::string> before = {s.text(0), s.text(1)};
            const std::string folder = third ? s.folders[2] : "";
            std::string copyOfThird;
            // A copy names the settings file it belongs to, and that is how the third folder's
            // copy is told from the others.
            for (const std::string& copy : kept)
                if (third && Files::read(copy).value_or("").find(s.settingsOf(2)) != std::string::npos)
                    copyOfThird = copy;
            std::string why;
            if (which == Case::noScript) {
                // Without the script no line can be put back, so both copies have to stay and both
                // files keep the wrapper they hold now.
                Files::removeAll(s.pluginRoot);
            } else if (which == Case::unknownFile) {
                // Its folder since deleted, found nowhere else: its key matches no settings file.
                const std::string lost = s.paths.supportDir + "/connector/statusline-0123456789abcdef.json";
                ASSERT_FALSE(Files::writeAtomically(lost, R"({"file": true, "previous": {"command": "echo 9"}})"));
                kept = {lost};
                // The two real folders get their own lines back as usual; only the copy that
                // belongs to no known file is kept.
                before = {s.own(0), s.own(1)};
            } else {
                kept = {copyOfThird};
                // One folder out of reach must not hold up the others: the first two are restored,
                // and the third keeps the text it has.
                before = {s.own(0), s.own(1), s.text(2)};
                if (which == Case::movedAway) {
                    ASSERT_EQ(::rename(folder.c_str(), (folder + "-away").c_str()), 0);
                    why = "its folder isn’t there (moved away, or on a disk that isn’t mounted)";
                } else if (which == Case::notMounted) {
                    // The folder a disk is mounted on, empty while it isn't.
                    ASSERT_TRUE(Files::makeDirectories(folder + "-disk"));
                    // Only the settings file moves and its folder stays, empty. That is how this
                    // case differs from the one before, where the folder is gone, and the
                    // uninstall has to give another reason.
                    ASSERT_EQ(::rename(s.settingsOf(2).c_str(), (folder + "-disk/settings.json").c_str()), 0);
                    why = "it isn’t there, though it was when the plugin stood in (is its disk mounted?)";
                } else if (which == Case::unreadable) {
                    // With no permissions at all the folder cannot even be entered, so its
                    // settings file cannot be looked at.
                    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
                    why = std::string("its folder can’t be read (") + std::strerror(EACCES) + ")";
                } else {
                    // The file can still be read, but nothing can be created or renamed in the
                    // folder, which replacing a file needs.
                    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
                    why = std::string("its folder can’t be written (") + std::strerror(EACCES) + ")";
                }
            }
            s.writeRegistryVersion("0.2.0");
            FakeClaude claude(s.dir);
            CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
            // Declared outside the block so that the permission limits end with the block, before
            // the checks start to read files.
            std::pair<int, std::string> ran;
            {
                // Held to permissions as any account is, also as root.
                OwnerPermissions asAnyAccount;
                ran = uninstall(commandLine, s.paths);
            }
            const auto& [status, said] = ran;
            // Given back before the checks, which have to read the third settings file, and so
            // that the temporary folder can be deleted in the end.
            if (third) ::chmod(folder.c_str(), 0755);
            EXPECT_EQ(status, 1) << said;
            // An uninstall that kept something must not close with the sentence for a finished
            // one.
            EXPECT_EQ(said.find("Done."), std::string::npos) << said;
            for (const std::string& copy : kept) {
                EXPECT_TRUE(Files::exists(copy)) << copy;
                EXPECT_NE(said.find("Kept " + Folder::shortPath(copy) + ", Tarrow’s copy of "), std::string::npos)
                    << said;
            }
            EXPECT_EQ(s.text(0), before[0]);
            EXPECT_EQ(s.text(1), before[1]);
            if (!why.empty()) {
                EXPECT_NE(said.find("Couldn’t put your status line back in " + Folder::shortPath(s.settingsOf(2)) +
                                    ": " + why + ".\n"),
                          std::string::npos)
                    << said;
                EXPECT_TRUE(Files::exists(s.pluginRoot + "/scripts/statusline.sh")) << "the wrapper's script stays";
            }
            if (which == Case::movedAway || which == Case::notMounted) {
                EXPECT_EQ(Files::read(folder + (which == Case::movedAway ? "-away" : "-disk") + "/settings.json"),
                          before[2]);
                // Writing a new settings file at the old place would clash with the real one once
                // the folder or disk is back.
                EXPECT_FALSE(Files::linkInfo(s.settingsOf(2))) << "nothing made where it was";
            } else if (third) {
                EXPECT_EQ(s.text(2), before[2]);
            }
            // Each sentence once, in the app's own words.
            if (which == Case::noScript) {
                const std::string missing = "the plugin’s files are missing";
                // Searches again from just behind the first find. Both folders fail for the same
                // reason, which should still be said once.
                EXPECT_EQ(said.find(missing, said.find(missing) + 1), std::string::npos) << said;
            }
            // A script's sentence that already starts with "Couldn’t" must not be put behind
            // another one.
            EXPECT_EQ(said.find("Couldn’t uninstall the companion plugin: Couldn’t"), std::string::npos) << said;
            // Error text from the tools the script calls must not reach the user.
            EXPECT_EQ(said.find("cp:"), std::string::npos) << said;
        }
    }
}

// A session that starts in a config folder while the uninstall runs (Claude Code runs the
// plug-in's start hook, which runs its script) never leaves the wrapper standing behind "Done.":
// from the uninstall's start the plug-in puts that folder's own line back instead, and every
// folder is looked at again before the data folder goes. A script that had read the plan-limits
// choice before it was withdrawn, standing the wrapper in after that last look, is told of and
// the uninstall fails.
TEST(ConnectorInstaller, UninstallWhileASessionStarts) {
    using Step = Uninstaller::BetweenSteps::Step;
    struct Row {
        Step step;
        bool readTheChoiceBefore;
        std::string name;
    };
    const Row rows[] = {
        {Step::linesPutBack, false, "a session starts once the lines are back"},
        {Step::dataFolderToGo, false, "a session starts as the data folder is about to go"},
        {Step::linesPutBack, true, "a script that read the choice before stands in once the lines are back"},
        {Step::dataFolderToGo, true, "a script that read the choice before stands in as the data folder is to go"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ConfigFolders s(2);
        s.writeRegistryVersion("0.2.0");
        FakeClaude claude(s.dir);
        CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
        int sessions = 0;
        // The callback runs inside the uninstall when it reaches the named step, so the session
        // falls at the same point each time, without threads or waiting.
        Uninstaller::BetweenSteps between(row.step, [&] {
            ++sessions;
            if (!row.readTheChoiceBefore) return s.sessionStartsIn(1);
            // Calls the script's "on" directly and so passes by session.sh and its look at the
            // choice, as a script would that had read the choice a moment earlier.
            auto on =
                CommandRunner::run("/bin/sh", {s.pluginRoot + "/scripts/statusline-setting.sh", "on", s.settingsOf(1)},
                                   TestTimeLimit::programSeconds);
            ASSERT_EQ(on.status, 0) << on.err;
            ASSERT_TRUE(s.wrappedIn(1));
        });
        const auto [status, said] = uninstall(false, s.paths);
        // If the step were never reached, the remaining checks would pass without testing
        // anything.
        EXPECT_EQ(sessions, 1);
        EXPECT_EQ(s.text(0), s.own(0)) << said;
        // The one row that cannot end well: the last look is over when the wrapper is put in, so
        // the uninstall can only report it. A wrapper put in after the first look, as in the third
        // row, is still found by the last one and taken out.
        if (row.readTheChoiceBefore && row.step == Step::dataFolderToGo) {
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("The plugin’s status line is back in " + Folder::shortPath(s.settingsOf(1)) +
                                ", put there while Tarrow was being uninstalled: set your own again with "
                                "/statusline in Claude Code.\n"),
                      std::string::npos)
                << said;
            continue;
        }
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(s.text(1), s.own(1)) << said;
        EXPECT_FALSE(Files::exists(s.paths.supportDir + "/connector")) << said;
    }
}

// The plug-in added in other config folders too (sessions run with CLAUDE_CONFIG_DIR) is
// uninstalled from each, with Claude Code's commands run for that folder, and its marketplace
// unregistered there; where that fails, the uninstall says which folder keeps it, and keeps the
// marketplace it loads from.
TEST(ConnectorInstaller, UninstallTakesThePluginOutOfEveryConfigFolder) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the third folder's uninstall fails" : "every folder's works");
        ConfigFolders s(3);
        // Each folder gets its own list of plug-ins and of marketplaces, as if the plug-in had
        // been added there separately.
        for (const std::string& folder : s.folders) {
            Files::makeDirectories(folder + "/plugins");
            ASSERT_FALSE(Files::writeAtomically(folder + "/plugins/installed_plugins.json",
                                                R"({"plugins": {")" + key + R"(": [{"version": "0.2.6"}]}})"));
            ASSERT_FALSE(Files::writeAtomically(folder + "/plugins/known_marketplaces.json",
                                                R"({"quenby-tarrow": {"source": {"source": "directory"}}})"));
        }
        // As Claude Code's commands do, in the folder they run for.
        const std::string log = s.dir / "folders.log";
        // The fake claude logs the folder it runs for with its arguments, then deletes the
        // registry file the real command would edit. In the failing round it refuses the uninstall
        // in the third folder alone and leaves that folder's registry as it is.
        FakeClaude claude(
            s.dir, "printf '%s\\n' \"$CLAUDE_CONFIG_DIR $*\" >> '" + log +
                       "'\n"
                       "case \"$*\" in\n"
                       "\"plugin uninstall\"*)\n" +
                       (failing ? "  [ \"$CLAUDE_CONFIG_DIR\" = '" + s.folders[2] +
                                      "' ] && { echo 'Plugin is in use' >&2; exit 1; }\n"
                                : std::string()) +
                       "  rm \"$CLAUDE_CONFIG_DIR/plugins/installed_plugins.json\";;\n"
                       "\"plugin marketplace remove\"*) rm \"$CLAUDE_CONFIG_DIR/plugins/known_marketplaces.json\";;\n"
                       "esac");
        CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
        const auto [status, said] = uninstall(false, s.paths);
        std::vector<std::string> calls;
        std::istringstream lines(Files::read(log).value_or(""));
        for (std::string line; std::getline(lines, line);) calls.push_back(line);
        // Sorted on both sides, because the order in which the folders are visited is not part of
        // what is tested.
        std::sort(calls.begin(), calls.end());
        std::vector<std::string> expected;
        // Both commands are expected for each folder, also where the uninstall fails: the
        // marketplace is unregistered there all the same.
        for (const std::string& folder : s.folders) {
            expected.push_back(folder + " plugin uninstall " + key);
            expected.push_back(folder + " plugin marketplace remove quenby-tarrow");
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(calls, expected) << said;
        // The app's own config folder is reported without its name, the others with it.
        EXPECT_NE(said.find("Uninstalled the companion plugin.\n"), std::string::npos) << said;
        EXPECT_NE(said.find("Uninstalled the companion plugin from " + Folder::shortPath(s.folders[1]) + ".\n"),
                  std::string::npos)
            << said;
        const std::string third = Folder::shortPath(s.folders[2]);
        for (int folder = 0; folder < 3; ++folder) {
            // Failing to uninstall the plug-in must not cost the user their line: the third
            // folder's is restored in both rounds.
            EXPECT_EQ(s.text(folder), s.own(folder)) << said;
            EXPECT_FALSE(Files::exists(s.folders[folder] + "/plugins/known_marketplaces.json")) << folder;
        }
        if (failing) {
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(said.find("Couldn’t uninstall the companion plugin from " + third + ": Plugin is in use\n"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("/marketplace, which Claude Code still uses for the companion plugin."),
                      std::string::npos)
                << said;
            // The third folder still has the plug-in registered, so the files it loads from have
            // to stay.
            EXPECT_TRUE(Files::exists(s.pluginRoot + "/.claude-plugin/plugin.json"));
        } else {
            EXPECT_EQ(status, 0) << said;
            EXPECT_NE(said.find("Uninstalled the companion plugin from " + third + ".\n"), std::string::npos) << said;
            EXPECT_FALSE(Files::exists(s.paths.supportDir)) << said;
        }
    }
}

// ~/.claude, where the app's own config folder is another, is Claude Code's folder when
// CLAUDE_CONFIG_DIR is not set (which also keeps ~/.claude.json in the home): its commands run so.
TEST(ConnectorInstaller, UninstallTakesThePluginOutOfTheDefaultFolderWithoutConfigDir) {
    Sandbox s;
    s.paths.configDir = s.paths.home + "/.claude-app";
    // The key maps to an empty list, with no version in it; the key being there is enough for the
    // folder to be handled.
    s.dir.write("home/.claude/plugins/installed_plugins.json", R"({"plugins": {")" + key + R"(": []}})");
    const std::string log = s.dir / "folders.log";
    // The shell writes "unset" only if the variable does not exist at all; had it been set to an
    // empty value, the log would show that emptiness instead.
    FakeClaude claude(s.dir, "printf '%s\\n' \"${CLAUDE_CONFIG_DIR-unset} $*\" >> '" + log + "'");
    const Uninstaller::Report report = Uninstaller::run(s.paths, Instant{1'800'000'000});
    // The whole log is compared, so a command run for the app's own folder, which has no registry
    // here, would fail this too.
    EXPECT_EQ(Files::read(log), "unset plugin uninstall " + key + "\nunset plugin marketplace remove quenby-tarrow\n");
    EXPECT_NE(std::find(report.lines.begin(), report.lines.end(),
                        "Uninstalled the companion plugin from " + Folder::shortPath(s.paths.home + "/.claude") + "."),
              report.lines.end())
        << ::testing::PrintToString(report.lines);
}

// The uninstall gives the plug-in's script a while. Given up on, the script is ended with all it
// started (its process group) before the uninstall goes on, what it left half-way is tidied,
// and the settings file tells whether the line is back: a line put back is no failure; a wrapper
// still standing in is, its copy stays and so does the script, which it runs.
TEST(ConnectorInstaller, AScriptGivenUpOnIsEndedAndItsFileTellsWhatItDid) {
    enum class Part { putTheLineBack, nothing, tookTheFileAway };
    for (Part part : {Part::putTheLineBack, Part::nothing, Part::tookTheFileAway}) {
        SCOPED_TRACE(part == Part::putTheLineBack ? "the line put back"
                     : part == Part::nothing      ? "nothing done"
                                                  : "the settings file taken away");
        // Given longer each time until the script had done its part when it was given up on,
        // however busy the machine.
        for (double timeout = 0.5;; timeout *= 2) {
            ASSERT_LT(timeout, 300) << "the script never did its part";
            StatusLineSandbox s;
            ConnectorInstaller::setPlanLimits(s.paths, true);
            s.startSession();
            ASSERT_TRUE(s.wrapped()) << s.settings();
            const std::string own = s.dir.write("own.json", s.own);
            const std::string done = s.dir / "done";
            const std::string child = s.dir / "child";
            // A stand-in for the script (started as "off SETTINGS CONNECTOR"): its part, then a
            // wait on a child of its own.
            const std::string script = s.pluginRoot + "/scripts/statusline-setting.sh";
            ASSERT_FALSE(Files::writeAtomically(
                script, std::string("#!/bin/sh\n") +
                            (part == Part::putTheLineBack ? "cp '" + own + "' \"$2.new\" && mv -f \"$2.new\" \"$2\"\n"
                             : part == Part::tookTheFileAway ? "mv -f \"$2\" \"$2.tarrow-$$.taken.json\"\n"
                                                             : "") +
                            "sleep 600 &\necho $! > '" + child + "'\n: > '" + done + "'\nwait\n"));
            s.writeRegistryVersion("0.2.0");
            FakeClaude claude(s.dir);
            CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
            ConnectorInstaller::TimeoutCap cap(timeout);
            const auto [status, said] = uninstall(true, s.paths);
            // Given up on too early to show anything, so the round is repeated with more time.
            if (!Files::exists(done)) continue;
            const std::string stat = "/proc/" + std::string(Text::trimmed(Files::read(child).value_or(""))) + "/stat";
            // The child is gone when its stat file cannot be read, or when the state behind the
            // command's closing bracket is Z: ended, and only waiting to be collected by its
            // parent. Without ending the whole process group the sleep would go on for minutes.
            EXPECT_TRUE(endsWithin60s([&] {
                const std::string fields = Files::read(stat).value_or("");
                return fields.empty() || fields.find(") Z ") != std::string::npos;
            })) << "its child still runs";
            // Anything named settings.json. with more behind it is left over from the script, such
            // as the file it had taken away.
            std::vector<std::string> beside;
            for (const std::string& name : Files::list(s.paths.configDir))
                if (name.starts_with("settings.json.")) beside.push_back(name);
            EXPECT_EQ(beside, std::vector<std::string>{}) << "tidied";
            if (part == Part::putTheLineBack) {
                EXPECT_EQ(status, 0) << said;
                // The line is back, so the time limit is no concern of the user and must not be
                // mentioned.
                EXPECT_EQ(said.find("too long"), std::string::npos) << said;
                EXPECT_EQ(s.settings(), s.own);
                EXPECT_FALSE(Files::exists(s.paths.supportDir + "/connector")) << said;
            } else {
                EXPECT_EQ(status, 1) << said;
                EXPECT_NE(said.find("Couldn’t put your status line back in ~/.claude/settings.json: it took too long, "
                                    "and the plugin’s status line still stands in there.\n"),
                          std::string::npos)
                    << said;
                // This also covers the file that was taken away: it has to be back in its place,
                // with the wrapper still in it.
                EXPECT_TRUE(s.wrapped()) << s.settings();
                EXPECT_NE(said.find("Kept ~/.local/share/Tarrow/connector/statusline-"), std::string::npos) << said;
                EXPECT_TRUE(Files::exists(s.pluginRoot + "/scripts/statusline.sh"));
            }
            // The script had done its part in this round, so there is no need for a longer limit.
            break;
        }
    }
}

// The uninstall looks at every folder's line twice, and the plug-in goes from a folder only once
// a look finds its line back. The last look decides: a line it finds back has the plug-in taken
// out there however the first look went (the script given up on, or refusing a file another
// program held open for writing, until then); a line it finds out still keeps the plug-in.
TEST(ConnectorInstaller, TheLastLookAtTheLinesDecidesThePluginStep) {
    enum class First { givenUpOn, heldOpen };
    struct Row {
        First first;
        int folder;      // whose line the first look misses: 0 the app's own, 1 another's
        bool backAtLast; // whether the second look finds it back
        std::string name;
    };
    const Row rows[] = {
        {First::givenUpOn, 0, true, "the script given up on, then done"},
        {First::heldOpen, 0, true, "the file held open for writing, then closed"},
        {First::heldOpen, 1, true, "another folder's file held open, then closed"},
        {First::heldOpen, 0, false, "the file held open throughout"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The folder's number plus one is how many folders the row needs: one for the app's own,
        // two when the missed line is in the second.
        ConfigFolders s(row.folder + 1);
        s.writeRegistryVersion("0.2.0");
        if (row.folder == 1) {
            s.dir.write(s.folders[1].substr(s.dir.path().size() + 1) + "/plugins/installed_plugins.json",
                        R"({"plugins": {")" + key + R"(": [{"version": "0.2.0"}]}})");
        }
        const std::string script = s.pluginRoot + "/scripts/statusline-setting.sh";
        const std::string realScript = Files::read(script).value_or("");
        std::optional<ConnectorInstaller::TimeoutCap> cap;
        int held = -1;
        if (row.first == First::givenUpOn) {
            // Never done while the first look waits for it.
            ASSERT_FALSE(Files::writeAtomically(script, "#!/bin/sh\nsleep 600 &\nwait\n"));
            cap.emplace(0.5);
        } else {
            // The test itself plays the other program that has the file open for writing.
            // O_CLOEXEC keeps the programs it starts from inheriting the open file, which would
            // otherwise stay open in them after the test closes it.
            held = ::open(s.settingsOf(row.folder).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(held, 0);
        }
        FakeClaude claude(s.dir);
        CommandRunner::SearchPathOverride tools({s.dir / "fake-bin", "/usr/bin", "/bin"});
        int looks = 0;
        // Runs between the two looks: it confirms that the first one missed the line, then removes
        // whatever was in the way.
        Uninstaller::BetweenSteps between(Uninstaller::BetweenSteps::Step::linesPutBack, [&] {
            ++looks;
            ASSERT_TRUE(s.wrappedIn(row.folder)) << "the first look missed the line";
            if (!row.backAtLast) return;
            // Lifts the time limit, so the real script is not cut off during the second look.
            cap.reset();
            ASSERT_FALSE(Files::writeAtomically(script, realScript));
            // exchange leaves -1 behind, so the close after the uninstall does not close the same
            // number twice. That later close serves the row in which the file is held throughout.
            if (held >= 0) ::close(std::exchange(held, -1));
        });
        const auto [status, said] = uninstall(false, s.paths);
        if (held >= 0) ::close(held);
        EXPECT_EQ(looks, 1);
        const std::vector<std::string> calls = claude.calls();
        const std::string shown = Folder::shortPath(s.settingsOf(row.folder));
        if (row.backAtLast) {
            EXPECT_EQ(status, 0) << said;
            EXPECT_EQ(said.find("Left the companion plugin installed"), std::string::npos) << said;
            // What the first look ran into has been overtaken by the second, so no trace of it may
            // stay in the report.
            EXPECT_EQ(said.find("Couldn’t"), std::string::npos) << said;
            EXPECT_NE(said.find(row.folder == 0 ? "Uninstalled the companion plugin.\n"
                                                : "Uninstalled the companion plugin from " +
                                                      Folder::shortPath(s.folders[1]) + ".\n"),
                      std::string::npos)
                << said;
            for (int folder = 0; folder <= row.folder; ++folder) EXPECT_EQ(s.text(folder), s.own(folder)) << said;
            EXPECT_FALSE(Files::exists(s.paths.supportDir + "/connector")) << said;
        } else {
            EXPECT_EQ(status, 1) << said;
            EXPECT_NE(
                said.find("Left the companion plugin installed, as the status line of " + shown + " wasn’t back.\n"),
                std::string::npos)
                << said;
            const std::string refused = "Couldn’t save " + s.settingsOf(row.folder) +
                                        ": another program has it open for writing. Nothing was changed; try "
                                        "again once it’s closed.\n";
            EXPECT_NE(said.find(refused), std::string::npos) << said;
            // Both looks meet the same refusal, and the user should read it once.
            EXPECT_EQ(said.find(refused, said.find(refused) + 1), std::string::npos) << "said once: " << said;
            // The wrapper still runs the plug-in's script, so uninstalling would leave the user
            // with a broken status line.
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "plugin uninstall " + key), 0) << said;
            EXPECT_TRUE(s.wrappedIn(row.folder)) << said;
            EXPECT_TRUE(Files::exists(s.pluginRoot + "/scripts/statusline.sh")) << "the wrapper's script stays";
        }
    }
}

// Against the real client: with TARROW_REAL_CLAUDE naming a `claude` (npm
// @anthropic-ai/claude-code), the carried plug-in passes Claude Code's own validation, goes in
// through its plug-in commands, shows in its list, and comes out again.
TEST(ConnectorInstaller, RealClaudeCodeInstallsThePlugin) {
    const char* cli = std::getenv("TARROW_REAL_CLAUDE");
    // Skipped unless a path is given, as the test needs a real client on the machine.
    if (!cli || !*cli) GTEST_SKIP() << "TARROW_REAL_CLAUDE (the path of a real claude) is not set";
    Sandbox s;
    // Home and config folder both point into the sandbox, which keeps the real client away from
    // the settings of whoever runs the tests.
    ScopedEnvironment home("HOME", s.paths.home.c_str()), config("CLAUDE_CONFIG_DIR", s.paths.configDir.c_str());
    CommandRunner::SearchPathOverride searchPath({Files::parent(cli)});

    auto validated =
        CommandRunner::run(cli, {"plugin", "validate", connectorResource() + "/plugins/quenby-tarrow-connector"}, 120);
    EXPECT_TRUE(validated.ok()) << validated.out << validated.err;
    auto installed = said([&] { return ConnectorInstaller::install(s.paths, connectorResource()); });
    ASSERT_TRUE(installed.ok) << installed.message;
    EXPECT_TRUE(ConnectorInstaller::isInstalled(s.paths));
    // Shows that the registry written by the real client has the shape the installer reads, and
    // that the carried version is the one that arrived.
    EXPECT_EQ(ConnectorInstaller::installedVersion(s.paths),
              ConnectorInstaller::versionInMarketplace(connectorResource()));
    auto listed = CommandRunner::run(cli, {"plugin", "list"}, 120);
    EXPECT_NE(listed.out.find("quenby-tarrow-connector"), std::string::npos) << listed.out << listed.err;

    auto removed = said([&] { ConnectorInstaller::remove(s.paths); });
    EXPECT_TRUE(removed.ok) << removed.message;
    EXPECT_FALSE(ConnectorInstaller::isInstalled(s.paths));
}

// settings.json as users really keep it, through every way the app changes it: the user's
// content survives, a change with nothing of ours to do writes nothing, and a save never
// undoes what another program wrote meanwhile.

#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Setup/Uninstaller.h"
#include "TestSupport/TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

using Ordered = nlohmann::ordered_json;

namespace {

const Instant noon{1'800'000'000};

struct Sandbox {
    TempDir dir;
    ClaudePaths paths;
    std::string source;

    Sandbox() {
        paths.home = dir / "home";
        paths.configDir = paths.home + "/.claude";
        paths.appDir = paths.home + "/.config/Claude";
        paths.supportDir = paths.home + "/.local/share/Tarrow";
        source = dir.write("app/tarrow-hook", "#!/bin/sh\n");
        ::chmod(source.c_str(), 0755);
    }
    std::string settingsPath() const { return paths.settingsFile(); }
    void writeSettings(std::string_view text) const { dir.write("home/.claude/settings.json", text); }
    std::string text() const { return Files::read(settingsPath()).value_or(""); }
    Ordered settings() const { return Ordered::parse(text()); }
    size_t backups() const {
        size_t found = 0;
        for (auto& name : Files::list(paths.configDir)) found += name.starts_with("settings.backup-");
        return found;
    }
};

// Which file the path holds and when it was last written.
struct Stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};
Stamp stampOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return {st.st_ino, st.st_mtim};
}

// `text` with every "OURS" replaced by the command the installer writes for `paths`, as a
// JSON string.
std::string withOurs(std::string text, const ClaudePaths& paths, std::string_view mark = "OURS") {
    const std::string quoted = Ordered(HookInstaller::command(paths)).dump();
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), quoted);
    return text;
}

// The four ways the app changes settings.json.
enum class Way { install, remove, upgradeAtStart, uninstall };
const char* nameOf(Way way) {
    switch (way) {
    case Way::install: return "install";
    case Way::remove: return "remove";
    case Way::upgradeAtStart: return "upgrade at start";
    case Way::uninstall: return "uninstall";
    }
    return "";
}

void change(Way way, const Sandbox& s) {
    switch (way) {
    case Way::install: HookInstaller::install(s.paths, s.source, true, std::nullopt, noon); break;
    case Way::remove: HookInstaller::remove(s.paths, noon); break;
    case Way::upgradeAtStart: // as the app does at start-up
        if (HookInstaller::needsUpgrade(s.paths)) HookInstaller::upgrade(s.paths, s.source, std::nullopt, noon);
        else HookInstaller::refreshProgram(s.paths, s.source, std::nullopt);
        break;
    case Way::uninstall: {
        auto report = Uninstaller::run(s.paths, noon, {}, s.dir / "autostart.desktop");
        EXPECT_FALSE(report.failed) << report.lines.front();
        break;
    }
    }
}

// The user's own part of a file: what is left once our hook objects, and what only held
// them, are taken out.
Ordered usersPart(Ordered settings) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return settings;
    bool removedAny = false;
    for (std::string_view event : HookInstaller::events) {
        auto entries = hooks->find(std::string(event));
        if (entries == hooks->end() || !entries->is_array()) continue;
        Ordered kept = Ordered::array();
        bool removed = false;
        for (Ordered entry : *entries) {
            if (entry.is_object() && entry.contains("hooks") && entry["hooks"].is_array()) {
                Ordered inner = Ordered::array();
                for (const Ordered& hook : entry["hooks"]) {
                    bool ours = hook.is_object() && hook.contains("command") && hook["command"].is_string() &&
                                HookInstaller::isOwnCommand(hook["command"].get<std::string>());
                    if (!ours) inner.push_back(hook);
                }
                removed = removed || inner.size() != entry["hooks"].size();
                if (inner.empty() && !entry["hooks"].empty()) continue;
                entry["hooks"] = inner;
            }
            kept.push_back(entry);
        }
        removedAny = removedAny || removed;
        if (kept.empty() && removed) hooks->erase(entries);
        else *entries = kept;
    }
    if (hooks->empty() && removedAny) settings.erase(hooks);
    return settings;
}

// Without an empty array of one of our events, or an empty "hooks": once install has filled
// them, removing the hook cannot tell them from ones install made, and both go.
Ordered withoutEmptyEvents(Ordered settings) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return settings;
    for (std::string_view event : HookInstaller::events) {
        auto entries = hooks->find(std::string(event));
        if (entries != hooks->end() && entries->is_array() && entries->empty()) hooks->erase(entries);
    }
    if (hooks->empty()) settings.erase(hooks);
    return settings;
}

struct Case {
    const char* name;
    std::string start;                // "OURS" stands for the installer's command
    std::optional<std::string> users; // the user's own part, when `start` holds something of ours
    bool keepsLayout = false;         // laid out as the app writes it: a round trip gives back the bytes
};

const std::string mentions = R"("command": "notify-send done # not tarrow-hook")";
const std::string wrapper = R"("command": "wrap ~/.local/share/Tarrow/hook/tarrow-hook --quiet")";

const std::vector<Case> cases = {
    {"the hook's name in a user command of our events and of others",
     R"({"hooks": {"Stop": [{"hooks": [{"type": "command", )" + mentions + R"(}]}],
        "PreToolUse": [{"matcher": "Bash", "hooks": [{"type": "command", )" +
         mentions + R"(}]}],
        "SessionStart": [{"hooks": [{"type": "command", )" +
         wrapper + R"(}]}]}})",
     std::nullopt},
    {"the program's path alone, or our command, in events that are not ours",
     R"({"hooks": {"Notification": [{"hooks": [{"type": "command", "command": "/h/.local/share/Tarrow/hook/tarrow-hook"}]}],
        "Stop": [{"hooks": [{"type": "command", "command": OURS}]}]}})",
     std::nullopt},
    {"a user command inside our entry",
     R"({"hooks": {"PreToolUse": [{"matcher": "*", "hooks": [{"type": "command", "command": OURS},
        {"type": "command", "command": "audit-log"}]}], "SessionEnd": [{"hooks": [{"type": "command", "command": OURS}]}]}})",
     R"({"hooks": {"PreToolUse": [{"matcher": "*", "hooks": [{"type": "command", "command": "audit-log"}]}]}})"},
    {"stray elements of any type",
     R"({"hooks": {"PreToolUse": [5, "text", null, [], {"matcher": "*", "hooks": [{"type": "command", "command": OURS}]},
        {"hooks": "not a list"}, {"matcher": "Bash", "hooks": [7, {"type": "command", "command": OURS}]}],
        "PostToolUse": [true, {"hooks": [{"type": "command", "command": OURS}]}]}})",
     R"({"hooks": {"PreToolUse": [5, "text", null, [], {"hooks": "not a list"}, {"matcher": "Bash", "hooks": [7]}],
        "PostToolUse": [true]}})"},
    {"empty arrays the user keeps",
     R"({"hooks": {"Notification": [], "PreToolUse": [], "SessionStart": [{"hooks": []}],
        "SessionEnd": [{"hooks": [{"type": "command", "command": OURS}]}]}, "permissions": {"allow": []}})",
     R"({"hooks": {"Notification": [], "PreToolUse": [], "SessionStart": [{"hooks": []}]}, "permissions": {"allow": []}})"},
    {"an empty hooks object", R"({"hooks": {}, "model": "opus"})", std::nullopt},
    {"nothing of ours, four-space layout",
     "{\n    \"model\": \"opus\",\n    \"hooks\": {\n        \"Stop\": [\n            {\n                \"hooks\": [\n"
     "                    {\n                        \"type\": \"command\",\n"
     "                        \"command\": \"notify-send done\"\n                    }\n                ]\n"
     "            }\n        ]\n    }\n}\n",
     std::nullopt, true},
    {"nothing of ours, compact layout",
     R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"x"}]}]},"env":{"B":"1","A":"2"}})",
     std::nullopt, true},
    {"an older command of ours, four-space layout",
     "{\n    \"model\": \"opus\",\n    \"hooks\": {\n        \"PreToolUse\": [\n            {\n"
     "                \"hooks\": [\n                    {\n                        \"type\": \"command\",\n"
     "                        \"command\": \"h=\\\"/old/Tarrow/hook/tarrow-hook\\\"; [ -x \\\"$h\\\" ] && \\\"$h\\\"; "
     "exit 0\"\n                    }\n                ],\n                \"matcher\": \"*\"\n            }\n"
     "        ]\n    }\n}\n",
     "{\n    \"model\": \"opus\"\n}\n", true},
};

} // namespace

TEST(HookSettingsEdit, EveryWayKeepsTheUsersContentAndANoOpWritesNothing) {
    for (const Case& c : cases) {
        for (Way way : {Way::install, Way::remove, Way::upgradeAtStart, Way::uninstall}) {
            SCOPED_TRACE(std::string(c.name) + " / " + nameOf(way));
            Sandbox s;
            const std::string start = withOurs(c.start, s.paths);
            s.writeSettings(start);
            const Ordered users = c.users ? Ordered::parse(*c.users) : Ordered::parse(start);
            ASSERT_EQ(usersPart(Ordered::parse(start)), users) << "the case's own expectation";
            const Stamp before = stampOf(s.settingsPath());
            const bool outdated = HookInstaller::needsUpgrade(s.paths);

            change(way, s);

            const Ordered after = s.settings();
            const bool installs = way == Way::install || (way == Way::upgradeAtStart && outdated);
            EXPECT_EQ(usersPart(after).dump(), (installs ? withoutEmptyEvents(users) : users).dump()) << s.text();
            const bool oursBefore = c.users.has_value();
            const bool touches = way == Way::install || (way == Way::upgradeAtStart ? outdated : oursBefore);
            if (!touches) {
                EXPECT_EQ(s.text(), start);
                EXPECT_TRUE(stampOf(s.settingsPath()) == before) << "rewritten with nothing to change";
                EXPECT_EQ(s.backups(), 0u);
            } else {
                EXPECT_EQ(s.backups(), 1u) << "backed up before the change";
            }
            if (way == Way::install) {
                EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
                EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
                // Installing again has nothing to change.
                const Stamp installed = stampOf(s.settingsPath());
                HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
                EXPECT_TRUE(stampOf(s.settingsPath()) == installed);
                EXPECT_EQ(s.backups(), 1u);
                // Taking it out again gives back the user's part, laid out as the file was.
                HookInstaller::remove(s.paths, noon);
                EXPECT_EQ(s.settings().dump(), withoutEmptyEvents(users).dump());
                if (!oursBefore && c.keepsLayout) {
                    EXPECT_EQ(s.text(), start);
                }
            } else if (way != Way::upgradeAtStart || !outdated) {
                EXPECT_EQ(HookInstaller::isInstalled(s.paths), way == Way::upgradeAtStart && oursBefore);
            }
            if (way == Way::remove || way == Way::uninstall) {
                if (oursBefore && c.keepsLayout) {
                    EXPECT_EQ(s.text(), *c.users);
                }
            }
        }
    }
}

TEST(HookSettingsEdit, UpgradeAtStartReplacesOnlyOurOutdatedCommand) {
    Sandbox s;
    s.writeSettings(withOurs(R"({"hooks": {"PostToolUse": [{"matcher": "*", "hooks": [{"type": "command",
        "command": "h='/old/hook/tarrow-hook'; [ -x \"$h\" ] && \"$h\"; exit 0"}, {"type": "command",
        "command": "audit-log"}]}], "Stop": [{"hooks": [{"type": "command", )" +
                                 mentions + "}]}]}}",
                             s.paths));
    ASSERT_TRUE(HookInstaller::needsUpgrade(s.paths));
    change(Way::upgradeAtStart, s);
    const Ordered hooks = s.settings()["hooks"];
    EXPECT_EQ(hooks["PostToolUse"].dump(),
              Ordered::parse(withOurs(R"([{"matcher": "*", "hooks": [{"type": "command", "command": "audit-log"}]},
                                          {"hooks": [{"command": OURS, "type": "command"}], "matcher": "*"}])",
                                      s.paths))
                  .dump());
    EXPECT_EQ(hooks["Stop"][0]["hooks"][0]["command"], "notify-send done # not tarrow-hook");
    EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
}

TEST(HookSettingsEdit, OnlyOurShapeOfCommandCounts) {
    for (const auto& [command, ours] : std::vector<std::pair<std::string, bool>>{
             {R"(h='/home/me/.local/share/Tarrow/hook/tarrow-hook'; [ -x "$h" ] && "$h"; exit 0)", true},
             {R"(h='/home/o'\''neil/Tarrow/hook/tarrow-hook'; [ -x "$h" ] && "$h"; exit 0)", true},
             {R"(h="/old/place/hook/tarrow-hook"; [ -x "$h" ] && "$h"; exit 0)", true},
             {R"("/old/place/hook/tarrow-hook")", true},
             {"/old/place/hook/tarrow-hook", true},
             {"notify-send done # not tarrow-hook", false},
             {"tarrow-hook", false},
             {"/usr/bin/my-tarrow-hook", false},
             {"/opt/tarrow-hook/run", false},
             {"/old/place/hook/tarrow-hook --uninstall", false},
             {"wrap /old/place/hook/tarrow-hook", false},
             {R"(h="$HOME/hook/tarrow-hook"; [ -x "$h" ] && "$h"; exit 0)", false},
             {R"(h='/x/hook/tarrow-hook'; [ -x "$h" ] && "$h"; exit 0; rm -rf ~)", false},
         }) {
        SCOPED_TRACE(command);
        EXPECT_EQ(HookInstaller::isOwnCommand(command), ours);
    }
}

TEST(HookSettingsEdit, ASecondWriterBetweenReadAndSaveKeepsBothChanges) {
    for (Way way : {Way::install, Way::remove}) {
        SCOPED_TRACE(nameOf(way));
        Sandbox s;
        s.writeSettings(R"({"model": "opus"})");
        if (way == Way::remove) HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
        int writes = 0;
        // Claude Code saving its settings (a plug-in enabled) just after the app read them.
        HookInstaller::BetweenReadAndSave between([&] {
            if (writes++ > 0) return;
            Ordered theirs = s.settings();
            theirs["enabledPlugins"] = {{"other@market", true}};
            ASSERT_FALSE(Files::writeAtomically(s.settingsPath(), theirs.dump(2)));
        });
        change(way, s);
        EXPECT_EQ(writes, 2) << "the edit was made again on the new file";
        const Ordered after = s.settings();
        EXPECT_TRUE(after.contains("enabledPlugins") && after["enabledPlugins"].value("other@market", false))
            << "the other writer's change survived";
        EXPECT_EQ(after["model"], "opus");
        EXPECT_EQ(HookInstaller::isInstalled(s.paths), way == Way::install) << "and ours too";
    }
}

TEST(HookSettingsEdit, AFileThatKeepsChangingIsLeftToTheOtherWriter) {
    Sandbox s;
    s.writeSettings(R"({"model": "opus"})");
    int writes = 0;
    HookInstaller::BetweenReadAndSave between([&] {
        ASSERT_FALSE(Files::writeAtomically(s.settingsPath(), R"({"round": )" + std::to_string(++writes) + "}"));
    });
    try {
        HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
        ADD_FAILURE() << "no error";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Couldn’t save " + s.settingsPath() +
                                                   ": another program kept changing it at the same time. Nothing "
                                                   "was changed; try again.");
    }
    EXPECT_EQ(s.text(), R"({"round": )" + std::to_string(writes) + "}");
    EXPECT_GT(writes, 1);
    for (auto& name : Files::list(s.paths.configDir)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

TEST(HookSettingsEdit, AReadOnlyFileIsNeverReplaced) {
    Sandbox s;
    s.writeSettings(R"({"model": "opus"})");
    ::chmod(s.settingsPath().c_str(), 0444);
    const Stamp before = stampOf(s.settingsPath());
    try {
        HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
        ADD_FAILURE() << "no error";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(failure.kind(), HookInstaller::Failure::Kind::unwritable);
        EXPECT_EQ(std::string(failure.what()), "Couldn’t save " + s.settingsPath() +
                                                   ": the file is read-only. Nothing was changed; make it writable "
                                                   "and try again.");
    }
    EXPECT_EQ(s.text(), R"({"model": "opus"})");
    EXPECT_TRUE(stampOf(s.settingsPath()) == before);
    EXPECT_EQ(s.backups(), 0u);
    EXPECT_NO_THROW(HookInstaller::remove(s.paths, noon)) << "nothing of ours to take out";
}

TEST(HookSettingsEdit, AFifoIsSaidNotToBeARegularFile) {
    Sandbox s;
    Files::makeDirectories(s.paths.configDir);
    ASSERT_EQ(::mkfifo(s.settingsPath().c_str(), 0600), 0);
    const std::string sentence = "Couldn’t read " + s.settingsPath() +
                                 ": it isn’t a regular file (a named pipe, a folder or a device). Nothing was changed.";
    for (Way way : {Way::install, Way::remove}) {
        SCOPED_TRACE(nameOf(way));
        try {
            change(way, s);
            ADD_FAILURE() << "no error";
        } catch (const HookInstaller::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), sentence);
        }
    }
    auto report = Uninstaller::run(s.paths, noon, {}, s.dir / "autostart.desktop");
    EXPECT_EQ(report.lines.front(), "Couldn’t remove the hook: " + sentence);
}

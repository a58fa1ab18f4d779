// settings.json as users really keep it, through every way the app changes it: the user's
// content survives, a change with nothing of ours to do writes nothing, and a save never
// undoes what another program wrote meanwhile.

#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/ContainerHook.h"
#include "Setup/Notices.h"
#include "Setup/Uninstaller.h"
#include "Support/Text.h"
#include "System/CommandRunner.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/SmallDisk.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/TestTimeLimit.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <span>
#include <thread>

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
    std::string backupName() const {
        for (auto& name : Files::list(paths.configDir))
            if (name.starts_with("settings.backup-")) return name;
        return "";
    }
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

// Each program of ours that edits a settings file.
struct Writer {
    const char* name;
    const char* file; // in the sandbox
    void (*install)(const Sandbox&);
    void (*remove)(const Sandbox&);
    bool (*isInstalled)(const Sandbox&);
    std::string (*command)(const Sandbox&); // the command of our hook objects
    std::span<const std::string_view> events;
    bool (*isOwn)(std::string_view command);

    std::string path(const Sandbox& s) const { return s.dir / file; }
    std::string text(const Sandbox& s) const { return Files::read(path(s)).value_or(""); }
};

const Writer hookInstaller{
    "hook installer",
    "home/.claude/settings.json",
    [](const Sandbox& s) { HookInstaller::install(s.paths, s.source, true, std::nullopt, noon); },
    [](const Sandbox& s) { HookInstaller::remove(s.paths, noon); },
    [](const Sandbox& s) { return HookInstaller::isInstalled(s.paths); },
    [](const Sandbox& s) { return HookInstaller::command(s.paths); },
    HookInstaller::events,
    HookInstaller::isOwnCommand,
};

const Writer devContainerHook{
    "dev-container hook",
    "project/.claude/settings.local.json",
    [](const Sandbox& s) { ContainerHook::install(s.dir / "project"); },
    [](const Sandbox& s) { ContainerHook::remove(s.dir / "project"); },
    [](const Sandbox& s) { return ContainerHook::isInstalled(s.dir / "project"); },
    [](const Sandbox&) { return std::string(ContainerHook::command); },
    ContainerHook::events,
    [](std::string_view command) { return command == ContainerHook::command; },
};

const std::vector<const Writer*> writers = {&hookInstaller, &devContainerHook};

// `text` with every "OURS" replaced by `command`, as a JSON string.
std::string withOurs(std::string text, const std::string& command, std::string_view mark = "OURS") {
    const std::string quoted = Ordered(command).dump();
    for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), quoted);
    return text;
}
std::string withOurs(std::string text, const ClaudePaths& paths) {
    return withOurs(std::move(text), HookInstaller::command(paths));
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
Ordered usersPart(Ordered settings, const Writer& writer = hookInstaller) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return settings;
    bool removedAny = false;
    for (std::string_view event : writer.events) {
        auto entries = hooks->find(std::string(event));
        if (entries == hooks->end() || !entries->is_array()) continue;
        Ordered kept = Ordered::array();
        bool removed = false;
        for (Ordered entry : *entries) {
            if (entry.is_object() && entry.contains("hooks") && entry["hooks"].is_array()) {
                Ordered inner = Ordered::array();
                for (const Ordered& hook : entry["hooks"]) {
                    bool ours = hook.is_object() && hook.contains("command") && hook["command"].is_string() &&
                                writer.isOwn(hook["command"].get<std::string>());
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
// them, the file alone cannot tell them from ones install made.
Ordered withoutEmptyEvents(Ordered settings, const Writer& writer = hookInstaller) {
    auto hooks = settings.find("hooks");
    if (hooks == settings.end() || !hooks->is_object()) return settings;
    for (std::string_view event : writer.events) {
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
    // Install refuses the file: "hooks" (when empty) or this event of ours is of another type.
    std::optional<std::string> refusedFor = std::nullopt;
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
    {"the dev-container script's path in user commands, one beside ours",
     R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "cd x && sh .claude/tarrow/hook.sh --v"}]}],
        "PostToolUse": [{"matcher": "*", "hooks": [{"type": "command", "command": OURS},
        {"type": "command", "command": "sh \"${CLAUDE_PROJECT_DIR:-.}/.claude/tarrow/hook.sh\" --debug"}]}]}})",
     R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "cd x && sh .claude/tarrow/hook.sh --v"}]}],
        "PostToolUse": [{"matcher": "*", "hooks": [
        {"type": "command", "command": "sh \"${CLAUDE_PROJECT_DIR:-.}/.claude/tarrow/hook.sh\" --debug"}]}]}})"},
    {"nothing of ours, CRLF line ends", "{\r\n  \"model\": \"opus\",\r\n  \"hooks\": {\"Notification\": []}\r\n}\r\n",
     std::nullopt},
    {"nothing of ours, CRLF line ends, two-space layout",
     "{\r\n  \"model\": \"opus\",\r\n  \"hooks\": {\r\n    \"Notification\": []\r\n  }\r\n}\r\n", std::nullopt, true},
    // Shapes our hooks cannot go into without replacing the user's value.
    {"hooks a text", R"({"hooks": "keep-me", "model": "opus"})", std::nullopt, false, ""},
    {"one of our events an object", R"({"hooks": {"PreToolUse": {"matcher": "*"}, "Notification": []}})", std::nullopt,
     false, "PreToolUse"},
    {"one of our events a text", R"({"hooks": {"SessionEnd": "keep-me"}})", std::nullopt, false, "SessionEnd"},
};

// Expects `change` to fail with exactly `sentence`.
void expectFailure(const std::function<void()>& change, const std::string& sentence) {
    try {
        change();
        ADD_FAILURE() << "no error";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), sentence);
    }
}

// Expects `change` to refuse the file of a case as install refuses it.
void expectRefused(const std::function<void()>& change, const Case& c, const std::string& path) {
    expectFailure(change, HookInstaller::Failure::notHooks(path, *c.refusedFor).what());
}

// Expects install and remove by `w` to fail with exactly `sentence`, and the uninstaller to
// report it for the hook installer.
void expectBothRefused(const Writer& w, const Sandbox& s, const std::string& sentence) {
    expectFailure([&] { w.install(s); }, sentence);
    expectFailure([&] { w.remove(s); }, sentence);
    if (&w == &hookInstaller) {
        auto report = Uninstaller::run(s.paths, noon, {}, s.dir / "autostart.desktop");
        EXPECT_EQ(report.lines.front(), "Couldn’t remove the hook: " + sentence);
    }
}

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
            if (c.refusedFor && way == Way::install) {
                expectRefused([&] { change(way, s); }, c, s.settingsPath());
                EXPECT_EQ(s.text(), start);
                EXPECT_EQ(s.backups(), 0u);
                EXPECT_FALSE(Files::exists(HookInstaller::binary(s.paths))) << "the program copy waits for the edit";
                continue;
            }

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
                EXPECT_EQ(s.settings().dump(), users.dump());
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

TEST(HookSettingsEdit, TheDevContainerHookKeepsTheUsersContentAndANoOpWritesNothing) {
    const Writer& w = devContainerHook;
    for (const Case& c : cases) {
        for (bool installs : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (installs ? " / install" : " / remove"));
            Sandbox s;
            const std::string start = withOurs(c.start, w.command(s));
            s.dir.write(w.file, start);
            const Ordered users = usersPart(Ordered::parse(start), w);
            const bool oursBefore = users != Ordered::parse(start);
            const Stamp before = stampOf(w.path(s));
            if (c.refusedFor && installs) {
                expectRefused([&] { w.install(s); }, c, w.path(s));
                EXPECT_EQ(w.text(s), start);
                continue;
            }

            (installs ? w.install : w.remove)(s);

            const Ordered after = Ordered::parse(w.text(s));
            EXPECT_EQ(usersPart(after, w).dump(), (installs ? withoutEmptyEvents(users, w) : users).dump())
                << w.text(s);
            EXPECT_EQ(w.isInstalled(s), installs);
            if (!installs && !oursBefore) {
                EXPECT_EQ(w.text(s), start);
                EXPECT_TRUE(stampOf(w.path(s)) == before) << "rewritten with nothing to change";
            }
            if (installs) {
                const Stamp installed = stampOf(w.path(s));
                w.install(s);
                EXPECT_TRUE(stampOf(w.path(s)) == installed) << "installing again has nothing to change";
                w.remove(s);
                EXPECT_EQ(Ordered::parse(w.text(s)).dump(), users.dump());
                if (!oursBefore && c.keepsLayout) {
                    EXPECT_EQ(w.text(s), start);
                }
            }
        }
    }
}

TEST(HookSettingsEdit, ASecondWriterBetweenReadAndSaveKeepsBothChanges) {
    using Moment = HookInstaller::BetweenReadAndSave::Moment;
    // Claude Code saving its settings (a plug-in enabled) just after the app read them: whole,
    // by a rename, before or after the app's check; or in place, by an open that found the file
    // by its name just before the app's swap and writes it (truncates, then writes) just after,
    // once the app checked the file the swap took away. So also on a disk that can't swap two
    // files in one step (network and FUSE disks), where the app's swap takes steps, and a save by
    // rename can land between them: as the file read is taken away, or in the instant the name
    // has no file (a round trip wide on a network disk).
    using Step = HookInstaller::NoRenameExchange::Step;
    struct Save {
        const char* name;
        Moment moment;
        bool inPlaceAfterSwap;
        std::optional<Step> inSwap = std::nullopt; // saved at this step of the swap, read at `moment`
    };
    for (const Writer* w : writers) {
        for (const auto& [name, moment, inPlaceAfterSwap, inSwap] :
             {Save{"before the check", Moment::beforeCheck, false}, Save{"after the check", Moment::afterCheck, false},
              Save{"in place, opened before the swap", Moment::afterCheck, true},
              Save{"as the file read is taken away", Moment::afterCheck, false, Step::beforeTakingAway},
              Save{"while the name has no file", Moment::afterCheck, false, Step::takenAway}}) {
            for (auto [installs, exchanges] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
                if (inSwap && exchanges) continue; // a swap in one step has no steps
                SCOPED_TRACE(std::string(w->name) + (installs ? " / install / " : " / remove / ") + name +
                             (exchanges ? "" : " / no RENAME_EXCHANGE"));
                Sandbox s;
                s.dir.write(w->file, R"({"model": "opus"})");
                if (!installs) w->install(s);
                int writes = 0;
                Ordered theirs;
                const auto saveTheirs = [&] { ASSERT_FALSE(Files::writeAtomically(w->path(s), theirs.dump(2))); };
                bool saved = false;
                std::optional<HookInstaller::NoRenameExchange> disk;
                if (!exchanges)
                    disk.emplace([&](Step step) {
                        if (step == inSwap && !std::exchange(saved, true)) saveTheirs();
                    });
                std::thread inPlace;
                HookInstaller::BetweenReadAndSave between(
                    [&] {
                        if (writes++ > 0) return;
                        theirs = Ordered::parse(w->text(s));
                        theirs["enabledPlugins"] = {{"other@market", true}};
                        if (inSwap) return;
                        if (!inPlaceAfterSwap) {
                            saveTheirs();
                            return;
                        }
                        const int fd = ::open(w->path(s).c_str(), O_WRONLY | O_CLOEXEC);
                        ASSERT_GE(fd, 0);
                        const ino_t before = stampOf(w->path(s)).inode;
                        inPlace = std::thread([&s, w, fd, before, bytes = theirs.dump(2)] {
                            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                            struct stat now {};
                            while ((::stat(w->path(s).c_str(), &now) != 0 || now.st_ino == before) &&
                                   std::chrono::steady_clock::now() < until)
                                std::this_thread::sleep_for(std::chrono::microseconds(100));
                            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // past the app's check
                            EXPECT_EQ(::ftruncate(fd, 0), 0);
                            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                            ::close(fd);
                        });
                    },
                    moment);
                try {
                    (installs ? w->install : w->remove)(s);
                } catch (const HookInstaller::Failure& failure) {
                    ADD_FAILURE() << failure.what();
                }
                if (inPlace.joinable()) inPlace.join();
                if (inPlaceAfterSwap) EXPECT_GE(writes, 2) << "the edit was made again on the new file";
                else EXPECT_EQ(writes, 2) << "the edit was made again on the new file";
                const Ordered after = Ordered::parse(w->text(s));
                EXPECT_TRUE(after.contains("enabledPlugins") && after["enabledPlugins"].value("other@market", false))
                    << "the other writer's change survived";
                EXPECT_EQ(after["model"], "opus");
                EXPECT_EQ(w->isInstalled(s), installs) << "and ours too";
                for (auto& file : Files::list(Files::parent(w->path(s)))) EXPECT_FALSE(file.ends_with(".tmp")) << file;
            }
        }
    }
}

// What an install that another program's saves overtook told: its failure, the sentences told
// where a save is kept (the dev-container hook's `keptAside`, the hook installer's notices),
// and the files kept aside beside the settings.
struct KeptAside {
    std::optional<std::string> failure;
    std::vector<std::string> told;
    std::vector<std::string> kept;

    // One save kept aside, holding `key`, with the user told where, once, and refused so.
    void expectOneKept(const std::string& settings, const char* key) const {
        ASSERT_EQ(kept.size(), 1u) << "one save kept aside";
        EXPECT_TRUE(Ordered::parse(Files::read(kept[0]).value_or("{}")).contains(key));
        const std::string sentence = HookInstaller::Failure::savedAside(settings, kept[0]).what();
        EXPECT_EQ(failure, sentence);
        EXPECT_EQ(told, std::vector<std::string>{sentence});
    }
};
KeptAside installKeepingAside(const Writer& w, const Sandbox& s) {
    KeptAside outcome;
    try {
        if (&w == &devContainerHook)
            ContainerHook::install(s.dir / "project", std::nullopt,
                                   [&](const std::string& sentence) { outcome.told.push_back(sentence); });
        else w.install(s);
    } catch (const HookInstaller::Failure& refused) {
        outcome.failure = refused.what();
    }
    if (&w == &hookInstaller)
        for (const Notices::Notice& notice : Notices::read(s.paths)) outcome.told.push_back(notice.text);
    const std::string folder = Files::parent(w.path(s));
    for (const std::string& name : Files::list(folder)) {
        if (name.find(".kept") != std::string::npos) outcome.kept.push_back(Files::join(folder, name));
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
    return outcome;
}

// A program that saves through one handle (Python's `open(f, "r+")`: read, seek back, truncate,
// write) whose open found the file just before the swap, and then, saving again, found ours:
// its first save goes back to the name, its second lands in ours as that comes out. The file
// taken away last holds the first save, which no other file has: it is kept aside beside the
// settings, by a path anyone can open, and the user told where; never removed. So also when
// the first save is still being written as the edit looks at the file to put it back, and
// whole by the time it is back: what the file holds then is that save, not a second one made
// at the name, which would keep the file holding the second from its place.
TEST(HookSettingsEdit, ASaveThroughOneHandleIsNeverRemoved) {
    using Moment = HookInstaller::BetweenReadAndSave::Moment;
    for (const Writer* w : writers) {
        for (bool wholeWhenLookedAt : {true, false}) {
            SCOPED_TRACE(std::string(w->name) +
                         (wholeWhenLookedAt ? " / first save whole" : " / first save still being written"));
            Sandbox s;
            s.dir.write(w->file, R"({"model": "opus"})");
            const auto openAtName = [&] {
                const int fd = ::open(w->path(s).c_str(), O_RDWR | O_CLOEXEC);
                EXPECT_GE(fd, 0);
                return fd;
            };
            // Reads through `fd`, adds `key` and truncates: the save begun, its bytes to write.
            const auto begin = [](int fd, const char* key) {
                char buffer[65536];
                const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
                Ordered theirs = Ordered::parse(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(n, 0))));
                theirs[key] = true;
                EXPECT_EQ(::ftruncate(fd, 0), 0);
                return theirs.dump(2);
            };
            const auto finish = [](int fd, const std::string& bytes) {
                EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
                ::close(fd);
            };
            int first = -1, second = -1;
            std::string firstBytes;
            HookInstaller::BetweenReadAndSave opened(
                [&] {
                    if (first >= 0) return;
                    first = openAtName(); // the file read, which the swap takes away
                    firstBytes = begin(first, "first");
                    if (wholeWhenLookedAt) finish(first, firstBytes);
                },
                Moment::afterCheck);
            int putBacks = 0;
            HookInstaller::BetweenReadAndSave puttingBack(
                [&] {
                    if (putBacks++ > 0) return;
                    if (!wholeWhenLookedAt) finish(first, firstBytes);
                    second = openAtName(); // ours
                },
                Moment::beforePutBack);
            const KeptAside outcome = installKeepingAside(*w, s);
            ASSERT_GE(second, 0) << "the file taken away never went back";
            finish(second, begin(second, "second"));
            const Ordered atName = Ordered::parse(w->text(s));
            EXPECT_TRUE(atName.contains("second")) << "the newest save at the name: " << w->text(s);
            EXPECT_FALSE(atName.contains("first"));
            EXPECT_TRUE(w->isInstalled(s)) << "ours, which the second save was made on";
            outcome.expectOneKept(w->path(s), "first");
        }
    }
}

// On a disk that can't swap two files in one step, a save that takes the name in the instant it
// has none, as another program's save goes back to it, stands there; the one going back is kept
// aside, never removed, and the user told where.
TEST(HookSettingsEdit, ASaveTakingTheEmptyNameKeepsTheOneGoingBackAside) {
    using Step = HookInstaller::NoRenameExchange::Step;
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        s.dir.write(w->file, R"({"model": "opus"})");
        // Saves by rename, each adding its key to what the name held as it began.
        const auto begin = [&](const char* key) {
            Ordered theirs = Ordered::parse(w->text(s));
            theirs[key] = true;
            return theirs.dump(2);
        };
        const auto save = [&](const std::string& bytes) { ASSERT_FALSE(Files::writeAtomically(w->path(s), bytes)); };
        int steps = 0;
        std::string later;
        HookInstaller::NoRenameExchange disk([&](Step step) {
            ++steps;
            if (steps == 1) {
                EXPECT_EQ(step, Step::beforeTakingAway);
                save(begin("first")); // taken away with the file read, and going back
            } else if (steps == 3) {
                EXPECT_EQ(step, Step::beforeTakingAway);
                later = begin("second"); // made on ours
            } else if (steps == 4) {
                EXPECT_EQ(step, Step::takenAway);
                save(later); // in the instant the first is going back
            }
        });
        const KeptAside outcome = installKeepingAside(*w, s);
        EXPECT_EQ(steps, 4) << "a swap and a put-back, each in two steps";
        const Ordered atName = Ordered::parse(w->text(s));
        EXPECT_TRUE(atName.contains("second")) << w->text(s);
        EXPECT_TRUE(w->isInstalled(s)) << "ours, which the second save was made on";
        outcome.expectOneKept(w->path(s), "first");
    }
}

TEST(HookSettingsEdit, AFastWriterLosesNoSave) {
    // Another program saving every millisecond or two, each save adding one key to what it
    // read, while the app installs and removes: every key it added must still be there.
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        s.dir.write(w->file, R"({"model": "opus"})");
        std::atomic<bool> stop{false};
        std::atomic<int> saves{0};
        std::thread other([&] {
            while (!stop) {
                auto text = Files::read(w->path(s));
                auto theirs = text ? HookInstaller::parseSettings(*text) : std::nullopt;
                if (!theirs) continue;
                (*theirs)["saved"][std::to_string(saves.load())] = true;
                if (!Files::writeAtomically(w->path(s), theirs->dump(2))) ++saves;
                std::this_thread::sleep_for(std::chrono::microseconds(1000 + saves % 1000));
            }
        });
        for (int round = 0; round < 100; ++round) {
            try {
                (round % 2 == 0 ? w->install : w->remove)(s);
            } catch (const HookInstaller::Failure&) {
                // "kept changing": nothing was saved, which loses nothing
            }
        }
        stop = true;
        other.join();
        const Ordered after = Ordered::parse(w->text(s));
        int lost = 0;
        for (int save = 0; save < saves; ++save) lost += !after["saved"].contains(std::to_string(save));
        EXPECT_EQ(lost, 0) << "of " << saves << " saves";
    }
}

TEST(HookSettingsEdit, AnInPlaceWriterLosesNoSave) {
    // Another program saving in place, each save adding one key to what it read, while the app
    // installs and removes: as Python's `with open(f, "w") as fp: json.dump(d, fp)` does (truncate
    // and write at once), and with a pause between the two (3 to 40 ms: longer than the app's own
    // save here, however loaded the machine). Every key it added must still be there: an edit
    // that took the emptied file for {} would replace it, and the save would land in the old file.
    // So also on a disk whose clock runs 3 s behind this computer's (a network disk's server):
    // a file emptied just now is dated 3 s back there.
    struct Case {
        bool pauses;
        double diskBehind;
    };
    for (const Writer* w : writers) {
        for (const auto [pauses, diskBehind] : {Case{false, 0}, Case{true, 0}, Case{true, 3}}) {
            const std::string shape = std::string(pauses ? "pausing writer" : "open-write writer") +
                                      (diskBehind > 0 ? ", disk's clock 3 s behind" : "");
            SCOPED_TRACE(std::string(w->name) + " / " + shape);
            const HookInstaller::DiskClockBehind clock(diskBehind);
            Sandbox s;
            s.dir.write(w->file, R"({"model": "opus"})");
            std::atomic<bool> stop{false};
            std::atomic<int> saves{0};
            std::thread other([&] {
                unsigned pause = 3000;
                while (!stop) {
                    auto text = Files::read(w->path(s));
                    auto theirs = text ? HookInstaller::parseSettings(*text) : std::nullopt;
                    ASSERT_TRUE(theirs) << "the file as read: " << text.value_or("(none)");
                    (*theirs)["saved"][std::to_string(saves.load())] = true;
                    const std::string bytes = theirs->dump(2);
                    const int fd = ::open(w->path(s).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    ASSERT_GE(fd, 0);
                    if (pauses)
                        std::this_thread::sleep_for(std::chrono::microseconds(pause = 3000 + (pause * 7) % 37000));
                    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                    ::close(fd);
                    ++saves;
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
            int edits = 0, refused = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (std::chrono::steady_clock::now() < until) {
                try {
                    (edits++ % 2 == 0 ? w->install : w->remove)(s);
                } catch (const HookInstaller::Failure&) {
                    ++refused; // caught mid-save, or "kept changing": nothing was saved, which loses nothing
                }
            }
            stop = true;
            other.join();
            const Ordered after = Ordered::parse(w->text(s));
            const Ordered saved = after.value("saved", Ordered::object()); // none: every save lost
            int lost = 0;
            for (int save = 0; save < saves; ++save) lost += !saved.contains(std::to_string(save));
            std::cout << w->name << ", " << shape << ": " << lost << " of " << saves << " saves lost over " << edits
                      << " edits (" << refused << " refused)\n";
            EXPECT_EQ(lost, 0) << "of " << saves << " saves";
        }
    }
}

TEST(HookSettingsEdit, AFileThatKeepsChangingIsLeftToTheOtherWriter) {
    Sandbox s;
    s.writeSettings(R"({"model": "opus"})");
    // An earlier release's program copy, which a refused install must leave working.
    HookInstaller::install(s.paths, s.source, false, std::string("1.0"), noon);
    s.writeSettings(R"({"model": "opus"})");
    const std::string newer = s.dir.write("app2/tarrow-hook", "#!/bin/sh\nexit 0\n");
    ::chmod(newer.c_str(), 0755);
    int writes = 0;
    HookInstaller::BetweenReadAndSave between([&] {
        ASSERT_FALSE(Files::writeAtomically(s.settingsPath(), R"({"round": )" + std::to_string(++writes) + "}"));
    });
    try {
        HookInstaller::install(s.paths, newer, true, std::string("2.0"), noon);
        ADD_FAILURE() << "no error";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Couldn’t save " + s.settingsPath() +
                                                   ": another program kept changing it at the same time. Nothing "
                                                   "was changed; try again.");
    }
    EXPECT_EQ(s.text(), R"({"round": )" + std::to_string(writes) + "}");
    EXPECT_GT(writes, 1);
    EXPECT_EQ(s.backups(), 0u) << "no copy of a file that was not changed";
    for (auto& name : Files::list(s.paths.configDir)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    EXPECT_EQ(Files::read(HookInstaller::binary(s.paths)), "#!/bin/sh\n") << "the program copy as it was";
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "1.0");
    EXPECT_EQ(Files::list(s.paths.hookDir()).size(), 2u) << "no temporary left behind";
}

TEST(HookSettingsEdit, AReadOnlyFileIsNeverReplaced) {
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        s.dir.write(w->file, R"({"model": "opus"})");
        ::chmod(w->path(s).c_str(), 0444);
        const Stamp before = stampOf(w->path(s));
        try {
            w->install(s);
            ADD_FAILURE() << "no error";
        } catch (const HookInstaller::Failure& failure) {
            EXPECT_EQ(failure.kind(), HookInstaller::Failure::Kind::unwritable);
            EXPECT_EQ(std::string(failure.what()), "Couldn’t save " + w->path(s) +
                                                       ": the file is read-only. Nothing was changed; make it "
                                                       "writable and try again.");
        }
        EXPECT_EQ(w->text(s), R"({"model": "opus"})");
        EXPECT_TRUE(stampOf(w->path(s)) == before);
        EXPECT_EQ(s.backups(), 0u);
        EXPECT_FALSE(Files::exists(HookInstaller::binary(s.paths))) << "the program copy waits for the edit";
        EXPECT_NO_THROW(w->remove(s)) << "nothing of ours to take out";
    }
}

TEST(HookSettingsEdit, AFifoIsSaidNotToBeARegularFile) {
    // Refused without being opened: an open may wait for a writer, or set a device going.
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        Files::makeDirectories(Files::parent(w->path(s)));
        ASSERT_EQ(::mkfifo(w->path(s).c_str(), 0600), 0);
        const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(opens, 0);
        ASSERT_GE(::inotify_add_watch(opens, w->path(s).c_str(), IN_OPEN), 0);
        const std::string sentence = "Couldn’t read " + w->path(s) +
                                     ": it isn’t a regular file (a named pipe, a folder or a device). Nothing was "
                                     "changed.";
        expectFailure([&] { w->install(s); }, sentence);
        expectFailure([&] { w->remove(s); }, sentence);
        EXPECT_FALSE(w->isInstalled(s));
        if (w == &hookInstaller) {
            EXPECT_EQ(HookInstaller::checkSettings(s.paths).state, HookInstaller::SettingsCheck::State::unreadable);
        }
        char events[4096];
        EXPECT_LT(::read(opens, events, sizeof events), 0) << "the FIFO was opened";
        ::close(opens);
        expectBothRefused(*w, s, sentence);
    }
}

TEST(HookSettingsEdit, ASettingsFileNeverGrowsPastWhatTheAppReads) {
    const auto padded = [](size_t size) {
        const std::string head = R"({"pad": ")";
        return head + std::string(size - head.size() - 2, 'x') + "\"}";
    };
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        // 100 bytes under the limit: our entries would push it over.
        Sandbox s;
        const std::string nearly = padded(HookInstaller::maxSettingsBytes - 100);
        s.dir.write(w->file, nearly);
        expectFailure([&] { w->install(s); }, "Couldn’t save " + w->path(s) +
                                                  ": with the hook it would be larger than 4 MB, more than Tarrow "
                                                  "can read back. Nothing was changed.");
        EXPECT_TRUE(w->text(s) == nearly);
        EXPECT_FALSE(Files::exists(HookInstaller::binary(s.paths)));

        // Over the limit: said so, not "may not be valid JSON".
        Sandbox over;
        over.dir.write(w->file, padded(HookInstaller::maxSettingsBytes + 1));
        const std::string sentence = "Couldn’t read " + w->path(over) +
                                     ": it’s larger than 4 MB, more than a settings file holds. Nothing was changed.";
        expectBothRefused(*w, over, sentence);
    }
}

TEST(HookSettingsEditAsRoot, AnotherUsersFileKeepsItsOwner) {
    // Run as root (an administrator's shell, a container), the saved file must stay the user's.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    const uid_t user = 4321;
    const gid_t group = 4322;
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        s.dir.write(w->file, R"({"model": "opus"})");
        ASSERT_EQ(::chown(w->path(s).c_str(), user, group), 0);
        ASSERT_EQ(::chmod(w->path(s).c_str(), 0600), 0);
        if (w == &devContainerHook) {
            // In a folder the container can write, the file of the container's user is read (the
            // hook in it is there) but left to them: saved by the app it would become the app's
            // user's, or, run as root, be written by root in a folder another user controls.
            const std::string sentence = "Couldn’t save " + w->path(s) +
                                         ": it belongs to the user with ID 4321, and saved by you it would become "
                                         "yours. Nothing was changed.";
            expectFailure([&] { w->install(s); }, sentence);
            EXPECT_EQ(w->text(s), R"({"model": "opus"})");
            EXPECT_FALSE(w->isInstalled(s));
            ASSERT_EQ(::chown(w->path(s).c_str(), 0, 0), 0);
            w->install(s);
            ASSERT_EQ(::chown(w->path(s).c_str(), user, group), 0);
            const std::string installed = w->text(s);
            EXPECT_TRUE(w->isInstalled(s)) << "another user's valid file read as installed";
            expectFailure([&] { w->remove(s); }, sentence);
            EXPECT_EQ(w->text(s), installed);
            EXPECT_NO_THROW(w->install(s)) << "nothing to change";
            EXPECT_EQ(w->text(s), installed);
            continue;
        }
        w->install(s);
        EXPECT_TRUE(w->isInstalled(s));
        for (const std::string& path : {w->path(s), s.paths.configDir + "/" + s.backupName()}) {
            SCOPED_TRACE(path);
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, user);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

// A process that runs while the object lives: a run still going, by its pid.
struct Running {
    pid_t pid = ::fork();
    Running() {
        if (pid == 0)
            for (;;) ::pause();
    }
    ~Running() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(HookSettingsEdit, WhatAKilledEditLeftIsTidiedAtTheNextOne) {
    // A process that has ended, as an edit killed half-way leaves its pid.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    const Running running;
    ASSERT_GT(running.pid, 0);
    const auto age = [](const std::string& path, int seconds) {
        const timespec then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), then, AT_SYMLINK_NOFOLLOW), 0);
    };
    // At the next edit, whatever it changes: nothing, when the hook is there already.
    for (const Writer* w : writers)
        for (bool changes : {true, false}) {
            SCOPED_TRACE(std::string(w->name) + (changes ? " / changing the file" : " / changing nothing"));
            Sandbox s;
            const std::string file = s.dir.write(w->file, R"({"model": "opus"})");
            if (!changes) w->install(s);
            const Stamp installed = stampOf(file);
            const std::string mine = std::to_string(::getpid());
            const std::string left =
                s.dir.write(std::string(w->file) + ".tarrow-" + std::to_string(ended) + "-3.tmp", "{");
            const std::string old = s.dir.write(std::string(w->file) + ".tarrow-" + mine + "-900.tmp", "{");
            age(old, 3600);
            const std::string live = s.dir.write(std::string(w->file) + ".tarrow-" + mine + "-901.tmp", "{");
            // The file a swap in steps still going takes aside.
            const std::string aside = s.dir.write(std::string(w->file) + ".tarrow-" + mine + "-902.taken.json", "{}");
            age(aside, 3600);
            // The script dates its new file back, to just after the file it read.
            const std::string scripts =
                s.dir.write(std::string(w->file) + ".tarrow-" + std::to_string(running.pid) + ".tmp", "{");
            age(scripts, 86'400);
            const std::string usersOwn = s.dir.write(std::string(w->file) + ".tarrow-notes.tmp", "mine");
            age(usersOwn, 3600);
            w->install(s);
            if (!changes) {
                EXPECT_TRUE(stampOf(file) == installed) << "nothing to change";
            }
            EXPECT_FALSE(Files::exists(left));
            EXPECT_TRUE(Files::exists(old)) << "an edit still running, whatever its date";
            EXPECT_TRUE(Files::exists(live)) << "an edit still running";
            EXPECT_TRUE(Files::exists(aside)) << "an edit still running";
            EXPECT_TRUE(Files::exists(scripts)) << "a run of the script still going, whatever its date";
            EXPECT_TRUE(Files::exists(usersOwn)) << "not a name of ours";
        }
    // The hook folder: program copies and version files a killed install left half-written.
    Sandbox s;
    const std::string program = s.dir.write("home/.local/share/Tarrow/hook/tarrow-hook.tmp-12345", "#!");
    age(program, 3600);
    const std::string version = s.dir.write("home/.local/share/Tarrow/hook/version.tmp-678", "1.");
    age(version, 3600);
    const std::string writing = s.dir.write("home/.local/share/Tarrow/hook/version.tmp-679", "1.");
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    EXPECT_FALSE(Files::exists(program));
    EXPECT_FALSE(Files::exists(version));
    EXPECT_TRUE(Files::exists(writing)) << "another copy of the app may be writing it";

    // At start too, with no edit to make.
    Sandbox start;
    const std::string startLeft =
        start.dir.write(std::string(hookInstaller.file) + ".tarrow-" + std::to_string(ended) + "-4.tmp", "{");
    HookInstaller::refreshProgram(start.paths, start.source, std::nullopt);
    EXPECT_FALSE(Files::exists(startLeft));

    // What killed runs of the plug-in's status-line script left, at start: its new files and the
    // connector folder's temporaries go; the user's file it took aside goes back where no
    // settings file is (also under the name earlier versions gave it), and is never removed.
    for (const char* takenName : {".taken.json", "-taken.tmp"}) {
        SCOPED_TRACE(takenName);
        Sandbox script;
        const std::string users = "{\n  \"model\": \"opus\"\n}\n";
        const std::string besideSettings = "home/.claude/settings.json.tarrow-" + std::to_string(ended);
        const std::string taken = script.dir.write(besideSettings + takenName, users);
        const std::string newFile = script.dir.write(besideSettings + ".tmp", "{");
        const std::string connector = "home/.local/share/Tarrow/connector/";
        const std::string read = script.dir.write(connector + ".settings." + std::to_string(ended) + ".tmp", "{");
        const std::string saved = script.dir.write(connector + ".statusline." + std::to_string(ended) + ".tmp", "{");
        const std::string written = script.dir.write(connector + ".written." + std::to_string(ended) + ".tmp", "{");
        const std::string reading =
            script.dir.write(connector + ".settings." + std::to_string(running.pid) + ".tmp", "{");
        const std::string fresh =
            script.dir.write("home/.claude/settings.json.tarrow-" + std::to_string(running.pid) + ".tmp", "{");
        age(fresh, 86'400);
        std::vector<std::string> kept;
        HookInstaller::refreshProgram(script.paths, script.source, std::nullopt, &kept);
        EXPECT_EQ(script.text(), users) << "put back";
        EXPECT_FALSE(Files::exists(taken));
        EXPECT_FALSE(Files::exists(newFile));
        EXPECT_FALSE(Files::exists(read));
        EXPECT_FALSE(Files::exists(saved));
        EXPECT_FALSE(Files::exists(written));
        EXPECT_TRUE(Files::exists(reading)) << "a run still going";
        EXPECT_TRUE(Files::exists(fresh)) << "a run still going, whatever the date of its new file";
        EXPECT_TRUE(kept.empty());

        // Dated after the settings file there (saved from an older copy, say), the taken file
        // stays where it is.
        const std::string second = script.dir.write(besideSettings + takenName, "{}");
        HookInstaller::refreshProgram(script.paths, script.source, std::nullopt, &kept);
        EXPECT_EQ(Files::read(second), "{}");
        EXPECT_EQ(script.text(), users);
        EXPECT_TRUE(kept.empty());

        // Beside a settings file saved since, it would come back whenever the user deleted that
        // one: it is kept under a name nothing puts back, and the start says where.
        age(second, 3600);
        HookInstaller::refreshProgram(script.paths, script.source, std::nullopt, &kept);
        EXPECT_FALSE(Files::exists(second));
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0], script.settingsPath() + ".tarrow-" + std::to_string(ended) + ".kept.json");
        EXPECT_EQ(Files::read(kept[0]), "{}");
        EXPECT_EQ(script.text(), users);
        ASSERT_EQ(::unlink(script.settingsPath().c_str()), 0);
        HookInstaller::refreshProgram(script.paths, script.source, std::nullopt);
        EXPECT_FALSE(Files::exists(script.settingsPath())) << "the user's deletion stands";
        EXPECT_EQ(Files::read(kept[0]), "{}");
    }
}

// On a disk that can't swap two files in one step, the edit's swap leaves the name without a
// file for an instant, the user's file taken aside under a name of its own: killed then, the
// next edit puts that file back and makes its change on it.
TEST(HookSettingsEdit, AnEditKilledWhileTheNameHasNoFileLeavesTheFileToComeBack) {
    using Step = HookInstaller::NoRenameExchange::Step;
    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        s.dir.write(w->file, R"({"model": "opus"})");
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t edit = ::fork();
        if (edit == 0) {
            const HookInstaller::NoRenameExchange disk([&](Step step) {
                if (step != Step::takenAway) return;
                const char byte = 1;
                if (::write(ready[1], &byte, 1) == 1)
                    for (;;) ::pause();
            });
            try {
                w->install(s);
            } catch (...) {
            }
            ::_exit(1);
        }
        ASSERT_GT(edit, 0);
        ::close(ready[1]);
        char byte = 0;
        const bool reached = ::read(ready[0], &byte, 1) == 1; // none when the edit ended without
        ::close(ready[0]);
        ::kill(edit, SIGKILL);
        ::waitpid(edit, nullptr, 0);
        ASSERT_TRUE(reached) << "the edit never left the name without a file";
        EXPECT_FALSE(Files::exists(w->path(s))) << "killed while the name had no file";

        w->install(s);
        EXPECT_EQ(Ordered::parse(w->text(s))["model"], "opus") << w->text(s);
        EXPECT_TRUE(w->isInstalled(s));
        for (const std::string& name : Files::list(Files::parent(w->path(s))))
            EXPECT_EQ(name.find(".tarrow-"), std::string::npos) << name;
    }
}

// Another program saving in place (truncate, then write) leaves the file empty or half-written
// for a moment; an edit that reads it then must not take that for the file, nor save over it.
TEST(HookSettingsEdit, ASaveInPlaceCaughtHalfWayIsLeftToTheOtherProgram) {
    for (const Writer* w : writers) {
        for (bool half : {false, true}) {
            for (bool beforeTheEdit : {false, true}) {
                SCOPED_TRACE(std::string(w->name) + (half ? " / caught half-written" : " / caught empty") +
                             (beforeTheEdit ? " / cut before the edit began" : ""));
                Sandbox s;
                s.dir.write(w->file, R"({"model": "opus"})");
                const std::string theirs =
                    "{\n  \"model\": \"opus\",\n  \"enabledPlugins\": {\"other@market\": true}\n}\n";
                const size_t cut = half ? theirs.size() / 2 : 0;
                int fd = -1;
                const auto cutTheirs = [&] {
                    if (fd >= 0) return;
                    fd = ::open(w->path(s).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(::write(fd, theirs.data(), cut), static_cast<ssize_t>(cut));
                };
                // The other program truncates the file just before the edit reads it, or just before
                // the edit begins, and ends its save after the edit.
                if (beforeTheEdit) cutTheirs();
                HookInstaller::BetweenReadAndSave between(cutTheirs,
                                                          HookInstaller::BetweenReadAndSave::Moment::beforeRead);
                // Caught as it was when the edit began, a half-written file can't be told from one
                // the user left so; a file of zero bytes is never taken for settings this soon.
                const bool asItWas = beforeTheEdit && half;
                expectFailure([&] { w->install(s); },
                              asItWas
                                  ? "Couldn’t read " + w->path(s) + ". It may not be valid JSON; nothing was changed."
                                  : "Couldn’t read " + w->path(s) +
                                        ": another program was saving it at that moment. Nothing was "
                                        "changed; try again.");
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, theirs.data() + cut, theirs.size() - cut),
                          static_cast<ssize_t>(theirs.size() - cut));
                ::close(fd);
                EXPECT_EQ(w->text(s), theirs) << "their save is the file";
                EXPECT_FALSE(w->isInstalled(s));
                EXPECT_EQ(s.backups(), 0u);
                for (auto& name : Files::list(Files::parent(w->path(s)))) EXPECT_FALSE(name.ends_with(".tmp")) << name;
                EXPECT_FALSE(Files::exists(ContainerHook::dir(s.dir / "project"))) << "no scripts without the hook";
            }
        }
    }
}

TEST(HookSettingsEdit, ALinkToNoFileIsLeftAsItIs) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "links in a circle" : "a link to a missing file");
        Sandbox s;
        Files::makeDirectories(s.paths.configDir);
        const std::string target = loop ? s.settingsPath() : s.dir / "dotfiles/claude/settings.json";
        ASSERT_EQ(::symlink(target.c_str(), s.settingsPath().c_str()), 0);
        expectFailure([&] { hookInstaller.install(s); },
                      "Couldn’t read " + s.settingsPath() +
                          ": it’s a link to a file that doesn’t exist (or links that go round in a circle). "
                          "Nothing was changed.");
        EXPECT_NO_THROW(hookInstaller.remove(s)) << "nothing of ours to take out";
        EXPECT_FALSE(Files::exists(s.dir / "dotfiles")) << "nothing made where the link leads";
        EXPECT_TRUE(Files::linkInfo(s.settingsPath())->isSymlink);
        EXPECT_FALSE(Files::exists(HookInstaller::binary(s.paths))) << "the program copy waits for the edit";
    }
}

// A file root made in the user's folder (one `sudo claude`): renamed over by the user it would
// become theirs, with whatever root kept in it.
TEST(HookSettingsEditAsRoot, RootsFileInTheUsersFolderIsLeftToRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make root's file in another user's folder";
    const uid_t user = 4242;
    for (const Writer* w : writers) {
        for (mode_t mode : {0644, 0666, 0600}) {
            SCOPED_TRACE(std::string(w->name) + " / 0" + std::to_string(mode >> 6) + std::to_string((mode >> 3) & 7) +
                         std::to_string(mode & 7));
            Sandbox s;
            const std::string path = s.dir.write(w->file, R"({"model": "opus"})");
            ASSERT_EQ(::chmod(s.dir.path().c_str(), 0755), 0);
            for (const std::string& folder :
                 {s.paths.home, s.paths.configDir, s.dir / "project", s.dir / "project/.claude"}) {
                Files::makeDirectories(folder);
                ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
            }
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            // The edit as the user, in a child that reports what it said.
            int pipeEnds[2];
            ASSERT_EQ(::pipe(pipeEnds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipeEnds[0]);
                std::string said = "no error";
                if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) said = "not the user";
                else try {
                        w->install(s);
                    } catch (const std::exception& failure) {
                        said = failure.what();
                    }
                [[maybe_unused]] auto written = ::write(pipeEnds[1], said.data(), said.size());
                ::_exit(0);
            }
            ::close(pipeEnds[1]);
            std::string said;
            char buffer[4096];
            for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                said.append(buffer, static_cast<size_t>(n));
            ::close(pipeEnds[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            // One the user may not even read is said to be so, not to be invalid.
            EXPECT_EQ(said, mode == 0600
                                ? "Couldn’t read " + path + ": " + std::strerror(EACCES) + ". Nothing was changed."
                                : "Couldn’t save " + path +
                                      ": it belongs to root, and saved by you it would become yours. Nothing "
                                      "was changed.");
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, 0u) << "still root's";
            EXPECT_EQ(w->text(s), R"({"model": "opus"})");
            for (auto& name : Files::list(Files::parent(path))) EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
}

// A file the system will not let be replaced (immutable, on a read-only mount, a mount point)
// is said to be so, in the system's words.
TEST(HookSettingsEditAsRoot, ASaveTheSystemRefusesSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file immutable";
    // A new file that cannot be written: a full disk, a read-only one.
    for (const Writer* w : writers) {
        for (int error : {ENOSPC, EROFS}) {
            SCOPED_TRACE(std::string(w->name) + " / " + std::strerror(error));
            Sandbox s;
            const std::string path = w->path(s);
            Files::makeDirectories(Files::parent(path));
            const SmallDisk disk(64 << 10, Files::parent(path));
            if (!disk.mounted()) continue; // mounting needs root, which the immutable flag needs too
            s.dir.write(w->file, R"({"model": "opus"})");
            w->install(s);
            const std::string installed = w->text(s);
            if (error == ENOSPC) {
                const std::string block(4096, 'x');
                const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                ASSERT_GE(fd, 0);
                while (::write(fd, block.data(), block.size()) > 0) {
                }
                ::close(fd);
            } else {
                ASSERT_TRUE(disk.makeReadOnly());
            }
            expectFailure([&] { w->remove(s); }, "Couldn’t save " + path + ": " + std::strerror(error) + ".");
            EXPECT_EQ(w->text(s), installed);
            for (auto& name : Files::list(disk.path())) EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }

    for (const Writer* w : writers) {
        SCOPED_TRACE(w->name);
        Sandbox s;
        const std::string path = s.dir.write(w->file, R"({"model": "opus"})");
        const auto immutable = [&](bool on) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            if (fd >= 0) ::close(fd);
            return done;
        };
        if (!immutable(true)) GTEST_SKIP() << "the file system keeps no immutable flag";
        try {
            w->install(s);
            ADD_FAILURE() << "no error";
        } catch (const HookInstaller::Failure& failure) {
            EXPECT_EQ(std::string(failure.what()), "Couldn’t save " + path + ": " + std::strerror(EPERM) + ".");
        }
        EXPECT_TRUE(immutable(false));
        EXPECT_EQ(w->text(s), R"({"model": "opus"})");
        for (auto& name : Files::list(Files::parent(path))) EXPECT_FALSE(name.ends_with(".tmp")) << name;
    }
}

// The companion plug-in's status-line script edits the same file from every session start
// (and from the app, to put the user's own status line back): run as Claude Code runs it.

namespace {

const std::string pluginScripts =
    Files::realPath(sourceTreePath("Resources/connector/plugins/quenby-tarrow-connector/scripts")).value_or("");
// The tools the script may use, as a session's environment has them.
const std::vector<std::string> systemTools = {"/usr/bin", "/bin"};

struct StatusLineSandbox : Sandbox {
    std::string connector = paths.supportDir + "/connector";

    // The script run as the app runs it; with `pidFile`, its process id is written there first.
    CommandRunner::Result run(std::string_view mode, const std::vector<std::string>& tools = systemTools,
                              const std::string& pidFile = "") const {
        std::vector<std::string> arguments = {pluginScripts + "/statusline-setting.sh", std::string(mode),
                                              settingsPath(), connector};
        if (!pidFile.empty())
            arguments.insert(arguments.begin(), {"-c", "echo $$ >\"$0\"; exec /bin/sh \"$@\"", pidFile});
        return CommandRunner::run("/bin/sh", arguments, TestTimeLimit::programSeconds, tools);
    }
    bool exists() const { return Files::linkInfo(settingsPath()).has_value(); }
    bool wrapped() const {
        const Ordered settings = Ordered::parse(text(), nullptr, false);
        return settings.is_object() && settings.contains("statusLine") && settings["statusLine"].is_object() &&
               settings["statusLine"].value("command", "").find(pluginScripts) != std::string::npos;
    }
    // The copies of the user's own line the connector folder keeps (one a settings file).
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        for (const std::string& name : Files::list(connector))
            if (name.starts_with("statusline") && name.ends_with(".json")) found.push_back(connector + "/" + name);
        return found;
    }
    // Temporary files the script left in the settings or the connector folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const std::string& folder : {paths.configDir, connector})
            for (const std::string& name : Files::list(folder))
                if (name.find(".tmp") != std::string::npos) found.push_back(name);
        return found;
    }
};

// `settings` without its "statusLine".
Ordered withoutStatusLine(Ordered settings) {
    settings.erase("statusLine");
    return settings;
}

// Where a stand-in for awk runs the real one and then, on its `call`-th run only, runs
// `after`. The script's first awk parses what it read and its second checks the file before
// the save, so `after` lands between its read and its check (1) or its check and its save (2).
std::vector<std::string> awkThen(const TempDir& dir, const std::string& after, int call = 1) {
    const std::string awk = CommandRunner::search("awk", systemTools).value_or("awk");
    const std::string bin = dir / "awk-then";
    const std::string count = bin + "/calls";
    const std::string shim = dir.write(
        "awk-then/awk", "#!/bin/sh\n'" + awk + "' \"$@\"\nstatus=$?\necho >> '" + count + "'\nif [ $(wc -l < '" +
                            count + "') = " + std::to_string(call) + " ]; then\n" + after + "\nfi\nexit $status\n");
    ::chmod(shim.c_str(), 0755);
    std::vector<std::string> tools = {bin};
    tools.insert(tools.end(), systemTools.begin(), systemTools.end());
    return tools;
}

// Another program's save in place going on as the script looks at the emptied settings file: a
// stand-in for `stat` through which the file changes (its permissions set again, as they were)
// just as the script reads its change time, however long the machine took to get there; `stat`
// is the one it runs then, `tools` the rest of the search path.
std::vector<std::string> savingAsItLooks(const StatusLineSandbox& s, const std::string& stat,
                                         const std::vector<std::string>& tools = systemTools) {
    const std::string file = s.settingsPath();
    ::chmod(s.dir
                .write("saving/stat", "#!/bin/sh\ncase $* in *%.9Z*'" + file + "'*) chmod --reference='" + file +
                                          "' '" + file + "' ;; esac\nexec '" + stat + "' \"$@\"\n")
                .c_str(),
            0755);
    std::vector<std::string> path = {s.dir / "saving"};
    path.insert(path.end(), tools.begin(), tools.end());
    return path;
}

// Runs `work` for each number below `count`, a few at a time: the script's runs wait on the
// tools they start most of their time.
void aFewAtATime(size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> runners;
    for (int runner = 0; runner < 4; ++runner)
        runners.emplace_back([&] {
            for (size_t i = next++; i < count; i = next++) work(i);
        });
    for (std::thread& runner : runners) runner.join();
}

// The script run on a thread of its own, so that a test can act while it runs.
struct ScriptRun {
    CommandRunner::Result result;
    std::atomic<bool> ended{false};
    std::thread thread;

    ScriptRun(const StatusLineSandbox& s, std::string mode, std::vector<std::string> tools, std::string pidFile = "")
        : thread([this, &s, mode, tools, pidFile] {
              result = s.run(mode, tools, pidFile);
              ended = true;
          }) {}
    // Waits until `path` exists or the run has ended; whether it exists.
    bool waitFor(const std::string& path) const {
        while (!Files::exists(path) && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return Files::exists(path);
    }
    CommandRunner::Result join() {
        thread.join();
        return result;
    }
};

// How another program saves the settings file whole: through a temporary file renamed over it
// (as Claude Code does), the same with the temporary written before the script runs (a program
// syncing it before the rename: the save then bears a date before the script ran, yet after the
// file the script reads), or in place (truncate, then write).
enum class OtherSave { renamed, renamedWrittenEarlier, inPlace };
const char* nameOf(OtherSave how) {
    switch (how) {
    case OtherSave::renamed: return "renamed in";
    case OtherSave::renamedWrittenEarlier: return "renamed in, written before the script ran";
    case OtherSave::inPlace: return "written in place";
    }
    return "";
}

// The command with which another program saves `text` as `how` says.
std::string savedByAnother(const StatusLineSandbox& s, const std::string& text, OtherSave how) {
    const std::string temporary = s.settingsPath() + ".theirs";
    const std::string rename = "mv -f '" + temporary + "' '" + s.settingsPath() + "'";
    switch (how) {
    case OtherSave::renamed: return "cp '" + s.dir.write("theirs.json", text) + "' '" + temporary + "' && " + rename;
    case OtherSave::renamedWrittenEarlier: {
        const timespec aMomentAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 2, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, s.settingsPath().c_str(), aMomentAgo, 0), 0);
        EXPECT_FALSE(Files::writeNew(temporary, text));
        return rename;
    }
    case OtherSave::inPlace: return "cat '" + s.dir.write("theirs.json", text) + "' > '" + s.settingsPath() + "'";
    }
    return "";
}

// The three edits the script makes: the wrapper in, the user's own line back, and the file
// removed again when it held nothing else and did not exist before.
enum class StatusLineEdit { on, offRestoring, offRemoving };
const char* nameOf(StatusLineEdit edit) {
    switch (edit) {
    case StatusLineEdit::on: return "on";
    case StatusLineEdit::offRestoring: return "off, putting the user's line back";
    case StatusLineEdit::offRemoving: return "off, removing the file it made";
    }
    return "";
}
const std::string usersLine =
    "{\n  \"model\": \"opus\",\n  \"statusLine\": {\"type\": \"command\", \"command\": \"~/bin/line\"}\n}\n";

// Brings the sandbox to where `edit` starts; returns the mode to run.
std::string prepare(const StatusLineSandbox& s, StatusLineEdit edit) {
    if (edit != StatusLineEdit::offRemoving) s.writeSettings(usersLine);
    if (edit == StatusLineEdit::on) return "on";
    EXPECT_TRUE(s.run("on").ok());
    EXPECT_TRUE(s.wrapped()) << s.text();
    return "off";
}

// What the edit must have left, besides what another program saved.
void expectEdited(const StatusLineSandbox& s, StatusLineEdit edit) {
    const Ordered after = Ordered::parse(s.text(), nullptr, false);
    ASSERT_TRUE(after.is_object()) << s.text();
    if (edit == StatusLineEdit::on) {
        EXPECT_TRUE(s.wrapped()) << s.text();
    } else if (edit == StatusLineEdit::offRestoring) {
        EXPECT_EQ(after["statusLine"]["command"], "~/bin/line");
    } else {
        EXPECT_FALSE(after.contains("statusLine")) << s.text();
    }
    if (edit != StatusLineEdit::offRemoving) {
        EXPECT_EQ(after["model"], "opus");
    }
}

} // namespace

TEST(HookSettingsEdit, StatusLineScriptKeepsEveryShapeAndGivesItBack) {
    std::vector<std::optional<std::string>> starts = {std::nullopt}; // no settings file
    for (const Case& c : cases) starts.push_back(c.start);
    // A byte-order mark, which some editors write: the JSON after it is edited, and it stays.
    starts.push_back("\xEF\xBB\xBF{\n  \"model\": \"opus\"\n}\n");
    for (const auto& shape : starts) {
        SCOPED_TRACE(shape.value_or("no settings file"));
        StatusLineSandbox s;
        const std::optional<std::string> start = shape ? std::optional(withOurs(*shape, s.paths)) : std::nullopt;
        if (start) s.writeSettings(*start);
        auto on = s.run("on");
        ASSERT_TRUE(on.ok()) << on.err;
        EXPECT_TRUE(s.wrapped()) << s.text();
        EXPECT_EQ(withoutStatusLine(s.settings()).dump(),
                  withoutStatusLine(Ordered::parse(start.value_or("{}"))).dump());
        auto off = s.run("off");
        ASSERT_TRUE(off.ok()) << off.err;
        EXPECT_EQ(Files::read(s.settingsPath()), start) << "byte for byte as before";
        EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    }
}

TEST(HookSettingsEdit, StatusLineScriptRedoesItsEditAfterASecondWriter) {
    for (int call : {1, 2}) {
        for (OtherSave how : {OtherSave::renamed, OtherSave::renamedWrittenEarlier, OtherSave::inPlace}) {
            for (StatusLineEdit edit :
                 {StatusLineEdit::on, StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
                SCOPED_TRACE(std::string(nameOf(edit)) +
                             (call == 1 ? ", saved after the read" : ", saved after the check") + ", " + nameOf(how));
                StatusLineSandbox s;
                const std::string mode = prepare(s, edit);
                // Claude Code enabling a plug-in, from the file as it was before the script ran.
                Ordered theirs = s.settings();
                theirs["enabledPlugins"] = {{"other@market", true}};
                auto run = s.run(mode, awkThen(s.dir, savedByAnother(s, theirs.dump(2) + "\n", how), call));
                EXPECT_TRUE(run.ok()) << run.err;
                ASSERT_TRUE(s.exists()) << "never removes a file another program saved";
                EXPECT_TRUE(s.settings().contains("enabledPlugins"))
                    << "the other program's save survived: " << s.text();
                // A removal is done once the file is taken away; a save after that is the other's.
                if (call == 1 || edit != StatusLineEdit::offRemoving) expectEdited(s, edit);
                EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
            }
        }
    }
}

namespace {

// Where the script has no lease to ask whether a file is open for writing (no perl, as with
// BusyBox's tools, or a disk that takes no lease): a stand-in for perl that isn't there, first
// on the search path `tools`.
std::vector<std::string> withoutLeases(const TempDir& dir, const std::vector<std::string>& tools = systemTools) {
    ::chmod(dir.write("no-lease/perl", "#!/bin/sh\nexit 127\n").c_str(), 0755);
    std::vector<std::string> path = {dir / "no-lease"};
    path.insert(path.end(), tools.begin(), tools.end());
    return path;
}

// Whether the disk holding `file` gives read leases, as the script asks for one.
bool takesLeases(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    const bool taken = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (taken) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (fd >= 0) ::close(fd);
    return taken;
}

// Another program that opens the settings file for writing (as the shell opens it: ">" creates or
// empties it, "<>" neither) and writes its save through that descriptor once the script has
// looked for processes that write the file, while still holding it: `start` is the shell command
// that starts it and returns once it holds the file; the stand-ins for perl and `find` (the
// script's look: a lease, or the descriptors) let it write on the script's first look, and wait
// until it has closed the file. What the script decides never hangs on how soon the other
// program writes. `leases`: whether the script may ask for a lease.
struct HeldSave {
    std::string opened, go, done, released;
    std::string start;
    std::vector<std::string> tools; // the stand-ins first

    HeldSave(const StatusLineSandbox& s, const std::string& open, const std::string& theirs, bool leases = true)
        : opened(s.dir / "held/opened"),
          go(s.dir / "held/go"),
          done(s.dir / "held/done"),
          released(s.dir / "held/released") {
        const std::string saved = s.dir.write("held/theirs.json", theirs);
        EXPECT_EQ(::mkfifo(go.c_str(), 0600), 0);
        start = "( exec 3" + open + "'" + s.settingsPath() + "'; : >'" + opened + "'; read _ <'" + go + "'; cat '" +
                saved + "' >&3; exec 3>&-; : >'" + done + "' ) </dev/null >/dev/null 2>&1 &\n" + "while [ ! -e '" +
                opened + "' ]; do sleep 0.01; done";
        const std::string out = s.dir / "held/look-out", err = s.dir / "held/look-err";
        for (const char* look : {"perl", "find"}) {
            const std::string real = CommandRunner::search(look, systemTools).value_or(look);
            const std::string standIn = "#!/bin/sh\n'" + real + "' \"$@\" >'" + out + "' 2>'" + err + "'\n" +
                                        "status=$?\n" + "if [ -e '" + opened + "' ] && [ ! -e '" + released +
                                        "' ]; then\n" + "  : >'" + released + "'\n" + "  : >'" + go + "'\n" +
                                        "  while [ ! -e '" + done + "' ]; do sleep 0.01; done\n" + "fi\n" + "cat '" +
                                        out + "'\n" + "cat '" + err + "' >&2\n" + "exit $status\n";
            ::chmod(s.dir.write(std::string("held/bin/") + look, standIn).c_str(), 0755);
        }
        tools = {s.dir / "held/bin"};
        tools.insert(tools.end(), systemTools.begin(), systemTools.end());
        if (!leases) tools = withoutLeases(s.dir, tools);
    }
    // Lets it write where the script never looked, and waits until it is done.
    void finish() const {
        if (Files::exists(opened) && !Files::exists(released)) {
            const int fd = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
        while (Files::exists(opened) && !Files::exists(done)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
};

// Whether the script opens a named pipe at `path` while `run` runs: it would wait there until
// something opened the other end. A writer's end is opened for it as soon as it is seen, so
// that such a run goes on.
bool opensThePipe(const std::string& path, const std::function<void()>& run) {
    std::atomic<bool> ended{false}, opened{false};
    std::thread watch([&] {
        while (!ended) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    run();
    ended = true;
    watch.join();
    return opened;
}

} // namespace

namespace {

// One row of the test below: another program opens the file (`open`) after the script's read
// (`call` 1) or its check (2) and writes once the script has looked for it.
void holdingProgramsSaveIsKept(bool leases, int call, const std::string& open, StatusLineEdit edit) {
    StatusLineSandbox s;
    const std::string mode = prepare(s, edit);
    Ordered theirs = s.settings();
    theirs["enabledPlugins"] = {{"other@market", true}};
    const HeldSave other(s, open, theirs.dump(2) + "\n", leases);
    std::vector<std::string> tools = awkThen(s.dir, other.start, call);
    tools.insert(tools.begin(), other.tools.begin(), other.tools.end() - static_cast<long>(systemTools.size()));
    auto run = s.run(mode, tools);
    other.finish();
    EXPECT_TRUE(Files::exists(other.released)) << "looked for the program writing the file";
    EXPECT_TRUE(run.ok()) << run.err;
    ASSERT_TRUE(s.exists()) << "no settings file left";
    EXPECT_TRUE(s.settings().contains("enabledPlugins")) << "the other program's save: " << s.text();
    expectEdited(s, edit);
    EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
}

} // namespace

// A program saving in place opens the file by its name, and may do so just before the script's
// swap and write a moment later, into the file the swap took away; one holding it open
// read-write (`exec 3<>`) may write at any time. The script watches the file it takes away
// while a process holds it open for writing, and puts a save that landed there back; a file
// still held open after about 2 seconds is left to its holder and refused with the app's
// sentence.
TEST(HookSettingsEdit, StatusLineScriptKeepsTheSaveOfAProgramHoldingTheFile) {
    for (bool leases : {true, false}) {
        for (int call : {1, 2}) {
            for (const std::string open : {">", "<>"}) {
                for (StatusLineEdit edit :
                     {StatusLineEdit::on, StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
                    // Removing, the file is gone after the check: a program opening it then makes a new one.
                    if (call == 2 && edit == StatusLineEdit::offRemoving) continue;
                    SCOPED_TRACE(std::string(nameOf(edit)) +
                                 (call == 1 ? ", opened after the read" : ", opened after the check") +
                                 (open == ">" ? ", in place" : ", read-write") +
                                 (leases ? ", a lease" : ", the descriptors"));
                    holdingProgramsSaveIsKept(leases, call, open, edit);
                }
            }
        }
    }

    // Held open read-write for longer than the script waits, 2 seconds by its clock whatever the
    // tools, the file is left to its holder: where a lease is asked for first (and refused), and
    // where the script has only the descriptors to read, also with BusyBox's find, which has no
    // -lname, and with BusyBox's tools, whose date tells no fractions. The clock is a stand-in
    // that each of the script's sleeps moves on by half a second.
    enum class Tools { lease, descriptors, busyBoxFind, busyBox };
    const std::pair<Tools, const char*> rows[] = {
        {Tools::lease, "a lease refused"},
        {Tools::descriptors, "the descriptors"},
        {Tools::busyBoxFind, "the descriptors, BusyBox's find"},
        {Tools::busyBox, "BusyBox's tools"},
    };
    for (const auto& [which, name] : rows) {
        SCOPED_TRACE(name);
        StatusLineSandbox s;
        prepare(s, StatusLineEdit::on);
        std::vector<std::string> tools = systemTools;
        std::string shell = "/bin/sh";
        if (which == Tools::descriptors) tools = withoutLeases(s.dir);
        if (which == Tools::busyBoxFind) {
            const std::string find = CommandRunner::search("find", systemTools).value_or("find");
            ::chmod(s.dir
                        .write("busybox/find",
                               "#!/bin/sh\ncase \" $* \" in *' -lname '*) echo 'find: unrecognized: "
                               "-lname' >&2; exit 1 ;; esac\nexec '" +
                                   find + "' \"$@\"\n")
                        .c_str(),
                    0755);
            tools = withoutLeases(s.dir);
            tools.insert(tools.begin(), s.dir / "busybox");
        }
        if (which == Tools::busyBox) {
            const std::optional<std::string> busyBox = CommandRunner::search("busybox", systemTools);
            if (!busyBox) {
                ADD_FAILURE() << "busybox, one of the developer packages, isn't installed";
                continue;
            }
            const std::string applets = s.dir / "busybox";
            Files::makeDirectories(applets);
            auto listed = CommandRunner::run(*busyBox, {*busyBox, "--list"}, TestTimeLimit::programSeconds);
            for (std::string_view applet : Text::split(listed.out, '\n'))
                if (!applet.empty()) ::symlink(busyBox->c_str(), (applets + "/" + std::string(applet)).c_str());
            tools = {applets};
            shell = applets + "/sh";
        }
        const std::string clock = s.dir.write("clock", "1000.00 0.00\n");
        const std::string sleeps = s.dir / "sleeps";
        ::chmod(s.dir
                    .write("clock-bin/sleep", "#!/bin/sh\nread -r up _ <'" + clock +
                                                  "'\nc=$((${up%.*}${up#*.} + 50))\necho \"$((c / 100)).$((c % 100 / "
                                                  "10))$((c % 10)) 0.00\" >'" +
                                                  clock + "'\necho >>'" + sleeps + "'\n")
                    .c_str(),
                0755);
        tools.insert(tools.begin(), s.dir / "clock-bin");
        const ScopedEnvironment uptime("TARROW_UPTIME", clock.c_str());
        const std::string before = s.text();
        const std::string theirs = "{\n  \"model\": \"sonnet\",\n  \"statusLine\": {}\n}\n";
        const int held = ::open(s.settingsPath().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        auto run =
            CommandRunner::run(shell, {pluginScripts + "/statusline-setting.sh", "on", s.settingsPath(), s.connector},
                               TestTimeLimit::programSeconds, tools);
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(run.err, "Couldn’t save " + s.settingsPath() +
                               ": another program has it open for writing. Nothing was changed; try again once it’s "
                               "closed.\n");
        const std::string slept = Files::read(sleeps).value_or("");
        EXPECT_EQ(std::count(slept.begin(), slept.end(), '\n'), 4) << "2 seconds of the script's clock";
        EXPECT_EQ(s.text(), before);
        EXPECT_EQ(::pwrite(held, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
        EXPECT_EQ(::ftruncate(held, static_cast<off_t>(theirs.size())), 0);
        ::close(held);
        EXPECT_EQ(s.text(), theirs) << "the holder's save stands";
        EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    }
}

// Where the disk gives leases, one asked for tells that no program writes the settings file: the
// script reads no process's descriptors, however many they are.
TEST(HookSettingsEdit, StatusLineScriptReadsNoDescriptorWhereALeaseTellsNoneWrites) {
    for (StatusLineEdit edit : {StatusLineEdit::on, StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
        SCOPED_TRACE(nameOf(edit));
        StatusLineSandbox s;
        const std::string mode = prepare(s, edit);
        if (!takesLeases(s.settingsPath())) GTEST_SKIP() << "this disk gives no leases";
        const std::string find = CommandRunner::search("find", systemTools).value_or("find");
        const std::string calls = s.dir / "find-calls";
        ::chmod(s.dir.write("logged/find", "#!/bin/sh\necho \"$*\" >>'" + calls + "'\nexec '" + find + "' \"$@\"\n")
                    .c_str(),
                0755);
        std::vector<std::string> tools = systemTools;
        tools.insert(tools.begin(), s.dir / "logged");
        auto run = s.run(mode, tools);
        EXPECT_TRUE(run.ok()) << run.err;
        if (edit == StatusLineEdit::offRemoving) EXPECT_FALSE(s.exists()) << s.text();
        else expectEdited(s, edit);
        EXPECT_EQ(Files::read(calls), std::nullopt) << "the descriptors were read";
    }
}

// A copy of the user's line that is no regular file (a named pipe would hold the run until it
// is ended, and every session start with it; a folder would take the new copy in) is refused at
// once, never opened, and the sentence names it. So is a settings file that is none.
TEST(HookSettingsEdit, StatusLineScriptRefusesWhatIsNoRegularFile) {
    for (bool pipe : {true, false}) {
        for (const char* mode : {"on", "off", "auto"}) {
            for (bool earlier : {false, true}) {
                SCOPED_TRACE(std::string(pipe ? "a named pipe" : "a folder") + ", " + mode +
                             (earlier ? ", the earlier versions' copy" : ""));
                StatusLineSandbox s;
                prepare(s, StatusLineEdit::offRestoring);
                ASSERT_EQ(s.copies().size(), 1u);
                std::string copy = s.copies()[0];
                if (earlier) {
                    // The wrapper of earlier versions, with no key, stands behind statusline.json.
                    ::unlink(copy.c_str());
                    std::string text = s.text();
                    const size_t key = text.find("statusline.sh' ") + std::string("statusline.sh'").size();
                    text.erase(key, text.find('"', key) - key);
                    s.writeSettings(text);
                    copy = s.connector + "/statusline.json";
                }
                ASSERT_EQ(::unlink(copy.c_str()) == 0 || earlier, true);
                ASSERT_EQ(pipe ? ::mkfifo(copy.c_str(), 0600) : ::mkdir(copy.c_str(), 0700), 0);
                const std::string before = s.text();
                CommandRunner::Result run;
                EXPECT_FALSE(opensThePipe(copy, [&] { run = s.run(mode); })) << "never opened";
                EXPECT_EQ(s.text(), before);
                if (earlier && std::string(mode) == "on") {
                    EXPECT_TRUE(run.ok()) << "the wrapper stands in already: " << run.err;
                } else if (earlier) {
                    EXPECT_EQ(run.err, "Couldn’t put your status line back: Tarrow’s copy of it, " + copy +
                                           ", isn’t a regular file. The plugin’s status line stays in " +
                                           s.settingsPath() +
                                           "; set yours again with /statusline in Claude Code, or in that file.\n");
                } else {
                    EXPECT_EQ(run.err, "Tarrow’s copy of your status line, " + copy +
                                           ", isn’t a regular file (a named pipe, a folder or a device). Nothing was "
                                           "changed.\n");
                }
            }
        }
    }
    StatusLineSandbox s;
    Files::makeDirectories(s.paths.configDir);
    ASSERT_EQ(::mkfifo(s.settingsPath().c_str(), 0600), 0);
    CommandRunner::Result run;
    EXPECT_FALSE(opensThePipe(s.settingsPath(), [&] { run = s.run("on"); })) << "never opened";
    EXPECT_EQ(run.err,
              s.settingsPath() + " isn’t a regular file (a named pipe, a folder or a device). Nothing was changed.\n");
}

// HOME and CLAUDE_CONFIG_DIR with doubled or trailing slashes: the paths said read as the app
// says them.
TEST(HookSettingsEdit, StatusLineScriptTidiesTheHomeItSays) {
    for (bool config : {false, true}) {
        SCOPED_TRACE(config ? "CLAUDE_CONFIG_DIR" : "HOME");
        TempDir dir;
        const std::string home = dir / "me";
        Files::makeDirectories(home + "/.claude");
        ASSERT_EQ(::mkfifo((home + "/.claude/settings.json").c_str(), 0600), 0);
        const std::string untidy = dir.path() + "//me/";
        auto run = CommandRunner::run(
            "/bin/sh",
            {"-c",
             config ? "HOME=$1 CLAUDE_CONFIG_DIR=$2 exec sh \"$3\" on"
                    : "unset CLAUDE_CONFIG_DIR; HOME=$2 exec sh \"$3\" on",
             "sh", home, untidy + (config ? "/.claude//" : ""), pluginScripts + "/statusline-setting.sh"},
            TestTimeLimit::programSeconds, systemTools);
        EXPECT_EQ(run.err, home +
                               "/.claude/settings.json isn’t a regular file (a named pipe, a folder or a device). "
                               "Nothing was changed.\n");
    }
}

// Claude Code reads settings.json, changes it and saves it whole without looking again: a
// save begun while the wrapper stood in lands after "off" and brings the wrapper back. The
// next "off" puts the user's own line back all the same, and a run after that, finding it in
// place, forgets the copy.
TEST(HookSettingsEdit, StatusLineScriptPutsTheUsersLineBackAfterAStaleSave) {
    for (OtherSave how : {OtherSave::renamed, OtherSave::inPlace}) {
        for (StatusLineEdit edit : {StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
            SCOPED_TRACE(std::string(nameOf(edit)) + ", " + nameOf(how));
            StatusLineSandbox s;
            const std::string mode = prepare(s, edit);
            Ordered theirs = s.settings(); // read while the wrapper stands in
            theirs["enabledPlugins"] = {{"other@market", true}};
            auto off = s.run(mode);
            ASSERT_TRUE(off.ok()) << off.err;
            auto save = CommandRunner::run("/bin/sh", {"-c", savedByAnother(s, theirs.dump(2) + "\n", how)},
                                           TestTimeLimit::programSeconds);
            ASSERT_TRUE(save.ok()) << save.err;
            ASSERT_TRUE(s.wrapped()) << s.text();

            auto again = s.run(mode);
            EXPECT_TRUE(again.ok()) << again.err;
            expectEdited(s, edit);
            EXPECT_TRUE(s.settings().contains("enabledPlugins")) << s.text();
            const std::string settled = s.text();
            auto later = s.run(mode);
            EXPECT_TRUE(later.ok()) << later.err;
            EXPECT_EQ(s.text(), settled);
            EXPECT_TRUE(s.copies().empty()) << "forgotten once found in place";
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
        }
    }
}

namespace {

// One account with two config folders (CLAUDE_CONFIG_DIR), each with its own status line, the
// script run in each as the plug-in's start hook runs it there.
struct TwoConfigFolders {
    TempDir dir;
    std::string home = dir / "home";
    std::string connector = home + "/.local/share/Tarrow/connector";
    static constexpr const char* names[2] = {".claude", ".claude-work"};
    std::string folders[2] = {home + "/" + names[0], home + "/" + names[1]};

    static std::string lineOf(int folder) {
        return R"({"type": "command", "command": "echo )" + std::string(folder == 0 ? "X" : "Y") + R"("})";
    }
    static std::string usersOwn(int folder) {
        return "{\n  \"model\": \"opus\",\n  \"statusLine\": " + lineOf(folder) + "\n}\n";
    }
    TwoConfigFolders() {
        for (int folder : {0, 1}) write(folder, usersOwn(folder));
    }
    std::string settingsOf(int folder) const { return folders[folder] + "/settings.json"; }
    void write(int folder, std::string_view text) const {
        dir.write(std::string("home/") + names[folder] + "/settings.json", text);
    }
    std::string text(int folder) const { return Files::read(settingsOf(folder)).value_or(""); }
    CommandRunner::Result run(int folder, std::string_view mode) const {
        return CommandRunner::run("/bin/sh",
                                  {"-c", "HOME=$1 CLAUDE_CONFIG_DIR=$2 exec sh \"$3\" \"$4\"", "sh", home,
                                   folders[folder], pluginScripts + "/statusline-setting.sh", std::string(mode)},
                                  TestTimeLimit::programSeconds, systemTools);
    }
    // What the folder's status line shows: its command, run as Claude Code runs it there.
    std::string shown(int folder) const {
        const Ordered settings = Ordered::parse(text(folder), nullptr, false);
        const Ordered::json_pointer at("/statusLine/command");
        const std::string command =
            settings.contains(at) && settings[at].is_string() ? settings[at].get<std::string>() : "";
        auto run = CommandRunner::run("/bin/sh",
                                      {"-c", "export HOME=$1 CLAUDE_CONFIG_DIR=$2; printf '{}' | sh -c \"$3\"", "sh",
                                       home, folders[folder], command},
                                      TestTimeLimit::programSeconds, systemTools);
        return run.out;
    }
    // The copies of users' own lines the connector folder keeps.
    std::vector<std::string> copies() const {
        std::vector<std::string> found;
        for (const std::string& name : Files::list(connector))
            if (name.starts_with("statusline") && name.ends_with(".json")) found.push_back(name);
        return found;
    }
};

// The wrapper as earlier versions of the script put it in: no key, and its one copy of the
// user's line in statusline.json, whichever folder it stood in.
void earlierWrapperStandsIn(const TwoConfigFolders& t, int folder) {
    std::string text = t.usersOwn(folder);
    const std::string line = t.lineOf(folder);
    text.replace(
        text.find(line), line.size(),
        R"({"type": "command", "command": )" + Ordered("sh '" + pluginScripts + "/statusline.sh'").dump() + "}");
    t.write(folder, text);
    t.dir.write("home/.local/share/Tarrow/connector/statusline.json", R"({"file": true, "previous": )" + line + "}\n");
}

} // namespace

// Each config folder keeps its own line through "on" and "off" in the other, in every order;
// each "off" runs twice, and the second, finding the folder's own line back, forgets its copy
// but never the other folder's. A wrapper of an earlier version, with the one copy it kept,
// stands for the folder that holds it.
TEST(HookSettingsEdit, StatusLineScriptKeepsEachConfigFoldersOwnLine) {
    struct Step {
        int folder;
        bool on;
        bool operator<(const Step& other) const { return std::tie(folder, on) < std::tie(other.folder, other.on); }
    };
    struct Run {
        bool earlier; // X starts with the earlier version's wrapper
        std::vector<Step> steps;
    };
    std::vector<Run> runs;
    std::vector<Step> steps = {{0, false}, {0, true}, {1, false}, {1, true}};
    do runs.push_back({false, steps});
    while (std::next_permutation(steps.begin(), steps.end()));
    runs.push_back({true, {{1, true}, {0, false}, {1, false}}});
    runs.push_back({true, {{0, true}, {1, true}, {1, false}, {0, false}}});
    runs.push_back({true, {{0, false}, {1, true}, {0, true}, {1, false}}});
    aFewAtATime(runs.size(), [&](size_t r) {
        const Run& run = runs[r];
        std::string order = run.earlier ? "the earlier wrapper in X;" : "";
        for (const Step& step : run.steps)
            order += std::string(" ") + (step.on ? "on " : "off ") + (step.folder == 0 ? "X" : "Y");
        SCOPED_TRACE(order);
        TwoConfigFolders t;
        if (run.earlier) earlierWrapperStandsIn(t, 0);
        bool on[2] = {run.earlier, false};
        for (const Step& step : run.steps) {
            for (int times = step.on ? 1 : 2; times > 0; --times) {
                auto ran = t.run(step.folder, step.on ? "on" : "off");
                ASSERT_TRUE(ran.ok()) << ran.err;
            }
            on[step.folder] = step.on;
        }
        for (int folder : {0, 1}) {
            SCOPED_TRACE(folder == 0 ? "X" : "Y");
            if (on[folder]) {
                EXPECT_NE(t.text(folder), t.usersOwn(folder));
                EXPECT_EQ(t.shown(folder), folder == 0 ? "X\n" : "Y\n") << "through the wrapper";
                for (int times = 0; times < 2; ++times) {
                    auto off = t.run(folder, "off");
                    ASSERT_TRUE(off.ok()) << off.err;
                }
            }
            EXPECT_EQ(t.text(folder), t.usersOwn(folder)) << "byte for byte";
        }
        // Nothing is written where the earlier version kept its copy, nor taken from there.
        EXPECT_EQ(t.copies(), run.earlier ? std::vector<std::string>{"statusline.json"} : std::vector<std::string>{});
    });

    // The same folder reached through a link (the app names the settings file, the start hook
    // CLAUDE_CONFIG_DIR): one copy, and the wrapper put in through one is taken out through the other.
    TwoConfigFolders t;
    const std::string linked = t.home + "/.claude-linked";
    ASSERT_EQ(::symlink(t.folders[0].c_str(), linked.c_str()), 0);
    auto on = CommandRunner::run("/bin/sh",
                                 {"-c", "HOME=$1 CLAUDE_CONFIG_DIR=$2 exec sh \"$3\" on", "sh", t.home, linked,
                                  pluginScripts + "/statusline-setting.sh"},
                                 TestTimeLimit::programSeconds, systemTools);
    ASSERT_TRUE(on.ok()) << on.err;
    EXPECT_EQ(t.shown(0), "X\n");
    for (int times = 0; times < 2; ++times) {
        auto off = t.run(0, "off");
        ASSERT_TRUE(off.ok()) << off.err;
    }
    EXPECT_EQ(t.text(0), t.usersOwn(0));
    EXPECT_TRUE(t.copies().empty()) << ::testing::PrintToString(t.copies());
}

// A file dated later than now (synced from a machine whose clock is ahead, `touch -d`) is
// not taken for a save made since the read.
// So too where `stat` can't tell dates to the nanosecond (BusyBox), and the new file is dated
// when it is made.
TEST(HookSettingsEdit, StatusLineScriptEditsAFileDatedLaterThanNow) {
    for (bool nanoseconds : {true, false}) {
        for (StatusLineEdit edit : {StatusLineEdit::on, StatusLineEdit::offRestoring}) {
            SCOPED_TRACE(std::string(nameOf(edit)) + (nanoseconds ? "" : ", no dates to the nanosecond"));
            StatusLineSandbox s;
            const std::string mode = prepare(s, edit);
            const timespec tomorrow[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 86'400, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, s.settingsPath().c_str(), tomorrow, 0), 0);
            std::vector<std::string> tools = systemTools;
            if (!nanoseconds) {
                ::chmod(s.dir.write("no-stat/stat", "#!/bin/sh\nexit 1\n").c_str(), 0755);
                tools.insert(tools.begin(), s.dir / "no-stat");
            }
            auto run = s.run(mode, tools);
            EXPECT_TRUE(run.ok()) << run.err;
            expectEdited(s, edit);
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
        }
    }
}

TEST(HookSettingsEditAsRoot, StatusLineScriptLeavesAFileItMayNotReplace) {
    // Each shape, made where the settings file is, and what the script says of it.
    struct Shape {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string said; // after the path
        bool needsRoot = false;
        bool beingSaved = false; // by another program, as the script looks
    };
    const auto replaced = [](const std::string& path, std::string_view text) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_FALSE(Files::writeNew(path, text));
    };
    const auto linked = [](const std::string& path, const std::string& target) {
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    };
    const std::string notJson =
        " isn’t a JSON object (it may hold comments, which JSON doesn’t allow). Nothing was "
        "changed.";
    const std::string toNothing =
        " is a link to a file that doesn’t exist (or links that go round in a circle). Nothing was changed.";
    const std::vector<Shape> shapes = {
        {"read-only", [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0444), 0); },
         " is read-only. Nothing was changed; make it writable and try again."},
        {"FIFO",
         [](const std::string& path) {
             ASSERT_EQ(::unlink(path.c_str()), 0);
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         " isn’t a regular file (a named pipe, a folder or a device). Nothing was changed."},
        {"another's", [](const std::string& path) { ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0); },
         " belongs to another user. Nothing was changed.", true},
        {"empty", [&](const std::string& path) { replaced(path, ""); },
         " was being saved by another program at that moment (it was empty). Nothing was changed; try again.", false,
         true},
        {"larger than 4 MB",
         [&](const std::string& path) { replaced(path, "{\"a\": \"" + std::string(4 << 20, 'x') + "\"}"); },
         " is larger than 4 MB, more than a settings file holds. Nothing was changed."},
        {"comments", [&](const std::string& path) { replaced(path, "{\n  // mine\n  \"model\": \"opus\"\n}\n"); },
         notJson},
        {"nested 100000 deep",
         [&](const std::string& path) {
             replaced(path, "{\"a\": " + std::string(100'000, '[') + std::string(100'000, ']') + "}");
         },
         " nests deeper than 64 levels, more than a settings file holds. Nothing was changed."},
        {"a link to a missing file", [&](const std::string& path) { linked(path, path + ".gone/settings.json"); },
         toNothing},
        {"links in a circle", [&](const std::string& path) { linked(path, path); }, toNothing},
    };
    for (const Shape& shape : shapes) {
        for (StatusLineEdit edit : {StatusLineEdit::on, StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
            SCOPED_TRACE(std::string(shape.name) + " / " + nameOf(edit));
            if (shape.needsRoot && ::geteuid() != 0) {
                std::cout << "Only root can give a file to another user: row skipped\n";
                continue;
            }
            StatusLineSandbox s;
            const std::string mode = prepare(s, edit);
            const std::string path = s.settingsPath();
            shape.make(path);
            const auto item = Files::linkInfo(path);
            ASSERT_TRUE(item);
            const bool plain = item->isRegular;
            const std::string before = plain ? s.text() : "";
            const std::optional<Stamp> stamp = plain ? std::optional(stampOf(path)) : std::nullopt;
            const std::string statTool = CommandRunner::search("stat", systemTools).value_or("stat");
            CommandRunner::Result run;
            const auto runIt = [&] {
                run = s.run(mode, shape.beingSaved ? savingAsItLooks(s, statTool) : systemTools);
            };
            struct stat kind {};
            if (::lstat(path.c_str(), &kind) == 0 && S_ISFIFO(kind.st_mode))
                EXPECT_FALSE(opensThePipe(path, runIt)) << "never waits on what it cannot read";
            else runIt();
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, path + shape.said + "\n");
            if (plain) {
                EXPECT_TRUE(stampOf(path) == *stamp) << "left as it was";
                EXPECT_EQ(s.text(), before);
            } else {
                EXPECT_EQ(Files::linkInfo(path)->isSymlink, item->isSymlink) << "left as it was";
            }
            EXPECT_FALSE(Files::exists(path + ".gone")) << "nothing made where a link leads";
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
        }
    }
}

// "Off" with the wrapper in place and the script's copy of the user's own line unfit to put
// back says so, why and what to do, and leaves the file as it is.
TEST(HookSettingsEditAsRoot, StatusLineScriptSaysWhyTheUsersLineCannotComeBack) {
    struct Copy {
        const char* name;
        std::function<void(const std::string& copy)> make;
        std::string why;
        std::optional<bool> byRoot = std::nullopt; // made only by root (true), only by others (false)
    };
    const auto replaced = [](const std::string& copy, std::string_view text) {
        ASSERT_EQ(::unlink(copy.c_str()), 0);
        ASSERT_FALSE(Files::writeNew(copy, text));
    };
    const std::vector<Copy> copies = {
        {"empty", [&](const std::string& copy) { replaced(copy, ""); }, "is empty"},
        {"not JSON", [&](const std::string& copy) { replaced(copy, "{\"file\": tr"); }, "isn’t a JSON object"},
        {"JSON, not an object", [&](const std::string& copy) { replaced(copy, "[true]\n"); }, "isn’t a JSON object"},
        {"a link to a missing file",
         [](const std::string& copy) {
             ASSERT_EQ(::unlink(copy.c_str()), 0);
             ASSERT_EQ(::symlink((copy + ".gone").c_str(), copy.c_str()), 0);
         },
         "is a link to a file that doesn’t exist"},
        {"missing", [](const std::string& copy) { ASSERT_EQ(::unlink(copy.c_str()), 0); }, "is missing"},
        {"unreadable", [](const std::string& copy) { ASSERT_EQ(::chmod(copy.c_str(), 0), 0); },
         std::string("can’t be read: ") + std::strerror(EACCES), false},
        {"another account's", [](const std::string& copy) { ASSERT_EQ(::chown(copy.c_str(), 65534, 65534), 0); },
         "belongs to another user", true},
    };
    for (const Copy& copy : copies) {
        for (StatusLineEdit edit : {StatusLineEdit::offRestoring, StatusLineEdit::offRemoving}) {
            SCOPED_TRACE(std::string(copy.name) + " / " + nameOf(edit));
            if (copy.byRoot && *copy.byRoot != (::geteuid() == 0)) {
                std::cout << (*copy.byRoot ? "Only root can give a file to another user" : "Root reads any file")
                          << ": row skipped\n";
                continue;
            }
            StatusLineSandbox s;
            const std::string mode = prepare(s, edit);
            ASSERT_EQ(s.copies().size(), 1u);
            const std::string kept = s.copies().front();
            copy.make(kept);
            const std::string before = s.text();
            auto run = s.run(mode);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "Couldn’t put your status line back: Tarrow’s copy of it, " + kept + ", " + copy.why +
                                   ". The plugin’s status line stays in " + s.settingsPath() +
                                   "; set yours again with /statusline in Claude Code, or in that file.\n");
            EXPECT_EQ(s.text(), before) << "left as it was";
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
            ::chmod(kept.c_str(), 0600);
        }
    }
}

// Claude Code reads an empty settings.json as {}; another program saving in place leaves it
// empty only for a moment. The script takes a file left empty 2 s or more for {}, and one
// emptied just now for a save caught half-way, however far behind this computer's clock the
// disk's runs (a network disk's server): its change time is compared with that of a file made
// beside it.
TEST(HookSettingsEdit, StatusLineScriptTellsAFileLeftEmptyFromASaveCaughtHalfWay) {
    // A disk whose clock runs 3 s behind this computer's: each change time it gives is 3 s
    // earlier than the computer's clock read when the change was made.
    const std::string stat = CommandRunner::search("stat", systemTools).value_or("stat");
    const auto behind = [&](const StatusLineSandbox& s) {
        const std::string shim =
            s.dir.write("disk-behind/stat",
                        "#!/bin/sh\nout=$('" + stat +
                            "' \"$@\") || exit\ncase $* in\n  *%.9Z*) printf '%s\\n' \"$out\" | awk -F. "
                            "'{ printf \"%d.%s\\n\", $1 - 3, $2 }' ;;\n  *) printf '%s\\n' \"$out\" ;;\nesac\n");
        ::chmod(shim.c_str(), 0755);
        std::vector<std::string> tools = {s.dir / "disk-behind"};
        tools.insert(tools.end(), systemTools.begin(), systemTools.end());
        return tools;
    };
    struct Row {
        const char* name;
        bool leftEmpty; // for 2.5 s before the script runs; else emptied by another program's save, just now
        bool diskBehind;
    };
    const Row rows[] = {
        {"left empty", true, false},
        {"left empty, on a disk whose clock runs behind", true, true},
        {"emptied just now", false, false},
        {"emptied just now, on a disk whose clock runs behind", false, true},
    };
    std::vector<std::unique_ptr<StatusLineSandbox>> sandboxes;
    for (const Row& row : rows) {
        sandboxes.push_back(std::make_unique<StatusLineSandbox>());
        if (row.leftEmpty) sandboxes.back()->writeSettings("");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const StatusLineSandbox& s = *sandboxes[i];
        std::vector<std::string> tools = row.diskBehind ? behind(s) : systemTools;
        if (row.leftEmpty) {
            auto on = s.run("on", tools);
            EXPECT_TRUE(on.ok()) << on.err;
            EXPECT_TRUE(s.wrapped()) << s.text();
            auto off = s.run("off", tools);
            EXPECT_TRUE(off.ok()) << off.err;
            EXPECT_EQ(s.text(), "{}") << "as Claude Code reads it";
            continue;
        }
        // The other program truncates the file, the script runs, then the other ends its save.
        s.writeSettings(R"({"model": "opus"})");
        const std::string theirs = "{\n  \"model\": \"opus\",\n  \"enabledPlugins\": {\"other@market\": true}\n}\n";
        const int fd = ::open(s.settingsPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        tools = savingAsItLooks(s, row.diskBehind ? s.dir / "disk-behind/stat" : stat, tools);
        auto on = s.run("on", tools);
        EXPECT_EQ(on.status, 1);
        EXPECT_EQ(on.err, s.settingsPath() +
                              " was being saved by another program at that moment (it was empty). Nothing was "
                              "changed; try again.\n");
        EXPECT_EQ(::write(fd, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
        ::close(fd);
        EXPECT_EQ(s.text(), theirs) << "their save is the file";
        EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    }
}

// Killed (SIGKILL: no trap runs) right after it took the file aside to remove it, the script
// leaves the user's whole settings under another name, and no settings file: the next start
// of the app or of the script puts them back.
TEST(HookSettingsEdit, StatusLineScriptKilledWithTheFileTakenAsideGetsItBack) {
    for (bool byTheApp : {true, false}) {
        SCOPED_TRACE(byTheApp ? "the app's start" : "the script's next run");
        StatusLineSandbox s;
        const std::string mode = prepare(s, StatusLineEdit::offRemoving);
        const std::string before = s.text();
        // Its second awk compares the file taken aside with what was read.
        auto killed = s.run(mode, awkThen(s.dir, "kill -9 $PPID", 2));
        EXPECT_NE(killed.status, 0);
        ASSERT_FALSE(s.exists()) << "killed while the file was taken aside";
        if (byTheApp) {
            HookInstaller::refreshProgram(s.paths, s.source, std::nullopt);
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
        } else {
            auto again = s.run("on");
            EXPECT_TRUE(again.ok()) << again.err;
        }
        EXPECT_EQ(s.text(), before) << "given back";
        for (const std::string& name : Files::list(s.paths.configDir))
            EXPECT_EQ(name.find("taken"), std::string::npos) << name;
    }

    // Beside a settings file saved since, the taken file would come back whenever the user
    // deleted that one: the script's next run keeps it under a name nothing puts back, and
    // says where.
    StatusLineSandbox s;
    const std::string mode = prepare(s, StatusLineEdit::offRemoving);
    const std::string before = s.text();
    s.run(mode, awkThen(s.dir, "kill -9 $PPID", 2));
    ASSERT_FALSE(s.exists());
    std::string taken;
    for (const std::string& name : Files::list(s.paths.configDir))
        if (name.ends_with(".taken.json")) taken = s.paths.configDir + "/" + name;
    ASSERT_FALSE(taken.empty());
    const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, taken.c_str(), anHourAgo, 0), 0);
    s.writeSettings(usersLine);
    auto next = s.run("on");
    EXPECT_TRUE(next.ok()) << next.err;
    EXPECT_TRUE(s.wrapped()) << s.text();
    const std::string kept = taken.substr(0, taken.size() - std::strlen(".taken.json")) + ".kept.json";
    EXPECT_EQ(Files::read(kept), before);
    EXPECT_NE(next.err.find(kept), std::string::npos) << next.err;
    EXPECT_FALSE(Files::exists(taken));
    ASSERT_EQ(::unlink(s.settingsPath().c_str()), 0);
    auto afterDeletion = s.run("off");
    EXPECT_TRUE(afterDeletion.ok()) << afterDeletion.err;
    EXPECT_FALSE(s.exists()) << "the user's deletion stands";
    EXPECT_EQ(Files::read(kept), before);
}

// GNU cp skips a file replaced while it copies it ("skipping file …, as it was replaced while
// being copied"): the script reads the file again.
TEST(HookSettingsEdit, StatusLineScriptReadsAgainAFileReplacedWhileCopied) {
    StatusLineSandbox s;
    const std::string mode = prepare(s, StatusLineEdit::on);
    const std::string cp = CommandRunner::search("cp", systemTools).value_or("cp");
    const std::string once = s.dir / "cp-failed";
    const std::string shim = "#!/bin/sh\nif [ ! -e '" + once + "' ]; then\n  : > '" + once +
                             "'\n  echo \"cp: skipping file '$1', as it was replaced while being copied\" >&2\n"
                             "  exit 1\nfi\nexec '" +
                             cp + "' \"$@\"\n";
    ::chmod(s.dir.write("cp-skips/cp", shim).c_str(), 0755);
    std::vector<std::string> tools = {s.dir / "cp-skips"};
    tools.insert(tools.end(), systemTools.begin(), systemTools.end());
    auto run = s.run(mode, tools);
    EXPECT_TRUE(Files::exists(once));
    EXPECT_TRUE(run.ok()) << run.err;
    expectEdited(s, StatusLineEdit::on);
    EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
}

// A run that can't save the settings file leaves the saved setting as it found it: a save of
// the wrapper by another program may still stand for that one.
TEST(HookSettingsEdit, StatusLineScriptThatCannotSaveKeepsTheSavedSetting) {
    StatusLineSandbox s;
    const std::string mode = prepare(s, StatusLineEdit::on);
    // This file's copy, kept from an earlier "on" after its "off".
    ASSERT_TRUE(s.run("on").ok());
    ASSERT_TRUE(s.run("off").ok());
    ASSERT_EQ(s.copies().size(), 1u);
    const std::string saved = s.copies().front();
    const std::string earlier = "{\"file\": true, \"previous\": {\"type\": \"command\", \"command\": \"earlier\"}}\n";
    ASSERT_FALSE(Files::writeAtomically(saved, earlier));
    // Another program changes the file after every look the script takes at it.
    const std::string awk = CommandRunner::search("awk", systemTools).value_or("awk");
    ::chmod(s.dir
                .write("awk-changes/awk", "#!/bin/sh\n'" + awk + "' \"$@\"\nstatus=$?\nprintf ' ' >> '" +
                                              s.settingsPath() + "'\nexit $status\n")
                .c_str(),
            0755);
    std::vector<std::string> tools = {s.dir / "awk-changes"};
    tools.insert(tools.end(), systemTools.begin(), systemTools.end());
    auto run = s.run(mode, tools);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "another program kept changing " + s.settingsPath() +
                           " at the same time. Nothing was changed; try again.\n");
    EXPECT_FALSE(s.wrapped());
    EXPECT_EQ(Files::read(saved), earlier);
    EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
}

// An app starting while the script runs leaves the script's files alone, however far back the
// script dates its new file (just after the file it read).
TEST(HookSettingsEdit, StatusLineScriptRunningThroughAnAppStartKeepsItsFiles) {
    StatusLineSandbox s;
    const std::string mode = prepare(s, StatusLineEdit::on);
    const timespec lastYear[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 365 * 86'400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, s.settingsPath().c_str(), lastYear, 0), 0);
    const std::string ready = s.dir / "ready", go = s.dir / "go";
    // Holds the script after its check before the save, when its new file is dated just after
    // the file read, until told to go on.
    const auto tools = awkThen(s.dir, "touch '" + ready + "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done", 2);
    ScriptRun script(s, mode, tools);
    const bool held = script.waitFor(ready);
    if (held) HookInstaller::refreshProgram(s.paths, s.source, std::nullopt);
    s.dir.write("go", "");
    const auto run = script.join();
    ASSERT_TRUE(held);
    EXPECT_TRUE(run.ok()) << run.err;
    expectEdited(s, StatusLineEdit::on);
    EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
}

// Claude Code ends a hook that outlives its time-out; the user may interrupt the app.
TEST(HookSettingsEdit, StatusLineScriptStoppedHalfwayLeavesNoTemporaries) {
    for (StatusLineEdit edit : {StatusLineEdit::on, StatusLineEdit::offRemoving}) {
        SCOPED_TRACE(nameOf(edit));
        StatusLineSandbox s;
        const std::string mode = prepare(s, edit);
        const std::string before = s.text();
        const std::string ready = s.dir / "ready", go = s.dir / "go";
        // Holds the script right after it read the file, until it has been told to stop.
        const auto tools = awkThen(s.dir, "echo $PPID > '" + ready + ".tmp'; mv '" + ready + ".tmp' '" + ready +
                                              "'\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done");
        ScriptRun script(s, mode, tools);
        const int pid = script.waitFor(ready) ? std::atoi(Files::read(ready).value_or("0").c_str()) : 0;
        if (pid > 0) {
            EXPECT_EQ(::kill(pid, SIGTERM), 0);
        }
        s.dir.write("go", "");
        const auto run = script.join();
        ASSERT_GT(pid, 0);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(s.text(), before) << "nothing changed";
        EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    }
}

namespace {

// Another program saving the whole file at moments spread over the script's run making `edit`.
// Prints what was lost.
void raceAnotherWriter(StatusLineEdit edit) {
    double took = 0;
    {
        StatusLineSandbox s;
        const std::string mode = prepare(s, edit);
        const auto started = std::chrono::steady_clock::now();
        s.run(mode);
        took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    constexpr int rounds = 40;
    int lost = 0, removed = 0;
    for (int round = 0; round < rounds; ++round) {
        StatusLineSandbox s;
        const std::string mode = prepare(s, edit);
        const auto at = std::chrono::duration<double>(took * 1.2 * round / rounds);
        std::thread other([&] {
            std::this_thread::sleep_for(at);
            Ordered theirs = Ordered::parse(Files::read(s.settingsPath()).value_or("{}"), nullptr, false);
            if (!theirs.is_object()) theirs = Ordered::object();
            theirs["enabledPlugins"] = {{"other@market", round}};
            EXPECT_FALSE(Files::writeAtomically(s.settingsPath(), theirs.dump(2) + "\n"));
        });
        auto run = s.run(mode);
        other.join();
        const bool exists = s.exists();
        const Ordered after = Ordered::parse(s.text(), nullptr, false);
        removed += !exists;
        lost += !(after.is_object() && after.contains("enabledPlugins"));
        EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    }
    std::cout << nameOf(edit) << ": the other program's saves lost in " << lost << " of " << rounds
              << " rounds, the file removed in " << removed << " (the script takes " << took * 1000 << " ms)\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(removed, 0);
}

} // namespace

// One test an edit, so that shards share them.
TEST(HookSettingsEdit, StatusLineScriptRacingAnotherWriterKeepsItsSavesOn) { raceAnotherWriter(StatusLineEdit::on); }
TEST(HookSettingsEdit, StatusLineScriptRacingAnotherWriterKeepsItsSavesOff) {
    raceAnotherWriter(StatusLineEdit::offRestoring);
}
TEST(HookSettingsEdit, StatusLineScriptRacingAnotherWriterKeepsItsSavesRemoving) {
    raceAnotherWriter(StatusLineEdit::offRemoving);
}

// Against the real client, offline in a temporary home (TARROW_REAL_CLAUDE names a `claude`,
// npm @anthropic-ai/claude-code): `claude plugin enable/disable` saving settings.json while
// the script stands the wrapper in or takes it out, at moments spread over the second half of
// the command's run, where it reads and saves the file.
// Prints how many of Claude Code's saves survived.
TEST(HookSettingsEdit, StatusLineScriptRacingTheRealClaudeCodeKeepsItsSaves) {
    const char* cli = std::getenv("TARROW_REAL_CLAUDE");
    if (!cli || !*cli) GTEST_SKIP() << "TARROW_REAL_CLAUDE (the path of a real claude) is not set";
    StatusLineSandbox s;
    ScopedEnvironment home("HOME", s.paths.home.c_str()), config("CLAUDE_CONFIG_DIR", s.paths.configDir.c_str()),
        updates("DISABLE_AUTOUPDATER", "1"), traffic("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    std::vector<std::string> tools = {Files::parent(cli)};
    tools.insert(tools.end(), systemTools.begin(), systemTools.end());
    CommandRunner::SearchPathOverride searchPath(tools);
    s.writeSettings(usersLine);
    ASSERT_NO_THROW(ConnectorInstaller::install(s.paths, sourceTreePath("Resources/connector")));
    const std::string key(ConnectorInstaller::key);
    auto enabled = [&] {
        const Ordered settings = Ordered::parse(s.text(), nullptr, false);
        return settings.is_object() && settings.contains("enabledPlugins") &&
               settings["enabledPlugins"].value(key, false);
    };
    ASSERT_TRUE(enabled()) << s.text();

    // How long a plug-in command takes, from a disable and an enable.
    const auto started = std::chrono::steady_clock::now();
    for (const char* command : {"disable", "enable"})
        ASSERT_TRUE(CommandRunner::run(cli, {"plugin", command, key}, 120, tools).ok());
    const double commandTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 2;

    constexpr int rounds = 30;
    int kept = 0, removed = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool enable = !enabled(); // what the command changes, also after a save that was lost
        CommandRunner::Result command;
        std::thread claude([&] {
            command = CommandRunner::run(cli, {"plugin", enable ? "enable" : "disable", key}, 120, tools);
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(commandTime * (0.5 + 0.6 * round / rounds)));
        auto script = s.run(round % 2 == 0 ? "on" : "off");
        claude.join();
        EXPECT_TRUE(command.ok()) << command.out << command.err;
        const bool claudes = s.exists() && enabled() == enable;
        kept += claudes;
        removed += !s.exists();
        std::cout << "round " << round << ": Claude Code’s save " << (claudes ? "kept" : "LOST") << ", the script "
                  << (script.ok() ? "done" : "failed: " + script.err) << "\n";
    }
    std::cout << "Claude Code's saves kept: " << kept << " of " << rounds << ", the file removed " << removed
              << " times (a plug-in command takes " << commandTime * 1000 << " ms)\n";
    EXPECT_EQ(kept, rounds) << "the script never undoes Claude Code's save";
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(s.settings()["model"], "opus");
}

namespace {

// Stand-ins for every tool the script runs, each running the real one and counting its call (a
// file a call in `calls`): the script's steps. Once the `pauseAt`-th call (from 1; 0: none) is
// done, it says so in `paused` and waits until the test opens the named pipe `go`: the script
// has taken that step and not begun the next.
struct Steps {
    std::string calls, paused, go;
    std::vector<std::string> tools;

    Steps(const StatusLineSandbox& s, int pauseAt)
        : calls(s.dir / "steps/calls"), paused(s.dir / "steps/paused"), go(s.dir / "steps/go") {
        Files::makeDirectories(calls);
        for (const char* tool : {"awk", "cat", "chmod", "cp", "date", "find", "ln", "ls", "mkdir", "mv", "perl",
                                 "readlink", "rm", "sed", "sha256sum", "sleep", "stat"}) {
            const std::string real = CommandRunner::search(tool, systemTools).value_or(tool);
            const std::string standIn = "#!/bin/sh\n'" + real + "' \"$@\"\nstatus=$?\nn=1\nwhile [ -e '" + calls +
                                        "'/$n ]; do n=$((n + 1)); done\n: >'" + calls +
                                        "'/$n\nif [ $n = " + std::to_string(pauseAt) + " ]; then\n  : >'" + paused +
                                        "'\n  read _ <'" + go + "'\nfi\nexit $status\n";
            ::chmod(s.dir.write(std::string("steps/bin/") + tool, standIn).c_str(), 0755);
        }
        EXPECT_EQ(::mkfifo(go.c_str(), 0600), 0);
        tools = {s.dir / "steps/bin"};
        tools.insert(tools.end(), systemTools.begin(), systemTools.end());
    }
    int taken() const { return static_cast<int>(Files::list(calls).size()); }
    void goOn() const {
        const int fd = ::open(go.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
};

// Where a run of the script starts: the edit, and whether the user has a settings file of their
// own (else the wrapper stands in for none).
struct Start {
    const char* name;
    StatusLineEdit edit;
    bool usersFile;
};
const Start starts[] = {
    {"on", StatusLineEdit::on, true},
    {"on, no settings file", StatusLineEdit::on, false},
    {"off, putting the user's line back", StatusLineEdit::offRestoring, true},
    {"off, removing the file it made", StatusLineEdit::offRemoving, false},
};

// Brings the sandbox to where `start` starts; returns the mode to run.
std::string prepare(const StatusLineSandbox& s, const Start& start) {
    if (start.edit != StatusLineEdit::on) return prepare(s, start.edit);
    if (start.usersFile) s.writeSettings(usersLine);
    return "on";
}

// The script ended by `signal` once it has taken its `step`-th step: the user's own line is in the
// settings file as it was, or behind the wrapper standing there, in the copy it names, which
// "off" puts back byte for byte; nothing else is left.
void endAtAStep(const Start& start, int step, int signal) {
    SCOPED_TRACE(std::string(start.name) + ", " + strsignal(signal) + " after step " + std::to_string(step));
    StatusLineSandbox s;
    const std::string mode = prepare(s, start);
    const Steps steps(s, step);
    const std::string pidFile = s.dir / "pid";
    ScriptRun script(s, mode, steps.tools, pidFile);
    const bool paused = script.waitFor(steps.paused);
    if (paused) {
        EXPECT_EQ(::kill(std::atoi(Files::read(pidFile).value_or("0").c_str()), signal), 0);
        steps.goOn();
    }
    const auto run = script.join();
    ASSERT_TRUE(paused) << "the step is reached";
    // Ended by the signal itself before it took any trap (before it changed anything), or by its trap.
    EXPECT_TRUE(run.status == signal || run.status == 128 + signal) << run.status << " " << run.err;
    EXPECT_EQ(run.err, "");
    if (s.wrapped()) {
        auto off = s.run("off");
        EXPECT_TRUE(off.ok()) << off.err;
    }
    EXPECT_EQ(Files::read(s.settingsPath()), start.usersFile ? std::optional(usersLine) : std::nullopt);
    EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
    for (const std::string& name : Files::list(s.paths.configDir))
        EXPECT_EQ(name.find(".tarrow-"), std::string::npos) << "nothing taken or kept aside: " << name;
}

} // namespace

// Claude Code ends its start hook after the hook's time-out and when the session quits, and a
// closed terminal hangs it up. Ended so after any step of its run, the script leaves the user's
// own line where the wrapper or the app finds it.
TEST(HookSettingsEdit, StatusLineScriptEndedAtAnyStepKeepsTheUsersLine) {
    struct Ending {
        const Start* start;
        int step;
        int signal;
    };
    std::vector<Ending> endings;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        StatusLineSandbox s;
        const std::string mode = prepare(s, start);
        const Steps steps(s, 0);
        auto whole = s.run(mode, steps.tools);
        ASSERT_TRUE(whole.ok()) << whole.err;
        ASSERT_GT(steps.taken(), 3);
        // Interrupted, or its output's reader gone, as well on the first start.
        std::vector<int> signals = {SIGTERM, SIGHUP};
        if (&start == &starts[0]) signals.insert(signals.end(), {SIGINT, SIGPIPE});
        for (int step = 1; step <= steps.taken(); ++step)
            for (int signal : signals) endings.push_back({&start, step, signal});
    }
    aFewAtATime(endings.size(), [&](size_t i) { endAtAStep(*endings[i].start, endings[i].step, endings[i].signal); });
}

namespace {

// A stand-in for mv with which another program's `save` lands right after the script took the
// settings file from its name, before its own new file takes the name: its own rename of the
// file away, or the first of the two renames GNU mv makes with --backup.
std::vector<std::string> savingInTheSwap(const StatusLineSandbox& s, const std::string& save,
                                         const std::vector<std::string>& tools) {
    const std::string mv = CommandRunner::search("mv", systemTools).value_or("mv");
    const std::string once = s.dir / "swap/saved";
    const std::string standIn = "#!/bin/sh\nsettings='" + s.settingsPath() + "'\nfirst=\nlast=\nsuffix=\n" +
                                "for a; do\n  case $a in\n    --suffix=*) suffix=${a#--suffix=} ;;\n    -*) ;;\n" +
                                "    *) [ -n \"$first\" ] || first=$a; last=$a ;;\n  esac\ndone\n" + "if [ ! -e '" +
                                once + "' ] && [ \"$first\" = \"$settings\" ]; then\n" + "  '" + mv +
                                "' \"$@\" || exit\n  : >'" + once + "'\n" + save + "\n  exit 0\nfi\n" + "if [ ! -e '" +
                                once + "' ] && [ -n \"$suffix\" ] && [ \"$last\" = \"$settings\" ]; then\n" + "  '" +
                                mv + "' -f \"$settings\" \"$settings$suffix\" || exit\n  : >'" + once + "'\n" + save +
                                "\n  exec '" + mv + "' -f \"$first\" \"$settings\"\nfi\n" + "exec '" + mv +
                                "' \"$@\"\n";
    ::chmod(s.dir.write("swap/bin/mv", standIn).c_str(), 0755);
    std::vector<std::string> path = {s.dir / "swap/bin"};
    path.insert(path.end(), tools.begin(), tools.end());
    return path;
}

} // namespace

// Claude Code saves settings.json by renaming a new file over it; a program saving in place may
// create it. Either may land just after the script took the file from its name and before its
// own new file takes the name: that save stands, and the edit is made again on it.
TEST(HookSettingsEdit, StatusLineScriptKeepsASaveThatLandsInItsSwap) {
    const std::string mv = CommandRunner::search("mv", systemTools).value_or("mv");
    for (bool created : {false, true}) {
        for (StatusLineEdit edit : {StatusLineEdit::on, StatusLineEdit::offRestoring}) {
            SCOPED_TRACE(std::string(nameOf(edit)) + (created ? ", a file created and written" : ", a rename"));
            StatusLineSandbox s;
            const std::string mode = prepare(s, edit);
            Ordered theirs = s.settings();
            theirs["enabledPlugins"] = {{"other@market", true}};
            const std::string text = theirs.dump(2) + "\n";
            const HeldSave held(s, ">", text);
            const std::string temporary = s.settingsPath() + ".theirs";
            const std::string renamed = "cp '" + s.dir.write("theirs.json", text) + "' '" + temporary + "' && '" + mv +
                                        "' -f '" + temporary + "' '" + s.settingsPath() + "'";
            auto run = s.run(mode, savingInTheSwap(s, created ? held.start : renamed, held.tools));
            held.finish();
            EXPECT_TRUE(Files::exists(s.dir / "swap/saved")) << "saved between the two steps";
            EXPECT_TRUE(run.ok()) << run.err;
            ASSERT_TRUE(s.exists());
            EXPECT_TRUE(s.settings().contains("enabledPlugins")) << "their save stands: " << s.text();
            expectEdited(s, edit);
            EXPECT_TRUE(s.leftovers().empty()) << ::testing::PrintToString(s.leftovers());
        }
    }
}

/*
 * Checks that the hook is added to and taken out of a project's Claude Code settings without
 * disturbing the user's own content, and that the hook then records what it should. The tests work
 * on real files in temporary folders: each sets up a settings file, link or special file, calls
 * ContainerHook, and compares what is left on disk, parsed where layout is irrelevant and byte for
 * byte where it counts. The last test is run once per interpreter. It installs the hook, runs its
 * command through a shell with sample inputs, and reads the resulting log back with HookLogReader,
 * so the writing and reading sides are checked against each other.
 */
#include "Setup/ContainerHook.h"

#include "Platform/Files.h"
#include "Support/UserError.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"
#include "Setup/HookInstaller.h"
#include "Claude/HookLogReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

using nlohmann::json;

namespace {

// Builds the entry install is expected to add for one event: a "hooks" list holding a single
// command object. Pass true for PreToolUse and PostToolUse, whose entries also carry the matcher
// "*"; the other events have no matcher key at all, and an equality check would notice an extra
// one.
json own(bool tool) {
    json entry = {{"hooks", {{{"type", "command"}, {"command", std::string(ContainerHook::command)}}}}};
    if (tool) entry["matcher"] = "*";
    return entry;
}

// Parsing drops whitespace and key order, so a comparison through this says nothing about layout;
// tests that care about the exact text read the file directly. The file has to exist and hold
// valid JSON.
json readJson(const std::string& path) { return json::parse(*Files::read(path)); }

// Shaped like own(true), with a matcher and one command, so only the matcher's value and the
// command set a user's entry apart from the hook's.
const json userEntry = {{"matcher", "Bash"}, {"hooks", {{{"type", "command"}, {"command", "echo user"}}}}};

} // namespace

TEST(ContainerHook, Preview) {
    EXPECT_EQ(ContainerHook::preview("/p"),
              ".claude/settings.local.json\n"
              "  adds a hook for SessionStart, SessionEnd, UserPromptSubmit, Stop, PreToolUse, PostToolUse\n"
              ".claude/tarrow/hook.sh, record.js, record.py\n"
              "  writes one line per tool call to .claude/tarrow/events.jsonl\n"
              ".claude/tarrow/.gitignore\n"
              "  keeps the folder out of git");
    EXPECT_EQ(ContainerHook::log("/p"), "/p/.claude/tarrow/events.jsonl");
    // The input order is b, a/c and the result is a/c, b: the list comes out sorted, without
    // spaces and with the slash unescaped.
    EXPECT_EQ(ContainerHook::jsonArray({"b", "a/c"}), R"(["a/c","b"])");
}

TEST(ContainerHook, InstallIntoAFreshProject) {
    TempDir project;
    ContainerHook::install(project.path());
    for (const char* name : {"hook.sh", "record.js", "record.py", ".gitignore"})
        EXPECT_TRUE(Files::exists(ContainerHook::dir(project.path()) + "/" + name)) << name;
    // The pattern * matches every name in the folder, .gitignore included, so git shows none of it
    // as untracked.
    EXPECT_EQ(Files::read(ContainerHook::dir(project.path()) + "/.gitignore"), "*\n");
    std::string text = *Files::read(ContainerHook::settingsFile(project.path()));
    // The text itself is pinned here, which the parsed comparison below cannot do: two-space
    // indentation and no newline after the closing brace.
    EXPECT_TRUE(text.starts_with("{\n  \"hooks\": {\n")) << text;
    EXPECT_NE(text.back(), '\n');
    json expected = {{"hooks",
                      {{"SessionStart", {own(false)}},
                       {"SessionEnd", {own(false)}},
                       {"UserPromptSubmit", {own(false)}},
                       {"Stop", {own(false)}},
                       {"PreToolUse", {own(true)}},
                       {"PostToolUse", {own(true)}}}}};
    EXPECT_EQ(json::parse(text), expected);
    EXPECT_TRUE(ContainerHook::isInstalled(project.path()));
}

TEST(ContainerHook, ReinstallKeepsTheUsersEntries) {
    TempDir project;
    json notification = json::array({{{"hooks", {{{"type", "command"}, {"command", "notify-send hi"}}}}}});
    // nlohmann turns a braced list into an object only if every element is itself a pair starting
    // with a string. {"odd", userEntry} starts with a plain string, so it becomes the list ["odd",
    // userEntry], an event list with one element that is no entry at all.
    const json users = {
        {"model", "x"},
        {"hooks", {{"PreToolUse", {userEntry}}, {"Notification", notification}, {"SessionEnd", {"odd", userEntry}}}}};
    project.write(".claude/settings.local.json", users.dump());
    ContainerHook::install(project.path());
    // The second install has to recognise the entry from the first. If it appended blindly, "Stop"
    // below would hold two own entries instead of one.
    ContainerHook::install(project.path());
    json settings = readJson(ContainerHook::settingsFile(project.path()));
    EXPECT_EQ(settings["model"], "x");
    // The hook's entry goes behind the user's, so the existing entries keep their positions.
    EXPECT_EQ(settings["hooks"]["PreToolUse"], json::array({userEntry, own(true)}));
    EXPECT_EQ(settings["hooks"]["Notification"], notification);
    EXPECT_EQ(settings["hooks"]["Stop"], json::array({own(false)}));
    EXPECT_EQ(settings["hooks"]["SessionEnd"], json::array({"odd", userEntry, own(false)}));
    ContainerHook::remove(project.path());
    // Equality with the starting value also means that events install had to create, such as
    // "Stop", are gone again and not left behind as empty lists.
    EXPECT_EQ(readJson(ContainerHook::settingsFile(project.path())), users);

    // One of the hook's events holding something else than a list is the user's to mend:
    // replacing it would lose it.
    TempDir odd;
    const std::string text = R"({"hooks": {"Stop": {"not": "an array"}}})";
    odd.write(".claude/settings.local.json", text);
    try {
        ContainerHook::install(odd.path());
        // FAIL returns from the test at once, so the checks after the catch block run only when
        // the expected exception was thrown.
        FAIL() << "no failure";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_STREQ(failure.what(), ("Couldn’t add the hook to " + ContainerHook::settingsFile(odd.path()) +
                                      ": its \"Stop\" hooks aren’t a list, as Claude Code expects. Nothing was "
                                      "changed; correct it and try again.")
                                         .c_str());
    }
    // Compared as text, so even a rewrite with the same meaning but another layout would fail.
    EXPECT_EQ(Files::read(ContainerHook::settingsFile(odd.path())), text);
}

TEST(ContainerHook, RemoveKeepsEverythingButTheOwnEntries) {
    TempDir project;
    // Shapes Claude Code would not use are the user's business: they stay, as does a user's
    // command that runs the same script, also in the entry that holds ours.
    const json usersRun = {{"type", "command"}, {"command", "sh .claude/tarrow/hook.sh --verbose"}};
    // The values cover a string in place of a list, a list without any entry (["odd", 5]), a plain
    // user entry, and an entry without a matcher whose command differs from the hook's by its
    // arguments.
    json foreign = {{"Stop", "not ours"},
                    {"Notification", {"odd", 5}},
                    {"PreToolUse", {userEntry}},
                    {"PostToolUse", {{{"hooks", {usersRun}}}}}};
    // The hook is added to the foreign settings in three ways: as an entry behind a user's, as the
    // sole entry of an event the user doesn't have, and as a second command inside a user's entry.
    // Removing it must lead back to foreign exactly.
    json installed = foreign;
    installed["PreToolUse"].push_back(own(true));
    installed["SessionStart"] = {own(false)};
    // Just the command object is added, not a whole entry. Remove therefore has to look inside
    // each entry's "hooks" list: dropping the entire entry would lose usersRun, and skipping it
    // would leave the hook active.
    installed["PostToolUse"][0]["hooks"].push_back(own(true)["hooks"][0]);
    project.write(".claude/settings.local.json", json({{"env", {{"A", "1"}}}, {"hooks", installed}}).dump());
    // Gives remove a scripts folder to delete, as the settings were written by hand and not by
    // install.
    project.write(".claude/tarrow/hook.sh", "");
    ContainerHook::remove(project.path());
    json settings = readJson(ContainerHook::settingsFile(project.path()));
    EXPECT_EQ(settings, json({{"env", {{"A", "1"}}}, {"hooks", foreign}}));
    EXPECT_FALSE(Files::exists(ContainerHook::dir(project.path())));
    EXPECT_FALSE(ContainerHook::isInstalled(project.path()));

    // Only own entries: "hooks" goes entirely.
    TempDir plain;
    // The user's empty "allow" list has to survive: clearing out emptied lists is meant for what
    // the hook leaves behind, not for the rest of the settings.
    plain.write(".claude/settings.local.json", R"({"permissions":{"allow":[]}})");
    ContainerHook::install(plain.path());
    ContainerHook::remove(plain.path());
    EXPECT_EQ(readJson(ContainerHook::settingsFile(plain.path())), json({{"permissions", {{"allow", json::array()}}}}));

    // A byte-order mark in front (an editor on Windows) stays, and so does the rest.
    TempDir marked;
    // The last hex escape ends at the brace, which is no hex digit, so the text starts with
    // exactly three mark bytes followed by the JSON.
    const std::string markedText = "\xEF\xBB\xBF{\n  \"model\": \"opus\"\n}";
    marked.write(".claude/settings.local.json", markedText);
    ContainerHook::install(marked.path());
    // "model" still comes first after install, so the user's keys keep their place and the added
    // "hooks" follows them.
    EXPECT_TRUE(Files::read(ContainerHook::settingsFile(marked.path()))->starts_with("\xEF\xBB\xBF{\n  \"model\""));
    EXPECT_TRUE(ContainerHook::isInstalled(marked.path()));
    ContainerHook::remove(marked.path());
    // Install followed by remove gives back the same bytes, including the mark, the indentation
    // and the missing final newline.
    EXPECT_EQ(Files::read(ContainerHook::settingsFile(marked.path())), markedText);

    // No settings file: only the folder is deleted, no settings file is made.
    TempDir bare;
    bare.write(".claude/tarrow/events.jsonl", "{}\n");
    ContainerHook::remove(bare.path());
    EXPECT_FALSE(Files::exists(ContainerHook::dir(bare.path())));
    EXPECT_FALSE(Files::exists(ContainerHook::settingsFile(bare.path())));
}

TEST(ContainerHook, SettingsThatCannotBeRead) {
    TempDir project;
    const std::string path = ContainerHook::settingsFile(project.path());
    project.write(".claude/settings.local.json", "");
    // Emptied a moment ago, it is another program's save in place half-way: never taken for {}.
    try {
        ContainerHook::install(project.path());
        FAIL() << "no failure";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_STREQ(failure.what(), ("Couldn’t read " + path +
                                      ": another program was saving it at that moment. Nothing was changed; try again.")
                                         .c_str());
    }
    EXPECT_EQ(Files::read(path), "");
    // Empty for longer than any save takes, it counts as {}.
    std::this_thread::sleep_for(std::chrono::duration<double>(HookInstaller::emptyUntouchedSeconds + 0.1));
    ContainerHook::install(project.path());
    EXPECT_TRUE(ContainerHook::isInstalled(project.path()));

    TempDir invalid;
    // This is valid JSON but not an object, so there is nowhere to put "hooks"; it gets the same
    // message as text that doesn't parse.
    invalid.write(".claude/settings.local.json", "[]");
    const std::string invalidPath = ContainerHook::settingsFile(invalid.path());
    try {
        ContainerHook::install(invalid.path());
        FAIL() << "no failure";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_STREQ(failure.what(),
                     ("Couldn’t read " + invalidPath + ". It may not be valid JSON; nothing was changed.").c_str());
    }
    EXPECT_FALSE(Files::linkInfo(ContainerHook::dir(invalid.path()))) << "no scripts that nothing runs";
    EXPECT_EQ(Files::read(invalidPath), "[]");
    // Scripts already there (an earlier install) stay when the settings cannot be read.
    invalid.write(".claude/tarrow/hook.sh", "");
    EXPECT_THROW(ContainerHook::install(invalid.path()), HookInstaller::Failure);
    EXPECT_TRUE(Files::exists(ContainerHook::dir(invalid.path()) + "/hook.sh"));
    // Remove refuses as well and keeps the scripts: with unreadable settings it can't tell whether
    // an entry still runs them.
    EXPECT_THROW(ContainerHook::remove(invalid.path()), HookInstaller::Failure);
    EXPECT_TRUE(Files::exists(ContainerHook::dir(invalid.path())));
    // Where install and remove throw, isInstalled answers false for the same file, so a caller
    // that only asks needs no handler for broken settings.
    EXPECT_FALSE(ContainerHook::isInstalled(invalid.path()));

    // A user's command that runs the script is not the hook: the session would not be reported.
    TempDir other;
    // The command contains the script's path but isn't equal to ContainerHook::command, so a
    // search for the path alone would wrongly count it as installed.
    other.write(
        ".claude/settings.local.json",
        R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"cd x && sh .claude/tarrow/hook.sh --v"}]}]}})");
    EXPECT_FALSE(ContainerHook::isInstalled(other.path()));
}

TEST(ContainerHook, NeverFollowsWhatTheContainerCouldPlant) {
    // A FIFO must not hang the scan that asks isInstalled; a link must not lead the
    // settings write or the scripts elsewhere.
    TempDir fifo;
    Files::makeDirectories(fifo / ".claude");
    // Opening a FIFO for reading normally blocks until some process opens it for writing, and here
    // none does. A plain open would stall the test right at the next line.
    ASSERT_EQ(::mkfifo(ContainerHook::settingsFile(fifo.path()).c_str(), 0600), 0);
    EXPECT_FALSE(ContainerHook::isInstalled(fifo.path()));
    EXPECT_THROW(ContainerHook::readSettings(fifo.path()), HookInstaller::Failure);

    TempDir linked;
    // The victim's text is no JSON either. The exact message checked below therefore shows that
    // the link itself was refused, rather than its target being read and failing to parse.
    std::string victim = linked.write("victim.txt", "keep me");
    Files::makeDirectories(linked / "project/.claude");
    const std::string linkedSettings = ContainerHook::settingsFile(linked / "project");
    ASSERT_EQ(::symlink(victim.c_str(), linkedSettings.c_str()), 0);
    try {
        ContainerHook::install(linked / "project");
        // ADD_FAILURE lets the test go on, unlike FAIL, so whether the victim was changed is still
        // checked when the exception is missing.
        ADD_FAILURE() << "no failure";
    } catch (const HookInstaller::Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "Couldn’t read " + linkedSettings +
                                                   ": it’s a link, and a link in a project folder is never followed. "
                                                   "Nothing was changed.");
    }
    EXPECT_EQ(Files::read(victim), "keep me");

    // .claude swapped for a link, with no settings file to look at first: removing the hook
    // must not empty the folder it leads to.
    TempDir swapped;
    // Through the link, project/.claude/tarrow resolves to elsewhere/tarrow, the very folder
    // remove would delete if it followed the path.
    const std::string kept = swapped.write("elsewhere/tarrow/keep.txt", "keep me");
    Files::makeDirectories(swapped / "project");
    ASSERT_EQ(::symlink((swapped / "elsewhere").c_str(), (swapped / "project/.claude").c_str()), 0);
    try {
        ContainerHook::remove(swapped / "project");
        ADD_FAILURE() << "no failure";
    } catch (const UserError& failure) {
        EXPECT_EQ(std::string(failure.what()), "Couldn’t remove the hook from " + swapped / "project/.claude" +
                                                   ": it’s a link, and a link in a project folder is never followed.");
    }
    EXPECT_EQ(Files::read(kept), "keep me");

    // .claude swapped for a link after the check, before the settings are read: install adds
    // the hook, and remove takes it out, in the folder checked, never in the one the link
    // leads to.
    for (bool installs : {true, false}) {
        SCOPED_TRACE(installs ? "install" : "remove");
        TempDir late;
        const std::string project = late / "project";
        const std::string users = R"({"model": "opus"})";
        late.write("project/.claude/settings.local.json", users);
        // Remove needs something to take out, so the hook is installed before the swap is armed.
        if (!installs) ContainerHook::install(project);
        const std::string before = *Files::read(ContainerHook::settingsFile(project));
        const std::string othersText = before; // the other folder's file: the same, ours included
        const std::string others = late.write("elsewhere/settings.local.json", othersText);
        // Only the first call swaps the folders: on a second one .claude would already be the
        // link, and renaming it would spoil the setup. The count is checked afterwards, since with
        // no call at all the test would prove nothing.
        int swaps = 0;
        // The object has to be alive while install or remove runs. A failed ASSERT inside the
        // callback leaves just the callback, not the test.
        HookInstaller::BetweenReadAndSave swap(
            [&] {
                if (swaps++ > 0) return;
                ASSERT_EQ(::rename((project + "/.claude").c_str(), (project + "/.claude-moved").c_str()), 0);
                ASSERT_EQ(::symlink((late / "elsewhere").c_str(), (project + "/.claude").c_str()), 0);
            },
            HookInstaller::BetweenReadAndSave::Moment::beforeRead);
        if (installs) ContainerHook::install(project);
        else ContainerHook::remove(project);
        EXPECT_EQ(swaps, 1);
        EXPECT_EQ(Files::read(others), othersText) << "the other folder's settings as they were";
        // The folder that was checked now goes by the name .claude-moved. Finding the change there
        // shows that the work stayed with that folder instead of looking up the path .claude
        // again.
        const json moved = readJson(project + "/.claude-moved/settings.local.json");
        // One comparison serves both rounds: after install "hooks" must be present, after remove
        // it must be gone.
        EXPECT_EQ(moved.contains("hooks"), installs) << moved.dump();
        EXPECT_EQ(moved["model"], "opus");
    }

    TempDir folder;
    Files::makeDirectories(folder / "elsewhere");
    Files::makeDirectories(folder / "project/.claude");
    // This time .claude is a real folder and the link sits one level deeper, at the scripts
    // folder, so checking .claude alone would let the scripts be written into elsewhere.
    ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), ContainerHook::dir(folder / "project").c_str()), 0);
    EXPECT_THROW(ContainerHook::install(folder / "project"), UserError);
    EXPECT_TRUE(Files::list(folder / "elsewhere").empty());

    // 2 GB of nothing, which the Docker scan's isInstalled would read whole each time.
    TempDir huge;
    std::string settings = huge.write(".claude/settings.local.json", "{}");
    // Lengthening a file with truncate fills it with zero bytes, normally without using disk space
    // for them. The shift is done in off_t because 2 << 30 is 2147483648, one more than a 32-bit
    // int can hold.
    ASSERT_EQ(::truncate(settings.c_str(), off_t{2} << 30), 0);
    EXPECT_FALSE(ContainerHook::isInstalled(huge.path()));
    EXPECT_THROW(ContainerHook::install(huge.path()), HookInstaller::Failure);
    // The size is unchanged, so the refused install neither cut the file short nor replaced it.
    EXPECT_EQ(Files::linkInfo(settings)->size, off_t{2} << 30);
}

// A container that can write the project's parent swaps the project folder itself for a link
// to another project, after the app first saw it and before the user's change: install and
// remove refuse it, and neither project is touched.
TEST(ContainerHook, AProjectFolderMadeALinkSinceItWasFirstSeenIsRefused) {
    for (bool installs : {true, false}) {
        SCOPED_TRACE(installs ? "install" : "remove");
        TempDir dir;
        const std::string project = dir / "project";
        const std::string other = dir / "other";
        dir.write("project/.claude/settings.local.json", R"({"model": "opus"})");
        dir.write("other/.claude/settings.local.json", R"({"model": "haiku"})");
        // The other project has the hook too, so a remove that followed the link would visibly
        // strip its settings and scripts.
        ContainerHook::install(other);
        if (!installs) ContainerHook::install(project);
        // Resolved while project is still a real folder. Handed to install and remove later, it
        // lets them notice that the same path now leads somewhere else.
        const std::string seen = Files::realPath(project).value();
        const std::string projectBefore = *Files::read(ContainerHook::settingsFile(project));
        const std::string othersBefore = *Files::read(ContainerHook::settingsFile(other));

        ASSERT_EQ(::rename(project.c_str(), (dir / "project-moved").c_str()), 0);
        ASSERT_EQ(::symlink(other.c_str(), project.c_str()), 0);
        const std::string refused =
            std::string(installs ? "Couldn’t set up the hook in " : "Couldn’t remove the hook from ") + project +
            ": it has become a link to " + Files::realPath(other).value() +
            " since Tarrow first saw it, and a link in a project folder is never followed.";
        try {
            if (installs) ContainerHook::install(project, seen);
            else ContainerHook::remove(project, seen);
            ADD_FAILURE() << "no failure";
        } catch (const UserError& failure) {
            EXPECT_EQ(std::string(failure.what()), refused);
        }
        EXPECT_EQ(Files::read(ContainerHook::settingsFile(other)), othersBefore) << "the other project's settings";
        EXPECT_TRUE(Files::exists(ContainerHook::dir(other) + "/hook.sh")) << "the other project's scripts";
        EXPECT_EQ(Files::read(dir / "project-moved/.claude/settings.local.json"), projectBefore);
        // In the install round no scripts may have been made in the moved folder; in the remove
        // round the earlier ones must still be there.
        EXPECT_EQ(Files::exists(dir / "project-moved/.claude/tarrow"), !installs);
        EXPECT_TRUE(ContainerHook::isInstalled(project)) << "read where the link leads, as before";
        EXPECT_FALSE(ContainerHook::isInstalled(project, seen)) << "the folder first seen is not where it was";

        // Back where it was, the folder first seen is changed.
        ASSERT_EQ(::unlink(project.c_str()), 0);
        ASSERT_EQ(::rename((dir / "project-moved").c_str(), project.c_str()), 0);
        if (installs) ContainerHook::install(project, seen);
        else ContainerHook::remove(project, seen);
        EXPECT_EQ(ContainerHook::isInstalled(project, seen), installs);
        EXPECT_EQ(Files::read(ContainerHook::settingsFile(other)), othersBefore);
    }
}

namespace {

// A folder of links to just the tools hook.sh may use, so each recorder can be chosen.
std::string toolFolder(const TempDir& dir, const std::string& name, const std::string& interpreter) {
    std::string bin = dir / ("bin-" + name);
    Files::makeDirectories(bin);
    // For each tool the first folder that has it wins, and the break keeps a second link of the
    // same name from being tried.
    for (const char* tool : {"sh", "dirname", "cat"}) {
        for (const char* folder : {"/usr/bin/", "/bin/"}) {
            std::string path = std::string(folder) + tool;
            if (Files::exists(path)) {
                ::symlink(path.c_str(), (bin + "/" + tool).c_str());
                break;
            }
        }
    }
    // The link is named after the recorder, not after the interpreter's own path, so a lookup of
    // node or python3 in PATH finds it. With an empty interpreter the folder holds no recorder at
    // all.
    if (!interpreter.empty()) ::symlink(interpreter.c_str(), (bin + "/" + name).c_str());
    return bin;
}

// Earlier paths take precedence. An empty string means none of them exists, which the caller uses
// to skip the test.
std::string firstExisting(std::initializer_list<const char*> paths) {
    for (const char* path : paths)
        if (Files::exists(path)) return path;
    return {};
}

std::string hostName() {
    // The trailing newline has to go because the name is compared with a quoted JSON value. If the
    // file can't be read, the result is empty.
    std::string name = Files::read("/etc/hostname").value_or("");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

struct Recorder {
    const char* name;
    std::string interpreter;
};

} // namespace

// The parameter is the name of the interpreter, node or python3, and decides both which program is
// linked and how the shortened emoji is expected to look.
class ContainerRecorder : public ::testing::TestWithParam<const char*> {};

TEST_P(ContainerRecorder, RecordsInsideAContainerOnly) {
    const std::string name = GetParam();
    const std::string interpreter = name == "node" ? firstExisting({"/usr/bin/node", "/usr/local/bin/node"})
                                                   : firstExisting({"/usr/bin/python3", "/usr/local/bin/python3"});
    if (interpreter.empty()) GTEST_SKIP() << name << " is not installed";
    TempDir dir;
    const std::string project = dir / "project";
    ContainerHook::install(project);
    const std::string bin = toolFolder(dir, name, interpreter);
    const std::string marker = dir.write("dockerenv", "");

    // Runs the same command string that install puts into the settings. PATH is narrowed to the
    // tool folder, so the recorder under test can't be replaced by another interpreter on the
    // machine, and the markers variable decides whether the run counts as inside a container.
    auto runHook = [&](const std::string& input, const std::string& markers) {
        std::string inputFile = dir.write("input.json", input);
        return runProgram(
            "/bin/sh", {"sh", "-c", std::string(ContainerHook::command)}, inputFile,
            environmentWith({"PATH=" + bin, "CLAUDE_PROJECT_DIR=" + project, "TARROW_CONTAINER_MARKERS=" + markers}));
    };

    // On the host nothing is recorded.
    std::string startLine = R"({"hook_event_name":"SessionStart","session_id":"h","cwd":"/w"})";
    auto hostRun = runHook(startLine, dir / "no-such-marker");
    EXPECT_EQ(hostRun.status, 0);
    EXPECT_EQ(hostRun.output, "");
    // A missing log and an empty one are both accepted; what matters is that no line was written.
    EXPECT_EQ(Files::read(ContainerHook::log(project)).value_or(""), "");

    // Inside: the recorded Claude Code inputs and a few made-up ones.
    std::vector<std::string> inputs;
    std::ifstream recorded(recordedClaudeDir() + "/hook-inputs.jsonl");
    for (std::string line; std::getline(recorded, line);) inputs.push_back(line);
    // 500 characters are longer than the 400 kept in a summary, so the event below must end up
    // with exactly 400.
    const std::string longCommand(500, 'c');
    // The emoji is placed right on the limit. After 399 x's it is the 400th character, but it
    // takes two UTF-16 units, the 400th and 401st, so a cut at 400 units goes through its middle.
    const std::string cutEmoji = std::string(399, 'x') + "\U0001F600 tail";
    inputs.push_back(
        R"({"hook_event_name":"PreToolUse","session_id":"m","tool_name":"mcp__ccd_sidebar__list_groups","tool_use_id":"bg","tool_input":{}})");
    inputs.push_back(
        R"({"hook_event_name":"PreToolUse","session_id":"m","cwd":"/w","tool_name":"Bash","tool_use_id":"long","tool_input":{"command":")" +
        longCommand + R"(","secret":"dropped"}})");
    // Shares its tool_use_id with the PreToolUse input before it, so the reader has to join both
    // lines into one event, taking the summary from the first and the interruption from this one.
    inputs.push_back(
        R"({"hook_event_name":"PostToolUse","session_id":"m","tool_name":"Bash","tool_use_id":"long","tool_input":{},"tool_response":{"interrupted":true}})");
    inputs.push_back(
        R"({"hook_event_name":"PreToolUse","session_id":"m","tool_name":"Bash","tool_use_id":"emoji","tool_input":{"command":")" +
        cutEmoji + R"("}})");
    inputs.push_back(R"({"hook_event_name":"UserPromptSubmit","session_id":"u","cwd":"/u"})");
    for (const auto& input : inputs) {
        // The first marker doesn't exist and the second does, so the run counts as inside a
        // container only if the whole space-separated list is tried.
        auto run = runHook(input, "/nonexistent " + marker);
        EXPECT_EQ(run.status, 0);
        // The hook must stay silent, because Claude Code adds what a SessionStart or
        // UserPromptSubmit hook prints to the conversation.
        EXPECT_EQ(run.output, "");
    }

    std::string text = *Files::read(ContainerHook::log(project));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(inputs.size() - 1)); // background dropped
    // The input had a "secret" field beside the command. Its absence shows that tool inputs aren't
    // copied whole into the log.
    EXPECT_EQ(text.find("secret"), std::string::npos);

    HookLogReader reader;
    auto read = reader.refresh(std::vector<std::string>{ContainerHook::log(project)}, Instant::now());
    // Returns a pointer into read.events, valid as long as that list isn't changed, or null for an
    // unknown id. That is why each event is asserted before its fields are used.
    auto event = [&](const std::string& id) -> const ToolEvent* {
        auto found =
            std::find_if(read.events.begin(), read.events.end(), [&](const ToolEvent& e) { return e.id == id; });
        return found == read.events.end() ? nullptr : &*found;
    };
    ASSERT_TRUE(event("toolu_mock0002"));
    EXPECT_EQ(event("toolu_mock0002")->summary, "sleep 1; echo hello-from-mock");
    EXPECT_TRUE(event("toolu_mock0002")->end);
    EXPECT_FALSE(event("toolu_mock0002")->isError);
    EXPECT_EQ(event("toolu_mock0002")->cwd, "/home/dev/app");
    ASSERT_TRUE(event("long"));
    EXPECT_EQ(event("long")->summary, std::string(400, 'c'));
    EXPECT_TRUE(event("long")->isError); // interrupted
    ASSERT_TRUE(event("emoji"));
    // Node cuts UTF-16 units and leaves half a character, read as U+FFFD; Python cuts
    // whole characters.
    EXPECT_EQ(event("emoji")->summary, std::string(399, 'x') + (name == "node" ? "\uFFFD" : "\U0001F600"));
    EXPECT_FALSE(event("bg"));
    // Lines with the same id count once: the three events looked up above plus one more from the
    // recorded inputs.
    EXPECT_EQ(read.events.size(), 4u);

    // The count is asserted first because operator[] on a map adds a missing key, which would turn
    // an absent session into an empty one.
    ASSERT_EQ(read.traces.count("69870fd3-e890-4cfa-9fc2-e99973f82550"), 1u);
    EXPECT_EQ(read.traces["69870fd3-e890-4cfa-9fc2-e99973f82550"].lastEvent, "SessionEnd");
    EXPECT_EQ(read.traces["69870fd3-e890-4cfa-9fc2-e99973f82550"].log, ContainerHook::log(project));
    // This session sent a prompt and no tool call, so it appears among the traces without adding
    // to the events.
    ASSERT_EQ(read.traces.count("u"), 1u);
    EXPECT_EQ(read.traces["u"].lastEvent, "UserPromptSubmit");
    EXPECT_EQ(read.traces["u"].cwd, "/u");
    EXPECT_EQ(read.ended.size(), 3u); // the three recorded sessions ended
    // The hook runs on the test's own machine here, so the "ctr" value it writes has to be this
    // machine's host name.
    EXPECT_NE(text.find("\"ctr\":\"" + hostName() + "\""), std::string::npos) << text.substr(0, 200);
}

// The generator appends the interpreter to the test name, as in RecordsInsideAContainerOnly/node,
// instead of an index. GoogleTest wants such names unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Runners, ContainerRecorder, ::testing::Values("node", "python3"),
                         [](const auto& info) { return std::string(info.param); });

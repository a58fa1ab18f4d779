/*
 * Runs HookInstaller against real files in a temporary home and checks what it leaves on disk. A
 * test typically builds a Sandbox, puts the settings file into some state, calls install, upgrade,
 * refreshProgram or remove, then reads back the settings text, the backups, the program copy and
 * the version file. The edits share the fixed instant noon, so backups made within one test
 * compete for the same second. Expected entries are built from the same ClaudePaths that the
 * installer gets, and one test runs the written command through a real shell.
 */
#include "Setup/HookInstaller.h"

#include "Platform/Files.h"
#include "Setup/Notices.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

using nlohmann::json;

namespace {

// Passed as the current time to install, upgrade and remove, so results do not hang on the clock.
// Reusing one value is also what makes two backups fall into the same second.
const Instant noon{1'800'000'000};

// A small stand-in for the app's copy of tarrow-hook: appends its standard input to a
// log beside itself.
const char* const recorder =
    "#!/bin/sh\ncat >> \"$(dirname \"$0\")/events.jsonl\"\necho >> \"$(dirname \"$0\")/events.jsonl\"\n";

// Points the paths HookInstaller takes below a temporary folder, so the settings of whoever runs
// the tests stay out of it. The constructor creates only the source program: the .claude folder is
// absent until writeSettings or makeDirectories creates it, and the tests for a missing folder
// rely on that.
struct Sandbox {
    TempDir dir;
    ClaudePaths paths;
    std::string source;

    // The home folder's name can be chosen because it ends up inside the hook command, where
    // quotes, spaces and dollar signs matter. The source program lies in app/, outside the home,
    // so the installed copy is a separate file.
    explicit Sandbox(std::string_view homeName = "home") {
        paths.home = dir / homeName;
        paths.configDir = paths.home + "/.claude";
        paths.appDir = paths.home + "/.config/Claude";
        paths.supportDir = paths.home + "/.local/share/Tarrow";
        source = writeProgram("app/tarrow-hook", recorder);
    }
    // The path is relative to the sandbox and the full path is returned. The explicit chmod makes
    // the mode exactly 0755 whatever the umask is.
    std::string writeProgram(std::string_view relative, std::string_view content) const {
        std::string path = dir.write(relative, content);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    std::string settingsPath() const { return paths.settingsFile(); }
    // A failed ASSERT ends only this helper, not the calling test, which then runs on with the
    // settings file as it was. The value returned by writeAtomically tests true when the write
    // failed.
    void writeSettings(std::string_view content) const {
        Files::makeDirectories(paths.configDir);
        ASSERT_FALSE(Files::writeAtomically(settingsPath(), content));
    }
    // A missing file and an empty one both come back as "". Tests that must tell them apart ask
    // Files::exists as well.
    std::string settingsText() const { return Files::read(settingsPath()).value_or(""); }
    // Throws when the file is missing or holds no valid JSON, so call it only where the settings
    // must parse. The uncaught exception then fails the test.
    json settings() const { return json::parse(settingsText()); }
    std::vector<std::string> backups() const {
        std::vector<std::string> found;
        for (auto& name : Files::list(paths.configDir))
            if (name.starts_with("settings.backup-")) found.push_back(name);
        // Folder order is not defined, so the names are sorted to give the same result on each
        // run.
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Adds the items one by one because nlohmann's brace syntax guesses the type: a braced list whose
// items are all two-element arrays starting with a string becomes an object, and a single braced
// item may be copied rather than wrapped. Here the result is an array in each case.
json list(std::initializer_list<json> items) {
    json out = json::array();
    for (const json& item : items) out.push_back(item);
    return out;
}

// Key order here does not matter: nlohmann::json keeps object keys sorted, so "command" precedes
// "type" in a dump and comparisons ignore the order of insertion.
json hookEntry(const std::string& command) {
    json hook = json::object();
    hook["type"] = "command";
    hook["command"] = command;
    json entry = json::object();
    entry["hooks"] = list({hook});
    return entry;
}

// The entry install is expected to write for these paths. Only the tool events carry a matcher, so
// the flag must fit the event or the comparison fails.
json ownEntry(const ClaudePaths& paths, bool tool) {
    json entry = hookEntry(HookInstaller::command(paths));
    if (tool) entry["matcher"] = "*";
    return entry;
}

// Runs `command` the way Claude Code runs a hook: /bin/sh -c with the input on stdin.
int runHookCommand(const std::string& command, const std::string& input) {
    // Returns the shell's exit status, 0 to 255, or -1 when the pipe or the spawn failed or a
    // signal ended the shell. A caller expecting 0 therefore also learns of a command that never
    // ran.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
    // The child must not keep the write end: a reader such as cat sees end of input only once each
    // copy of that end is closed, and its own copy would keep it waiting forever.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    // posix_spawn returns the error number instead of setting errno. The read end is already
    // closed by now, so only the write end is left to release.
    if (spawned != 0) {
        ::close(pipeEnds[1]);
        return -1;
    }
    // Without the program copy the command never reads its input: the write then fails with
    // EPIPE rather than ending the whole test program.
    struct sigaction ignore {
    }, saved{};
    // Set after the spawn on purpose: an ignored signal stays ignored across exec, so doing this
    // earlier would hand the changed SIGPIPE behaviour to the shell under test.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    // The result is deliberately unused, since a failed write is an expected outcome when the
    // program copy is gone. What counts is the exit status below.
    [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], input.data(), input.size());
    ::close(pipeEnds[1]);
    ::sigaction(SIGPIPE, &saved, nullptr);
    // The write end has to be closed before this wait. The recorder's cat ends at end of input, so
    // in the other order the child would wait for the parent and the parent for the child.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Compares the whole sentences, typographic apostrophe included, so a change of wording has to be
// made here too. Kind and path are checked apart from the text because callers can tell failures
// apart by them without reading the sentence.
TEST(HookInstallerFailure, DescriptionsAreTheUsersSentences) {
    using HookInstaller::Failure;
    Failure unreadable = Failure::unreadable("/h/.claude/settings.json");
    EXPECT_STREQ(unreadable.what(),
                 "Couldn’t read /h/.claude/settings.json. It may not be valid JSON; nothing was changed.");
    EXPECT_EQ(unreadable.kind(), Failure::Kind::unreadable);
    EXPECT_EQ(unreadable.path(), "/h/.claude/settings.json");
    Failure unwritable = Failure::unwritable("/h/.claude/settings.json");
    EXPECT_STREQ(unwritable.what(), "Couldn’t save /h/.claude/settings.json.");
    EXPECT_EQ(unwritable.kind(), Failure::Kind::unwritable);
    // The temporary Failure lives until the end of the full expression. Comparing what() in place
    // is therefore fine, while keeping the pointer for later would not be.
    EXPECT_STREQ(Failure::noBinary().what(), "The hook program is missing from the app.");
    EXPECT_EQ(Failure::noBinary().kind(), Failure::Kind::noBinary);
    EXPECT_TRUE(Failure::noBinary().path().empty());
}

TEST(HookInstaller, CommandQuotesTheProgramPathForTheShell) {
    ClaudePaths paths;
    paths.supportDir = "/home/me/.local/share/Tarrow";
    EXPECT_EQ(HookInstaller::binary(paths), "/home/me/.local/share/Tarrow/hook/tarrow-hook");
    EXPECT_EQ(HookInstaller::versionFile(paths), "/home/me/.local/share/Tarrow/hook/version");
    // The command sets h to the quoted path, runs it only if it is executable, and ends with exit
    // 0. A deleted copy or a failing hook program thus still reports success to the caller.
    EXPECT_EQ(HookInstaller::command(paths),
              R"(h='/home/me/.local/share/Tarrow/hook/tarrow-hook'; [ -x "$h" ] && "$h"; exit 0)");
    // Nothing can be escaped inside single quotes in the shell, so a quote in the path closes the
    // string, adds an escaped quote and opens it again: o'neil becomes 'o'\''neil'.
    paths.supportDir = "/home/o'neil/x";
    EXPECT_EQ(HookInstaller::command(paths), R"(h='/home/o'\''neil/x/hook/tarrow-hook'; [ -x "$h" ] && "$h"; exit 0)");
}

TEST(HookInstaller, PreviewShowsTheEntriesAsTheFileHoldsThem) {
    ClaudePaths paths;
    paths.supportDir = "/s";
    // The command as a JSON string literal: the double quotes around $h are escaped once more, and
    // the single quotes stay as they are.
    const std::string c = R"("h='/s/hook/tarrow-hook'; [ -x \"$h\" ] && \"$h\"; exit 0")";
    // The blanks after each event name line up the opening brackets: three after "PreToolUse", one
    // after the longer "SessionStart". The two session events have no matcher.
    EXPECT_EQ(HookInstaller::preview(paths),
              "\"hooks\": {\n"
              "  \"PreToolUse\":   [{ \"hooks\": [{ \"command\": " +
                  c +
                  ", \"type\": \"command\" }], \"matcher\": \"*\" }],\n"
                  "  \"PostToolUse\":  [{ \"hooks\": [{ \"command\": " +
                  c +
                  ", \"type\": \"command\" }], \"matcher\": \"*\" }],\n"
                  "  \"SessionStart\": [{ \"hooks\": [{ \"command\": " +
                  c +
                  ", \"type\": \"command\" }] }],\n"
                  "  \"SessionEnd\":   [{ \"hooks\": [{ \"command\": " +
                  c +
                  ", \"type\": \"command\" }] }]\n"
                  "}");

    // A quote in the home folder puts a backslash into the command; the preview holds the
    // very entries the file gets, keys in the same order.
    Sandbox s("it's \"mine\"");
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    // The preview is a fragment without outer braces, so it is wrapped in a pair before parsing.
    const nlohmann::ordered_json shown =
        nlohmann::ordered_json::parse("{" + HookInstaller::preview(s.paths) + "}")["hooks"];
    // ordered_json keeps the keys as they stand in the text. Plain json would sort both sides and
    // hide a difference in order between preview and file.
    const nlohmann::ordered_json written = nlohmann::ordered_json::parse(s.settingsText())["hooks"];
    EXPECT_EQ(shown.dump(), written.dump());
}

TEST(HookInstaller, InstallWithoutSettingsWritesOnlyTheHooks) {
    Sandbox s;
    auto backup = HookInstaller::install(s.paths, s.source, true, std::string("1.2.0"), noon);
    // There was no settings file before, so there is nothing to keep a copy of and no backup is
    // returned.
    EXPECT_FALSE(backup);
    EXPECT_TRUE(s.backups().empty());
    json settings = s.settings();
    // A single top-level key means install added "hooks" and nothing else. This is an ASSERT
    // because the lookup below would quietly insert a null if the key were missing.
    ASSERT_EQ(settings.size(), 1u);
    json expected = json::object();
    // The suffix test picks PreToolUse and PostToolUse, which get the "*" matcher. SessionStart
    // and SessionEnd fail it and get a plain entry.
    for (auto event : HookInstaller::events)
        expected[std::string(event)] = list({ownEntry(s.paths, event.ends_with("ToolUse"))});
    EXPECT_EQ(settings["hooks"], expected);

    std::string text = s.settingsText();
    // Together with the next check this demands exactly one line feed at the end.
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    EXPECT_EQ(text.find("\\/"), std::string::npos); // slashes are not escaped
    EXPECT_LT(text.find("\"command\""), text.find("\"type\""));
    // The bracket in the search text matters: the outer "hooks" is followed by a brace, so this
    // finds the array inside an entry, which must come before that entry's matcher.
    EXPECT_LT(text.find("\"hooks\": ["), text.find("\"matcher\""));

    EXPECT_EQ(Files::read(HookInstaller::binary(s.paths)), recorder);
    EXPECT_EQ(Files::info(HookInstaller::binary(s.paths))->mode, 0755u);
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "1.2.0");
    // The three status checks answer different questions: whether an own entry is in the settings,
    // whether such an entry is outdated, and whether the installation matches this source program.
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
    EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
    EXPECT_TRUE(HookInstaller::isCurrent(s.paths, s.source));
}

TEST(HookInstaller, InstallKeepsForeignEntriesAndIsRepeatable) {
    Sandbox s;
    json foreign = hookEntry("other-tool --log");
    foreign["matcher"] = "Bash";
    // An element without a "hooks" array cannot be matched against a command. It has to be carried
    // over rather than dropped or tripped over.
    const json oddEntry = {{"note", "no hooks array"}};
    // Three starting points in one file: PreToolUse holds other entries only, Notification is an
    // event the installer does not use, and PostToolUse already has the own entry, placed ahead of
    // a foreign one.
    s.writeSettings(json({{"model", "opus"},
                          {"env", {{"A_KEY", "secret/with/slash"}}},
                          {"hooks",
                           {{"PreToolUse", list({foreign, oddEntry})},
                            {"Notification", list({foreign})},
                            {"PostToolUse", list({ownEntry(s.paths, true), foreign})}}}})
                        .dump());

    auto first = HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
    const json afterFirst = s.settings();
    const std::string textAfterFirst = s.settingsText();
    // The same call on its own result. Its own entries are already in place, so the outcome must
    // be the same file.
    auto second = HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);

    // The second install has nothing to change: no backup, no write.
    ASSERT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(s.backups().size(), 1u);
    EXPECT_EQ(Files::parent(*first), s.paths.configDir);
    EXPECT_EQ(s.settingsText(), textAfterFirst);

    // Two installs in the same second that both change the file: two backups, neither
    // overwriting the other.
    s.writeSettings(json({{"model", "opus"}}).dump());
    auto third = HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
    ASSERT_TRUE(third);
    EXPECT_NE(*first, *third);
    EXPECT_EQ(s.backups().size(), 2u);
    // A backup holds the bytes from before the edit, here the compact dump, and not a reformatted
    // copy.
    EXPECT_EQ(Files::read(*third), json({{"model", "opus"}}).dump());
    // Puts back the result of the first install, so that the checks below describe that one and
    // not the third.
    s.writeSettings(textAfterFirst);

    json settings = s.settings();
    EXPECT_EQ(settings, afterFirst);
    EXPECT_EQ(settings["model"], "opus");
    EXPECT_EQ(settings["env"]["A_KEY"], "secret/with/slash");
    EXPECT_EQ(settings["hooks"]["Notification"], list({foreign}));
    EXPECT_EQ(settings["hooks"]["PreToolUse"], list({foreign, oddEntry, ownEntry(s.paths, true)}));
    // The own entry started in front and ends up last: [own, foreign] becomes [foreign, own].
    // Foreign entries keep their order among themselves.
    EXPECT_EQ(settings["hooks"]["PostToolUse"], list({foreign, ownEntry(s.paths, true)}));
    EXPECT_EQ(settings["hooks"]["SessionEnd"], list({ownEntry(s.paths, false)}));
}

TEST(HookInstaller, InstallingAgainLeavesTheSameProgramAndVersionAlone) {
    // Which file a path holds: a file put in again is a new one.
    const auto fileAt = [](const std::string& path) {
        struct stat st {};
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // cannot stand in a lambda that returns one.
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The inode number tells files apart even with equal contents: replacing a file through a
        // rename changes it, while leaving the file alone keeps it.
        return st.st_ino;
    };
    Sandbox s;
    const std::string program = HookInstaller::binary(s.paths);
    const std::string version = HookInstaller::versionFile(s.paths);
    HookInstaller::install(s.paths, s.source, false, std::string("1.0"), noon);
    const ino_t programBefore = fileAt(program);
    const ino_t versionBefore = fileAt(version);

    // The third argument differs from the first call, but neither the program nor its version
    // does, so neither file may be touched.
    HookInstaller::install(s.paths, s.source, true, std::string("1.0"), noon);
    EXPECT_EQ(fileAt(program), programBefore) << "the same program put in again";
    EXPECT_EQ(fileAt(version), versionBefore) << "the same version written again";

    // A new version alone rewrites only the version; a copy whose permissions changed is put
    // back whole.
    HookInstaller::install(s.paths, s.source, false, std::string("1.1"), noon);
    EXPECT_EQ(fileAt(program), programBefore);
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "1.1");
    // chmod keeps both inode and bytes, so only the mode sets the copy apart from the source.
    // Comparing contents alone would leave a program that the command's -x test skips.
    ASSERT_EQ(::chmod(program.c_str(), 0644), 0);
    HookInstaller::install(s.paths, s.source, false, std::string("1.1"), noon);
    EXPECT_NE(fileAt(program), programBefore);
    EXPECT_EQ(Files::info(program)->mode, 0755u);
    // Two names are expected in the folder, the program and the version file.
    EXPECT_EQ(Files::list(s.paths.hookDir()).size(), 2u) << "no temporary left behind";
}

TEST(HookInstaller, UnparseableSettingsAreRefusedBeforeAnythingChanges) {
    // Emptied a moment ago, a file is another program's save in place caught half-way.
    for (std::string bad : {"", "{", "// comment\n{}", "[]", "42", "{\"hooks\": {},}"}) {
        // The cases cover an empty file, cut-off JSON, a comment, a trailing comma, and the two
        // valid texts [] and 42, which are refused because settings must be an object.
        SCOPED_TRACE(bad);
        Sandbox s;
        // An older program and version are in place first. If install copied the program before
        // reading the settings, the checks further down would find these two changed.
        std::string oldProgram = s.writeProgram("home/.local/share/Tarrow/hook/tarrow-hook", "old program");
        s.dir.write("home/.local/share/Tarrow/hook/version", "0.9");
        s.writeSettings(bad);
        try {
            HookInstaller::install(s.paths, s.source, true, std::string("1.0"), noon);
            // Reached only when install returns normally. An exception of another type is not
            // caught here and fails the test by itself.
            ADD_FAILURE() << "no error";
        } catch (const HookInstaller::Failure& failure) {
            EXPECT_EQ(failure.kind(), HookInstaller::Failure::Kind::unreadable);
            // An empty file gets its own sentence because it was written a moment ago, so trying
            // again may help. The other texts are reported as possibly invalid JSON.
            EXPECT_EQ(std::string(failure.what()),
                      bad.empty()
                          ? "Couldn’t read " + s.settingsPath() +
                                ": another program was saving it at that moment. Nothing was changed; try again."
                          : "Couldn’t read " + s.settingsPath() + ". It may not be valid JSON; nothing was changed.");
        }
        EXPECT_EQ(s.settingsText(), bad);
        EXPECT_EQ(Files::read(oldProgram), "old program");
        EXPECT_EQ(HookInstaller::installedVersion(s.paths), "0.9");
        EXPECT_TRUE(s.backups().empty());
        // The status checks answer false for settings they cannot read, where install and remove
        // throw.
        EXPECT_FALSE(HookInstaller::isInstalled(s.paths));
        EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
        // Removal edits the same file and must refuse on the same grounds, again leaving the text
        // as it was.
        EXPECT_THROW(HookInstaller::remove(s.paths, noon), HookInstaller::Failure);
        EXPECT_EQ(s.settingsText(), bad);
    }
}

// As Claude Code reads it, a settings file left empty is {}: once nothing has emptied it for
// longer than any save in place takes, the hook goes in.
TEST(HookInstaller, AnEmptySettingsFileLeftSoIsNoSettings) {
    Sandbox s;
    s.writeSettings("");
    // The check already reports the empty file as readable while the install right after it still
    // refuses, so a readable state is no promise that an immediate install succeeds.
    EXPECT_EQ(HookInstaller::checkSettings(s.paths).state, HookInstaller::SettingsCheck::State::readable);
    EXPECT_THROW(HookInstaller::install(s.paths, s.source, false, std::nullopt, noon), HookInstaller::Failure);
    // A real sleep is needed: both installs pass the same noon, yet the first throws and the
    // second works, so the age is not taken from that argument. The extra 0.1 seconds steps
    // clearly past the limit.
    std::this_thread::sleep_for(std::chrono::duration<double>(HookInstaller::emptyUntouchedSeconds + 0.1));
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
    HookInstaller::remove(s.paths, noon);
    // The file ends as an empty object, not as the zero bytes it began with.
    EXPECT_EQ(s.settings(), json::object());
}
TEST(HookInstaller, SettingsThatWouldHangOrExplodeAreUnreadable) {
    // The depth counts the outer object as one level: nested(3) gives {"deep":[[]]}, one brace
    // level and two brackets.
    auto nested = [](size_t depth) {
        return "{\"deep\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    struct Case {
        std::string name;
        std::function<void(const Sandbox&)> make;
    };
    for (const auto& c : std::vector<Case>{
             // Opening a FIFO for reading waits for a writer: install, remove and the status
             // checks would hang.
             {"FIFO",
              [](const Sandbox& s) {
                  ::unlink(s.settingsPath().c_str());
                  // mkfifo fails if the path exists, hence the unlink before it. A failing ASSERT
                  // leaves only this lambda, and the test goes on.
                  ASSERT_EQ(::mkfifo(s.settingsPath().c_str(), 0600), 0);
              }},
             // Read whole, 2 GB of nothing takes seconds and gigabytes.
             {"2 GB sparse",
              [](const Sandbox& s) { ASSERT_EQ(::truncate(s.settingsPath().c_str(), off_t{2} << 30), 0); }},
             // Pretty-printing indents each level: 40 KB would be written as 800 MB.
             {"nested 65 deep", [&](const Sandbox& s) { s.writeSettings(nested(65)); }},
         }) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        // Creates the folder and a regular file first, since truncate needs an existing file to
        // extend. The sparse case then holds these two bytes followed by zeros up to 2,147,483,648
        // bytes.
        s.writeSettings("{}");
        c.make(s);
        // These return false instead of hanging or throwing, so they can be asked about a settings
        // file in a bad state.
        EXPECT_FALSE(HookInstaller::isInstalled(s.paths));
        EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
        EXPECT_THROW(HookInstaller::install(s.paths, s.source, true, std::nullopt, noon), HookInstaller::Failure);
        EXPECT_THROW(HookInstaller::remove(s.paths, noon), HookInstaller::Failure);
        EXPECT_TRUE(s.backups().empty());
    }
    Sandbox s;
    // The other side of the limit: 64 levels are accepted, and 65 were refused above.
    s.writeSettings(nested(64));
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
}

TEST(HookInstaller, CheckTellsWhatTheSettingsFileHoldsBeforeAnythingIsWritten) {
    using State = HookInstaller::SettingsCheck::State;
    // One starting state and what checkSettings must report for it. The link target is expected
    // for links only, even when the state is missing.
    struct Case {
        std::string name;
        std::function<void(const Sandbox&)> make;
        State state;
        std::optional<std::string> linkTarget; // relative to the sandbox
    };
    // A relative link is resolved from the folder that holds it. From home/.claude, "../../"
    // therefore leads to the sandbox root, where dotfiles lies.
    const auto link = [](const Sandbox& s, const std::string& target) {
        Files::makeDirectories(s.paths.configDir);
        ASSERT_EQ(::symlink(target.c_str(), s.settingsPath().c_str()), 0);
    };
    // Note the near neighbours: no folder and no file are separate states, text that does not
    // parse and JSON that is no object share one, and a FIFO is unreadable rather than invalid.
    for (const auto& c : std::vector<Case>{
             {"no Claude folder", [](const Sandbox&) {}, State::noClaudeFolder, std::nullopt},
             {"folder without the file", [](const Sandbox& s) { Files::makeDirectories(s.paths.configDir); },
              State::missing, std::nullopt},
             {"an object", [](const Sandbox& s) { s.writeSettings(R"({"model": "opus"})"); }, State::readable,
              std::nullopt},
             {"not JSON", [](const Sandbox& s) { s.writeSettings("{ not json"); }, State::invalid, std::nullopt},
             {"JSON but no object", [](const Sandbox& s) { s.writeSettings("[]"); }, State::invalid, std::nullopt},
             {"a FIFO",
              [](const Sandbox& s) {
                  Files::makeDirectories(s.paths.configDir);
                  ASSERT_EQ(::mkfifo(s.settingsPath().c_str(), 0600), 0);
              },
              State::unreadable, std::nullopt},
             {"a link to an object",
              [&](const Sandbox& s) {
                  s.dir.write("dotfiles/claude.json", "{}");
                  link(s, "../../dotfiles/claude.json");
              },
              State::readable, "home/.claude/../../dotfiles/claude.json"},
             {"a link to nothing yet", [&](const Sandbox& s) { link(s, "../../dotfiles/absent.json"); }, State::missing,
              "home/.claude/../../dotfiles/absent.json"},
         }) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        c.make(s);
        const std::string before = s.settingsText();
        const HookInstaller::SettingsCheck check = HookInstaller::checkSettings(s.paths);
        EXPECT_EQ(check.state, c.state);
        // The target is compared as plain text, so the "../.." parts must remain: checkSettings
        // joins the link's text to the folder and does not shorten the result.
        EXPECT_EQ(check.linkTarget, c.linkTarget ? std::optional(s.dir / *c.linkTarget) : std::nullopt);
        EXPECT_EQ(s.settingsText(), before) << "only looked at";
    }
}

TEST(HookInstaller, InstallFailures) {
    Sandbox s;
    EXPECT_THROW(
        try {
            HookInstaller::install(s.paths, s.dir / "absent", true, std::nullopt, noon);
        } catch (const HookInstaller::Failure& f) {
            // EXPECT_THROW checks only the type, so the kind is checked here and the exception is
            // thrown on for the macro to see.
            EXPECT_EQ(f.kind(), HookInstaller::Failure::Kind::noBinary);
            throw;
        },
        HookInstaller::Failure);
    // The source is looked for first, so a missing one leaves neither of the two folders behind.
    EXPECT_FALSE(Files::exists(s.paths.supportDir));
    EXPECT_FALSE(Files::exists(s.paths.configDir));

    // The program copy cannot be placed (its folder is a file): settings stay untouched.
    s.writeSettings("{\"model\": \"opus\"}");
    // A plain file now stands where the hook folder belongs, so the program cannot be placed below
    // it.
    s.dir.write("home/.local/share/Tarrow/hook", "not a folder");
    try {
        HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
        ADD_FAILURE() << "no error";
    } catch (const UserError& error) {
        // Only the start is compared, because the rest after the colon gives the reason for the
        // failure.
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("Couldn’t copy the hook program to " + HookInstaller::binary(s.paths) + ": "))
            << error.what();
    }
    // Shows the order of the steps: the program is placed before the settings are edited, so no
    // entry is written for a program that is not there.
    EXPECT_EQ(s.settingsText(), "{\"model\": \"opus\"}");
    EXPECT_TRUE(s.backups().empty());
    // Clears the obstacle, so that the next install gets past the program copy and fails at the
    // settings folder instead.
    Files::removeAll(s.paths.hookDir());

    // A configuration folder that cannot be created, said why.
    s.dir.write("blocker", "a file");
    // "blocker" is a file, so creating a folder below it fails with ENOTDIR, which is the reason
    // expected in the message.
    s.paths.configDir = s.dir / "blocker/.claude";
    try {
        HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
        ADD_FAILURE() << "no error";
    } catch (const HookInstaller::Failure& f) {
        EXPECT_EQ(std::string(f.what()),
                  "Couldn’t save " + s.paths.configDir + "/settings.json: " + std::strerror(ENOTDIR) + ".");
    }
}

TEST(HookInstaller, InstallWithoutVersionLeavesNoVersionFile) {
    Sandbox s;
    HookInstaller::install(s.paths, s.source, false, std::string("1.0"), noon);
    // Without a version the file of the earlier install is removed. Left in place, it would go on
    // naming 1.0 for a program whose version is not known.
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    EXPECT_FALSE(Files::exists(HookInstaller::versionFile(s.paths)));
    EXPECT_FALSE(HookInstaller::installedVersion(s.paths));
    // Surrounding blanks and line feeds are trimmed, so this reads as 2.0.1. A file with nothing
    // else in it counts as having no version.
    s.dir.write("home/.local/share/Tarrow/hook/version", " \n2.0.1\n");
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "2.0.1");
    s.dir.write("home/.local/share/Tarrow/hook/version", "\n");
    EXPECT_FALSE(HookInstaller::installedVersion(s.paths));
}

TEST(HookInstaller, MixedArraysKeepTheirOtherElements) {
    Sandbox s;
    // The bare 5 is not an object, so code looking for a command inside each element has to pass
    // over it and keep it.
    const json mixed = list({hookEntry("x"), 5});
    s.writeSettings(json({{"hooks", {{"PreToolUse", mixed}, {"Stop", mixed}}}}).dump());
    auto backup = HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
    ASSERT_TRUE(backup);
    EXPECT_EQ(json::parse(*Files::read(*backup))["hooks"]["PreToolUse"], mixed);
    EXPECT_EQ(s.settings()["hooks"]["PreToolUse"], list({hookEntry("x"), 5, ownEntry(s.paths, true)}));
    HookInstaller::remove(s.paths, noon);
    // Comparing the whole file also shows that the events install had added, such as SessionEnd,
    // are gone again and not left as empty arrays.
    EXPECT_EQ(s.settings(), json({{"hooks", {{"PreToolUse", mixed}, {"Stop", mixed}}}}));
}

TEST(HookInstaller, RemoveTakesOutOnlyOwnEntries) {
    Sandbox s;
    const json foreign = hookEntry("other-tool");
    // This command contains the program's path but does more than run it, so it belongs to the
    // user. Matching on the path as a mere substring would wrongly remove it.
    const json wrapper = hookEntry("wrap ~/.local/share/Tarrow/hook/tarrow-hook --x");
    const json noHooks = {{"matcher", "Bash"}};
    s.writeSettings(json({{"theme", "dark"},
                          {"hooks",
                           {{"PreToolUse", list({ownEntry(s.paths, true), foreign, noHooks})},
                            {"Stop", list({wrapper})},
                            {"Weird", "not an array"}}}})
                        .dump());
    // One own entry is enough to count as installed, although the other events have none.
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
    EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths)); // the wrapper is the user's own
    auto backup = HookInstaller::remove(s.paths, noon);
    EXPECT_EQ(
        s.settings(),
        json({{"theme", "dark"},
              {"hooks",
               {{"PreToolUse", list({foreign, noHooks})}, {"Stop", list({wrapper})}, {"Weird", "not an array"}}}}));
    // Removal rewrites the file too, so it returns a backup, and the next line confirms that the
    // copy still holds the user's hooks.
    ASSERT_TRUE(backup) << "the removal keeps a copy, as install does";
    EXPECT_TRUE(json::parse(*Files::read(*backup))["hooks"].contains("Stop"));
    EXPECT_FALSE(HookInstaller::isInstalled(s.paths));

    // Our entries were the only ones: "hooks" goes.
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    // dump() without an argument writes one compact line, so the check after the removal can tell
    // whether the layout was kept.
    s.writeSettings(json({{"theme", "dark"}, {"hooks", {{"SessionEnd", list({ownEntry(s.paths, false)})}}}}).dump());
    HookInstaller::remove(s.paths, noon);
    EXPECT_EQ(s.settingsText(), "{\"theme\":\"dark\"}");        // laid out as it was, compact
    EXPECT_TRUE(Files::exists(HookInstaller::binary(s.paths))); // the program copy stays

    // Without "hooks" the file is not rewritten; without a file nothing happens.
    s.writeSettings("{\"theme\":\"dark\"}");
    HookInstaller::remove(s.paths, noon);
    EXPECT_EQ(s.settingsText(), "{\"theme\":\"dark\"}");
    Files::removeAll(s.settingsPath());
    EXPECT_NO_THROW(HookInstaller::remove(s.paths, noon));
    EXPECT_FALSE(Files::exists(s.settingsPath()));
}

TEST(HookInstaller, RemoveGivesBackTheUsersFileByteForByte) {
    // Files as Claude Code writes them (two-space indent), keys in no sorted order.
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case holds something that parsing and printing again could lose: key order, the final
    // line feed, characters outside ASCII, another tool's entries, an empty object, the byte-order
    // mark or CRLF line ends.
    const std::vector<Case> cases = {
        {"top-level keys unsorted", "{\n  \"theme\": \"dark\",\n  \"model\": \"opus\",\n  \"autoUpdates\": false\n}\n"},
        {"no final line feed", "{\n  \"theme\": \"dark\",\n  \"model\": \"opus\"\n}"},
        {"nested objects unsorted",
         "{\n  \"permissions\": {\n    \"deny\": [],\n    \"allow\": [\n      \"Bash(ls:*)\"\n    ],\n"
         "    \"additionalDirectories\": [\n      \"/srv/b\",\n      \"/srv/a\"\n    ]\n  },\n"
         "  \"env\": {\n    \"Z_LAST\": \"1\",\n    \"A_FIRST\": \"2\"\n  },\n  \"cleanupPeriodDays\": 30\n}\n"},
        {"unicode",
         "{\n  \"statusLine\": {\n    \"type\": \"static\",\n    \"text\": \"Größe ✓ 日本語 🚀\"\n  },\n"
         "  \"apiKeyHelper\": \"~/bin/clé\"\n}\n"},
        {"another tool's hooks",
         "{\n  \"model\": \"opus\",\n  \"hooks\": {\n    \"Stop\": [\n      {\n        \"hooks\": [\n          {\n"
         "            \"type\": \"command\",\n            \"command\": \"notify-send done\"\n          }\n        ]\n"
         "      }\n    ],\n    \"PreToolUse\": [\n      {\n        \"matcher\": \"Bash\",\n        \"hooks\": [\n"
         "          {\n            \"type\": \"command\",\n            \"command\": \"audit-tool\"\n          }\n"
         "        ]\n      }\n    ]\n  },\n  \"alwaysThinkingEnabled\": true\n}\n"},
        {"empty", "{}\n"},
        {"a byte-order mark in front (an editor on Windows)", "\xEF\xBB\xBF{\n  \"model\": \"opus\"\n}\n"},
        {"a byte-order mark, CRLF line ends", "\xEF\xBB\xBF{\r\n  \"model\": \"opus\"\r\n}\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        s.writeSettings(c.text);
        HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
        // Without this check an install that did nothing would pass, because the text would
        // trivially equal the original.
        ASSERT_TRUE(HookInstaller::isInstalled(s.paths));
        HookInstaller::remove(s.paths, noon);
        // Compares text rather than parsed JSON, since equal values in another layout would not be
        // the user's file.
        EXPECT_EQ(s.settingsText(), c.text);
    }
}

TEST(HookInstaller, InstallKeepsTheUsersKeyOrderAndAddsItsOwnLast) {
    using ordered = nlohmann::ordered_json;
    // Iterating ordered_json yields the names in the order of the file, which plain json would
    // sort.
    const auto keys = [](const ordered& object) {
        std::vector<std::string> names;
        for (const auto& [name, value] : object.items()) names.push_back(name);
        return names;
    };
    Sandbox s;
    s.writeSettings(R"({"theme": "dark", "hooks": {"Stop": [], "PreToolUse": []}, "env": {"Z": "1", "A": "2"}})");
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    const ordered settings = ordered::parse(s.settingsText());
    EXPECT_EQ(keys(settings), (std::vector<std::string>{"theme", "hooks", "env"}));
    EXPECT_EQ(keys(settings["env"]), (std::vector<std::string>{"Z", "A"}));
    // Events already in the file keep their places, and PreToolUse is filled where it stands. The
    // three missing ones follow in the installer's own order.
    EXPECT_EQ(keys(settings["hooks"]),
              (std::vector<std::string>{"Stop", "PreToolUse", "PostToolUse", "SessionStart", "SessionEnd"}));
    // The input was a single line: install lays it out with two-space indents and leaves the empty
    // "Stop" array as it is.
    EXPECT_TRUE(s.settingsText().starts_with("{\n  \"theme\": \"dark\",\n  \"hooks\": {\n    \"Stop\": [],\n"));

    // Here the file has no "hooks" key yet, so the key is added after the user's last one.
    s.writeSettings(R"({"theme": "dark", "model": "opus"})");
    HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
    EXPECT_EQ(keys(ordered::parse(s.settingsText())), (std::vector<std::string>{"theme", "model", "hooks"}));
}

TEST(HookInstaller, LinkedSettingsFileKeepsItsLinkAndMode) {
    Sandbox s;
    std::string target = s.dir.write("dotfiles/claude-settings.json", R"({"model": "opus"})");
    ::chmod(target.c_str(), 0600);
    Files::makeDirectories(s.paths.configDir);
    // The link lies in home/.claude, so its relative target leads to dotfiles in the sandbox root.
    ASSERT_EQ(::symlink("../../dotfiles/claude-settings.json", s.settingsPath().c_str()), 0);

    auto backup = HookInstaller::install(s.paths, s.source, true, std::nullopt, noon);
    ASSERT_TRUE(backup);
    EXPECT_EQ(Files::read(*backup), R"({"model": "opus"})");
    // The backup takes over the mode of the file it copies. With a wider one, settings readable by
    // their owner alone would be open to others through the copy.
    EXPECT_EQ(Files::info(*backup)->mode, 0600u);
    // The edit has to go to the target. Renaming a new file onto the settings path would replace
    // the link and leave the user's dotfile without the change.
    EXPECT_TRUE(Files::linkInfo(s.settingsPath())->isSymlink);
    EXPECT_EQ(Files::info(target)->mode, 0600u);
    json settings = json::parse(*Files::read(target));
    EXPECT_EQ(settings["model"], "opus");
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
    // Neither a backup nor a temporary file may stay beside the target, in a folder that belongs
    // to the user.
    EXPECT_EQ(Files::list(s.dir / "dotfiles"), std::vector<std::string>{"claude-settings.json"});
}

TEST(HookInstaller, UpgradeReplacesAnOutdatedCommand) {
    Sandbox s;
    const json foreign = hookEntry("other-tool");
    // An own command in an older form: just the quoted path, in another folder. It is recognised
    // as own by its program, although its text differs from what command() gives now.
    json old = hookEntry("\"/old/place/hook/tarrow-hook\"");
    old["matcher"] = "*";
    s.writeSettings(json({{"hooks", {{"PreToolUse", list({old, foreign})}}}}).dump());
    EXPECT_TRUE(HookInstaller::isInstalled(s.paths));
    EXPECT_TRUE(HookInstaller::needsUpgrade(s.paths));
    EXPECT_FALSE(HookInstaller::isCurrent(s.paths, s.source));

    HookInstaller::upgrade(s.paths, s.source, std::string("2.0"), noon);
    // The outdated entry is taken out and a new one added at the end, so [old, foreign] becomes
    // [foreign, own].
    EXPECT_EQ(s.settings()["hooks"]["PreToolUse"], list({foreign, ownEntry(s.paths, true)}));
    EXPECT_EQ(s.backups().size(), 1u);
    EXPECT_FALSE(HookInstaller::needsUpgrade(s.paths));
    EXPECT_TRUE(HookInstaller::isCurrent(s.paths, s.source));
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "2.0");

    // Nothing to do: no write, no backup.
    HookInstaller::upgrade(s.paths, s.source, std::string("2.0"), noon + 5);
    EXPECT_EQ(s.backups().size(), 1u);
}

TEST(HookInstaller, RefreshProgramKeepsTheCopyEqualToTheApps) {
    Sandbox s;
    // refreshProgram does not install: without an existing installation it returns false.
    EXPECT_FALSE(HookInstaller::refreshProgram(s.paths, s.source, std::string("1.0"))); // not installed
    HookInstaller::install(s.paths, s.source, false, std::string("1.0"), noon);

    // Same bytes, older version noted: only the version file changes.
    EXPECT_FALSE(HookInstaller::refreshProgram(s.paths, s.source, std::string("1.1")));
    // The false returned above refers to the program only, as the version file was updated all the
    // same.
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "1.1");

    std::string newer = s.writeProgram("app2/tarrow-hook", "#!/bin/sh\nexit 0\n");
    EXPECT_FALSE(HookInstaller::isCurrent(s.paths, newer));
    // The bytes differ now, so the copy is replaced, and true tells the caller that the program
    // itself changed.
    EXPECT_TRUE(HookInstaller::refreshProgram(s.paths, newer, std::string("1.2")));
    EXPECT_EQ(Files::read(HookInstaller::binary(s.paths)), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(Files::info(HookInstaller::binary(s.paths))->mode, 0755u);
    EXPECT_EQ(HookInstaller::installedVersion(s.paths), "1.2");
    EXPECT_EQ(Files::list(s.paths.hookDir()).size(), 2u); // no temporary left behind
    EXPECT_TRUE(HookInstaller::isCurrent(s.paths, newer));

    // A deleted copy is not brought back, and a missing source changes nothing.
    EXPECT_FALSE(HookInstaller::refreshProgram(s.paths, s.dir / "absent", std::string("9")));
    ::unlink(HookInstaller::binary(s.paths).c_str());
    // A missing copy stays missing even with a good source, so starting the app does not undo the
    // user's deletion.
    EXPECT_FALSE(HookInstaller::refreshProgram(s.paths, s.source, std::string("1.3")));
    EXPECT_FALSE(Files::exists(HookInstaller::binary(s.paths)));
    EXPECT_FALSE(HookInstaller::isCurrent(s.paths, s.source));
}

TEST(HookInstaller, WrittenCommandRunsTheCopyWhateverTheHomeFolderHolds) {
    // The second name holds what a shell would act on: both quote characters, a variable and two
    // forms of command substitution. If the path were expanded, touch would leave a file named
    // canary.
    for (std::string home : {"home", "my home \"quoted\" $HOME 'single' `touch canary` $(touch canary)"}) {
        SCOPED_TRACE(home);
        Sandbox s(home);
        HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
        // Taken from the settings file and not from HookInstaller::command, so the JSON escaping
        // on the way in and out is tested as well.
        std::string command = s.settings()["hooks"]["PreToolUse"][0]["hooks"][0]["command"];
        const std::string input = R"({"hook_event_name":"PreToolUse","session_id":"s1"})";
        EXPECT_EQ(runHookCommand(command, input), 0);
        // The recorder writes beside its own path, so the log in the hook folder shows that the
        // installed copy ran. It holds the input plus the line feed from echo.
        EXPECT_EQ(Files::read(s.paths.hookDir() + "/events.jsonl"), input + "\n");
        EXPECT_FALSE(Files::exists(s.dir / "canary"));
        // The shell inherits the working folder of the test program, so a relative touch would put
        // its file there.
        EXPECT_FALSE(Files::exists("canary"));

        ::unlink(HookInstaller::binary(s.paths).c_str());
        // With the program gone the -x test fails, yet the command still exits with 0, and the
        // unchanged log shows that nothing ran.
        EXPECT_EQ(runHookCommand(command, input), 0);
        EXPECT_EQ(Files::read(s.paths.hookDir() + "/events.jsonl"), input + "\n");
    }
}

// An edit whose tidy keeps an older settings file aside (taken by a stopped run of the
// plug-in's script, a newer settings.json saved since) leaves a notice of where, which the app
// shows until the user has read it: the start's refresh, an upgrade, an install and a removal.
TEST(HookInstaller, KeepingAnOlderSettingsFileAsideLeavesANoticeOfWhere) {
    // One way of editing the settings. installedBefore says whether the hook must be in place
    // first, which refresh, upgrade and removal need in order to have work to do.
    struct Case {
        const char* name;
        bool installedBefore;
        std::function<void(const Sandbox&)> edit;
    };
    const Case cases[] = {
        {"refresh at start", true,
         [](const Sandbox& s) { HookInstaller::refreshProgram(s.paths, s.source, std::nullopt); }},
        {"upgrade at start", true,
         [](const Sandbox& s) {
             HookInstaller::upgrade(s.paths, s.writeProgram("app2/tarrow-hook", recorder), std::nullopt, noon);
         }},
        {"install", false,
         [](const Sandbox& s) { HookInstaller::install(s.paths, s.source, false, std::nullopt, noon); }},
        {"remove", true, [](const Sandbox& s) { HookInstaller::remove(s.paths, noon); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox s;
        s.writeSettings(R"({"model": "sonnet"})");
        if (c.installedBefore) HookInstaller::install(s.paths, s.source, false, std::nullopt, noon);
        // The install above wrote the current command, with which an upgrade would find nothing to
        // do and never reach the tidying.
        if (std::string(c.name) == "upgrade at start") {
            // An earlier release's command: its data folder moved since.
            json old = s.settings();
            old["hooks"]["PreToolUse"][0]["hooks"][0]["command"] = "/old/place/tarrow-hook";
            s.writeSettings(old.dump(2));
        }
        // A child that exits at once supplies a process number that has just been in use and no
        // longer runs. It calls _exit so that it does not run the test program's exit handlers.
        const pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        // fork gives -1 on failure, which must not get into the file name. The child is reaped
        // next, because until then its number still belongs to a process entry.
        ASSERT_GT(ended, 0);
        ::waitpid(ended, nullptr, 0);
        const std::string beside = s.settingsPath() + ".tarrow-" + std::to_string(ended);
        // TempDir::write wants a path relative to the sandbox, so the folder and its slash are cut
        // off: with /tmp/ab, seven characters long, substr starts at 8.
        const std::string taken = s.dir.write(beside.substr(s.dir.path().size() + 1) + ".taken.json", "{}");
        // The first element leaves the access time alone, and the second sets the modification
        // time back 3600 seconds, which makes this copy older than the settings.json saved above.
        const timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, taken.c_str(), anHourAgo, 0), 0);

        c.edit(s);
        // The older file is not deleted but moves from .taken.json to .kept.json under the same
        // process number, with its contents unchanged.
        const std::string kept = beside + ".kept.json";
        EXPECT_EQ(Files::read(kept), "{}");
        const auto notices = Notices::read(s.paths);
        // The count is not fatal, so the guard below keeps the index valid when there is no
        // notice, and the remaining cases still run.
        EXPECT_EQ(notices.size(), 1u);
        if (!notices.empty()) {
            EXPECT_EQ(notices[0].text, Notices::keptAside(kept));
        }
    }
}

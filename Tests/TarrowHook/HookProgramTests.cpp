// tarrow-hook run as Claude Code runs it: a separate process with the hook input on
// standard input, under a temporary home folder.

#include "Platform/Files.h"
#include "TestSupport/BuildPaths.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/FolderState.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"
#include "TestSupport/UnlistedAccount.h"
#include "Setup/HookInstaller.h"
#include "Support/Instant.h"
#include "System/CommandRunner.h"

#include <nlohmann/json.hpp>

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

const std::string hookProgram = BuildPaths::hookProgram();
// The optimised, statically linked build that ships (the same file in a release build).
const std::string releaseHookProgram = BuildPaths::releaseHookProgram();

// One test home with the paths of the hook's files.
struct Home {
    TempDir dir;
    std::string logFolder() const { return dir / ".local/share/Tarrow/hook"; }
    std::string todaysLog() const { return logFolder() + "/events-" + Instant::now().localDate() + ".jsonl"; }

    // The environment of a hook run: this home, no CLAUDE_CONFIG_DIR, and no leak check
    // in sanitizer builds (it doubles the start-up time of each run).
    std::vector<std::string> environment() const {
        std::vector<std::string> out;
        for (const auto& entry : environmentWith({"HOME=" + dir.path(), "ASAN_OPTIONS=detect_leaks=0"}))
            if (!entry.starts_with("CLAUDE_CONFIG_DIR=")) out.push_back(entry);
        return out;
    }

    // The output of the programs `start` started: this home's own file, whatever the input
    // (which may be /dev/null).
    std::string output() const { return dir / "output.txt"; }
    pid_t start(const std::string& program, const std::vector<std::string>& args, const std::string& inputFile) const {
        return startProgram(program, args, inputFile, output(), environment());
    }
    static int wait(pid_t pid) { return waitForProgram(pid); }
    ProgramRun run(std::string_view input, std::vector<std::string> args = {},
                   const std::string& program = hookProgram) const {
        std::string inputFile = dir.write("input-" + std::to_string(counter_++) + ".json", input);
        args.insert(args.begin(), program);
        return runProgram(program, args, inputFile, environment());
    }

    std::vector<json> lines() const {
        std::vector<json> out;
        std::string text = Files::read(todaysLog()).value_or("");
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) out.push_back(json::parse(line, nullptr, false));
        return out;
    }

private:
    mutable int counter_ = 0;
};

// The closing line whatever was installed: a session that started before may hold the hook or
// the plug-in until it ends.
const std::string uninstalled = "Done. Start new Claude sessions (or run /reload-plugins) to stop using them.\n";

ClaudePaths pathsOf(const Home& home) {
    ClaudePaths paths;
    paths.home = home.dir.path();
    paths.configDir = paths.home + "/.claude";
    paths.appDir = paths.home + "/.config/Claude";
    paths.supportDir = paths.home + "/.local/share/Tarrow";
    return paths;
}

} // namespace

TEST(HookProgram, RecordsOneLineSilently) {
    Home home;
    auto run = home.run(
        R"({"hook_event_name":"PreToolUse","session_id":"s","cwd":"/w","tool_name":"Bash","tool_input":{"command":"npm test\necho done"}})");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    auto text = Files::read(home.todaysLog());
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->ends_with("\n"));
    EXPECT_NE(text->find(R"("sum":"npm test")"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("cwd":"\/w")"), std::string::npos) << *text;
    EXPECT_EQ(Files::linkInfo(home.todaysLog())->mode, 0600u);
    ASSERT_EQ(home.lines().size(), 1u);
    EXPECT_EQ(home.lines()[0]["e"], "PreToolUse");
    EXPECT_FALSE(home.lines()[0].contains("pid")); // no Claude Code above the test
}

TEST(HookProgram, BadInputsWriteNothing) {
    const char* inputs[] = {
        "",
        "[]",
        "42",
        "not json",
        "{\"hook_event_name\":\"PreToolUse\"",
        R"({"hook_event_name":"PreToolUse"})",
        R"({"hook_event_name":"PreToolUse","session_id":7})",
        R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"mcp__ccd_session_mgmt__get_usage"})",
    };
    Home home;
    for (const char* input : inputs) {
        auto run = home.run(input);
        EXPECT_EQ(run.status, 0) << input;
        EXPECT_EQ(run.output, "") << input;
    }
    EXPECT_FALSE(Files::exists(home.logFolder()));
}

namespace {

// Whether an ELF executable names a program interpreter, that is whether it is linked dynamically.
bool isDynamicallyLinked(const std::string& path) {
    std::string bytes = Files::read(path).value_or("");
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header) return true;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof segment > bytes.size()) return true;
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        if (segment.p_type == PT_INTERP) return true;
    }
    return false;
}

void recordsTheRecordedInputs(const std::string& program) {
    Home home;
    std::ifstream recorded(recordedClaudeDir() + "/hook-inputs.jsonl");
    std::vector<json> inputs;
    for (std::string line; std::getline(recorded, line);) {
        inputs.push_back(json::parse(line));
        auto run = home.run(line, {}, program);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "");
    }
    auto lines = home.lines();
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const json& in = inputs[i];
        const json& out = lines[i];
        EXPECT_TRUE(out["t"].is_number_integer());
        EXPECT_EQ(out["e"], in["hook_event_name"]);
        EXPECT_EQ(out["s"], in["session_id"]);
        EXPECT_EQ(out["cwd"], in["cwd"]);
        EXPECT_EQ(out.value("tool", ""), in.value("tool_name", ""));
        EXPECT_EQ(out.value("id", ""), in.value("tool_use_id", ""));
        if (in.contains("tool_name")) {
            EXPECT_EQ(out["sum"], "sleep 1; echo hello-from-mock");
        }
        EXPECT_FALSE(out.contains("err")); // "interrupted": false
        EXPECT_FALSE(out.contains("pid"));
    }
}

} // namespace

TEST(HookProgram, RecordsTheRecordedClaudeCodeInputs) { recordsTheRecordedInputs(hookProgram); }

TEST(HookProgram, ShippedStaticBuildRecordsTheRecordedInputs) {
    EXPECT_FALSE(isDynamicallyLinked(releaseHookProgram)) << releaseHookProgram;
    recordsTheRecordedInputs(releaseHookProgram);
}

// The statically linked program must never look the account up: for an account /etc/passwd
// doesn't list, glibc then loads the system's NSS modules into it, which crashes it.
TEST(HookProgramAsRoot, ShippedStaticBuildRunsForAnAccountPasswdDoesNotList) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the hook as a user /etc/passwd doesn’t list";
    ASSERT_FALSE(listedIn("/etc/passwd", unlistedAccount) || listedIn("/etc/group", unlistedAccount))
        << unlistedAccount << " is listed";
    Home home;
    const ClaudePaths paths = pathsOf(home);
    home.dir.write(".claude/settings.json", R"({"model": "opus"})");
    HookInstaller::install(paths, releaseHookProgram, false, std::string("1.0"), Instant::now());
    // The home and everything in it are that user's, as the hook's input and output files.
    for (const auto& item : std::filesystem::recursive_directory_iterator(home.dir.path()))
        ASSERT_EQ(::lchown(item.path().c_str(), unlistedAccount, unlistedAccount), 0) << item.path();
    ASSERT_EQ(::chown(home.dir.path().c_str(), unlistedAccount, unlistedAccount), 0);

    const std::string file = home.dir / "src/main.c";
    for (const char* tool : {"Read", "Edit", "Write"}) {
        SCOPED_TRACE(tool);
        const json event = {{"hook_event_name", "PreToolUse"},
                            {"session_id", "s"},
                            {"cwd", home.dir.path()},
                            {"tool_name", tool},
                            {"tool_input", {{"file_path", file}}}};
        const std::string input = home.dir.write(std::string("input-") + tool + ".json", event.dump());
        auto run = runUnlisted(releaseHookProgram, {releaseHookProgram}, input, home.environment());
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        const std::vector<json> lines = home.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().value("tool", ""), tool);
        EXPECT_EQ(lines.back().value("sum", ""), "~/src/main.c") << "shortened by HOME";
    }
    EXPECT_EQ(home.lines().size(), 3u);

    const std::string none = home.dir.write("empty", "");
    auto run = runUnlisted(releaseHookProgram, {releaseHookProgram, "--uninstall"}, none, home.environment());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Removed the hook from ~/.claude/settings.json (a backup was saved beside it).\n"
              "The companion plugin wasn’t installed.\n"
              "Deleted ~/.local/share/Tarrow.\n"
              "Done. Start new Claude sessions (or run /reload-plugins) to stop using them.\n");
    EXPECT_FALSE(HookInstaller::isInstalled(paths));
    EXPECT_FALSE(Files::exists(paths.supportDir));
}

// Without a home folder (no HOME, or one that is not a full path, and an account /etc/passwd
// doesn't list) the hook has nowhere to write: it says nothing, writes nothing, not even below
// the folder it runs in (Claude Code's project), and lets the session go on.
TEST(HookProgramAsRoot, WithoutAHomeFolderItWritesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the hook as a user /etc/passwd doesn’t list";
    ASSERT_FALSE(listedIn("/etc/passwd", unlistedAccount)) << unlistedAccount << " is listed";
    TempDir dir;
    const std::string project = dir / "project";
    ASSERT_TRUE(Files::makeDirectories(project));
    ASSERT_EQ(::chown(dir.path().c_str(), unlistedAccount, unlistedAccount), 0);
    ASSERT_EQ(::chown(project.c_str(), unlistedAccount, unlistedAccount), 0);
    const json event = {{"hook_event_name", "PreToolUse"},
                        {"session_id", "s"},
                        {"cwd", project},
                        {"tool_name", "Read"},
                        {"tool_input", {{"file_path", project + "/main.c"}}}};
    const std::string input = dir.write("input.json", event.dump());
    for (const std::string& program : {releaseHookProgram, hookProgram}) {
        for (const char* home : {static_cast<const char*>(nullptr), "", "home", "."}) {
            SCOPED_TRACE(program + ", HOME " + (home ? "\"" + std::string(home) + "\"" : "unset"));
            std::vector<std::string> environment;
            for (const auto& entry : environmentWith({"ASAN_OPTIONS=detect_leaks=0"}))
                if (!entry.starts_with("HOME=") && !entry.starts_with("CLAUDE_CONFIG_DIR="))
                    environment.push_back(entry);
            if (home) environment.push_back(std::string("HOME=") + home);
            const ProgramRun run = runUnlisted(program, {program}, input, environment, project);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, "");
            EXPECT_EQ(Files::list(project), std::vector<std::string>{});
        }
    }
}

TEST(HookProgram, RepairsACutSurrogateAndIgnoresOtherArguments) {
    Home home;
    // Only an argument exactly "--uninstall" changes the mode.
    auto run = home.run(R"({"hook_event_name":"PostToolUse","session_id":"s","tool_name":"Bash",)"
                        R"("tool_input":{"command":"echo \ud83d"},"tool_response":{"is_error":true}})",
                        {"--Uninstall", "extra"});
    EXPECT_EQ(run.status, 0);
    auto lines = home.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["sum"], "echo \uFFFD");
    EXPECT_EQ(lines[0]["err"], true);
}

// --help and --version print and exit 0 without reading the hook input waiting on stdin.
TEST(HookProgram, HelpAndVersion) {
    Home home;
    const std::string input = R"({"hook_event_name":"PreToolUse","session_id":"s"})";
    for (const std::string& program : {hookProgram, releaseHookProgram}) {
        SCOPED_TRACE(program);
        for (const char* help : {"--help", "-h"}) {
            auto run = home.run(input, {help}, program);
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(run.output.starts_with("Usage: tarrow-hook [--uninstall | --help | --version]\n"))
                << run.output;
        }
        auto run = home.run(input, {"--version"}, program);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "tarrow-hook " TARROW_VERSION "\n");
    }
    EXPECT_FALSE(Files::exists(home.logFolder()));
}

TEST(HookProgram, ConcurrentRunsKeepEveryLineWhole) {
    Home home;
    // Long lines make a torn or interleaved line likely if appends were not whole.
    std::string command(380, 'x');
    std::string inputFile = home.dir.write(
        "concurrent.json",
        R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"Bash","tool_input":{"command":")" + command +
            R"("}})");
    constexpr int runs = 200;
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; ++i) pids.push_back(home.start(hookProgram, {hookProgram}, inputFile));
    for (pid_t pid : pids) EXPECT_EQ(Home::wait(pid), 0);
    auto lines = home.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(runs));
    for (const auto& line : lines) {
        ASSERT_TRUE(line.is_object());
        EXPECT_EQ(line["sum"], command);
    }
}

namespace {

// The exit status of a run that must end by itself; a run still going after `seconds`, far
// more than it needs on a crowded machine, waits for something that never comes: it is killed
// and reported as -1.
int statusWithin(pid_t pid, int seconds) {
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    Home::wait(pid);
    return -1;
}

} // namespace

TEST(HookProgram, WritesOnlyARegularFileInTheHookFolder) {
    Home home;
    Files::makeDirectories(home.logFolder());
    const std::string input = home.dir.write("input.json", R"({"hook_event_name":"SessionStart","session_id":"s"})");
    auto runs = [&] { return statusWithin(home.start(hookProgram, {hookProgram}, input), 120); };

    // A FIFO nobody reads would block the open for ever, and each event would wait for
    // Claude Code's hook time-out; one with a reader would take the line.
    ASSERT_EQ(::mkfifo(home.todaysLog().c_str(), 0600), 0);
    EXPECT_EQ(runs(), 0);
    int reader = ::open(home.todaysLog().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(runs(), 0);
    char byte;
    EXPECT_EQ(::read(reader, &byte, 1), 0); // end of file: no line came through
    ::close(reader);
    ::unlink(home.todaysLog().c_str());

    // A link, to a file or to nothing, is never followed out of the hook folder.
    const std::string outside = home.dir.write("outside.txt", "mine\n");
    ASSERT_EQ(::symlink(outside.c_str(), home.todaysLog().c_str()), 0);
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(Files::read(outside), "mine\n");
    ::unlink(home.todaysLog().c_str());
    ASSERT_EQ(::symlink((home.dir / "created.txt").c_str(), home.todaysLog().c_str()), 0);
    EXPECT_EQ(runs(), 0);
    EXPECT_FALSE(Files::linkInfo(home.dir / "created.txt"));
    EXPECT_TRUE(Files::linkInfo(home.todaysLog())->isSymlink);
}

TEST(HookProgram, FindsClaudeCodeAboveItsShell) {
    Home home;
    // Claude Code runs the hook command through a shell; here the shell itself is named
    // "claude", as Claude Code's own process is.
    std::string claude = home.dir / "bin/claude";
    Files::makeDirectories(home.dir / "bin");
    ASSERT_EQ(::symlink("/bin/sh", claude.c_str()), 0);
    std::string inputFile = home.dir.write("start.json", R"({"hook_event_name":"SessionStart","session_id":"s"})");
    pid_t shell = home.start(claude, {"claude", "-c", "\"$0\" < \"$1\"; exit 0", hookProgram, inputFile}, "/dev/null");
    ASSERT_GT(shell, 0);
    EXPECT_EQ(Home::wait(shell), 0);
    auto lines = home.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["pid"], shell);
}

TEST(HookProgramUninstall, NothingInstalled) {
    Home home;
    const ClaudePaths paths = pathsOf(home);
    // A hook input waiting on stdin is not read: nothing is recorded.
    auto run = home.run(R"({"hook_event_name":"PreToolUse","session_id":"s"})", {"extra", "--uninstall"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "The hook wasn’t in ~/.claude/settings.json.\n"
              "The companion plugin wasn’t installed.\n" +
                  uninstalled);
    EXPECT_FALSE(Files::exists(home.logFolder()));
}

// An uninstall that finds nothing leaves nothing: not even the folder its lock is taken on
// (~/.local/share), which would be made for it. However HOME is written, it names the files as
// "~/…", and the sanitizer build and the static one that ships do the same.
TEST(HookProgramUninstall, AnEmptyHomeStaysEmpty) {
    TempDir inputs;
    const std::string none = inputs.write("empty", "");
    for (const std::string& program : {hookProgram, releaseHookProgram}) {
        for (const std::string& written : {std::string(), std::string("/"), std::string("//")}) {
            SCOPED_TRACE(program + ", HOME written with \"" + written + "\" after it");
            TempDir home;
            std::vector<std::string> environment =
                environmentWith({"HOME=" + home.path() + written, "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"});
            std::erase_if(environment, [](const std::string& e) { return e.starts_with("CLAUDE_CONFIG_DIR="); });
            const ProgramRun run = runProgram(program, {program, "--uninstall"}, none, environment);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(run.output,
                      "The hook wasn’t in ~/.claude/settings.json.\n"
                      "The companion plugin wasn’t installed.\n" +
                          uninstalled);
            EXPECT_EQ(folderState(home.path()), (std::map<std::string, std::string>{}));
        }
    }
}

TEST(HookProgramUninstall, EverythingInstalled) {
    if (CommandRunner::find("claude")) GTEST_SKIP() << "a real claude is on the search path";
    Home home;
    const ClaudePaths paths = pathsOf(home);
    FakeClaude claude(home.dir);
    claude.install(paths.home + "/.local/bin/claude", "exit 0");
    home.dir.write(".claude/settings.json", R"({"model": "opus"})");
    HookInstaller::install(paths, hookProgram, false, std::string("1.0"), Instant::now());
    home.dir.write(".claude/plugins/installed_plugins.json",
                   R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");
    // The app's own settings go too, as when the app runs the uninstall.
    const std::string preferences = home.dir.write(".config/Tarrow/settings.json", R"({"isPaused": true})");

    auto run = home.run("", {"--uninstall"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "Removed the hook from ~/.claude/settings.json (a backup was saved beside it).\n"
              "Uninstalled the companion plugin.\n"
              "Deleted ~/.local/share/Tarrow.\n"
              "Deleted ~/.config/Tarrow/settings.json, Tarrow’s own settings.\n" +
                  uninstalled);
    EXPECT_FALSE(HookInstaller::isInstalled(paths));
    EXPECT_FALSE(Files::exists(paths.supportDir));
    EXPECT_FALSE(Files::exists(preferences));
    EXPECT_FALSE(Files::exists(home.dir / ".config/Tarrow"));
    EXPECT_EQ(claude.calls(), (std::vector<std::string>{"plugin uninstall quenby-tarrow-connector@quenby-tarrow",
                                                        "plugin marketplace remove quenby-tarrow"}));
}

TEST(HookProgramUninstall, AFailedStepExitsWithOne) {
    Home home;
    const ClaudePaths paths = pathsOf(home);
    home.dir.write(".claude/settings.json", "{ not json");
    home.dir.write(".local/share/Tarrow/hook/version", "1.0");
    auto run = home.run("", {"--uninstall"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Couldn’t remove the hook: Couldn’t read " + paths.settingsFile() +
                              ". It may not be valid JSON; nothing was changed.\n"
                              "The companion plugin wasn’t installed.\n"
                              "Deleted ~/.local/share/Tarrow.\n"
                              "Some steps failed; see above.\n");
    EXPECT_EQ(Files::read(paths.settingsFile()), "{ not json");
}

TEST(HookProgramUninstall, FindsClaudeCodeOnThePath) {
    if (CommandRunner::find("claude")) GTEST_SKIP() << "a real claude is on the search path";
    Home home;
    const ClaudePaths paths = pathsOf(home);
    FakeClaude claude(home.dir);
    const std::string npm = home.dir / "npm-global/bin"; // only the terminal's PATH names it
    claude.install(npm + "/claude", "exit 0");
    home.dir.write(".claude/plugins/installed_plugins.json",
                   R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");
    std::vector<std::string> environment = home.environment();
    std::erase_if(environment, [](const std::string& e) { return e.starts_with("PATH="); });
    environment.push_back("PATH=relative:" + npm + ":/usr/bin:/bin");
    std::string input = home.dir.write("empty", "");
    auto run = runProgram(hookProgram, {hookProgram, "--uninstall"}, input, environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "The hook wasn’t in ~/.claude/settings.json.\n"
              "Uninstalled the companion plugin.\n" +
                  uninstalled);
    EXPECT_EQ(claude.calls().size(), 2u);
}

namespace {

// Waits until `pid` has either ended (its status, which it leaves reaped) or waits for a file
// lock (none), whichever comes first.
std::optional<int> endedOrWaitingForALock(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // A waiter shows in /proc/locks as "N: -> FLOCK ADVISORY WRITE <pid> ...".
        std::istringstream locks(Files::read("/proc/locks").value_or(""));
        for (std::string line; std::getline(locks, line);) {
            std::istringstream fields(line);
            std::string number, arrow, kind, advisory, mode, holder;
            fields >> number >> arrow >> kind >> advisory >> mode >> holder;
            if (arrow == "->" && holder == std::to_string(pid)) return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "the uninstall neither ended nor waited";
    return std::nullopt;
}

} // namespace

// `tarrow-hook --uninstall` in a terminal while the app installs the hook: it waits for the
// install, then takes it all out, rather than finding no hook yet and deleting the data folder
// under the install, which then saves the hook and puts its program copy back.
TEST(HookProgramUninstall, WaitsForAnInstallInAnotherProcess) {
    Home home;
    const ClaudePaths paths = pathsOf(home);
    home.dir.write(".claude/settings.json", R"({"model": "opus"})");
    home.dir.write(".local/share/Tarrow/hook/events-2026-01-01.jsonl", "{}\n"); // from an earlier install
    const std::string none = home.dir.write("empty", "");
    pid_t uninstall = -1;
    std::optional<int> endedDuringTheInstall;
    HookInstaller::BetweenReadAndSave between([&] {
        if (uninstall > 0) return;
        uninstall = home.start(hookProgram, {hookProgram, "--uninstall"}, none);
        ASSERT_GT(uninstall, 0);
        endedDuringTheInstall = endedOrWaitingForALock(uninstall);
    });
    HookInstaller::install(paths, hookProgram, false, std::string("1.0"), Instant::now());
    ASSERT_GT(uninstall, 0);
    EXPECT_FALSE(endedDuringTheInstall) << "ran through during the install: "
                                        << Files::read(home.output()).value_or("");
    const int status = endedDuringTheInstall ? *endedDuringTheInstall : Home::wait(uninstall);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Files::read(home.output()),
              "Removed the hook from ~/.claude/settings.json (a backup was saved beside it).\n"
              "The companion plugin wasn’t installed.\n"
              "Deleted ~/.local/share/Tarrow.\n" +
                  uninstalled);
    EXPECT_FALSE(HookInstaller::isInstalled(paths));
    EXPECT_EQ(json::parse(Files::read(paths.settingsFile()).value_or("")), json({{"model", "opus"}}));
    EXPECT_FALSE(Files::exists(paths.supportDir)) << "the program copy put back after the uninstall";
}

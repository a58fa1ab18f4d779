// tarrow-hook run as Claude Code runs it: a separate process with the hook input on
// standard input, under a temporary home folder.

#include "Platform/Files.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/RunProgram.h"
#include "TestSupport/TempDir.h"
#include "Setup/HookInstaller.h"
#include "Support/Instant.h"
#include "System/Shell.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

using nlohmann::json;

namespace {

const std::string hookProgram = TARROW_HOOK_PROGRAM;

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

    pid_t start(const std::string& program, const std::vector<std::string>& args, const std::string& inputFile) const {
        return startProgram(program, args, inputFile, inputFile + ".out", environment());
    }
    static int wait(pid_t pid) { return waitForProgram(pid); }
    ProgramRun run(std::string_view input, std::vector<std::string> args = {}) const {
        std::string inputFile = dir.write("input-" + std::to_string(counter_++) + ".json", input);
        args.insert(args.begin(), hookProgram);
        return runProgram(hookProgram, args, inputFile, environment());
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
    EXPECT_FALSE(home.lines()[0].contains("pid"));  // no Claude Code above the test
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

TEST(HookProgram, RecordsTheRecordedClaudeCodeInputs) {
    Home home;
    std::ifstream recorded(recordedClaudeDir() + "/hook-inputs.jsonl");
    std::vector<json> inputs;
    for (std::string line; std::getline(recorded, line);) {
        inputs.push_back(json::parse(line));
        auto run = home.run(line);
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
        EXPECT_FALSE(out.contains("err"));  // "interrupted": false
        EXPECT_FALSE(out.contains("pid"));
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

TEST(HookProgram, ConcurrentRunsKeepEveryLineWhole) {
    Home home;
    // Long lines make a torn or interleaved line likely if appends were not whole.
    std::string command(380, 'x');
    std::string inputFile = home.dir.write(
        "concurrent.json", R"({"hook_event_name":"PreToolUse","session_id":"s","tool_name":"Bash","tool_input":{"command":")" +
                               command + R"("}})");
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

namespace {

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

TEST(HookProgramUninstall, NothingInstalled) {
    Home home;
    const ClaudePaths paths = pathsOf(home);
    // A hook input waiting on stdin is not read: nothing is recorded.
    auto run = home.run(R"({"hook_event_name":"PreToolUse","session_id":"s"})", {"extra", "--uninstall"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "The hook wasn’t in " + Folder::shortPath(paths.settingsFile()) + ".\n"
                          "The companion plugin wasn’t installed.\n" + uninstalled);
    EXPECT_FALSE(Files::exists(home.logFolder()));
}

TEST(HookProgramUninstall, EverythingInstalled) {
    if (Shell::find("claude")) GTEST_SKIP() << "a real claude is on the search path";
    Home home;
    const ClaudePaths paths = pathsOf(home);
    FakeClaude claude(home.dir);
    claude.install(paths.home + "/.local/bin/claude", "exit 0");
    home.dir.write(".claude/settings.json", R"({"model": "opus"})");
    HookInstaller::install(paths, hookProgram, false, std::string("1.0"), Instant::now());
    home.dir.write(".claude/plugins/installed_plugins.json",
                   R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");

    auto run = home.run("", {"--uninstall"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Removed the hook from " + Folder::shortPath(paths.settingsFile()) + " (a backup was saved beside it).\n"
                          "Uninstalled the companion plugin.\n"
                          "Deleted " + Folder::shortPath(paths.supportDir) + ".\n" + uninstalled);
    EXPECT_FALSE(HookInstaller::isInstalled(paths));
    EXPECT_FALSE(Files::exists(paths.supportDir));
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
                              "Deleted " + Folder::shortPath(paths.supportDir) + ".\n"
                              "Some steps failed; see above.\n");
    EXPECT_EQ(Files::read(paths.settingsFile()), "{ not json");
}

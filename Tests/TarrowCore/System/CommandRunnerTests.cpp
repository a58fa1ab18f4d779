#include "System/CommandRunner.h"
#include "System/ToolRunner.h"

#include "Platform/Files.h"
#include "Support/Text.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

CommandRunner::Result sh(const std::string& script, double timeout = 10) {
    return CommandRunner::run("/bin/sh", {"-c", script}, timeout);
}

size_t entriesIn(const std::string& folder) { return Files::list(folder).size(); }

// A process that has ended: gone, or a zombie its new parent has not reaped yet.
bool hasEnded(pid_t pid) {
    // Not an ifstream: libstdc++ throws when the process ends between opening and reading.
    const std::string text = Files::read("/proc/" + std::to_string(pid) + "/stat").value_or("");
    size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
}

std::string writeTool(const TempDir& dir, const std::string& relative, const std::string& body) {
    std::string path = dir.write(relative, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace

TEST(CommandRunner, ExitStatusAndBothStreams) {
    auto result = sh("printf a; printf b >&2; exit 3");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "a");
    EXPECT_EQ(result.err, "b");
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(sh("true").ok());
}

TEST(CommandRunner, DrainsMoreThanAPipeHoldsOnBothStreams) {
    // Each stream gets 1 MiB, the error stream last: the child blocks for good unless both
    // pipes are read while it runs.
    auto result = sh("head -c 1048576 /dev/zero | tr '\\0' o; head -c 1048576 /dev/zero | tr '\\0' e >&2");
    ASSERT_TRUE(result.ok()) << result.err.substr(0, 200);
    EXPECT_EQ(result.out, std::string(1048576, 'o'));
    EXPECT_EQ(result.err, std::string(1048576, 'e'));
}

TEST(CommandRunner, TimeOutTerminatesTheChild) {
    // A SIGTERM blocked in the caller must not stay blocked in the child.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &term, &previous);
    auto result = CommandRunner::run("/bin/sleep", {"30"}, 0.3);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.status, SIGTERM);
}

// The time-outs below leave the shell time to set its trap and start the others, however
// crowded the machine: a SIGTERM that came first would end it.
TEST(CommandRunner, ChildIgnoringSigtermIsKilled) {
    auto result = sh("trap '' TERM; printf started; exec sleep 30", 5);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.status, SIGKILL);
    EXPECT_EQ(result.out, "started");
}

TEST(CommandRunner, TimeOutEndsEverythingTheToolStarted) {
    // A tool that runs a helper which runs a worker (colima running limactl, say), all hanging
    // for a day and holding its output: the time-out ends the whole tree, also a worker that
    // ignores SIGTERM, and the run comes back without waiting for the output to close by itself.
    TempDir dir;
    std::string pids = dir / "pids";
    std::string script = "sh -c 'trap \"\" TERM; sleep 86400 & echo $! >> " + pids + "; wait' & echo $! >> " + pids +
                         "; sleep 86400 & echo $! >> " + pids + "; wait";
    auto result = sh(script, 5);

    EXPECT_TRUE(result.timedOut);
    std::string written = Files::read(pids).value_or("");
    auto lines = Text::split(written, '\n');
    for (auto line : lines) {
        pid_t pid = std::stoi(std::string(line));
        // Sent SIGKILL already: the kernel may take a moment to end it.
        for (int i = 0; i < 6000 && !hasEnded(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(hasEnded(pid)) << "left behind: " << line;
        if (!hasEnded(pid)) ::kill(pid, SIGKILL);
    }
    ASSERT_EQ(lines.size(), 3u) << written;
}

TEST(CommandRunner, EndlessTimeOutsWaitForTheTool) {
    const double endless[] = {std::numeric_limits<double>::infinity(), 9.3e9, 1e300};
    for (double timeout : endless) {
        auto result = sh("sleep 0.2; printf done", timeout);
        EXPECT_TRUE(result.ok()) << timeout;
        EXPECT_EQ(result.out, "done") << timeout;
    }
    // Not a number, or below zero: no time at all.
    for (double timeout : {std::nan(""), -5.0}) EXPECT_TRUE(sh("sleep 5", timeout).timedOut) << timeout;
}

TEST(CommandRunner, GrandchildHoldingAPipeNeitherBlocksNorLeaks) {
    size_t descriptors = entriesIn("/proc/self/fd");
    size_t threads = entriesIn("/proc/self/task");
    // The background sleep inherits standard output only, and holds it longer than the run
    // waits, however late the run comes to its wait; the error stream ends normally.
    TempDir dir;
    const std::string sleeper = dir / "sleeper";
    auto result = sh("sleep 600 2>/dev/null & echo $! > " + sleeper + "; printf lost; printf kept >&2");
    if (const auto pid = Files::read(sleeper)) ::kill(std::stoi(*pid), SIGKILL);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kept");
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors);
    EXPECT_EQ(entriesIn("/proc/self/task"), threads);
}

TEST(CommandRunner, InvalidUtf8BecomesReplacementCharacters) {
    auto result = sh("printf 'a\\377b'");
    EXPECT_EQ(result.out,
              "a\xEF\xBF\xBD"
              "b");
}

TEST(CommandRunner, LaunchFailure) {
    auto result = CommandRunner::run("/nonexistent/tool", {}, 5);
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(result.timedOut);
}

TEST(CommandRunner, ChildEnvironmentAndDescriptors) {
    ScopedEnvironment marker("TARROW_SHELL_MARKER", "kept as is");
    ScopedEnvironment path("PATH", "/nowhere");
    int stray = ::open("/dev/null", O_RDONLY); // no close-on-exec
    ASSERT_GE(stray, 0);

    std::string script =
        "echo \"$PATH\"; echo \"$TARROW_SHELL_MARKER\"; readlink /proc/self/fd/0; "
        "test -e /proc/self/fd/" +
        std::to_string(stray) + " && echo leaked; true";
    auto result = sh(script);
    ::close(stray);

    std::string expectedPath;
    for (const auto& folder : CommandRunner::searchPaths()) expectedPath += (expectedPath.empty() ? "" : ":") + folder;
    EXPECT_EQ(result.out, expectedPath + "\nkept as is\n/dev/null\n");
}

TEST(CommandRunner, SearchPathStartsWithTheSystemFolders) {
    auto folders = CommandRunner::searchPaths();
    ASSERT_GE(folders.size(), 5u);
    EXPECT_EQ(folders[0], "/usr/local/bin");
    EXPECT_EQ(folders[1], "/usr/bin");
}

TEST(ToolRunner, FindTakesTheEarlierFolderAndRemembersMisses) {
    TempDir dir;
    std::string first = writeTool(dir, "first/fake-tool", "echo first \"$@\"; echo \"$PATH\"");
    writeTool(dir, "second/fake-tool", "echo second");
    ToolRunner tools({dir / "first", dir / "second"});

    EXPECT_EQ(tools.find("fake-tool"), first);
    auto result = tools.tool("fake-tool", {"a b"}, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->out, "first a b\n" + dir / "first" + ":" + dir / "second" + "\n"); // its search path

    EXPECT_FALSE(tools.find("later-tool"));
    writeTool(dir, "second/later-tool", "true");
    EXPECT_FALSE(tools.find("later-tool")); // installed after the first look: seen by the next runner
    EXPECT_FALSE(tools.tool("later-tool", {}, 5));
    EXPECT_TRUE(ToolRunner({dir / "first", dir / "second"}).find("later-tool"));

    // A name that is not a plain file name is never looked up outside the search folders.
    EXPECT_FALSE(tools.find("../first/fake-tool"));
    // A folder or a file without execute permission does not count.
    dir.write("first/plain", "x");
    Files::makeDirectories(dir / "first/folder");
    EXPECT_FALSE(tools.find("plain"));
    EXPECT_FALSE(tools.find("folder"));
}

TEST(ToolRunner, FindUsesTheGivenExecutableTest) {
    TempDir dir;
    ToolRunner tools({dir / "a", dir / "b"});
    std::vector<std::string> asked;
    auto test = [&](const std::string& candidate) {
        asked.push_back(candidate);
        return candidate == dir / "b/thing";
    };
    EXPECT_EQ(tools.find("thing", test), dir / "b/thing");
    EXPECT_EQ(asked, (std::vector<std::string>{dir / "a/thing", dir / "b/thing"}));
    EXPECT_EQ(tools.find("thing", test), dir / "b/thing"); // remembered
    EXPECT_EQ(asked.size(), 2u);
}

TEST(CommandRunner, FindLooksAgainEachTime) {
    TempDir dir;
    CommandRunner::SearchPathOverride paths({dir / "bin"});
    EXPECT_FALSE(CommandRunner::find("tool"));
    std::string path = writeTool(dir, "bin/tool", "true");
    EXPECT_EQ(CommandRunner::find("tool"), path);
}

TEST(ShellThreads, RunsFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<CommandRunner::Result> results(6);
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = sh("printf " + std::to_string(i) + "; printf x >&2"); });
    }
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].out, std::to_string(i));
        EXPECT_EQ(results[i].err, "x");
    }
}

/*
 * Checks HookLog in two parts: the daily log file that append writes hook records to, and the walk
 * up the parent processes that looks for claude. The log tests keep their paths inside a temporary
 * folder. The walk is tested on real process chains, because it reads the live process tree.
 */
#include "Hooks/HookLog.h"

#include "Platform/Files.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Only fills in the paths and creates nothing, so append has to make the support folder itself.
ClaudePaths pathsIn(const TempDir& dir) {
    ClaudePaths paths;
    paths.home = dir.path();
    paths.configDir = dir / ".claude";
    paths.appDir = dir / ".config/Claude";
    paths.supportDir = dir / ".local/share/Tarrow";
    return paths;
}

HookRecord record(const char* event, double t) {
    HookRecord r;
    r.milliseconds = t;
    r.event = event;
    r.sessionId = "s";
    return r;
}

} // namespace

TEST(HookLog, FileIsNamedByLocalDate) {
    TempDir dir;
    ClaudePaths paths = pathsIn(dir);
    {
        // The C library keeps the zone it last loaded, so tzset must follow each change of TZ. The
        // inner block ends the override before the second tzset. New York is five hours behind UTC
        // in December: 03:30 is 22:30 the day before, and 05:30 is 00:30 the same day.
        ScopedEnvironment zone("TZ", "America/New_York");
        ::tzset();
        // 03:30 UTC on 14 December is still the 13th in New York.
        EXPECT_EQ(HookLog::file(paths, *Instant::fromIso8601("2026-12-14T03:30:00Z")),
                  paths.supportDir + "/hook/events-2026-12-13.jsonl");
        EXPECT_EQ(HookLog::file(paths, *Instant::fromIso8601("2026-12-14T05:30:00Z")),
                  paths.supportDir + "/hook/events-2026-12-14.jsonl");
    }
    ::tzset();
}

TEST(HookLog, AppendCreatesTheFolderAndAPrivateFile) {
    TempDir dir;
    ClaudePaths paths = pathsIn(dir);
    HookLog::append(record("SessionStart", 1000), paths);
    HookLog::append(record("SessionEnd", 2000), paths);
    // The file is chosen by the current time, not by the record's own: a time of 1000 ms would
    // fall in 1970.
    std::string path = HookLog::file(paths, Instant::now());
    EXPECT_EQ(Files::read(path),
              "{\"t\":1000,\"e\":\"SessionStart\",\"s\":\"s\"}\n{\"t\":2000,\"e\":\"SessionEnd\",\"s\":\"s\"}\n");
    EXPECT_EQ(Files::linkInfo(path)->mode, 0600u);
}

TEST(HookLog, AppendFailsQuietly) {
    TempDir dir;
    ClaudePaths paths = pathsIn(dir);
    dir.write(".local/share/Tarrow", "a file where the folder should be");
    // A plain file blocks the folder's path, so nothing can be written; append must neither throw
    // nor replace that file.
    HookLog::append(record("SessionStart", 1000), paths);
    EXPECT_EQ(Files::read(paths.supportDir), "a file where the folder should be");
}

TEST(HookLog, ClaudeAncestorByCommandName) {
    TempDir dir;
    struct Case {
        std::vector<std::string> chain; // top down; the walk starts at the last
        bool found;                     // the top process is found
    };
    // The starting process counts as the first of at most six. Names must match exactly, including
    // case. The wrong names also sit in chains of six, so the walk ends before it reaches the
    // processes that started the test.
    const Case cases[] = {
        {{"claude"}, true},
        {{"claude", "sh", "sh"}, true},                    // third process examined
        {{"claude", "a", "b", "c", "d", "e"}, true},       // sixth, the last one examined
        {{"claude", "a", "b", "c", "d", "e", "f"}, false}, // seventh
        {{"claude", "a", "b", "c", "d", "e", "f", "g"}, false},
        {{"claude-code", "a", "b", "c", "d", "e"}, false},
        {{"Claude", "a", "b", "c", "d", "e"}, false},
    };
    for (const auto& c : cases) {
        ProcessChain chain(c.chain, {}, dir.path());
        ASSERT_GT(chain.bottom(), 0);
        auto found = HookLog::claudeAncestor(chain.bottom());
        if (c.found) EXPECT_EQ(found, chain.top()) << c.chain.size();
        else EXPECT_FALSE(found) << c.chain.front() << " " << c.chain.size();
    }
    EXPECT_FALSE(HookLog::claudeAncestor(1));
    EXPECT_FALSE(HookLog::claudeAncestor(0));
    // This pid, 1,073,741,823, is far above the kernel's limit, so no such process exists.
    EXPECT_FALSE(HookLog::claudeAncestor(0x3fffffff));
}

TEST(HookLog, ClaudeAncestorByExecutableName) {
    TempDir dir;
    struct Case {
        const char* name;
        bool found;
    };
    for (auto c : {Case{"claude.exe", true}, Case{"claude-helper", false}}) {
        // The process gets the command name x, so only the file name of its executable can match.
        std::string copy = dir / c.name;
        std::filesystem::copy_file("/bin/sleep", copy);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
        // Five other processes above it, so the walk never leaves the chain.
        ProcessChain chain({"a", "b", "c", "d", "e", "x"}, copy);
        ASSERT_GT(chain.bottom(), 0);
        EXPECT_EQ(HookLog::claudeAncestor(chain.bottom()).has_value(), c.found) << c.name;
    }
}

/*
 * Checks the upkeep of hook logs on disk: deleting old daily logs, removing background lines from
 * past days, and trimming container logs that are too large. The tests build files with chosen
 * contents, ages, sizes and modes, run one upkeep call and compare the bytes left behind.
 * Compacting and trimming remember within the process which files they have handled, so a second
 * call on the same path does nothing. A test that needs a fresh result must therefore use a path
 * of its own.
 */
#include "Hooks/HookLog.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const Instant now{1797206400 + 12 * 3600};

// Sets access and modification time to a whole second with no nanoseconds, so a later comparison
// can be exact. The flag makes it act on a link itself, not on its target.
void setModified(const std::string& path, double seconds) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

ClaudePaths pathsIn(const TempDir& dir) {
    ClaudePaths paths;
    paths.home = dir.path();
    paths.supportDir = dir / "support";
    Files::makeDirectories(paths.hookDir());
    return paths;
}

// The three sample records carry no line feed, so each test decides whether its last line is
// complete.
const std::string plain = "{\"t\":1,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"Bash\",\"id\":\"1\"}";
const std::string background =
    "{\"t\":2,\"e\":\"PreToolUse\",\"s\":\"a\",\"tool\":\"mcp__ccd_session_mgmt__get_session\",\"id\":\"2\"}";
const std::string other = "{\"t\":3,\"e\":\"Stop\",\"s\":\"a\"}";

} // namespace

TEST(HookLogUpkeep, PruneDeletesLogsUnchangedForSevenDays) {
    TempDir dir;
    ClaudePaths paths = pathsIn(dir);
    std::string hook = paths.hookDir();
    struct Case {
        const char* name;
        double ageDays;
        bool kept;
    };
    // Files that are not daily logs stay even at 30 days, while a leftover .compacting file ages
    // like a log.
    const Case cases[] = {
        {"events-2026-12-01.jsonl", 8, false},
        {"events-2026-12-08.jsonl", 6, true},
        {"events-2026-12-02.jsonl.compacting", 8, false},
        {"tarrow-hook", 30, true},
        {"version", 30, true},
    };
    for (const auto& c : cases) {
        std::string path = dir.write("support/hook/" + std::string(c.name), plain + "\n");
        // Has to follow the write, which would otherwise leave the file with the current time.
        setModified(path, now.seconds - c.ageDays * 86400);
    }
    HookLog::prune(paths, now);
    for (const auto& c : cases) EXPECT_EQ(Files::exists(hook + "/" + c.name), c.kept) << c.name;
}

TEST(HookLogUpkeep, CompactRemovesBackgroundLinesFromPastDaysOnce) {
    TempDir dir;
    ClaudePaths paths = pathsIn(dir);
    // A past day with a background line and a last line without its line feed.
    std::string dirty = HookLog::file(paths, now - 86400);
    Files::writeAtomically(dirty, plain + "\n\n" + background + "\n" + other, 0644);
    // A past day without one, and today with one.
    std::string clean = HookLog::file(paths, now - 2 * 86400);
    Files::writeAtomically(clean, plain + "\n" + other, 0600);
    // Dates the file back so that a needless rewrite would show as a changed modification time.
    setModified(clean, now.seconds - 2 * 86400);
    std::string today = HookLog::file(paths, now);
    Files::writeAtomically(today, background + "\n", 0600);

    // Pruning also compacts: this one call brings about all the changes checked below.
    HookLog::prune(paths, now);
    // The background line and the empty line are gone, the last line has gained its line feed, and
    // the mode has gone from 0644 to 0600. The clean file below keeps even its unfinished last
    // line, since nothing in it had to go.
    EXPECT_EQ(Files::read(dirty), plain + "\n" + other + "\n");
    EXPECT_EQ(Files::linkInfo(dirty)->mode, 0600u);
    EXPECT_EQ(Files::read(clean), plain + "\n" + other);
    EXPECT_EQ(Files::linkInfo(clean)->modified, now.seconds - 2 * 86400);
    EXPECT_EQ(Files::read(today), background + "\n");
    auto names = Files::list(paths.hookDir());
    EXPECT_EQ(names.size(), 3u); // no temporary left

    // The same process does not look at those files again.
    Files::writeAtomically(dirty, background + "\n", 0600);
    Files::writeAtomically(clean, background + "\n", 0600);
    HookLog::compact(paths, now);
    EXPECT_EQ(Files::read(dirty), background + "\n");
    EXPECT_EQ(Files::read(clean), background + "\n");
}

TEST(HookLogUpkeep, TrimsContainerLogsOnlyOverTheLimit) {
    TempDir dir;
    const double recentMs = (now.seconds - 86400) * 1000, oldMs = (now.seconds - 4 * 86400) * 1000;
    auto line = [](double t, size_t padding) {
        return "{\"t\":" + std::to_string(static_cast<long long>(t)) + ",\"pad\":\"" + std::string(padding, 'p') +
               "\"}\n";
    };
    const std::string recent = line(recentMs, 10), old = line(oldMs, 10);
    // Half of a surrogate pair, as left by a cut character. The line has a usable time and must be
    // kept byte for byte.
    const std::string surrogate =
        "{\"t\":" + std::to_string(static_cast<long long>(recentMs)) + ",\"x\":\"\\ud83d\"}\n";
    // Three lines without a usable time: no JSON at all, an array, and a time given as text.
    const std::string dropped = "not json\n[1]\n{\"t\":\"1\"}\n";
    auto logOfSize = [&](const std::string& relative, size_t size) {
        std::string head = old + recent + surrogate + dropped;
        std::string filler = line(recentMs, 0);
        // Pads the last line so that the file has exactly the wanted size: the filler is that same
        // line with no padding, so what is missing is the size less the head and the filler.
        size_t padding = size - head.size() - filler.size();
        std::string path = dir.write(relative, head + line(recentMs, padding));
        ::chmod(path.c_str(), 0640);
        EXPECT_EQ(Files::linkInfo(path)->size, static_cast<int64_t>(size));
        return path;
    };
    std::string atLimit = logOfSize("a/events.jsonl", 2000000);
    std::string overLimit = logOfSize("b/events.jsonl", 2000001);
    std::string before = *Files::read(overLimit);

    HookLog::trimContainerLog(atLimit, 3, 2000000, now);
    HookLog::trimContainerLog(overLimit, 3, 2000000, now);
    EXPECT_EQ(Files::linkInfo(atLimit)->size, 2000000);
    std::string after = *Files::read(overLimit);
    // The expected text is the log without the old line at its front and without the three
    // unusable lines that follow the surrogate line; the rest is unchanged. The mode stays 0640,
    // whereas compacting sets 0600.
    EXPECT_EQ(after, before.substr(old.size()).erase(recent.size() + surrogate.size(), dropped.size()));
    EXPECT_EQ(Files::linkInfo(overLimit)->mode, 0640u);
    EXPECT_EQ(Files::list(dir / "b").size(), 1u);

    // Once per process: a log that grows over the limit later is left alone.
    std::string grown = before;
    Files::writeAtomically(overLimit, grown, 0640);
    HookLog::trimContainerLog(overLimit, 3, 2000000, now);
    EXPECT_EQ(Files::read(overLimit), grown);
}

TEST(HookLogUpkeep, TrimLeavesLinksAndFifosAlone) {
    TempDir dir;
    std::string old = "{\"t\":1}\n";
    // Over the limit of 1000 and made up of lines from 1970, so trimming through the link would
    // visibly change the target.
    std::string big;
    while (big.size() <= 3000) big += old;
    std::string target = dir.write("elsewhere/data.jsonl", big);
    std::string link = dir / "a/events.jsonl";
    Files::makeDirectories(dir / "a");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    std::string fifo = dir / "b/events.jsonl";
    Files::makeDirectories(dir / "b");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    HookLog::trimContainerLog(link, 3, 1000, now);
    HookLog::trimContainerLog(fifo, 3, 1000, now); // returns at once
    EXPECT_EQ(Files::read(target), big);
    EXPECT_TRUE(Files::linkInfo(link)->isSymlink);
}

TEST(HookLogUpkeep, TrimReadsOnlyTheTailItKeeps) {
    TempDir dir;
    // 2 GB of nothing (a sparse file a container can make in an instant), then recent lines.
    const std::string recent = "{\"t\":" + std::to_string(static_cast<long long>((now.seconds - 60) * 1000)) + "}\n";
    std::string path = dir / "events.jsonl";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The leading line feed ends the run of zero bytes, so the two records behind it are lines of
    // their own.
    const std::string tail = "\n" + recent + recent;
    // Writing at 2147483648 leaves a hole before it. The shift is done in off_t because 2 << 30
    // does not fit in a 32-bit int.
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), off_t{2} << 30), static_cast<ssize_t>(tail.size()));
    ::close(fd);

    HookLog::trimContainerLog(path, 3, 2000000, now); // reads 2 MB, not 2 GB
    EXPECT_EQ(Files::read(path), recent + recent);
}

TEST(HookLogUpkeep, TrimKeepsOnlyWholeLinesOfTheTail) {
    TempDir dir;
    const std::string recent = "{\"t\":" + std::to_string(static_cast<long long>((now.seconds - 60) * 1000)) + "}\n";
    const std::string other = "{\"t\":" + std::to_string(static_cast<long long>((now.seconds - 90) * 1000)) + "}\n";
    // All three lines are recent and 20 bytes long, so the size alone decides what stays. Of these
    // 60 bytes, a limit of 41 starts at the first line's feed, 40 at the second line's first byte,
    // and 39 one byte into it, which leaves only the third.
    const std::string log = other + recent + recent;
    struct Case {
        size_t limit;
        std::string kept;
    };
    for (const auto& c : std::vector<Case>{
             {2 * recent.size() + 1, recent + recent}, // the limit falls on the line feed before
             {2 * recent.size(), recent + recent},     // exactly at a line's start
             {2 * recent.size() - 1, recent},          // inside a line: that line goes
         }) {
        // Each limit gets its own folder, because a path that has been trimmed once is skipped
        // afterwards.
        std::string path = dir.write(std::to_string(c.limit) + "/events.jsonl", log);
        HookLog::trimContainerLog(path, 3, c.limit, now);
        EXPECT_EQ(Files::read(path), c.kept) << c.limit;
    }
}

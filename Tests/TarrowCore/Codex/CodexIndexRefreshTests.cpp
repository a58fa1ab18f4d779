/*
 * Runs CodexIndex::refresh on a Codex home in a temporary folder and checks what it read, kept and
 * forgot. The tests lay out rollouts or a title file, date them relative to a fixed `now`,
 * refresh, and in many cases change the files and refresh again. State lives in the index's memory
 * and, where a store is passed, in an SQLite file that a second CodexIndex opens to stand for a
 * restart. A file's date decides whether it is listed, so the helpers set dates by hand.
 */
#include "Codex/CodexIndex.h"

#include "Codex/CodexTables.h"
#include "Platform/Files.h"
#include "Store/IndexStore.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

// The fixtures were written on 2026-12-14 around 08:22 UTC.
const Instant written{1797236600};
const Instant now = written + 3600;
const std::string dayFolder = "/sessions/2026/12/14/";
const std::string failingId = "01a273a5-239f-7b40-b8c5-65fd1f42ee1c";

// Sets access and modification time to a whole second; a fraction in `when` is cut off. The
// assertion inside only leaves this helper, so the calling test runs on after a failure.
void setModified(const std::string& path, Instant when) {
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when.seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A copy of the recorded Codex home, every file dated `written`.
CodexPaths copyFixtures(const TempDir& dir) {
    namespace fs = std::filesystem;
    fs::copy(recordedCodexDir() + "/.codex", dir / "codex", fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(dir / "codex"))
        if (entry.is_regular_file()) setModified(entry.path().string(), written);
    return CodexPaths{dir / "codex"};
}

// Sums the day folder alone. The first refresh must report exactly this many bytes, so other files
// of the home are not part of that count.
uint64_t fixtureBytes(const CodexPaths& paths) {
    uint64_t total = 0;
    for (const auto& name : Files::list(paths.sessionsDir() + "/2026/12/14"))
        total += static_cast<uint64_t>(Files::info(paths.sessionsDir() + "/2026/12/14/" + name)->size);
    return total;
}

// Finds a rollout by the id within its file name. The first match wins, and no match gives an
// empty path.
std::string rolloutPath(const CodexPaths& paths, const std::string& id) {
    for (const auto& name : Files::list(paths.sessionsDir() + "/2026/12/14"))
        if (name.find(id) != std::string::npos) return paths.sessionsDir() + "/2026/12/14/" + name;
    return {};
}

// Folds the buckets together whatever their key, so a test can spot tokens counted twice without
// knowing how they were split.
TokenCounts totalTokens(const UsageTables::Buckets& buckets) {
    TokenCounts total{};
    for (const auto& [key, counts] : buckets) CodexRolloutReader::addCounts(total, counts);
    return total;
}

// Rewrites the whole file, which gives it the machine's current time. Call setModified afterwards
// to bring it back to the test's time.
void append(const std::string& path, const std::string& text) {
    std::string content = *Files::read(path) + text;
    ASSERT_FALSE(Files::writeAtomically(path, content));
}

std::optional<ToolEvent> command(const std::vector<ToolEvent>& events, const std::string& id) {
    for (const auto& event : events)
        if (event.id == id) return event;
    return std::nullopt;
}

} // namespace

TEST(CodexIndexRefresh, ReadsTheRecordedHomeOnceAcrossRestarts) {
    TempDir dir;
    auto paths = copyFixtures(dir);
    const std::string storeFile = dir / "index.sqlite";
    {
        // Only the index holds this store, and the block ends its life. What the second index
        // knows before its refresh therefore comes from the file on disk.
        CodexIndex index(IndexStore::open(storeFile), now);
        // An interval of 0 lets a refresh run at once, and the budget is large enough for one call
        // to finish.
        auto first = index.refresh(paths, now, 0, 300'000'000);
        EXPECT_EQ(first.bytesRead, fixtureBytes(paths));
        EXPECT_TRUE(first.finished);
        EXPECT_TRUE(first.wroteStore);
        EXPECT_TRUE(index.hasRead());
        EXPECT_EQ(index.allSessions().size(), 5u); // the sub-agent is left out
        EXPECT_EQ(index.title("01a273a4-fe21-7743-963c-f768d0b42b80"), "Sample session A (titled by harness)");
        EXPECT_EQ(index.allCommands().size(), 6u);
        EXPECT_EQ(totalTokens(index.buckets()), (TokenCounts{12000, 630, 0, 9000, 15}));
        ASSERT_TRUE(index.limits());
        EXPECT_EQ(index.limits()->at, *Instant::fromIso8601("2026-12-14T08:22:15.731Z"));
        auto summary = index.summarize(now, std::nullopt, std::nullopt, LocalCalendar::utc());
        EXPECT_FALSE(summary.isScanning);
        // The total adds the first four counts, 12000 + 630 + 0 + 9000 = 21630; the fifth, 15,
        // stays out of it.
        EXPECT_EQ(summary.fourteenDays.total(), 12000 + 630 + 9000);
        EXPECT_EQ(summary.sessions.size(), 6u);
    }
    auto store = IndexStore::open(storeFile);
    CodexIndex again(store, now);
    EXPECT_EQ(again.allCommands().size(), 6u);
    auto failed = command(again.allCommands(), "call_mock_0dce3d06cbad41b6beb8#0");
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isError);
    auto second = again.refresh(paths, now, 0, 300'000'000);
    // The refresh does run, but files with unchanged size and date cost no reading and no write.
    // The buckets loaded from the store must not grow either.
    EXPECT_TRUE(second.ran);
    EXPECT_EQ(second.bytesRead, 0u);
    EXPECT_FALSE(second.wroteStore);
    EXPECT_EQ(totalTokens(again.buckets()), (TokenCounts{12000, 630, 0, 9000, 15}));
}

TEST(CodexIndexRefresh, AnOutputInALaterRefreshClosesItsCall) {
    TempDir dir;
    CodexPaths paths{dir / "codex"};
    const std::string id = "01a273a5-0000-7000-8000-000000000001";
    const std::string path = dir.write(
        "codex" + dayFolder + "rollout-2026-12-14T08-22-02-" + id + ".jsonl",
        R"~({"timestamp":"2026-12-14T08:22:02.800Z","type":"response_item","payload":{"type":"custom_tool_call","call_id":"c1","input":"tools.exec_command({cmd: \"sleep 9\"})"}})~"
        "\n");
    // Left with the machine's clock, the file could fall outside the span listed before `now`, and
    // the refresh would not see it.
    setModified(path, written);
    const std::string storeFile = dir / "index.sqlite";
    CodexIndex index(IndexStore::open(storeFile), now);
    index.refresh(paths, now, 0, 1'000'000);
    // The command's id is the call_id with "#0" added, so c1 becomes c1#0. Without an output it is
    // already listed, but has no end.
    ASSERT_TRUE(command(index.allCommands(), "c1#0"));
    EXPECT_FALSE(command(index.allCommands(), "c1#0")->end);

    append(
        path,
        R"({"timestamp":"2026-12-14T08:22:11.000Z","type":"response_item","payload":{"type":"custom_tool_call_output","call_id":"c1","output":"Process exited with code 2"}})"
        "\n");
    setModified(path, written + 10);
    auto later = index.refresh(paths, now, 0, 1'000'000);
    EXPECT_TRUE(later.wroteStore);
    auto closed = command(index.allCommands(), "c1#0");
    // The end is the output line's own timestamp, 08:22:11 UTC, not the file's date of written +
    // 10. Exit code 2 makes it an error.
    EXPECT_EQ(closed->end, Instant{1797236531});
    EXPECT_TRUE(closed->isError);
    // And so it was kept.
    CodexIndex restarted(IndexStore::open(storeFile), now);
    EXPECT_EQ(command(restarted.allCommands(), "c1#0")->end, Instant{1797236531});
}

// A failed listing says nothing about which sessions exist, so it must not be taken for an empty
// one; otherwise a passing fault would wipe the index and the store.
TEST(CodexIndexRefresh, AnUnlistableSessionsFolderChangesNothing) {
    TempDir dir;
    auto paths = copyFixtures(dir);
    CodexIndex index(IndexStore::open(dir / "index.sqlite"), now);
    index.refresh(paths, now, 0, 300'000'000);
    auto before = index.allSessions().size();

    // Something that is not a folder where the sessions are: the listing fails.
    std::filesystem::rename(paths.sessionsDir(), dir / "moved");
    dir.write("codex/sessions", "not a folder");
    auto blocked = index.refresh(paths, now, 0, 300'000'000);
    EXPECT_FALSE(blocked.wroteStore);
    EXPECT_EQ(index.allSessions().size(), before);

    // A missing folder is an empty one: every session is forgotten.
    std::filesystem::remove(paths.sessionsDir());
    auto gone = index.refresh(paths, now, 0, 300'000'000);
    EXPECT_TRUE(gone.wroteStore);
    EXPECT_TRUE(index.allSessions().empty());
}

TEST(CodexIndexRefresh, ARolloutReadAgainDoesNotCountItsTokensTwice) {
    TempDir dir;
    auto paths = copyFixtures(dir);
    const std::string storeFile = dir / "index.sqlite";
    CodexIndex index(IndexStore::open(storeFile), now);
    index.refresh(paths, now, 0, 300'000'000);
    const auto total = totalTokens(index.buckets());

    // Rewritten shorter: read again from its start.
    std::string path = rolloutPath(paths, failingId);
    std::string text = *Files::read(path);
    // Drops the last line. The search starts at size - 2 to skip the final newline: for "a\nb\n"
    // it finds index 1 and keeps the first 2 characters, "a\n".
    ASSERT_FALSE(Files::writeAtomically(path, text.substr(0, text.rfind('\n', text.size() - 2) + 1)));
    setModified(path, written + 20);
    index.refresh(paths, now, 0, 300'000'000);
    EXPECT_EQ(totalTokens(index.buckets()), total);

    // Forgotten while too old to list, then written to again.
    setModified(path, now - CodexIndex::bucketSpan - 1);
    // The date is one second past bucketSpan, so this refresh drops the session while its tokens
    // stay in the buckets. The next one meets the rollout again and must not add them a second
    // time.
    index.refresh(paths, now, 0, 300'000'000);
    setModified(path, written + 30);
    index.refresh(paths, now, 0, 300'000'000);
    EXPECT_EQ(totalTokens(index.buckets()), total);

    CodexIndex restarted(IndexStore::open(storeFile), now);
    EXPECT_EQ(totalTokens(restarted.buckets()), total);
}

TEST(CodexIndexRefresh, TheIntervalRunsOnTheMonotonicClock) {
    TempDir dir;
    auto paths = copyFixtures(dir);
    CodexIndex index(nullptr, now);
    // A made-up tick, passed in so that the test controls the monotonic clock and need not sleep.
    auto tick = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    EXPECT_TRUE(index.refresh(paths, now, 5, 300'000'000, tick).ran);
    // The wall clock has moved 10 seconds, twice the interval, but the tick only 4, so nothing
    // runs. At exactly 5 the next call does.
    EXPECT_FALSE(index.refresh(paths, now + 10, 5, 300'000'000, tick + std::chrono::seconds(4)).ran);
    // The wall clock set back an hour does not hold reading up.
    EXPECT_TRUE(index.refresh(paths, now - 3600, 5, 300'000'000, tick + std::chrono::seconds(5)).ran);
}

TEST(CodexIndexRefresh, ABudgetSpreadsReadingOverCalls) {
    TempDir dir;
    auto paths = copyFixtures(dir);
    CodexIndex index(nullptr, now);
    int calls = 0;
    // With a budget of 1 byte a call still gets ahead, so the budget may be overrun, here by no
    // more than 40,000 bytes. The limit of 100 calls keeps a stalled index from looping forever.
    while (!index.hasRead() && calls < 100) {
        auto result = index.refresh(paths, now, 0, 1);
        EXPECT_LE(result.bytesRead, 40'000u);
        ++calls;
    }
    EXPECT_GT(calls, 5);
    // The same figures as when read in one go: stopping between calls neither loses nor repeats a
    // line.
    EXPECT_EQ(totalTokens(index.buckets()), (TokenCounts{12000, 630, 0, 9000, 15}));
    EXPECT_EQ(index.allCommands().size(), 6u);
}

TEST(CodexIndexRefresh, TitlesFollowTheSessionIndex) {
    TempDir dir;
    CodexPaths paths{dir / "codex"};
    std::string file =
        dir.write("codex/session_index.jsonl",
                  "{\"id\":\"a\",\"thread_name\":\"First\"}\n{\"id\":\"b\",\"thread_name\":\"\"}\nnot json\n"
                  "{\"id\":\"a\",\"thread_name\":\"Renamed\"}\n{\"id\":\"c\",\"thread_name\":\"Third\"}\n");
    setModified(file, written);
    CodexIndex index(nullptr, now);
    index.refresh(paths, now, 0, 1'000);
    // Two lines carry the id "a", and the later one wins.
    EXPECT_EQ(index.title("a"), "Renamed");
    EXPECT_FALSE(index.title("b")); // an empty name is no title
    // This line follows the one that is not JSON, so a bad line is skipped without ending the
    // reading.
    EXPECT_EQ(index.title("c"), "Third");

    ASSERT_FALSE(Files::writeAtomically(file, "{\"id\":\"a\",\"thread_name\":\"Again\"}\n"));
    setModified(file, written + 5);
    index.refresh(paths, now, 0, 1'000);
    // A changed file replaces the titles as a whole; they are not merged with the earlier ones.
    EXPECT_EQ(index.title("a"), "Again");
    EXPECT_FALSE(index.title("c")); // its line is gone

    // A missing file leaves the titles as they were.
    std::filesystem::remove(file);
    index.refresh(paths, now, 0, 1'000);
    EXPECT_EQ(index.title("a"), "Again");
}

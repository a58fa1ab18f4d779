#include "Claude/CommandIndex.h"
#include "Claude/FileOffsetTables.h"
#include "Claude/ToolEventTables.h"
#include "Claude/TranscriptLocator.h"

#include "Platform/Files.h"
#include "TestSupport/FileEdits.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

constexpr double day = 86400;

// A Claude folder in a temporary home, an index store beside it, and a clock.
struct ClaudeHome {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    Instant now{std::floor(Instant::now().seconds)}; // whole seconds: time stamps keep milliseconds

    std::string path(const std::string& relative) const { return dir / (".claude/projects/" + relative); }
    std::string write(const std::string& relative, std::string_view content) const {
        return dir.write(".claude/projects/" + relative, content);
    }
    std::shared_ptr<IndexStore> openStore() const { return IndexStore::open(paths.supportDir + "/index.sqlite"); }
};

std::string bashLine(const std::string& id, const std::string& command, Instant at, const char* sessionId = "s-1") {
    json line = {
        {"type", "assistant"},
        {"message",
         {{"role", "assistant"},
          {"content",
           json::array({{{"type", "tool_use"}, {"id", id}, {"name", "Bash"}, {"input", {{"command", command}}}}})}}},
        {"timestamp", at.iso8601(true)},
        {"cwd", "/home/dev/app"}};
    if (sessionId) line["sessionId"] = sessionId;
    return line.dump() + "\n";
}

std::string resultLine(const std::string& id, Instant at, bool isError) {
    json line = {
        {"type", "user"},
        {"message",
         {{"role", "user"},
          {"content",
           json::array({{{"tool_use_id", id}, {"type", "tool_result"}, {"content", "done"}, {"is_error", isError}}})}}},
        {"timestamp", at.iso8601(true)},
        {"sessionId", "s-1"}};
    return line.dump() + "\n";
}

// A line that no reader parses, about `bytes` long.
std::string noiseLine(size_t bytes) {
    std::string line = R"({"type":"attachment","content":")";
    line.append(bytes > 40 ? bytes - 40 : 1, 'x');
    return line + "\"}\n";
}

std::vector<std::string> ids(std::vector<ToolEvent> events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.id);
    std::sort(out.begin(), out.end());
    return out;
}

const ToolEvent* find(const std::vector<ToolEvent>& events, const std::string& id) {
    auto found = std::find_if(events.begin(), events.end(), [&](const ToolEvent& e) { return e.id == id; });
    return found == events.end() ? nullptr : &*found;
}

} // namespace

TEST(TranscriptLocator, FindsTranscriptsAndThrottlesListing) {
    ClaudeHome home;
    TranscriptLocator locator;
    const Instant t = home.now;
    std::string a = home.write("-home-dev-app/aaa.jsonl", "{}\n");
    home.write("-home-dev-app/aaa/subagents/sub.jsonl", "{}\n");

    EXPECT_EQ(locator.path("aaa", home.paths, t), a);
    // Sub-agent folders are not looked into.
    EXPECT_EQ(locator.path("sub", home.paths, t + 3.5), std::nullopt);

    // A new session within 3 seconds of the last listing is not found; later it is.
    std::string b = home.write("-home-dev-web/bbb.jsonl", "{}\n");
    EXPECT_EQ(locator.path("bbb", home.paths, t + 5), std::nullopt);
    EXPECT_EQ(locator.path("aaa", home.paths, t + 5), a); // known and present: no listing needed
    EXPECT_EQ(locator.path("bbb", home.paths, t + 6.6), b);

    // Deleted after it was found: none while listing is throttled, then the old path when
    // no new location turns up, and the new one when it moved.
    Files::removeAll(a);
    EXPECT_EQ(locator.path("aaa", home.paths, t + 7), std::nullopt);
    EXPECT_EQ(locator.path("aaa", home.paths, t + 10), a);
    std::string moved = home.write("-home-dev-other/aaa.jsonl", "{}\n");
    EXPECT_EQ(locator.path("aaa", home.paths, t + 14), moved);

    // The same id in two project folders: one of them.
    std::string twin = home.write("-home-dev-web/aaa.jsonl", "{}\n");
    Files::removeAll(moved);
    auto found = locator.path("aaa", home.paths, t + 18);
    EXPECT_TRUE(found == twin || found == moved);
    EXPECT_EQ(locator.path("missing", home.paths, t + 22), std::nullopt);
}

TEST(CommandIndex, ReadsOnlyTheEndOfALargeNewTranscript) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    std::string text = bashLine("early", "make", t);
    while (text.size() < 12'500'000) text += noiseLine(100'000);
    text += bashLine("late", "docker compose up -d", t + 1);
    while (text.size() < 20'000'000) text += noiseLine(100'000);
    text += resultLine("late", t + 2, true);
    home.write("-home-dev-app/s-1.jsonl", text);

    CommandIndex index(nullptr, home.now);
    auto report = index.refresh(home.paths, home.now);
    EXPECT_EQ(report.filesRead, 1u);
    EXPECT_EQ(report.bytesRead, static_cast<uint64_t>(CommandIndex::firstReadBytes));
    auto commands = *index.all();
    ASSERT_EQ(ids(commands), std::vector<std::string>{"late"});
    EXPECT_EQ(commands[0].summary, "docker compose up -d");
    EXPECT_EQ(commands[0].end, t + 2);
    EXPECT_TRUE(commands[0].isError);
    EXPECT_EQ(commands[0].source, ToolEvent::Source::history);

    EXPECT_EQ(index.refresh(home.paths, home.now).filesRead, 0u); // nothing new
}

TEST(CommandIndex, CompletesCommandsAsTranscriptsGrow) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    std::string path = home.write("-home-dev-app/s-1.jsonl",
                                  bashLine("b1", "npm test", t) + json({{"type", "tool_use"}}).dump() + "\n");
    CommandIndex index(nullptr, home.now);
    index.refresh(home.paths, home.now);
    const auto open = index.all();
    ASSERT_EQ(open->size(), 1u);
    EXPECT_EQ(open->at(0).end, std::nullopt);

    // Half a line: nothing is read; once it is complete, reading resumes at the old offset.
    // Until something changed the same list is handed out, not a copy.
    std::string result = resultLine("b1", t + 5, true);
    append(path, result.substr(0, 40));
    EXPECT_EQ(index.refresh(home.paths, home.now).filesRead, 0u);
    EXPECT_EQ(index.all(), open);
    append(path, result.substr(40) + resultLine("unknown", t + 6, false));
    auto report = index.refresh(home.paths, home.now);
    EXPECT_EQ(report.bytesRead, result.size() + resultLine("unknown", t + 6, false).size());
    auto commands = *index.all();
    ASSERT_EQ(ids(commands), std::vector<std::string>{"b1"});
    EXPECT_EQ(commands[0].end, t + 5);
    EXPECT_TRUE(commands[0].isError);
    EXPECT_EQ(open->at(0).end, std::nullopt); // a list handed out never changes

    // A later result never changes an ended command.
    append(path, resultLine("b1", t + 9, false));
    index.refresh(home.paths, home.now);
    EXPECT_EQ(index.all()->at(0).end, t + 5);

    // Other tools are not commands.
    append(path,
           json({{"type", "assistant"},
                 {"message",
                  {{"content",
                    json::array(
                        {{{"type", "tool_use"}, {"id", "r1"}, {"name", "Read"}, {"input", {{"file_path", "/a"}}}}})}}},
                 {"timestamp", t.iso8601()}})
                   .dump() +
               "\n");
    index.refresh(home.paths, home.now);
    EXPECT_EQ(ids(*index.all()), std::vector<std::string>{"b1"});
}

TEST(CommandIndex, IncludesSubagentTranscripts) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    home.write("-home-dev-app/s-1.jsonl", bashLine("main", "ls", t));
    home.write("-home-dev-app/s-1/subagents/agent-a1.jsonl",
               bashLine("agent", "podman run alpine", t + 1, nullptr) + resultLine("agent", t + 3, false));
    home.write("-home-dev-app/s-1/subagents/notes.txt", bashLine("text", "ls", t));
    home.write("-home-dev-app/s-1/other/deeper.jsonl", bashLine("deeper", "ls", t));

    CommandIndex index(nullptr, home.now);
    EXPECT_EQ(index.refresh(home.paths, home.now).filesListed, 2u);
    auto commands = *index.all();
    EXPECT_EQ(ids(commands), (std::vector<std::string>{"agent", "main"}));
    const ToolEvent* agent = find(commands, "agent");
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->sessionId, "agent-a1"); // the file name stands in for a missing session id
    EXPECT_EQ(agent->end, t + 3);
}

TEST(CommandIndex, PersistsThroughTheStoreAndDropsOldCommands) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    std::string first = home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "docker run redis", t));
    std::string second = home.write("-home-dev-web/s-2.jsonl", bashLine("b2", "limactl start", t, "s-2"));
    auto store = home.openStore();
    ASSERT_TRUE(store);
    {
        CommandIndex index(store, home.now);
        auto report = index.refresh(home.paths, home.now);
        EXPECT_EQ(report.filesRead, 2u);
        EXPECT_TRUE(report.saved);
        // Nothing new: nothing is saved.
        EXPECT_FALSE(index.refresh(home.paths, home.now).saved);
    }

    // A restart loads commands and offsets; only bytes appended since are read.
    CommandIndex restarted(store, home.now);
    EXPECT_EQ(ids(*restarted.all()), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(restarted.refresh(home.paths, home.now).filesRead, 0u);
    std::string added = resultLine("b1", t + 4, false);
    append(first, added);
    auto report = restarted.refresh(home.paths, home.now);
    EXPECT_EQ(report.filesRead, 1u);
    EXPECT_EQ(report.bytesRead, added.size());
    EXPECT_EQ(find(*restarted.all(), "b1")->end, t + 4);
    EXPECT_EQ(find(*CommandIndex(store, home.now).all(), "b1")->end, t + 4);

    // Four days on: the commands are past the three-day window, the untouched transcript
    // (older than the window) is not opened but keeps its offset, a deleted one loses it.
    const Instant later = home.now + 4 * day;
    setModified(second, home.now.seconds);
    Files::removeAll(first);
    std::string fresh = home.write("-home-dev-app/s-3.jsonl", bashLine("b3", "make", later - 60, "s-3"));
    setModified(fresh, later.seconds - 30);
    report = restarted.refresh(home.paths, later);
    EXPECT_EQ(report.filesRead, 1u);
    EXPECT_EQ(ids(*restarted.all()), std::vector<std::string>{"b3"});
    auto offsets = FileOffsetTables::offsets(*store, "history");
    EXPECT_EQ(offsets.count(first), 0u);
    EXPECT_EQ(offsets.count(second), 1u);
    EXPECT_EQ(offsets.count(fresh), 1u);
    EXPECT_EQ(ids(*CommandIndex(store, later).all()), std::vector<std::string>{"b3"});
    // Loading drops stored commands outside the window as well.
    EXPECT_TRUE(CommandIndex(store, later + 4 * day).all()->empty());
}

TEST(CommandIndex, LoadsTheStoreAtItsFirstUse) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "docker run redis", t));
    auto store = home.openStore();
    ASSERT_TRUE(store);

    // Both made before anything is saved.
    CommandIndex listing(store, home.now);
    CommandIndex refreshing(store, home.now);
    ASSERT_TRUE(CommandIndex(store, home.now).refresh(home.paths, home.now).saved);

    EXPECT_EQ(ids(*listing.all()), std::vector<std::string>{"b1"});
    EXPECT_EQ(refreshing.refresh(home.paths, home.now).filesRead, 0u); // the stored offset holds
    EXPECT_EQ(ids(*refreshing.all()), std::vector<std::string>{"b1"});
}

TEST(CommandIndex, ReadsARewrittenTranscriptAgain) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    std::string path = home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "npm start", t) + noiseLine(2000));
    CommandIndex index(nullptr, home.now);
    index.refresh(home.paths, home.now);
    ASSERT_EQ(index.all()->size(), 1u);
    EXPECT_EQ(index.all()->at(0).end, std::nullopt);

    // Shorter than the stored offset: read from the start; the open command takes the end.
    home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "npm start", t) + resultLine("b1", t + 8, false));
    auto report = index.refresh(home.paths, home.now);
    EXPECT_EQ(report.filesRead, 1u);
    auto commands = *index.all();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].end, t + 8);
}

TEST(CommandIndex, BackgroundCommandEndsWhenItsNotificationIsRead) {
    // The recorded lines of a background command that fails, read as Claude Code writes
    // them: the launch in one refresh, the notification in a later one.
    ClaudeHome home;
    const Instant now = *Instant::fromIso8601("2026-12-14T09:00:00Z");
    const std::string lines = *Files::read(recordedClaudeDir() + "/async-tasks.jsonl");
    const size_t split = lines.rfind('\n', lines.find("<task-notification>")) + 1;
    std::string path = home.write("-home-dev-app/4d1f0b7e-2c55-4a8e-9f31-6b0e2a7c9d14.jsonl", lines.substr(0, split));
    setModified(path, now.seconds);

    CommandIndex index(nullptr, now);
    index.refresh(home.paths, now);
    auto commands = *index.all();
    ASSERT_EQ(ids(commands), std::vector<std::string>{"toolu_01BashBackground02"});
    EXPECT_TRUE(commands[0].isBackground);
    EXPECT_EQ(commands[0].end, std::nullopt); // launched, still running

    append(path, lines.substr(split));
    setModified(path, now.seconds);
    index.refresh(home.paths, now);
    commands = *index.all();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].end, *Instant::fromIso8601("2026-12-14T08:10:06.040Z"));
    EXPECT_TRUE(commands[0].isError);
}

TEST(CommandIndex, ACommandStaysWithTheSessionThatRanItFirst) {
    // `claude --resume s-1 --fork-session` copies s-1's lines, ids and times included, into
    // the new session's transcript under the new session id.
    const auto original = [](const Instant t) {
        return bashLine("b1", "docker run redis", t, "s-1") + resultLine("b1", t + 1, false);
    };
    const auto fork = [](const Instant t) {
        return bashLine("b1", "docker run redis", t, "s-2") + bashLine("b2", "make", t + 60, "s-2");
    };
    for (bool sameRefresh : {false, true}) {
        SCOPED_TRACE(sameRefresh ? "both new at once" : "the fork appears later");
        ClaudeHome home;
        const Instant t = home.now - 600;
        auto store = home.openStore();
        CommandIndex index(store, home.now);
        std::string first = home.write("-home-dev-app/s-1.jsonl", original(t));
        setModified(first, t.seconds);
        if (!sameRefresh) index.refresh(home.paths, home.now);
        home.write("-home-dev-app/s-2.jsonl", fork(t));
        index.refresh(home.paths, home.now);
        for (const auto& commands : {*index.all(), *CommandIndex(store, home.now).all()}) {
            ASSERT_EQ(ids(commands), (std::vector<std::string>{"b1", "b2"}));
            EXPECT_EQ(find(commands, "b1")->sessionId, "s-1");
            EXPECT_EQ(find(commands, "b1")->end, t + 1);
            EXPECT_EQ(find(commands, "b2")->sessionId, "s-2");
        }
    }
}

TEST(CommandIndex, ReadsAHugeAppendInBoundedMemory) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    std::string path = home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "make", t));
    CommandIndex index(nullptr, home.now);
    index.refresh(home.paths, home.now);

    // 1 GB appended (a hole, read back as zeros), then one more command.
    const off_t gigabyte = off_t{1} << 30;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(Files::info(path)->size) + gigabyte), 0);
    append(path, "\n" + bashLine("b2", "docker compose up", t + 1));

    // Peak resident memory from here on: writing 5 to clear_refs resets it.
    std::ofstream("/proc/self/clear_refs") << "5";
    auto peakKilobytes = [] {
        std::string status = Files::read("/proc/self/status").value_or("");
        size_t at = status.find("VmHWM:");
        return at == std::string::npos ? 0L : std::strtol(status.c_str() + at + 6, nullptr, 10);
    };
    const long before = peakKilobytes();
    auto report = index.refresh(home.paths, home.now);
    const long grown = peakKilobytes() - before;
    EXPECT_GT(report.bytesRead, static_cast<uint64_t>(gigabyte));
    EXPECT_EQ(ids(*index.all()), (std::vector<std::string>{"b1", "b2"}));
    // Far below the gigabyte a whole read would hold; the sanitizers keep freed pieces a while.
    EXPECT_LT(grown, 512 * 1024) << "kilobytes";
}

TEST(CommandIndex, SavesOnlyWhatChanged) {
    ClaudeHome home;
    const Instant t = home.now - 2 * day;
    std::string first = home.write("-home-dev-app/s-1.jsonl", bashLine("old", "make", home.now - 3 * day + 10));
    std::string second = home.write("-home-dev-web/s-2.jsonl", "");
    for (int i = 0; i < 50; ++i) append(second, bashLine("c" + std::to_string(i), "ls", t + i, "s-2"));
    auto store = home.openStore();
    ASSERT_TRUE(store);
    CommandIndex index(store, home.now);
    ASSERT_TRUE(index.refresh(home.paths, home.now).saved);

    // Count the rows each later save writes.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((home.paths.supportDir + "/index.sqlite").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TABLE written (what TEXT);"
                           "CREATE TRIGGER events_written AFTER INSERT ON tool_events BEGIN INSERT INTO written VALUES "
                           "('event ' || new.id); END;"
                           "CREATE TRIGGER offsets_written AFTER INSERT ON file_offsets BEGIN INSERT INTO written "
                           "VALUES ('offset'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    auto written = [&] {
        std::vector<std::string> out;
        sqlite3_exec(
            raw, "SELECT what FROM written ORDER BY what",
            [](void* rows, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(rows)->push_back(values[0]);
                return 0;
            },
            &out, nullptr);
        sqlite3_exec(raw, "DELETE FROM written", nullptr, nullptr, nullptr);
        return out;
    };

    append(second, bashLine("new", "docker run redis", t + 100, "s-2"));
    ASSERT_TRUE(index.refresh(home.paths, home.now).saved);
    EXPECT_EQ(written(), (std::vector<std::string>{"event new", "offset"}));

    // A day later "old" has left the window and s-1 is gone; a result ends "c7".
    const Instant later = home.now + day;
    Files::removeAll(first);
    append(second, resultLine("c7", t + 200, true));
    ASSERT_TRUE(index.refresh(home.paths, later).saved);
    EXPECT_EQ(written(), (std::vector<std::string>{"event c7", "offset"}));
    sqlite3_close(raw);

    // What is stored is what saving the whole index would have left.
    TempDir other;
    auto whole = IndexStore::open(other / "index.sqlite");
    ASSERT_TRUE(
        ToolEventTables::saveToolEvents(*whole, "history", *index.all(), {{second, Files::info(second)->size}}));
    auto rows = [](IndexStore& s) {
        std::vector<std::string> out;
        s.query("SELECT origin, id, session, start, data FROM tool_events ORDER BY id", {},
                [&](const IndexStore::Row& row) {
                    out.push_back(row.text(0) + "|" + row.text(1) + "|" + row.text(2) + "|" +
                                  std::to_string(row.real(3)) + "|" + row.blob(4));
                });
        s.query("SELECT kind, path, offset, ids FROM file_offsets ORDER BY path", {}, [&](const IndexStore::Row& row) {
            out.push_back(row.text(0) + "|" + row.text(1) + "|" + std::to_string(row.integer(2)) + "|" + row.text(3));
        });
        return out;
    };
    EXPECT_EQ(rows(*store), rows(*whole));
}

TEST(CommandIndex, SkipsFifosDevicesAndReadsALinkedProjectOnce) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "make", t));
    ASSERT_EQ(::mkfifo(home.path("-home-dev-app/fifo.jsonl").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", home.path("-home-dev-app/zero.jsonl").c_str()), 0);
    ASSERT_EQ(::symlink(home.path("-home-dev-app").c_str(), home.path("-home-dev-app-link").c_str()), 0);

    CommandIndex index(nullptr, home.now);
    auto report = index.refresh(home.paths, home.now);
    EXPECT_EQ(report.filesRead, 1u);
    EXPECT_EQ(ids(*index.all()), std::vector<std::string>{"b1"});
    TranscriptLocator locator;
    EXPECT_EQ(locator.path("s-1", home.paths, home.now), home.path("-home-dev-app/s-1.jsonl"));
}

// The activity cycle lists the commands while the environment loop refreshes them: whichever
// comes first loads the store, the other waits for it.
TEST(CommandIndexThreads, FirstUsesOnTwoThreadsLoadTheStoreOnce) {
    ClaudeHome home;
    const Instant t = home.now - 600;
    home.write("-home-dev-app/s-1.jsonl", bashLine("b1", "docker run redis", t) + bashLine("b2", "make", t + 1));
    auto store = home.openStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(CommandIndex(store, home.now).refresh(home.paths, home.now).saved);

    for (int round = 0; round < 20; ++round) {
        CommandIndex index(store, home.now);
        CommandIndex::Report report;
        std::thread refresher([&] { report = index.refresh(home.paths, home.now); });
        std::vector<ToolEvent> listed = *index.all();
        refresher.join();
        EXPECT_EQ(ids(listed), (std::vector<std::string>{"b1", "b2"})) << round;
        EXPECT_EQ(report.filesRead, 0u) << round;
        EXPECT_FALSE(report.saved) << round;
    }
}

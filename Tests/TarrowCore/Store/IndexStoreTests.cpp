/*
 * Tests the SQLite-backed index store against real files in temporary folders. The tests open the
 * store, write and read through the table helpers, and use Raw, a second SQLite connection, to
 * check or alter what is in the file. The upgrade and damage tests share one path: write rows,
 * close the store so the file is complete, change the file from outside, open it again and see
 * what survived. The later tests cover round trips, edge values, rollback of failed writes, and
 * several threads and connections writing at once.
 */
#include "Store/IndexStore.h"
#include "Support/ClaudePaths.h"
#include "Activity/ActivityTables.h"
#include "Store/ReadingTables.h"
#include "Codex/CodexTables.h"
#include "Claude/FileOffsetTables.h"
#include "Claude/ToolEventTables.h"
#include "Usage/UsageTables.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

namespace {

// A separate connection for looking at (and tampering with) the file from outside.
class Raw {
public:
    // sqlite3_open creates a missing file, so the tests open the store first and look at its file
    // afterwards. The result is not checked here; a failed open shows up at the first statement.
    explicit Raw(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    // sqlite3_close refuses while statements are unfinalized, which is why rows() finalizes its
    // own before returning. Closing also rolls back a transaction that is still open.
    ~Raw() { sqlite3_close(db_); }
    // The object owns its connection; a copy would close the same handle twice.
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // Runs one or more statements separated by semicolons. ASSERT_EQ returns from this function
    // only, so after a failure the calling test carries on with its next line.
    void exec(const std::string& sql) {
        char* error = nullptr;
        int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
        // The text is copied before sqlite3_free releases it; error stays null when the statements
        // succeed.
        std::string message = error ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(result, SQLITE_OK) << sql << ": " << message;
    }
    // Every row, columns joined with "|" (NULL as "NULL").
    std::vector<std::string> rows(const std::string& sql) {
        // Only the first statement in sql is compiled and run. Numbers come back as SQLite's text
        // form of them, so callers compare with strings such as "2".
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        // ASSERT macros need a void function, so a bad statement is recorded with ADD_FAILURE and
        // an empty list is returned.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return out;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i > 0) row += "|";
                // The pointer belongs to the statement and becomes invalid at the next step, so
                // the text is appended to row at once. A null pointer is how an SQL NULL shows
                // here.
                auto text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }
    // Gives the first row, with its columns joined if there are several. No row and a row holding
    // empty text both give "".
    std::string scalar(const std::string& sql) {
        auto all = rows(sql);
        return all.empty() ? "" : all.front();
    }

private:
    sqlite3* db_ = nullptr;
};

// The schema as a fresh store must hold it, as sqlite_master records it.
const std::vector<std::string> expectedSchema = {
    "index|tool_events_session|tool_events|CREATE INDEX tool_events_session ON tool_events (session)",
    "index|tool_events_start|tool_events|CREATE INDEX tool_events_start ON tool_events (start)",
    "index|usage_buckets_t|usage_buckets|CREATE INDEX usage_buckets_t ON usage_buckets (t)",
    "table|codex_buckets|codex_buckets|CREATE TABLE codex_buckets (t INTEGER NOT NULL, sid TEXT NOT NULL, "
    "cwd TEXT NOT NULL, model TEXT NOT NULL, entry TEXT NOT NULL, input INTEGER, output INTEGER, "
    "cache_write INTEGER, cache_read INTEGER, messages INTEGER, PRIMARY KEY (t, sid, cwd, model, entry))",
    "table|codex_sessions|codex_sessions|CREATE TABLE codex_sessions (id TEXT PRIMARY KEY, data BLOB NOT NULL)",
    "table|file_offsets|file_offsets|CREATE TABLE file_offsets (kind TEXT NOT NULL, path TEXT NOT NULL, "
    "offset INTEGER NOT NULL, ids TEXT NOT NULL DEFAULT '', PRIMARY KEY (kind, path))",
    "table|history|history|CREATE TABLE history (kind TEXT NOT NULL, t REAL NOT NULL, data BLOB NOT NULL, "
    "PRIMARY KEY (kind, t))",
    "table|history_sessions|history_sessions|CREATE TABLE history_sessions (id TEXT PRIMARY KEY, data BLOB NOT NULL)",
    "table|plan_readings|plan_readings|CREATE TABLE plan_readings (t REAL PRIMARY KEY, w REAL NOT NULL, "
    "wr REAL NOT NULL, f REAL NOT NULL)",
    "table|project_names|project_names|CREATE TABLE project_names (cwd TEXT PRIMARY KEY, name TEXT NOT NULL)",
    "table|tool_events|tool_events|CREATE TABLE tool_events (origin TEXT NOT NULL, id TEXT NOT NULL, "
    "session TEXT NOT NULL, start REAL NOT NULL, data BLOB NOT NULL, PRIMARY KEY (origin, id))",
    "table|usage_buckets|usage_buckets|CREATE TABLE usage_buckets (t INTEGER NOT NULL, sid TEXT NOT NULL, "
    "cwd TEXT NOT NULL, model TEXT NOT NULL, entry TEXT NOT NULL, input INTEGER, output INTEGER, "
    "cache_write INTEGER, cache_read INTEGER, messages INTEGER, PRIMARY KEY (t, sid, cwd, model, entry))",
    "table|volume_seen|volume_seen|CREATE TABLE volume_seen (id TEXT PRIMARY KEY, t REAL NOT NULL)",
};

// The automatic indexes SQLite makes for primary keys have a NULL sql and are filtered out.
// Sorting by type and then name gives the order expectedSchema is written in: indexes first, then
// tables.
std::vector<std::string> schemaOf(Raw& raw) {
    return raw.rows("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name");
}

// Builds an event lasting 1.5 seconds: a start of 50 gives an end of 51.5. Passing NaN as the
// start makes both times NaN, which the rollback test relies on.
ToolEvent event(std::string id, std::string session, double start) {
    ToolEvent e;
    e.id = std::move(id);
    e.sessionId = std::move(session);
    e.tool = "Bash";
    e.summary = "ls /tmp";
    e.start = Instant{start};
    e.end = Instant{start + 1.5};
    e.cwd = "/home/me/project";
    return e;
}

// Sorted, so comparisons don't depend on the order in which the store returns events.
std::vector<std::string> ids(const std::vector<ToolEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.id);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(IndexStore, CreatesFolderAndPrivateFileWithTheWholeSchema) {
    TempDir dir;
    std::string path = dir / "data/Tarrow/index.sqlite";
    // Neither data nor data/Tarrow exists yet, so open has to create both levels.
    auto store = IndexStore::open(path);
    ASSERT_TRUE(store);
    // A write makes SQLite create the -wal and -shm files.
    ASSERT_TRUE(UsageTables::savePlanReadings(*store, {PlanReading{Instant{1}, 2, Instant{3}, 4}}));

    EXPECT_EQ(Files::info(dir / "data/Tarrow")->mode, 0700u);
    // The empty suffix checks the database file itself. The log files can hold the same rows as
    // the database, so they need the same owner-only mode.
    for (std::string suffix : {"", "-wal", "-shm"}) {
        auto info = Files::info(path + suffix);
        ASSERT_TRUE(info) << suffix;
        EXPECT_EQ(info->mode, 0600u) << suffix;
    }
    Raw raw(path);
    EXPECT_EQ(schemaOf(raw), expectedSchema);
    // The file carries the version this build reads, which is the second.
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "2");
    // The literal 2 above pins the number and this line ties it to the constant. Raising
    // schemaVersion makes the literal checks fail, a reminder to cover the new upgrade step too.
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), std::to_string(IndexStore::schemaVersion));
    // WAL mode is recorded in the database file, so a connection that never asked for it reports
    // it as well.
    EXPECT_EQ(raw.scalar("PRAGMA journal_mode"), "wal");
}

// Opens the path ClaudePaths derives from its fourth folder; the parent folders don't exist
// beforehand.
TEST(IndexStore, StandardStoreLivesInTheDataFolder) {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};
    EXPECT_TRUE(IndexStore::open(paths.indexStoreFile()));
    EXPECT_TRUE(Files::exists(dir / ".local/share/Tarrow/index.sqlite"));
}

TEST(IndexStore, VersionOneGainsHistoryAndKeepsItsRows) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    {
        // The inner blocks close each connection before the next one opens, so the store below
        // meets a finished version 1 file.
        auto store = IndexStore::open(path);
        ASSERT_TRUE(store);
        // Offset 10 and the name P are the rows the upgrade has to carry over; they are read back
        // at the end.
        UsageTables::saveUsage(*store, {{"/a.jsonl", {10, {"m1"}}}}, {}, {{"/p", "P"}}, {}, 0);
    }
    {
        Raw raw(path);
        // Turns a current file into a version 1 file by dropping the two tables that version lacks
        // and setting the number back.
        raw.exec("DROP TABLE history; DROP TABLE volume_seen; PRAGMA user_version = 1");
    }
    auto store = IndexStore::open(path);
    ASSERT_TRUE(store);
    Raw raw(path);
    // The upgraded schema must match a fresh one to the letter, so the SQL text used for upgrading
    // and for creating has to stay the same.
    EXPECT_EQ(schemaOf(raw), expectedSchema);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), "2");
    EXPECT_EQ(FileOffsetTables::offsets(*store, "usage").at("/a.jsonl").offset, 10u);
    EXPECT_EQ(UsageTables::projectNames(*store).at("/p"), "P");
}

TEST(IndexStore, OlderVersionsRebuildSevenTablesAndKeepThree) {
    // SQLite reports 0 for a file whose user_version was never set, so a file that has tables but
    // no version is rebuilt too. -1 covers numbers below that.
    for (int version : {0, -1}) {
        SCOPED_TRACE(version);
        TempDir dir;
        std::string path = dir / "index.sqlite";
        {
            auto store = IndexStore::open(path);
            ASSERT_TRUE(store);
            // From here on each table gets at least one row; otherwise the counts of 0 after the
            // rebuild would prove nothing.
            ASSERT_TRUE(UsageTables::saveUsage(*store, {{"/a.jsonl", {10, {}}}},
                                               {{{100, "s", "/p", "m", "cli"}, {1, 2, 3, 4, 5}}}, {{"/p", "P"}}, {},
                                               0));
            ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", {event("e1", "s", 50)}, {{"/a.jsonl", 5}}));
            ASSERT_TRUE(ReadingTables::addReading(*store, "system", Instant{5}, "r", Instant{0}));
            ASSERT_TRUE(UsageTables::savePlanReadings(*store, {PlanReading{Instant{1}, 2, Instant{3}, 4}}));
            ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {"vol"}, Instant{7}, {"vol"}));
            CodexSession codex;
            codex.id = "c1";
            ASSERT_TRUE(CodexTables::saveCodex(*store, {codex}, {}, {},
                                               {{{100, "c1", "/p", "gpt", "Codex"}, {1, 1, 1, 1, 1}}}, 0));
        }
        {
            Raw raw(path);
            // No helper call here fills history_sessions, so its row goes in by plain SQL.
            raw.exec("INSERT INTO history_sessions VALUES ('h', x'7b7d')");
            raw.exec("PRAGMA user_version = " + std::to_string(version));
        }
        auto store = IndexStore::open(path);
        ASSERT_TRUE(store);
        Raw raw(path);
        EXPECT_EQ(schemaOf(raw), expectedSchema);
        EXPECT_EQ(raw.scalar("PRAGMA user_version"), "2");
        // The seven tables that are emptied. The other three, volume_seen, codex_sessions and
        // codex_buckets, must still hold their one row each, as the checks after the loop show.
        for (std::string table : {"file_offsets", "usage_buckets", "tool_events", "plan_readings", "project_names",
                                  "history", "history_sessions"})
            EXPECT_EQ(raw.scalar("SELECT count(*) FROM " + table), "0") << table;
        EXPECT_EQ(ActivityTables::volumesSeen(*store).size(), 1u);
        EXPECT_EQ(CodexTables::codexSessions(*store).size(), 1u);
        EXPECT_EQ(CodexTables::codexBuckets(*store, 0).size(), 1u);
    }
}

TEST(IndexStore, ReopeningKeepsEveryRow) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    // The temporary store lives until the end of the statement, so the file is closed and opened
    // again between these lines.
    ASSERT_TRUE(UsageTables::savePlanReadings(*IndexStore::open(path), {PlanReading{Instant{1}, 2, Instant{3}, 4}}));
    ASSERT_TRUE(ReadingTables::addReading(*IndexStore::open(path), "claude", Instant{9}, "x", Instant{0}));
    auto store = IndexStore::open(path);
    EXPECT_EQ(UsageTables::planReadings(*store).size(), 1u);
    EXPECT_EQ(ReadingTables::readings(*store, "claude", Instant{0}).size(), 1u);
}

TEST(IndexStore, AClosedStoreNeitherReadsNorWritesNorRecreatesItsFile) {
    TempDir dir;
    std::string folder = dir / "data";
    auto store = IndexStore::open(folder + "/index.sqlite");
    ASSERT_TRUE(ReadingTables::addReading(*store, "claude", Instant{9}, "x", Instant{0}));
    // Closing comes before the folder is removed, so a read or write that opened the file again
    // would bring the folder back and fail the last check.
    store->close();
    Files::removeAll(folder);
    EXPECT_TRUE(ReadingTables::readings(*store, "claude", Instant{0}).empty());
    EXPECT_FALSE(ReadingTables::addReading(*store, "claude", Instant{10}, "y", Instant{0}));
    // A second close must do no harm.
    store->close();
    EXPECT_FALSE(Files::exists(folder));
}

TEST(IndexStore, APathThatIsAFolderGivesNoStore) {
    TempDir dir;
    // Makes a folder at the very path where the database file should be.
    Files::makeDirectories(dir / "folder/index.sqlite");
    EXPECT_FALSE(IndexStore::open(dir / "folder/index.sqlite"));
}

TEST(IndexStore, NewerVersionIsLeftUntouched) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    ASSERT_TRUE(UsageTables::savePlanReadings(*IndexStore::open(path), {PlanReading{Instant{1}, 2, Instant{3}, 4}}));
    // One above the current version, so the test keeps its meaning when schemaVersion is raised.
    const std::string newer = std::to_string(IndexStore::schemaVersion + 1);
    // The temporary Raw closes at the end of this line. As the last connection, it folds the log
    // into the main file, so the bytes read next include the new version number.
    Raw(path).exec("PRAGMA user_version = " + newer);
    std::string before = *Files::read(path);

    auto opening = IndexStore::openReporting(path);
    EXPECT_FALSE(opening.store);
    EXPECT_TRUE(opening.notice.starts_with("The index was written by a newer Tarrow; ")) << opening.notice;
    // Compared byte for byte, and before another Raw is opened, so that the refused opening alone
    // is judged.
    EXPECT_EQ(Files::read(path), before);
    Raw raw(path);
    EXPECT_EQ(raw.scalar("PRAGMA user_version"), newer);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM plan_readings"), "1");
    EXPECT_EQ(schemaOf(raw), expectedSchema);
}

TEST(IndexStore, DamagedFileIsMovedAsideAndANewStoreStarted) {
    struct Case {
        const char* name;
        // Returns void so that the damage functions can use ASSERT macros.
        std::function<void(const std::string& path)> damage;
    };
    // Builds a damage function that cuts the file to size bytes. 50 falls inside SQLite's 100-byte
    // header; 3 * 4096 + 100 = 12388 leaves three blocks of 4096 bytes and a piece of the fourth.
    auto cutTo = [](off_t size) {
        return [size](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), size), 0); };
    };
    const std::vector<Case> cases = {
        {"cut below its header", cutTo(50)},
        {"cut inside its pages", cutTo(3 * 4096 + 100)},
        {"a page overwritten",
         [](const std::string& path) {
             // Opening for both reading and writing keeps the existing content. The write then
             // replaces bytes 8192 to 12287 and leaves the header at the start of the file intact,
             // so the damage lies deeper in.
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(2 * 4096);
             std::string junk(4096, '\xff');
             file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
        {"not a database",
         [](const std::string& path) { ASSERT_FALSE(Files::writeAtomically(path, std::string(4096, 'x'))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir / "index.sqlite";
        {
            auto store = IndexStore::open(path);
            ASSERT_TRUE(store);
            std::vector<ToolEvent> events;
            // 400 events make the file large enough that the cut at 12388 bytes and the
            // overwritten block fall inside it.
            for (int i = 0; i < 400; ++i) events.push_back(event("e" + std::to_string(i), "s", 100 + i));
            ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", events, {{"/a.jsonl", 5}}));
        } // closing the last connection folds the log into the file
        c.damage(path);
        // Taken after the damage, to show later that the file set aside is the damaged one,
        // unchanged.
        std::string damaged = *Files::read(path);

        auto opening = IndexStore::openReporting(path);
        ASSERT_TRUE(opening.store);
        auto aside = Files::list(dir.path());
        // Leaves just the main file that was set aside. Its -wal and -shm companions may be there
        // too and would upset the count of one.
        std::erase_if(aside, [](const std::string& name) {
            return !name.starts_with("index.sqlite.damaged-") || name.ends_with("-wal") || name.ends_with("-shm");
        });
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(Files::read(dir / aside.front()), damaged);
        EXPECT_NE(opening.notice.find("damaged"), std::string::npos) << opening.notice;
        // The notice has to name the file, so that the user can find the old data.
        EXPECT_NE(opening.notice.find(aside.front()), std::string::npos) << opening.notice;

        EXPECT_TRUE(ToolEventTables::toolEvents(*opening.store, "history", Instant{0}).empty());
        // The replacement must accept writes, not merely open.
        ASSERT_TRUE(ToolEventTables::saveToolEvents(*opening.store, "history", {event("new", "s", 1)}, {}));
        EXPECT_EQ(ids(ToolEventTables::toolEvents(*opening.store, "history", Instant{0})),
                  std::vector<std::string>{"new"});
        // Closes the new store first, so the next opening reads it from disk. An empty notice
        // shows that the damage is reported once and not at each start.
        opening.store.reset();
        auto again = IndexStore::openReporting(path);
        EXPECT_TRUE(again.store);
        EXPECT_EQ(again.notice, "");
    }
}

TEST(IndexStore, UnreadableVersionNeverWipesTheFile) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    ASSERT_TRUE(UsageTables::savePlanReadings(*IndexStore::open(path), {PlanReading{Instant{1}, 2, Instant{3}, 4}}));
    {
        // Another connection holds the file locked past the busy timeout: the version
        // cannot be read, and that must not count as a new file to rebuild.
        Raw raw(path);
        // In WAL mode BEGIN EXCLUSIVE alone still lets others read. The exclusive locking mode is
        // what keeps the store from reading the version.
        raw.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE");
        EXPECT_FALSE(IndexStore::open(path, std::chrono::milliseconds(20)));
        // In this locking mode the lock outlives COMMIT and goes when raw is closed at the end of
        // the block, so the store is opened again only after it.
        raw.exec("COMMIT");
    }
    auto store = IndexStore::open(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(UsageTables::planReadings(*store).size(), 1u);
}

TEST(IndexStoreThreads, WritesWaitForAnotherConnectionsLock) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    // Waiting far longer than the other connection holds the lock, however late its thread runs.
    auto store = IndexStore::open(path, std::chrono::minutes(10));
    ASSERT_TRUE(store);
    Raw raw(path);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write and
    // leave nothing to block on.
    raw.exec("BEGIN IMMEDIATE");
    // The thread uses raw by reference, so it is joined before raw goes out of scope, and the main
    // thread leaves raw alone until then.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        raw.exec("COMMIT");
    });
    // Blocks until the other thread commits, about 100 ms later; without waiting it would fail as
    // busy.
    EXPECT_TRUE(ReadingTables::addReading(*store, "system", Instant{1}, "r", Instant{0}));
    release.join();
    EXPECT_EQ(ReadingTables::readings(*store, "system", Instant{0}).size(), 1u);
}

TEST(IndexStore, RoundTripsEveryTable) {
    TempDir dir;
    auto store = IndexStore::open(dir / "index.sqlite");
    ASSERT_TRUE(store);

    UsageTables::Buckets usage{{{600, "s1", "/p", "opus", "cli"}, {1, 2, 3, 4, 5}},
                               {{1200, "s1", "/p", "opus", "cli"}, {6, 7, 8, 9, 10}}};
    std::map<std::string, FileOffsetTables::FileOffset> files{{"/t/a.jsonl", {123, {"m1", "m2"}}},
                                                              {"/t/b.jsonl", {0, {}}}};
    ASSERT_TRUE(UsageTables::saveUsage(*store, files, usage, {{"/p", "Project"}, {"/q", "Q/é"}}, {}, 0));
    EXPECT_EQ(FileOffsetTables::offsets(*store, "usage"), files);
    EXPECT_EQ(UsageTables::usageBuckets(*store, 0), usage);
    // The lower bound is inclusive: asking from 1200 returns the bucket at 1200 and leaves out the
    // one at 600.
    EXPECT_EQ(UsageTables::usageBuckets(*store, 1200).size(), 1u);
    EXPECT_EQ(UsageTables::projectNames(*store),
              (std::map<std::string, std::string>{{"/p", "Project"}, {"/q", "Q/é"}}));
    // The fifth argument lists files to forget. Dropping a.jsonl leaves b.jsonl, so an empty file
    // map leaves the stored offsets alone.
    ASSERT_TRUE(UsageTables::saveUsage(*store, {}, {}, {}, {"/t/a.jsonl"}, 0));
    EXPECT_EQ(FileOffsetTables::offsets(*store, "usage").size(), 1u);

    // The fractions in these times, such as .25, .5 and .125, are exact in binary, so the values
    // read back can be compared for equality.
    std::vector<ToolEvent> events{event("e1", "s1", 1000.25), event("e2", "s2", 2000.5)};
    events[1].isError = true;
    events[1].filePath = "/x/y";
    ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", events, {{"/t/a.jsonl", 77}}));
    auto read = ToolEventTables::toolEvents(*store, "history", Instant{0});
    std::sort(read.begin(), read.end(), [](auto& a, auto& b) { return a.id < b.id; });
    EXPECT_EQ(read, events);
    EXPECT_EQ(ids(ToolEventTables::toolEvents(*store, "history", Instant{1500})), std::vector<std::string>{"e2"});
    // Offsets are kept per kind: /t/b.jsonl, still stored under "usage", doesn't appear under
    // "history".
    EXPECT_EQ(FileOffsetTables::offsets(*store, "history"),
              (std::map<std::string, FileOffsetTables::FileOffset>{{"/t/a.jsonl", {77, {}}}}));

    ASSERT_TRUE(ReadingTables::addReading(*store, "system", Instant{10}, "ten", Instant{0}));
    // The explicit length keeps the zero byte; without it the string would end after "f". The
    // reading at 5 is added after the one at 10, yet must be read back first.
    ASSERT_TRUE(ReadingTables::addReading(*store, "system", Instant{5}, std::string("f\0ve", 4), Instant{0}));
    ASSERT_TRUE(ReadingTables::addReading(*store, "claude", Instant{7}, "other", Instant{0}));
    EXPECT_EQ(ReadingTables::readings(*store, "system", Instant{0}),
              (std::vector<std::string>{std::string("f\0ve", 4), "ten"}));
    EXPECT_EQ(ReadingTables::readings(*store, "system", Instant{6}), std::vector<std::string>{"ten"});

    CodexSession codex;
    codex.id = "019b-1";
    codex.path = "/c/rollout.jsonl";
    codex.offset = 4096;
    codex.cwd = "/p";
    codex.model = "gpt-5";
    codex.started = Instant{1000.125};
    codex.lastActivity = Instant{2000.5};
    codex.turnStarted = Instant{1990};
    codex.recognised = true;
    UsageTables::Buckets codexBuckets{{{600, "019b-1", "/p", "gpt-5", "Codex"}, {1, 2, 3, 4, 5}}};
    ASSERT_TRUE(CodexTables::saveCodex(*store, {codex}, {}, {}, codexBuckets, 0));
    EXPECT_EQ(CodexTables::codexSessions(*store), std::vector<CodexSession>{codex});
    EXPECT_EQ(CodexTables::codexBuckets(*store, 0), codexBuckets);
    // The third argument lists session ids to delete.
    ASSERT_TRUE(CodexTables::saveCodex(*store, {}, {"019b-1"}, {}, {}, 0));
    EXPECT_TRUE(CodexTables::codexSessions(*store).empty());

    ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {"a", "b"}, Instant{100.5}, {"a", "b"}));
    EXPECT_EQ(ActivityTables::volumesSeen(*store),
              (std::map<std::string, Instant>{{"a", Instant{100.5}}, {"b", Instant{100.5}}}));

    std::vector<PlanReading> plan{{Instant{20}, 50, Instant{9000}, 10}, {Instant{10}, 40.5, Instant{9000}, 0}};
    ASSERT_TRUE(UsageTables::savePlanReadings(*store, plan));
    // Saved newest first and read back by time, so the reading at 10 comes before the one at 20.
    EXPECT_EQ(UsageTables::planReadings(*store), (std::vector<PlanReading>{plan[1], plan[0]}));
}

TEST(IndexStore, TableEdgeCases) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    auto store = IndexStore::open(path);
    ASSERT_TRUE(store);
    Raw raw(path);

    // Stored ids: '' is none, empty pieces are dropped; a negative offset reads as 0.
    raw.exec("INSERT INTO file_offsets VALUES ('usage', '/a', -5, ''), ('usage', '/b', 3, 'x\n\ny')");
    // C++ turns each \n into a real line break inside the SQL text, so /b holds x, an empty piece
    // and y.
    auto offsets = FileOffsetTables::offsets(*store, "usage");
    EXPECT_EQ(offsets.at("/a"), (FileOffsetTables::FileOffset{0, {}}));
    EXPECT_EQ(offsets.at("/b"), (FileOffsetTables::FileOffset{3, {"x", "y"}}));

    // An empty event list empties one origin only.
    ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", {event("h", "s", 1)}, {{"/h", 1}}));
    ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "codex", {event("c", "s", 1)}, {{"/c", 1}}));
    // Saving replaces both the events and the file offsets of an origin, so the empty call clears
    // the two together.
    ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", {}, {}));
    EXPECT_TRUE(ToolEventTables::toolEvents(*store, "history", Instant{0}).empty());
    EXPECT_TRUE(FileOffsetTables::offsets(*store, "history").empty());
    EXPECT_EQ(ToolEventTables::toolEvents(*store, "codex", Instant{0}).size(), 1u);
    EXPECT_EQ(FileOffsetTables::offsets(*store, "codex").size(), 1u);

    // Buckets below `oldest` go, also those of the same call; NULL counts read as 0.
    ASSERT_TRUE(UsageTables::saveUsage(
        *store, {}, {{{100, "s", "", "", ""}, {1, 1, 1, 1, 1}}, {{900, "s", "", "", ""}, {2, 2, 2, 2, 2}}}, {}, {},
        500));
    // With oldest at 500, the bucket at 100 is gone although the same call wrote it, and the one
    // at 900 stays.
    EXPECT_EQ(UsageTables::usageBuckets(*store, 0).size(), 1u);
    raw.exec("INSERT INTO usage_buckets (t, sid, cwd, model, entry) VALUES (950, 's', '', '', '')");
    // Asking from 950 leaves out the bucket at 900, so begin() is the row just inserted without
    // counts.
    EXPECT_EQ(UsageTables::usageBuckets(*store, 950).begin()->second, (UsageTables::Counts{0, 0, 0, 0, 0}));

    // A Codex bucket of four counts keeps messages 0.
    UsageTables::Bucket key{600, "c", "/p", "gpt", "Codex"};
    ASSERT_TRUE(CodexTables::saveCodex(*store, {}, {}, {}, {{key, {1, 2, 3, 4}}}, 0));
    EXPECT_EQ(CodexTables::codexBuckets(*store, 0).at(key), (UsageTables::Counts{1, 2, 3, 4, 0}));

    // keepFrom after t inserts and deletes again; an empty buffer is a zero-length blob.
    ASSERT_TRUE(ReadingTables::addReading(*store, "k", Instant{10}, "x", Instant{11}));
    EXPECT_TRUE(ReadingTables::readings(*store, "k", Instant{0}).empty());
    ASSERT_TRUE(ReadingTables::addReading(*store, "k", Instant{12}, "", Instant{11}));
    EXPECT_EQ(ReadingTables::readings(*store, "k", Instant{0}), std::vector<std::string>{""});
    // The type is checked as well because empty text has length 0 too and would give "text0".
    EXPECT_EQ(raw.scalar("SELECT typeof(data) || length(data) FROM history WHERE kind = 'k'"), "blob0");

    // Plan readings: the list replaces the table; of two at one instant the later stays.
    ASSERT_TRUE(
        UsageTables::savePlanReadings(*store, {{Instant{1}, 1, Instant{0}, 0}, {Instant{1}, 2, Instant{0}, 0}}));
    EXPECT_EQ(UsageTables::planReadings(*store), (std::vector<PlanReading>{{Instant{1}, 2, Instant{0}, 0}}));
    ASSERT_TRUE(UsageTables::savePlanReadings(*store, {}));
    EXPECT_TRUE(UsageTables::planReadings(*store).empty());

    // Volumes: keep holding every id changes nothing; an empty keep forgets all.
    ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {"a", "b"}, Instant{5}, {"a", "b"}));
    ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {}, Instant{9}, {"a", "b"}));
    // The times stay at 5, not 9: an id in the keep list alone is retained but not marked as seen
    // again.
    EXPECT_EQ(ActivityTables::volumesSeen(*store),
              (std::map<std::string, Instant>{{"a", Instant{5}}, {"b", Instant{5}}}));
    ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {"a"}, Instant{9}, {"a"}));
    // Seeing a again moves its time from 5 to 9, and b goes because the keep list lacks it.
    EXPECT_EQ(ActivityTables::volumesSeen(*store), (std::map<std::string, Instant>{{"a", Instant{9}}}));
    ASSERT_TRUE(ActivityTables::saveVolumesSeen(*store, {}, Instant{9}, {}));
    EXPECT_TRUE(ActivityTables::volumesSeen(*store).empty());

    // NULL text reads as empty, invalid UTF-8 as U+FFFD; undecodable blobs are left out.
    raw.exec("INSERT INTO volume_seen VALUES (NULL, 1), (x'61ff', 2)");
    // SQLite allows NULL in a TEXT primary key, so the first row goes in and has to be read
    // somehow.
    auto volumes = ActivityTables::volumesSeen(*store);
    EXPECT_TRUE(volumes.contains(""));
    EXPECT_TRUE(volumes.contains("a\uFFFD"));
    raw.exec("INSERT INTO codex_sessions VALUES ('bad', x''), ('worse', '{\"id\":\"x\"}')");
    raw.exec("INSERT INTO tool_events VALUES ('codex', 'bad', 's', 5, 'not json')");
    EXPECT_TRUE(CodexTables::codexSessions(*store).empty());
    // The undecodable row is skipped on its own; event c, saved earlier under the same origin,
    // still comes back.
    EXPECT_EQ(ids(ToolEventTables::toolEvents(*store, "codex", Instant{0})), std::vector<std::string>{"c"});
}

TEST(IndexStore, FailedStatementRollsBackTheWholeWrite) {
    TempDir dir;
    auto store = IndexStore::open(dir / "index.sqlite");
    ASSERT_TRUE(store);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // SQLite stores NaN as NULL, which the NOT NULL columns refuse mid-transaction: the
    // DELETE that ran before must be undone with it.
    std::vector<PlanReading> plan{{Instant{1}, 10, Instant{100}, 5}};
    ASSERT_TRUE(UsageTables::savePlanReadings(*store, plan));
    // The NaN is in the second value, not the time: column t has no NOT NULL, so SQLite would
    // accept a NULL there. The valid reading at 2 must vanish with the bad one.
    EXPECT_FALSE(
        UsageTables::savePlanReadings(*store, {{Instant{2}, 11, Instant{100}, 6}, {Instant{3}, nan, Instant{100}, 6}}));
    EXPECT_EQ(UsageTables::planReadings(*store), plan);

    ASSERT_TRUE(ToolEventTables::saveToolEvents(*store, "history", {event("old", "s", 1)}, {{"/a", 10}}));
    EXPECT_FALSE(ToolEventTables::saveToolEvents(*store, "history", {event("new", "s", 2), event("broken", "s", nan)},
                                                 {{"/a", 20}}));
    EXPECT_EQ(ids(ToolEventTables::toolEvents(*store, "history", Instant{0})), std::vector<std::string>{"old"});
    // The offset stays at 10, not 20. Had it moved on without its events, the file's position
    // would no longer match what is stored.
    EXPECT_EQ(FileOffsetTables::offsets(*store, "history").at("/a").offset, 10u);

    ASSERT_TRUE(ReadingTables::addReading(*store, "system", Instant{1}, "kept", Instant{0}));
    EXPECT_FALSE(ReadingTables::addReading(*store, "system", Instant{nan}, "lost", Instant{0}));
    EXPECT_EQ(ReadingTables::readings(*store, "system", Instant{0}), std::vector<std::string>{"kept"});

    // The store stays usable after a rolled-back write.
    EXPECT_TRUE(UsageTables::savePlanReadings(*store, {}));
    EXPECT_TRUE(UsageTables::planReadings(*store).empty());
}

TEST(IndexStoreThreads, ConcurrentWritersCommitEveryTransactionWhole) {
    TempDir dir;
    std::string path = dir / "index.sqlite";
    // Writers 0 and 1 share this one store object, which tests use from several threads; writer 2
    // has its own connection and tests locking between connections.
    auto shared = IndexStore::open(path);
    // A second connection on the same file, as a second app instance would hold: its
    // writes wait for the first one's instead of failing as busy.
    auto other = IndexStore::open(path);
    ASSERT_TRUE(shared && other);

    constexpr int rounds = 40;
    std::vector<std::thread> threads;
    // Atomic because three threads count into it.
    std::atomic<int> failures{0};
    for (int writer = 0; writer < 3; ++writer) {
        // writer is copied, as the loop changes it while the threads run. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, writer] {
            IndexStore& store = writer == 2 ? *other : *shared;
            for (int i = 0; i < rounds; ++i) {
                std::string kind = "w" + std::to_string(writer);
                // The writer's name is part of the key, so rounds with the same i don't fall on
                // one row.
                UsageTables::Buckets buckets{{{i, kind, "/p", "m", "e"}, {i, i, i, i, i}}};
                if (!UsageTables::saveUsage(store, {{kind + "/" + std::to_string(i), {uint64_t(i), {}}}}, buckets, {},
                                            {}, 0))
                    ++failures;
                if (!ReadingTables::addReading(store, kind, Instant{double(i)}, "r", Instant{0})) ++failures;
                // The result is dropped; the call is there to mix reads in with the other threads'
                // writes.
                ReadingTables::readings(store, kind, Instant{0});
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Three writers of 40 rounds with distinct keys make 120 rows; fewer would mean a lost or
    // overwritten write.
    EXPECT_EQ(UsageTables::usageBuckets(*shared, 0).size(), 3u * rounds);
    EXPECT_EQ(FileOffsetTables::offsets(*shared, "usage").size(), 3u * rounds);
    // Read through the second connection, so the 40 readings of writers 0 and 1 must be visible
    // outside the store that wrote them.
    for (int writer = 0; writer < 3; ++writer)
        EXPECT_EQ(ReadingTables::readings(*other, "w" + std::to_string(writer), Instant{0}).size(), size_t(rounds));
}

/*
 * Tests how session records kept by the desktop app are loaded from disk, cached between loads and
 * merged with sessions known from transcripts. The store tests write JSON files under a temporary
 * home and load them repeatedly through one store, whose parse count adds up over its lifetime and
 * so shows which loads really read a file. The merge tests need no disk: they build both kinds of
 * session in memory and compare whole records. Results pass through a map keyed by id, so the
 * checks don't depend on the order of the list.
 */
#include "Claude/DesktopSessions.h"

#include "Platform/Files.h"
#include "TestSupport/TempDir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

struct ClaudeHome {
    TempDir dir;
    ClaudePaths paths{dir.path(), dir / ".claude", dir / ".config/Claude", dir / ".local/share/Tarrow"};

    // Writes one record file and pins its access and modification times to whole seconds. Because
    // the default time is fixed, rewriting a file without passing another `modified` leaves its
    // modification time as it was; a test that wants the change noticed must pass a new one.
    std::string record(const std::string& relative, std::string_view content, double modified = 1.8e9) {
        std::string path = dir.write(".config/Claude/claude-code-sessions/" + relative, content);
        timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
};

// A later record with the same id replaces an earlier one, so a size taken from this map can't
// reveal duplicates. Tests that care about those check the vector itself.
std::map<std::string, SessionRecord> byId(const std::vector<SessionRecord>& records) {
    std::map<std::string, SessionRecord> out;
    for (const auto& r : records) out[r.id] = r;
    return out;
}

// A transcript session without any title, last active at 1000. That is later than the 500 of
// `desktopRecord`, so a merge of the two defaults would have two different times to choose from.
HistorySession past(std::string id, std::optional<std::string> entrypoint, bool prompted = true) {
    HistorySession h;
    h.id = std::move(id);
    h.path = "/t/" + h.id + ".jsonl";
    h.cwd = "/home/me/app";
    h.entrypoint = std::move(entrypoint);
    h.hasPrompt = prompted;
    h.model = "claude-x";
    h.lastActivity = Instant{1000};
    return h;
}

// A desktop record with gaps for the merge to fill: placeholder title, empty folder, no model.
// Both flags are true, which sets them apart from the false that a session known only from its
// transcript gets.
SessionRecord desktopRecord(std::string id) {
    return SessionRecord{id,   "local_" + id, std::string(DesktopSessionStore::untitled),
                         "",   std::nullopt,  true,
                         true, Instant{500},  "claude-desktop"};
}

} // namespace

TEST(DesktopSessionStore, WithoutTheDesktopAppThereIsNothingToLoad) {
    ClaudeHome s;
    // The temporary home starts without the app's folder; the test means nothing if something
    // created it first.
    ASSERT_FALSE(Files::exists(s.paths.appDir));
    DesktopSessionStore store;
    EXPECT_TRUE(store.load(s.paths).empty());
    EXPECT_EQ(store.filesParsed(), 0u);

    // Transcript sessions alone make the list, the desktop app's own included.
    auto merged = byId(SessionRecord::merge({past("a", "cli"), past("b", "claude-desktop")}, store.load(s.paths)));
    ASSERT_EQ(merged.size(), 2u);
    // With neither a custom nor a generated title, the title is the last part of the working
    // folder: "/home/me/app" gives "app".
    EXPECT_EQ(merged.at("a"), (SessionRecord{"a", std::nullopt, "app", "/home/me/app", "claude-x", false, false,
                                             Instant{1000}, "cli"}));
    EXPECT_EQ(merged.at("b").entrypoint, "claude-desktop");
}

TEST(DesktopSessionStore, ReadsRecordsTwoFoldersDown) {
    ClaudeHome s;
    s.record("org/acct/local_1.json",
             R"({"cliSessionId":"c1","sessionId":"d1","title":"Refactor","cwd":"/w","model":"opus",)"
             R"("isArchived":true,"remoteControlUserEnabled":true,"lastActivityAt":1765700000123})");
    // Covers the fallbacks: without `sessionId` the desktop id is the file name less its
    // extension, an empty title becomes the placeholder, and a flag that is a string rather than a
    // boolean counts as false.
    s.record("org/acct/local_abc.json", R"({"cliSessionId":"c2","title":"","isArchived":"yes"})");
    s.record("org/acct/local_3.json", R"({"cliSessionId":"c3","lastActivityAt":"soon"})");
    s.record("org/acct/local_none.json", R"({"sessionId":"no cli id"})");
    // The next three files lie at the wrong depth: none, one and three folders down instead of
    // two. The two after them fail on the name, by prefix and by the case of the extension.
    s.record("local_top.json", R"({"cliSessionId":"top"})");
    s.record("org/local_mid.json", R"({"cliSessionId":"mid"})");
    s.record("org/acct/deeper/local_deep.json", R"({"cliSessionId":"deep"})");
    s.record("org/acct/remote_1.json", R"({"cliSessionId":"remote"})");
    s.record("org/acct/local_1.JSON", R"({"cliSessionId":"upper"})");
    s.record("org/acct/local_bad.json", "{not json");

    DesktopSessionStore store;
    auto records = byId(store.load(s.paths));
    ASSERT_EQ(records.size(), 3u);
    // `lastActivityAt` is in milliseconds: 1765700000123 becomes 1765700000.123 seconds.
    EXPECT_EQ(records.at("c1"), (SessionRecord{"c1", "d1", "Refactor", "/w", "opus", true, true,
                                               Instant{1765700000.123}, "claude-desktop"}));
    EXPECT_EQ(records.at("c2"), (SessionRecord{"c2", "local_abc", "Untitled session", "", std::nullopt, false, false,
                                               std::nullopt, "claude-desktop"}));
    EXPECT_EQ(records.at("c3").lastActivity, std::nullopt);
    // Five files match by place and name, and all are parsed, though the one without
    // `cliSessionId` and the malformed one give no record.
    EXPECT_EQ(store.filesParsed(), 5u);
}

TEST(DesktopSessionStore, ParsesAFileAgainOnlyWhenItChanged) {
    ClaudeHome s;
    std::string none = s.record("a/b/local_none.json", R"({"title":"no id"})");
    std::string one = s.record("a/b/local_1.json", R"({"cliSessionId":"c1","title":"One"})");
    DesktopSessionStore store;
    EXPECT_EQ(store.load(s.paths).size(), 1u);
    EXPECT_EQ(store.filesParsed(), 2u);

    // Unchanged: nothing parsed, the record without an id stays unparsed too.
    EXPECT_EQ(store.load(s.paths).size(), 1u);
    EXPECT_EQ(store.filesParsed(), 2u);

    // A new modification time: parsed again.
    s.record("a/b/local_none.json", R"({"cliSessionId":"c0"})", 1.8e9 + 5);
    EXPECT_EQ(store.load(s.paths).size(), 2u);
    EXPECT_EQ(store.filesParsed(), 3u);

    // Turned malformed: the earlier reading stays, and it is tried again next time.
    s.record("a/b/local_1.json", "{", 1.8e9 + 9);
    EXPECT_EQ(byId(store.load(s.paths)).at("c1").title, "One");
    EXPECT_EQ(store.load(s.paths).size(), 2u);
    // Three parses before, plus one failed attempt in each of the two loads above. A failure isn't
    // remembered as done, unlike a valid file that merely lacks an id.
    EXPECT_EQ(store.filesParsed(), 5u);

    // Deleted: gone on the next load.
    Files::removeAll(one);
    // The record kept through the malformed reading goes with its file; only "c0" is left.
    EXPECT_EQ(store.load(s.paths).size(), 1u);
    Files::removeAll(none);
    EXPECT_TRUE(store.load(s.paths).empty());
}

TEST(DesktopSessionStore, AFolderThatCannotBeListedKeepsItsRecords) {
    ClaudeHome s;
    s.record("a/b/local_1.json", R"({"cliSessionId":"c1"})");
    s.record("x/y/local_2.json", R"({"cliSessionId":"c2"})");
    DesktopSessionStore store;
    ASSERT_EQ(store.load(s.paths).size(), 2u);

    // Something that is not a listable folder now stands where "a" was.
    std::string a = s.paths.desktopSessionsDir() + "/a";
    Files::removeAll(a);
    s.dir.write(".config/Claude/claude-code-sessions/a", "not a folder");
    // Listing "a" fails because it is a plain file, which is not taken as proof that its records
    // were deleted. "c1" therefore survives beside "c2".
    EXPECT_EQ(byId(store.load(s.paths)).size(), 2u);

    // Once nothing is there, its records go; without the root folder, all go.
    Files::removeAll(a);
    EXPECT_EQ(byId(store.load(s.paths)).count("c1"), 0u);
    Files::removeAll(s.paths.appDir);
    EXPECT_TRUE(store.load(s.paths).empty());
}

TEST(SessionRecord, MergeRules) {
    // Left out: never prompted, automated; the desktop app's own sessions while it has records.
    std::vector<HistorySession> history{past("plain", "cli"),           past("noentry", std::nullopt),
                                        past("quiet", "cli", false),    past("sdk", "sdk-cli"),
                                        past("desk", "claude-desktop"), past("both", "cli")};
    // `back()` is "both", the one session that also has a desktop record.
    history.back().customTitle = "Custom";
    history.back().aiTitle = "Generated";
    history.back().lastActivity = Instant{2000};

    std::vector<SessionRecord> desktop{desktopRecord("both"), desktopRecord("onlydesk")};
    auto merged = byId(SessionRecord::merge(history, desktop));
    std::vector<std::string> ids;
    for (auto& [id, r] : merged) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::string>{"both", "noentry", "onlydesk", "plain"}));

    // One record for a session known both ways: desktop facts, gaps filled from the transcript.
    EXPECT_EQ(merged.at("both"), (SessionRecord{"both", "local_both", "Custom", "/home/me/app", "claude-x", true, true,
                                                Instant{2000}, "cli"}));
    EXPECT_EQ(merged.at("onlydesk"), desktopRecord("onlydesk"));

    // Without desktop records, the desktop app's sessions come from their transcripts.
    EXPECT_TRUE(byId(SessionRecord::merge(history, {})).contains("desk"));
}

TEST(SessionRecord, MergeCompletesDesktopRecords) {
    HistorySession generated = past("s", std::nullopt);
    generated.aiTitle = "Generated";
    generated.lastActivity = Instant{100};
    SessionRecord titled = desktopRecord("s");
    titled.title = "Given";
    titled.cwd = "/own";
    titled.model = "own-model";

    // `desktop` is the input; the other fields after `name` are what the merged record must hold.
    struct Case {
        const char* name;
        SessionRecord desktop;
        std::string title, cwd;
        std::optional<std::string> model, entrypoint;
        Instant lastActivity;
    };
    SessionRecord untimed = desktopRecord("s");
    untimed.lastActivity = std::nullopt;
    const Case cases[] = {
        {"untitled takes the generated title", desktopRecord("s"), "Generated", "/home/me/app", "claude-x",
         "claude-desktop", Instant{500}},
        {"own title, folder and model stay", titled, "Given", "/own", "own-model", "claude-desktop", Instant{500}},
        {"no time of its own takes the transcript's", untimed, "Generated", "/home/me/app", "claude-x",
         "claude-desktop", Instant{100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A transcript that was never prompted still completes the desktop record.
        HistorySession h = generated;
        // Alone, such a session would be dropped, as "quiet" is in the test above.
        h.hasPrompt = false;
        auto merged = SessionRecord::merge({h}, {c.desktop});
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0].title, c.title);
        EXPECT_EQ(merged[0].cwd, c.cwd);
        EXPECT_EQ(merged[0].model, c.model);
        EXPECT_EQ(merged[0].entrypoint, c.entrypoint);
        EXPECT_EQ(merged[0].lastActivity, c.lastActivity);
    }
    // An untitled record whose transcript has no title stays untitled.
    HistorySession bare = past("s", "cli");
    EXPECT_EQ(SessionRecord::merge({bare}, {desktopRecord("s")})[0].title, "Untitled session");
}

TEST(SessionRecord, JsonRoundTrip) {
    SessionRecord r{"c1", "d1", "T/x", "/w", std::nullopt, true, false, Instant{978307200 + 10.5}, "claude-desktop"};
    // A missing model is left out rather than written as null, slashes are escaped, and the time
    // is written as seconds after 978307200, hence 10.5.
    EXPECT_EQ(r.json(), R"({"id":"c1","desktopId":"d1","title":"T\/x","cwd":"\/w","isArchived":true,)"
                        R"("remoteControl":false,"lastActivity":10.5,"entrypoint":"claude-desktop"})");
    EXPECT_EQ(SessionRecord::fromJson(nlohmann::json::parse(r.json())), r);
    // An id alone is not enough to make a record.
    EXPECT_FALSE(SessionRecord::fromJson(nlohmann::json::parse(R"({"id":"c1"})")));
}

TEST(DesktopSessionStore, SkipsFifosDevicesAndHugeFiles) {
    ClaudeHome home;
    std::string good = home.record("a/b/local_good.json", R"({"cliSessionId":"s-good"})");
    const std::string folder = Files::parent(good);
    // Opening a FIFO for reading normally blocks until a writer appears, and reading /dev/zero
    // never reaches an end, so a loader that didn't skip these would hang here.
    ASSERT_EQ(::mkfifo((folder + "/local_fifo.json").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (folder + "/local_zero.json").c_str()), 0);
    std::string huge = home.record("a/b/local_huge.json", R"({"cliSessionId":"s-huge"})");
    // The file still begins with a valid record, so only its size of 1 GiB can tell it from the
    // good one before reading.
    ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0); // a hole: no disk used

    DesktopSessionStore store;
    auto records = byId(store.load(home.paths));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.count("s-good"), 1u);
}

/*
 * Checks how PluginWriters learns which session runs which plugin version. check() reads
 * state.json and the session-*.json files of a folder into a list of writers, keeping the latest
 * report for a session. prune() then compares that list and the files on disk with the live
 * sessions, so it needs a check() first. The static versions() combines writers, live sessions and
 * install history into one version per session, and isOlder() compares two versions. File dates
 * are set by hand, because re-reading and deletion depend on them.
 */
#include "Usage/PluginWriters.h"

#include "Platform/Files.h"
#include "TestSupport/FileEdits.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Writer = PluginWriters::Writer;
using How = PluginWriters::SessionVersion::How;

// The start time also fills updatedAt and statusSince. Tests that need a version from the install
// history pass their own start; the default pid of 100 matters because a session with pid 0 gets
// no version.
LiveSession live(std::string id, std::optional<std::string> host = std::nullopt, int32_t pid = 100,
                 Instant started = Instant{0}) {
    return LiveSession{.pid = pid,
                       .sessionId = std::move(id),
                       .cwd = "/work",
                       .hostSessionId = std::move(host),
                       .startedAt = started,
                       .updatedAt = started,
                       .statusSince = started};
}

std::vector<std::string> sessionFiles(const TempDir& dir) {
    auto names = Files::list(dir.path());
    // Leaves out state.json and other names; sorting makes comparisons independent of the order in
    // which the folder is listed.
    std::erase_if(names, [](const std::string& name) { return !name.starts_with("session-"); });
    std::sort(names.begin(), names.end());
    return names;
}

// A state file whose "self" entry is the desktop session D titled T in /desk.
const std::string selfEntry = R"("sessions":{"self":"{\"sessionId\":\"D\",\"title\":\"T\",\"cwd\":\"/desk\"}"})";

} // namespace

// The "self" value is JSON text inside a JSON string, so it is parsed a second time. Expected
// writers list session id, title, folder, version, time and desktop id. The writer's own id and
// folder come first, and the entry fills in the title, a missing folder and the desktop id.
// Version and a numeric "at" are required.
TEST(PluginWriters, StateFileWriter) {
    struct Case {
        const char* name;
        std::string file;
        std::optional<Writer> expected;
    };
    Instant at = Instant::fromMilliseconds(1'800'000'000'000);
    std::vector<Case> cases = {
        {"writer named, own entry beside it",
         R"({"version":"1.2","at":1800000000000,"writer":{"sessionId":"A","cwd":"/f"},)" + selfEntry + "}",
         Writer{"A", "T", "/f", "1.2", at, "D"}},
        {"writer without a folder takes the entry's",
         R"({"version":"1.2","at":1800000000000,"writer":{"sessionId":"A"},)" + selfEntry + "}",
         Writer{"A", "T", "/desk", "1.2", at, "D"}},
        {"writer alone", R"({"version":"1.2","at":1800000000000,"writer":{"sessionId":"A","cwd":"/f"}})",
         Writer{"A", std::nullopt, "/f", "1.2", at, std::nullopt}},
        {"no writer: the desktop id", R"({"version":"1.2","at":1800000000000,)" + selfEntry + "}",
         Writer{"D", "T", "/desk", "1.2", at, "D"}},
        {"an empty writer id counts as none",
         R"({"version":"1.2","at":1800000000000,"writer":{"sessionId":""},)" + selfEntry + "}",
         Writer{"D", "T", "/desk", "1.2", at, "D"}},
        {"neither writer nor entry", R"({"version":"1.2","at":1800000000000})", std::nullopt},
        {"entry without an id", R"({"version":"1.2","at":1,"sessions":{"self":"{\"title\":\"T\"}"}})", std::nullopt},
        {"a self that is an array", R"({"version":"1.2","at":1,"sessions":{"self":"[{\"sessionId\":\"D\"}]"}})",
         std::nullopt},
        {"at as a string", R"({"version":"1.2","at":"1800000000000","writer":{"sessionId":"A"}})", std::nullopt},
        {"no version", R"({"at":1800000000000,"writer":{"sessionId":"A"}})", std::nullopt},
        {"not an object", R"(["A"])", std::nullopt},
        {"not JSON", "{", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PluginWriters::writer(c.file), c.expected) << c.name;
}

TEST(PluginWriters, StateFileIsReadWhenItsDateChanges) {
    TempDir dir;
    PluginWriters writers;
    std::string state = dir.write("state.json", R"({"version":"1.0","at":1000,"writer":{"sessionId":"A"}})");
    // The date is set after each write, since writing the file would otherwise give it the current
    // time and make every check see a change.
    setModified(state, 1000);
    writers.check(dir.path());
    ASSERT_EQ(writers.all().size(), 1u);
    EXPECT_EQ(writers.all()[0].version, "1.0");

    // Same date, new content: not read again.
    dir.write("state.json", R"({"version":"2.0","at":2000,"writer":{"sessionId":"A"}})");
    setModified(state, 1000);
    writers.check(dir.path());
    EXPECT_EQ(writers.all()[0].version, "1.0");

    // Touched (an earlier date counts as a change too).
    setModified(state, 900);
    writers.check(dir.path());
    EXPECT_EQ(writers.all()[0].version, "2.0");

    // A file that gives no writer is not tried again while its date stays.
    PluginWriters other;
    // The text "at" gives no writer, but the check still has to remember date 3000. The valid
    // content written next carries the same date and is therefore not picked up. A new
    // PluginWriters is used so that no earlier date or writer interferes.
    dir.write("state.json", R"({"version":"3.0","at":"late"})");
    setModified(state, 3000);
    other.check(dir.path());
    dir.write("state.json", R"({"version":"3.0","at":3000,"writer":{"sessionId":"B"}})");
    setModified(state, 3000);
    other.check(dir.path());
    EXPECT_TRUE(other.all().empty());
}

TEST(PluginWriters, StateFileWriterReplacesTheDesktopEntry) {
    TempDir dir;
    PluginWriters writers;
    // This first state names no writer, so the entry's desktop id D stands in as the session id.
    std::string state = dir.write("state.json", R"({"version":"1.0","at":1000,)" + selfEntry + "}");
    setModified(state, 1);
    writers.check(dir.path());
    ASSERT_EQ(writers.all().size(), 1u);
    EXPECT_EQ(writers.all()[0].sessionId, "D");

    dir.write("state.json", R"({"version":"1.0","at":2000,"writer":{"sessionId":"A","cwd":"/f"},)" + selfEntry + "}");
    setModified(state, 2);
    writers.check(dir.path());
    auto all = writers.all();
    // Writer A carries D as its desktop id, so the earlier entry stored under D has to go;
    // otherwise one session would be listed twice. The "at" of 2000 milliseconds becomes
    // Instant{2}.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (Writer{"A", "T", "/f", "1.0", Instant{2}, "D"}));
}

TEST(PluginWriters, SessionFiles) {
    TempDir dir;
    PluginWriters writers;
    dir.write("state.json", std::string(R"({"version":"1.0","at":5000,"writer":{"sessionId":"A"},)") +
                                R"("sessions":{"self":"{\"sessionId\":\"D\",\"title\":\"T\"}"}})");
    writers.check(dir.path());
    ASSERT_EQ(writers.all()[0].desktopId, "D");

    // The same "at" changes nothing; a later one replaces the writer, keeps its title and
    // drops its desktop id.
    dir.write("session-A.json", R"({"sessionId":"A","version":"9.9","at":5000})");
    writers.check(dir.path());
    EXPECT_EQ(writers.all()[0].version, "1.0");
    dir.write("session-A.json", R"({"sessionId":"A","version":"1.1","at":6000,"cwd":"/w"})");
    writers.check(dir.path());
    EXPECT_EQ(writers.all()[0], (Writer{"A", "T", "/w", "1.1", Instant{6}, std::nullopt}));

    // Skipped: missing or mistyped keys, not an object, another name. Taken: the id inside.
    dir.write("session-B.json", R"({"sessionId":"B","version":"1.0"})");
    dir.write("session-C.json", R"({"sessionId":"C","version":1,"at":1})");
    dir.write("session-E.json", R"(["E"])");
    dir.write("other-F.json", R"({"sessionId":"F","version":"1.0","at":1})");
    // The name says G but the id inside is H, and H is used. The mistyped cwd only loses the
    // folder; it does not reject the file.
    dir.write("session-G.json", R"({"sessionId":"H","version":"1.0","at":7000,"cwd":5})");
    writers.check(dir.path());
    auto all = writers.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], (Writer{"H", std::nullopt, std::nullopt, "1.0", Instant{7}, std::nullopt})); // newest first
    EXPECT_EQ(all[1].sessionId, "A");

    PluginWriters empty;
    // A folder that does not exist yields an empty list, not an error.
    empty.check(dir / "missing");
    EXPECT_TRUE(empty.all().empty());
}

TEST(PluginWriters, PruneForgetsEndedSessionsAndDeletesTheirOldFiles) {
    TempDir dir;
    PluginWriters writers;
    Instant now{1'800'000'000};
    // The age is in seconds before now. The "at" is the same in every file, so only session ids
    // and file dates can decide the outcome.
    auto file = [&](const std::string& name, const std::string& id, double age) {
        std::string path = dir.write(name, R"({"sessionId":")" + id + R"(","version":"1.0","at":1000})");
        setModified(path, now.seconds - age);
    };
    file("session-A.json", "A", 1000);      // live by its own id
    file("session-D.json", "D", 1000);      // live as the host id of a session
    file("session-X.json", "X", 300);       // ended, exactly 300 s old: kept
    file("session-Y.json", "Y", 301);       // ended, 301 s old: deleted
    file("session-Z.json", "live-id", 301); // named after an ended session, holding a live one's id
    dir.write("state.json", "{}");
    // Far older than the 300 s limit, yet it must survive, because only session files are deleted.
    setModified(dir / "state.json", 0);
    // Loads all five writers first, so that prune() has entries to forget as well as files to
    // delete.
    writers.check(dir.path());

    // Session B protects D through its host id. The list and the files are judged separately:
    // writers by the id they hold, files by the id in their name plus their age.
    writers.prune({live("A"), live("B", "D"), live("live-id")}, dir.path(), now);

    std::vector<std::string> ids;
    for (const auto& writer : writers.all()) ids.push_back(writer.sessionId);
    std::sort(ids.begin(), ids.end());
    // X is forgotten although its file is still kept, while live-id stays although its file
    // session-Z.json is deleted.
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "D", "live-id"}));
    EXPECT_EQ(sessionFiles(dir), (std::vector<std::string>{"session-A.json", "session-D.json", "session-X.json"}));
    EXPECT_TRUE(Files::exists(dir / "state.json"));
}

TEST(PluginWriters, Versions) {
    auto writer = [](std::string id, std::string version, double at) {
        return Writer{std::move(id), std::nullopt, std::nullopt, std::move(version), Instant{at}, std::nullopt};
    };
    // Used for sessions without a report: the last install at or before the start applies. A start
    // at 200 already gets 1.1, and a start at 50 precedes every install, so its version stays
    // empty.
    std::vector<PluginWriters::Install> history = {{"1.0", Instant{100}}, {"1.1", Instant{200}}};
    // A session can be reported under its own id or its host id, and the newer report wins.
    // own-newer takes 2.0 from time 20 over 1.9 from time 10; on a tie at 10 the own id wins with
    // 2.1. Of the two host-c reports at time 5, the one listed later, 1.6, is expected.
    auto versions =
        PluginWriters::versions({live("own-newer", "host-a"), live("tie", "host-b"), live("host-only", "host-c"),
                                 live("early", {}, 7, Instant{50}), live("at-install", {}, 8, Instant{200}),
                                 live("later", {}, 9, Instant{250}), live("no-pid", {}, 0)},
                                {writer("own-newer", "2.0", 20), writer("host-a", "1.9", 10), writer("tie", "2.1", 10),
                                 writer("host-b", "1.8", 10), writer("host-c", "1.7", 5), writer("host-c", "1.6", 5),
                                 writer("no-pid", "1.0", 1)},
                                history);
    using V = PluginWriters::SessionVersion;
    // no-pid is absent although a writer reports for it: pid 0 leaves the session out of the
    // result.
    std::map<std::string, V> expected = {
        {"own-newer", V{"2.0", How::reported}},   {"tie", V{"2.1", How::reported}},
        {"host-only", V{"1.6", How::reported}},   {"early", V{std::nullopt, How::fromStart}},
        {"at-install", V{"1.1", How::fromStart}}, {"later", V{"1.1", How::fromStart}},
    };
    EXPECT_EQ(versions, expected);

    // The reverse of own-newer: the host's report from time 2 beats the session's own from time 1.
    // The empty history shows that reports need no installs.
    auto hostNewer = PluginWriters::versions({live("s", "h")}, {writer("s", "1.0", 1), writer("h", "2.0", 2)}, {});
    EXPECT_EQ(hostNewer.at("s"), (V{"2.0", How::reported}));
}

TEST(PluginWriters, IsOlder) {
    // An unknown version counts as older than a known one, but nothing is older than an unknown
    // version, not even another unknown.
    EXPECT_TRUE(PluginWriters::isOlder(std::nullopt, "1.0"));
    EXPECT_FALSE(PluginWriters::isOlder("1.0", std::nullopt));
    EXPECT_FALSE(PluginWriters::isOlder(std::nullopt, std::nullopt));
    // Parts are compared as numbers: 9 is below 10, whereas comparing text would put "1.2.10"
    // before "1.2.9". Equal versions are not older.
    EXPECT_TRUE(PluginWriters::isOlder("1.2.9", "1.2.10"));
    EXPECT_FALSE(PluginWriters::isOlder("1.2.10", "1.2.9"));
    EXPECT_FALSE(PluginWriters::isOlder("1.2", "1.2"));
    EXPECT_TRUE(PluginWriters::isOlder("1.9", "1.10"));
}

/*
 * Checks what a CodexIndex knows before its first refresh, either from nothing or from a store
 * filled beforehand. The tests write sessions, buckets, commands and limit readings through the
 * table classes, then construct the index on the same store and query it. Loading applies age
 * limits measured from the `now` given to the constructor, so the records sit exactly on a limit
 * or one second beyond it. The session id parsing at the end needs no index.
 */
#include "Codex/CodexIndex.h"

#include "Claude/ToolEventTables.h"
#include "Codex/CodexTables.h"
#include "Store/IndexStore.h"
#include "Store/ReadingTables.h"
#include "TestSupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

const Instant now{1797236600};

// lastActivity takes small made-up numbers, since the tests use it only to put sessions in order.
CodexSession session(const std::string& id, double lastActivity, bool recognised, bool subagent = false) {
    CodexSession s;
    s.id = id;
    s.path = "/r/" + id;
    s.lastActivity = Instant{lastActivity};
    s.recognised = recognised;
    s.isSubagent = subagent;
    return s;
}

ToolEvent commandAt(const std::string& id, Instant start) {
    ToolEvent event;
    event.id = id;
    event.sessionId = "s";
    event.tool = "exec_command";
    event.start = start;
    return event;
}

} // namespace

TEST(CodexIndex, WithoutAStoreEverythingIsEmpty) {
    CodexIndex index(nullptr, now);
    EXPECT_TRUE(index.allSessions().empty());
    EXPECT_FALSE(index.title("x"));
    EXPECT_TRUE(index.allCommands().empty());
    EXPECT_FALSE(index.limits());
    EXPECT_TRUE(index.snapshots().empty());
    // With no session to judge by, the answer is yes; an empty home does not count as
    // unrecognised.
    EXPECT_TRUE(index.isRecognised());
    EXPECT_FALSE(index.hasRead());
    auto summary = index.summarize(now, std::nullopt, std::nullopt, LocalCalendar::utc());
    EXPECT_EQ(summary.fourteenDays.total(), 0);
    // Scanning is reported until a refresh has read everything, so the zero total above is not
    // final.
    EXPECT_TRUE(summary.isScanning);
}

TEST(CodexIndex, LoadsWhatTheStoreKeptWithinItsSpans) {
    TempDir dir;
    auto store = IndexStore::open(dir / "index.sqlite");
    ASSERT_TRUE(store);
    // Buckets reach back 1,296,000 seconds, or 15 days. One starting exactly there is kept, and
    // one a second earlier is dropped.
    const int64_t cutoff = static_cast<int64_t>(now.seconds) - 1'296'000;
    UsageTables::Buckets buckets = {{UsageKey{cutoff, "s", "/p", "m", "cli"}, {1, 2, 3, 4, 1}},
                                    {UsageKey{cutoff - 1, "s", "/p", "m", "cli"}, {9, 9, 9, 9, 9}}};
    // A last activity of 5 is far older than the bucket limit, yet session "a" must load: that
    // limit does not apply to sessions.
    ASSERT_TRUE(
        CodexTables::saveCodex(*store, {session("a", 5, true), session("sub", 6, true, true)}, {}, {}, buckets, 0));
    // Commands reach back 259,200 seconds, or 3 days, with the limit itself included. Their
    // session "s" is not among the saved ones, which does not keep them from loading.
    ASSERT_TRUE(ToolEventTables::saveToolEvents(
        *store, "codex", {commandAt("edge#0", now - 259'200), commandAt("old#0", now - 259'201)}, {}));
    CodexLimits week{now - 300, {{10080, 40, Instant{1797495722}}}, std::nullopt, false};
    CodexLimits later{
        now - 200, {{300, 10, Instant{1797240122}}, {10080, 41, Instant{1797495722}}}, std::nullopt, false};
    CodexLimits newest{now - 100, {{300, 12, Instant{1797240122}}}, std::nullopt, false};
    ASSERT_TRUE(ReadingTables::addReading(*store, "codexLimits", week.at, week.json(), Instant{0}));
    // Unreadable text between good readings must be passed over, not end the loading.
    ASSERT_TRUE(ReadingTables::addReading(*store, "codexLimits", now - 250, "not json", Instant{0}));
    ASSERT_TRUE(ReadingTables::addReading(*store, "codexLimits", later.at, later.json(), Instant{0}));
    ASSERT_TRUE(ReadingTables::addReading(*store, "codexLimits", newest.at, newest.json(), Instant{0}));

    CodexIndex index(store, now);
    auto sessions = index.allSessions();
    ASSERT_EQ(sessions.size(), 1u); // the sub-agent is left out
    EXPECT_EQ(sessions[0].id, "a");
    EXPECT_FALSE(index.title("a")); // titles come only with the first refresh
    EXPECT_EQ(index.buckets(), (UsageTables::Buckets{{UsageKey{cutoff, "s", "/p", "m", "cli"}, {1, 2, 3, 4, 1}}}));
    auto commands = index.allCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, "edge#0");
    EXPECT_EQ(index.snapshots().size(), 2u); // the newest reading has no weekly window
    // The newest reading still gives the limits, though it yields no snapshot.
    EXPECT_EQ(index.limits(), newest);
}

TEST(CodexIndex, RecognisedWhenOneOfTheFiveNewestSessionsIs) {
    TempDir dir;
    auto withSessions = [&](std::vector<CodexSession> sessions) {
        // The name is built from the list's size and the flags of its last and first session, so
        // each call gets a fresh database: 610, 600 and 111.
        auto store =
            IndexStore::open(dir / (std::to_string(sessions.size()) + std::to_string(sessions.back().recognised) +
                                    std::to_string(sessions.front().recognised) + ".sqlite"));
        CodexTables::saveCodex(*store, sessions, {}, {}, {}, 0);
        return std::make_unique<CodexIndex>(store, now);
    };
    std::vector<CodexSession> six;
    // Activity falls from 100 for s0 to 95 for s5, so a higher index means an older session, and
    // s5 is the sixth newest.
    for (int i = 0; i < 6; ++i) six.push_back(session("s" + std::to_string(i), 100 - i, i == 5));
    EXPECT_FALSE(withSessions(six)->isRecognised()); // only the oldest
    six[5].recognised = false;
    six[4].recognised = true;
    EXPECT_TRUE(withSessions(six)->isRecognised()); // the fifth newest
    auto subagentOnly = withSessions({session("sub", 1, true, true)});
    EXPECT_TRUE(subagentOnly->isRecognised());
    EXPECT_TRUE(subagentOnly->allSessions().empty());
}

TEST(CodexIndex, SessionIdFromTheRolloutName) {
    const std::string id = "01a273a4-fe21-7743-963c-f768d0b42b80";
    EXPECT_EQ(CodexIndex::sessionId("/c/sessions/2026/12/14/rollout-2026-12-14T08-22-02-" + id + ".jsonl"), id);
    EXPECT_EQ(CodexIndex::sessionId("rollout-2026-12-14T08-22-02--" + id + ".jsonl"), id); // "--" is one separator
    // The last group has 11 digits instead of 12, so it is no id.
    EXPECT_FALSE(CodexIndex::sessionId("rollout-2026-12-14T08-22-02-01a273a4-fe21-7743-963c-f768d0b42b8.jsonl"));
    EXPECT_FALSE(CodexIndex::sessionId("rollout-a-b-c.jsonl"));
}

/*
 * Checks the lists, sums and lookups of an ActivitySnapshot on small snapshots built in memory,
 * with no process table or files read. The helpers session() and tracked() make rows that differ
 * in just the values a test cares about, and the tests put them into the snapshot's public vectors
 * and compare what its methods return. The numbers are chosen so that each resource leaves its own
 * mark in a sum, and a wrong total shows which one slipped in or fell out.
 */
#include "Activity/ActivityModel.h"

#include <gtest/gtest.h>

namespace {

SessionInfo session(std::string id, SessionInfo::State state) {
    SessionInfo info;
    info.live.sessionId = std::move(id);
    info.state = state;
    return info;
}

// Without a session the link stays empty, which makes this a resource that no session started. The
// id doubles as the name.
TrackedResource tracked(std::string id, std::optional<std::string> session, std::optional<int64_t> memory,
                        std::optional<double> cpu) {
    Resource resource{.id = id,
                      .kind = Resource::Kind::container,
                      .name = id,
                      .provider = "Docker",
                      .state = "running",
                      .memory = memory,
                      .cpu = cpu};
    std::optional<Attribution> link;
    if (session) link = Attribution{*session, Attribution::How::hook, true, std::nullopt, std::nullopt};
    return {resource, link, false};
}

TEST(ActivityModel, StateListsLeaveOutBackgroundSessions) {
    ActivitySnapshot snapshot;
    // One session per state: the three lists hold 3 of the 4, since the background one belongs to
    // none of them.
    snapshot.sessions = {session("w", SessionInfo::State::working), session("a", SessionInfo::State::waiting),
                         session("i", SessionInfo::State::idle), session("b", SessionInfo::State::background)};
    EXPECT_EQ(snapshot.working().at(0).id(), "w");
    EXPECT_EQ(snapshot.waiting().at(0).id(), "a");
    EXPECT_EQ(snapshot.idle().at(0).id(), "i");
    EXPECT_EQ(snapshot.working().size() + snapshot.waiting().size() + snapshot.idle().size(), 3u);
}

TEST(ActivityModel, SumsCountClaudesResourcesOnly) {
    ActivitySnapshot snapshot;
    // This id is what marks the resource "codex" below as started by Codex and not by Claude; its
    // link looks the same as the others.
    snapshot.codexSessionIDs = {"codex-1"};
    snapshot.appMemory = 1000;
    snapshot.appCoreCpu = 1;
    // Three have a link, so started() gives 3, and without "codex" 2 are left. "blank" has no
    // figures and adds nothing: the total is the app's 1000 plus 100. Over the containers, true
    // counts the linked ones (100 + 200 = 300) and false adds "free" as well (700).
    snapshot.resources = {tracked("claude", "s1", 100, 10), tracked("codex", "codex-1", 200, 20),
                          tracked("blank", "s1", std::nullopt, std::nullopt), tracked("free", std::nullopt, 400, 40)};
    EXPECT_EQ(snapshot.started().size(), 3u);
    EXPECT_EQ(snapshot.startedByClaude().size(), 2u);
    EXPECT_EQ(snapshot.totalMemory(), 1000 + 100);
    EXPECT_DOUBLE_EQ(snapshot.totalCoreCpu(), 1 + 10);
    EXPECT_EQ(snapshot.memoryOf(Resource::Kind::container, true), 300);
    EXPECT_EQ(snapshot.memoryOf(Resource::Kind::container, false), 700);
    EXPECT_EQ(snapshot.memoryOf(Resource::Kind::vm, false), 0);
    EXPECT_EQ(snapshot.startedMemoryOf(Resource::Kind::container), 100) << "the parts of the total";
    EXPECT_EQ(snapshot.startedMemoryOf(Resource::Kind::vm), 0);
    EXPECT_EQ(snapshot.resourcesFor("s1").size(), 2u);
}

TEST(ActivityModel, SessionSumsWithAndWithoutProcess) {
    SessionInfo info;
    EXPECT_EQ(info.coreCpu(), 0);
    EXPECT_EQ(info.memory(), 0);
    ProcessEntry child;
    child.memory = 30;
    child.cpu = 150;
    // There is still no process of its own, so memory() is the children's 30 + 30 while
    // ownMemory() stays 0.
    info.children = {child, child};
    EXPECT_EQ(info.memory(), 60);
    EXPECT_EQ(info.ownMemory(), 0);
    EXPECT_EQ(info.coreCpu(), 300); // past 100: a share of one core
    SessionInfo other = info;
    // quietFor takes part in the comparison but not in the id, so a row that merely grew quieter
    // is unequal and still the same session.
    other.quietFor = 1;
    EXPECT_NE(other, info);
    EXPECT_EQ(other.id(), info.id());
}

TEST(ActivityModel, RawTexts) {
    // The text must match the enumerator's name exactly, case included: "Working" gives no value,
    // just like an unknown or empty text.
    EXPECT_EQ(StoredJson::enumNamed<SessionInfo::State>("background"), SessionInfo::State::background);
    EXPECT_EQ(StoredJson::enumNamed<Attribution::How>("hook"), Attribution::How::hook);
    EXPECT_EQ(StoredJson::enumNamed<Assistant>("codex"), Assistant::codex);
    for (std::string text : {"Working", "busy", ""})
        EXPECT_FALSE(StoredJson::enumNamed<SessionInfo::State>(text)) << text;
    for (std::string text : {"Child", "link", ""}) EXPECT_FALSE(StoredJson::enumNamed<Attribution::How>(text)) << text;
    for (std::string text : {"Claude", "gemini", ""}) EXPECT_FALSE(StoredJson::enumNamed<Assistant>(text)) << text;
}

TEST(ActivityModel, AutoSelect) {
    EXPECT_TRUE(Activity::shouldAutoSelect(std::nullopt, {}, {}));
    // The first argument is the current selection. Being in either of the two lists is enough to
    // keep it; a new one is picked when nothing is selected or when neither list holds it.
    EXPECT_FALSE(Activity::shouldAutoSelect("a", {"a"}, {"a"}));
    EXPECT_FALSE(Activity::shouldAutoSelect("a", {}, {"a"}));
    EXPECT_TRUE(Activity::shouldAutoSelect("a", {"b"}, {"c"}));
}

TEST(ActivityModel, EmptySnapshotHasTheMachinesMemory) {
    const auto& empty = ActivitySnapshot::empty();
    EXPECT_GT(empty.machineMemory, 0u);
    EXPECT_LT(empty.date, Instant{-6e10});
    // Each call hands out the same object, so a reference to it can be kept.
    EXPECT_EQ(&empty, &ActivitySnapshot::empty());
}

} // namespace

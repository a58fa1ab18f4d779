#include "Activity/SnapshotBuilder.h"

#include "Activity/CommandAttribution.h"
#include "TarrowCore/Activity/ActivityScenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<int32_t> pids(const std::vector<ProcessEntry>& entries) {
    std::vector<int32_t> out;
    for (const auto& entry : entries) out.push_back(entry.pid);
    return out;
}

const TrackedResource* findResource(const ActivitySnapshot& snapshot, const std::string& id) {
    for (const auto& tracked : snapshot.resources)
        if (tracked.id() == id) return &tracked;
    return nullptr;
}

const SessionInfo* findSession(const ActivitySnapshot& snapshot, const std::string& id) {
    for (const auto& session : snapshot.sessions)
        if (session.id() == id) return &session;
    return nullptr;
}

class MachineScenario : public ::testing::Test {
protected:
    TempDir temp;
    ActivityScenario scenario = ActivityScenario::load("machine", temp);
    ActivitySnapshot snapshot = scenario.build();
};

TEST_F(MachineScenario, SessionRowsInListOrderWithTitlesModelsAndStates) {
    std::vector<std::string> order;
    for (const auto& session : snapshot.sessions) order.push_back(session.id());
    EXPECT_EQ(order, (std::vector<std::string>{"sa", "sb", "se", "sd"}));

    const auto& a = *findSession(snapshot, "sa");
    EXPECT_EQ(a.state, SessionInfo::State::working);
    EXPECT_EQ(a.quietFor, 0);
    EXPECT_EQ(a.title, "Fix the build"); // the record's title: the session has no name
    EXPECT_EQ(a.project, "app");         // "/srv/app/" with its trailing slash
    EXPECT_EQ(a.model, "claude-opus-4");
    ASSERT_TRUE(a.process);
    EXPECT_EQ(a.process->pid, 2100);

    const auto& b = *findSession(snapshot, "sb");
    EXPECT_EQ(b.state, SessionInfo::State::waiting); // quiet exactly 600 s
    EXPECT_EQ(b.quietFor, 600);
    EXPECT_EQ(b.title, "Web work");

    const auto& d = *findSession(snapshot, "sd");
    EXPECT_EQ(d.state, SessionInfo::State::idle);
    EXPECT_EQ(d.title, "Desktop title"); // the desktop app's title wins over the name
    EXPECT_TRUE(d.remoteControl);

    EXPECT_EQ(findSession(snapshot, "se")->state, SessionInfo::State::background);
    EXPECT_EQ(findSession(snapshot, "se")->quietFor, 0); // busy in the background
}

TEST_F(MachineScenario, ChildrenLeaveOutTheHookThisProgramAndOtherSessions) {
    // Below the hook program: still a child. The nested session 2300 is not a child of
    // "sa", but what it runs (2310) is a child of both.
    EXPECT_EQ(pids(findSession(snapshot, "sa")->children), (std::vector<int32_t>{2130, 2121, 2110, 2310, 2111}));
    EXPECT_EQ(pids(findSession(snapshot, "sd")->children), (std::vector<int32_t>{2310}));
    EXPECT_TRUE(findSession(snapshot, "sb")->children.empty());
    EXPECT_DOUBLE_EQ(findSession(snapshot, "sa")->coreCpu(), 12 + 0 + 0 + 1 + 99 + 20);
}

TEST_F(MachineScenario, ListedProcessesAreNamedByTheirExecutableOnce) {
    auto entry = [&](int32_t pid) {
        return *std::find_if(scenario.processes.begin(), scenario.processes.end(),
                             [pid](const ProcessEntry& p) { return p.pid == pid; });
    };
    snapshot.topCPU = {entry(2310), entry(3100)};
    snapshot.topMemory = {entry(2500)};
    Activity::Host host = scenario.host;
    std::vector<int32_t> asked;
    host.executablePath = [&](int32_t pid) {
        asked.push_back(pid);
        return scenario.host.executablePath(pid);
    };
    Activity::nameListedProcesses(snapshot, host);
    const ProcessNames& names = snapshot.processNames;
    EXPECT_EQ(names.of(entry(2100)), "2.1.346") << "a session's own: the executable, not the command";
    EXPECT_EQ(names.of(entry(2310)), "cargo") << "a child, also on the top list";
    EXPECT_EQ(names.of(entry(2500)), "redis-server") << "on a top list only";
    EXPECT_EQ(names.of(entry(3100)), "Claude") << "no executable read: the command's";
    EXPECT_FALSE(names.byPID.contains(3100));
    EXPECT_FALSE(names.byPID.contains(2900)) << "not listed, not asked";
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 2310), 1) << "each process asked once";
}

TEST_F(MachineScenario, ResourcesLinkedByChildHookAndHistory) {
    const auto* ci = findResource(snapshot, "podman:ci");
    ASSERT_TRUE(ci && ci->link);
    EXPECT_EQ(*ci->link, (Attribution{"sa", Attribution::How::child, true, std::nullopt, std::nullopt}));
    EXPECT_FALSE(ci->isLeftover);

    // The hook's copy of toolu_web (session "sb") replaced the history's (session "sc").
    const auto* web = findResource(snapshot, "docker:web");
    ASSERT_TRUE(web && web->link);
    EXPECT_EQ(web->link->sessionId, "sb");
    EXPECT_EQ(web->link->how, Attribution::How::hook);
    EXPECT_TRUE(web->link->started);
    EXPECT_EQ(web->link->command, "docker run -d --name web nginx");
    EXPECT_FALSE(web->isLeftover); // its session lives

    const auto* vm = findResource(snapshot, "lima:dev");
    ASSERT_TRUE(vm && vm->link);
    EXPECT_EQ(vm->link->sessionId, "sc");
    EXPECT_EQ(vm->link->how, Attribution::How::history);
    EXPECT_FALSE(vm->link->isCertain());
    EXPECT_TRUE(vm->isLeftover); // started 1,199 s into its command by a session that ended

    const auto* db = findResource(snapshot, "docker:db");
    ASSERT_TRUE(db && db->link);
    EXPECT_FALSE(db->link->started); // only used: never a leftover
    EXPECT_FALSE(db->isLeftover);

    // Only "docker ps | grep cache" and a non-shell tool call mention it.
    const auto* cache = findResource(snapshot, "docker:cache");
    ASSERT_TRUE(cache);
    EXPECT_FALSE(cache->link);
}

TEST_F(MachineScenario, OrphanedToolProcessesListedOnlyWhenLinked) {
    std::vector<std::string> ids;
    for (const auto& tracked : snapshot.resources) ids.push_back(tracked.id());
    // The scan's resources first, in scan order, then the linked tool processes.
    ASSERT_EQ(ids.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 5),
              (std::vector<std::string>{"podman:ci", "docker:web", "lima:dev", "docker:db", "docker:cache"}));
    std::sort(ids.begin() + 5, ids.end());
    EXPECT_EQ(ids[5], "pid:2400");
    EXPECT_EQ(ids[6], "pid:2500");

    // Adopted by init, linked by the hook to a live session: not left over.
    const auto* worker = findResource(snapshot, "pid:2400");
    EXPECT_EQ(worker->link->sessionId, "sb");
    EXPECT_EQ(worker->link->how, Attribution::How::hook);
    EXPECT_FALSE(worker->isLeftover);
    EXPECT_EQ(worker->resource.name, "python3");
    EXPECT_EQ(worker->resource.keywords, (std::vector<std::string>{"python3", "worker"}));
    EXPECT_EQ(worker->resource.context, "python3 /srv/jobs/worker.py /srv/jobs");
    EXPECT_EQ(worker->resource.provider, "Process");

    // Adopted by the user's systemd, its session ended: left over.
    const auto* redis = findResource(snapshot, "pid:2500");
    EXPECT_EQ(redis->link->sessionId, "sc");
    EXPECT_TRUE(redis->isLeftover);

    // Left out: an unlinked sleep, a system service, another user's process and a tool
    // started 3 days and 1 second ago.
    for (std::string id : {"pid:2600", "pid:2700", "pid:2900", "pid:2800"})
        EXPECT_FALSE(findResource(snapshot, id)) << id;

    std::vector<std::string> leftovers;
    for (const auto& tracked : snapshot.leftovers()) leftovers.push_back(tracked.id());
    EXPECT_EQ(leftovers, (std::vector<std::string>{"lima:dev", "pid:2500"}));
}

TEST_F(MachineScenario, ClaudeProcessesDesktopAppAndSums) {
    EXPECT_EQ(snapshot.claudePIDs,
              (std::unordered_set<int32_t>{2100, 2200, 2300, 2250, 3100, 2130, 2121, 2110, 2310, 2111, 2400, 2500}));
    EXPECT_DOUBLE_EQ(snapshot.appCoreCpu, 3);
    EXPECT_EQ(snapshot.appMemory, 400000000);
    EXPECT_EQ(snapshot.machineMemory, 17179869184u);
    EXPECT_EQ(snapshot.hookLastSeen, Instant::fromMilliseconds(1797249495000));
    // Linked resources with memory: web 50 MB, the VM 2 GB, db 70 MB, the two tools.
    EXPECT_EQ(snapshot.totalMemory(),
              snapshot.sessionMemory() + 400000000 + 50000000 + 2000000000 + 70000000 + 30000000 + 9000000);
    EXPECT_EQ(snapshot.memoryOf(Resource::Kind::container, true), 50000000 + 70000000);
    EXPECT_EQ(snapshot.memoryOf(Resource::Kind::container, false), 50000000 + 70000000 + 1000);
}

TEST_F(MachineScenario, LeftoverOnlyAfterItsSessionEnds) {
    // While "sb" lives its worker is not left over; once its session file is gone it is.
    scenario.live.erase(std::remove_if(scenario.live.begin(), scenario.live.end(),
                                       [](const LiveSession& s) { return s.sessionId == "sb"; }),
                        scenario.live.end());
    auto after = scenario.build();
    EXPECT_TRUE(findResource(after, "pid:2400")->isLeftover);
    EXPECT_TRUE(findResource(after, "docker:web")->isLeftover);
}

TEST_F(MachineScenario, CodexSessionsKeepTheirPidsApartFromClaudes) {
    CodexSession session;
    session.id = "cx";
    session.cwd = "/srv/api/";
    session.lastActivity = scenario.now - 30;
    CodexActivity codex{{session}, {}, {{"cx", 2200}, {"sc", 2500}}, {}};
    auto withCodex = scenario.build(codex);
    // 2200 is both a live Claude pid and a Codex pid: it counts as Codex's.
    EXPECT_TRUE(withCodex.codexPIDs.contains(2200));
    EXPECT_FALSE(withCodex.claudePIDs.contains(2200));
    // An open Codex session id keeps its resources from being leftovers.
    EXPECT_FALSE(findResource(withCodex, "pid:2500")->isLeftover);
    EXPECT_EQ(withCodex.codexSessionIDs, (std::vector<std::string>{"cx"}));
    EXPECT_EQ(withCodex.codexOpenIDs, (std::unordered_set<std::string>{"cx", "sc"}));
    ASSERT_EQ(withCodex.codexSessions.size(), 1u);
    EXPECT_EQ(withCodex.codexSessions[0].title, "api");
}

TEST(SnapshotBuilder, EmptyInputsGiveAnEmptySnapshot) {
    Activity::Host host{
        1, 1000, "/home/dev", 1234, [](int32_t) { return std::nullopt; }, [](int32_t) { return std::nullopt; }};
    auto snapshot =
        Activity::build(Instant{1e9}, ProcessTable(), {}, {}, std::nullopt, {}, nullptr, {}, {}, std::nullopt, host);
    EXPECT_TRUE(snapshot.sessions.empty());
    EXPECT_TRUE(snapshot.resources.empty());
    EXPECT_EQ(snapshot.appCoreCpu, 0);
    EXPECT_EQ(snapshot.appMemory, 0);
    EXPECT_EQ(snapshot.machineMemory, 1234u);
    EXPECT_FALSE(snapshot.hookLastSeen);
}

TEST(SnapshotBuilder, StateAtTheIdleBoundary) {
    Instant now{1'800'000'000};
    struct Case {
        double quiet;
        SessionInfo::State state;
    };
    for (auto [quiet, state] : {Case{900, SessionInfo::State::waiting}, Case{900.5, SessionInfo::State::idle},
                                Case{-5, SessionInfo::State::waiting}}) {
        LiveSession session{.pid = 1,
                            .sessionId = "s",
                            .cwd = "/tmp/x",
                            .startedAt = now - 1000,
                            .updatedAt = now,
                            .statusSince = now - quiet};
        Activity::Host host{
            99, 1000, "/home/dev", 0, [](int32_t) { return std::nullopt; }, [](int32_t) { return std::nullopt; }};
        auto snapshot =
            Activity::build(now, ProcessTable(), {session}, {}, std::nullopt, {}, nullptr, {}, {}, std::nullopt, host);
        EXPECT_EQ(snapshot.sessions.at(0).state, state) << quiet;
        EXPECT_EQ(snapshot.sessions.at(0).quietFor, quiet);
    }
}

TEST(SnapshotBuilder, OrphansOfTheUsersServiceManagerOnly) {
    Instant t{1'800'000'000};
    ProcessTable table(t, {{1, 0, 0, 0, 0, t, "/sbin/init"},
                           {10, 1, 1000, 0, 0, t, "/usr/lib/systemd/systemd --user"},
                           {11, 1, 1001, 0, 0, t, "/usr/lib/systemd/systemd --user"},
                           {12, 1, 1000, 0, 0, t, "/usr/bin/tmux"},
                           {20, 1, 1000, 0, 0, t, "a"},
                           {21, 10, 1000, 0, 0, t, "b"},
                           {22, 11, 1000, 0, 0, t, "c"},
                           {23, 12, 1000, 0, 0, t, "d"}});
    auto orphan = [&](int32_t pid) { return Activity::isOrphan(table.byPID.at(pid), table, 1000); };
    EXPECT_TRUE(orphan(20));
    EXPECT_TRUE(orphan(21));
    EXPECT_FALSE(orphan(22)); // another user's service manager
    EXPECT_FALSE(orphan(23));
}

// A session's server outlives the session: init adopts it, and it stays the session's, left
// running once the session is gone. A new process that reuses its pid is a stranger.
TEST(SnapshotBuilder, AChildAdoptedByInitStaysItsSessions) {
    Instant t{1'800'000'000};
    const int32_t uid = 1000;
    Activity::Host host{
        1, uid, "/home/dev", 0, [](int32_t) { return std::nullopt; }, [](int32_t) { return std::nullopt; }};
    LiveSession session{.pid = 100, .sessionId = "s1", .cwd = "/srv/site", .startedAt = t - 600, .updatedAt = t};
    ProcessEntry init{1, 0, 0, 0, 0, t - 9000, "/sbin/init"};
    ProcessEntry claude{100, 1, uid, 0, 0, t - 600, "claude"};
    ProcessEntry shell{101, 100, uid, 0, 0, t - 300, "/bin/bash -c python3 -m http.server 8000"};
    ProcessEntry server{102, 101, uid, 0, 0, t - 299, "python3 -m http.server 8000"};
    Activity::ChildLineage lineage;
    auto build = [&](Instant now, const std::vector<ProcessEntry>& entries, const std::vector<LiveSession>& live) {
        return Activity::build(now, ProcessTable(now, entries), live, {}, std::nullopt, {}, nullptr, {}, {},
                               std::nullopt, host, nullptr, &lineage);
    };

    auto first = build(t, {init, claude, shell, server}, {session});
    EXPECT_EQ(pids(first.sessions.at(0).children), (std::vector<int32_t>{101, 102}));
    EXPECT_TRUE(first.resources.empty());

    // The session's process died; the server was re-parented to init.
    ProcessEntry adopted = server;
    adopted.ppid = 1;
    auto second = build(t + 5, {init, adopted}, {});
    const auto* left = findResource(second, "pid:102");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->link->sessionId, "s1");
    EXPECT_EQ(left->link->how, Attribution::How::child);
    EXPECT_TRUE(left->isLeftover);
    EXPECT_EQ(second.leftovers().size(), 1u);
    EXPECT_TRUE(second.claudePIDs.contains(102));

    // Still the session's on later refreshes; while its session lives it is no leftover.
    auto third = build(t + 10, {init, claude, adopted}, {session});
    ASSERT_TRUE(findResource(third, "pid:102"));
    EXPECT_FALSE(findResource(third, "pid:102")->isLeftover);

    // The server ended and an unrelated process took its pid.
    ProcessEntry stranger{102, 1, uid, 0, 0, t + 12, "python3 -m http.server 9000"};
    EXPECT_FALSE(findResource(build(t + 15, {init, stranger}, {}), "pid:102"));

    // Without a lineage the adopted server is not known as the session's.
    EXPECT_FALSE(findResource(Activity::build(t + 5, ProcessTable(t + 5, {init, adopted}), {}, {}, std::nullopt, {},
                                              nullptr, {}, {}, std::nullopt, host),
                              "pid:102"));
}

} // namespace

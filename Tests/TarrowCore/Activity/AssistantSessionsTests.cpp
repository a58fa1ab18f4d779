/*
 * Checks how Codex sessions and sessions inside dev containers become rows of the activity view.
 * The Codex tests hand turns, pids and events to Activity::codexSessions and look at the rows and
 * at the set of pids it claims. The container tests add traces to a hook record and let
 * Activity::containerSessions match them to the one container of the fixture. All ages count back
 * from one fixed instant, so the limits between working, waiting and idle can be hit exactly.
 */
#include "Activity/AssistantSessions.h"

#include <gtest/gtest.h>

namespace {

const Instant now{1'800'000'000};

// The last activity defaults to 10 before now; it matters for a session without turns, where
// nothing else tells how long it has been quiet.
CodexSession codexSession(std::string id, std::optional<Instant> turnStarted, std::optional<Instant> turnEnded,
                          Instant lastActivity = now - 10) {
    CodexSession s;
    s.id = std::move(id);
    s.turnStarted = turnStarted;
    s.turnEnded = turnEnded;
    s.lastActivity = lastActivity;
    return s;
}

TEST(CodexSessions, StatesFromTurnsAtTheirBoundaries) {
    struct Case {
        CodexSession session;
        SessionInfo::State state;
        double quietFor;
    };
    for (const auto& [session, state, quietFor] :
         {Case{codexSession("open-turn", now - 5000, now - 6000), SessionInfo::State::working, 0},
          Case{codexSession("ended-900", now - 1000, now - 900), SessionInfo::State::waiting, 900},
          Case{codexSession("ended-901", now - 1000, now - 901), SessionInfo::State::idle, 901},
          Case{codexSession("no-turns", std::nullopt, std::nullopt, now - 950), SessionInfo::State::idle, 950}}) {
        // The four parts are the sessions, the titles by session id, the pids by session id and
        // the tool events. The process table is empty, so a row does not depend on finding the pid
        // in it.
        CodexActivity codex{{session}, {}, {{session.id, 77}}, {}};
        auto rows = Activity::codexSessions(codex, ProcessTable(), now, {});
        ASSERT_EQ(rows.sessions.size(), 1u) << session.id;
        EXPECT_EQ(rows.sessions[0].state, state) << session.id;
        EXPECT_EQ(rows.sessions[0].quietFor, quietFor) << session.id;
        EXPECT_EQ(rows.sessions[0].assistant, Assistant::codex);
        EXPECT_EQ(rows.sessions[0].live.entrypoint, "codex");
    }
}

TEST(CodexSessions, SharedProcessesSubAgentsAndPids) {
    // 50 serves both "main" and "sub" and has the child 51, 60 serves "solo", and 70 with its
    // child 71 belongs to a session id that is not in the list.
    ProcessTable table(now, {{50, 1, 1000, 5, 1000, now - 100, "codex"},
                             {51, 50, 1000, 1, 10, now - 50, "bash -c cargo test"},
                             {60, 1, 1000, 5, 2000, now - 100, "codex"},
                             {70, 1, 1000, 5, 2000, now - 100, "codex"},
                             {71, 70, 1000, 5, 2000, now - 100, "rg foo"}});
    auto main = codexSession("main", std::nullopt, now - 30);
    // No title is given for "main", so title and project both come from the folder's last part;
    // the slash at the end must not make that part empty.
    main.cwd = "/srv/app/";
    auto sub = codexSession("sub", std::nullopt, now - 30);
    sub.isSubagent = true;
    auto solo = codexSession("solo", now - 1, std::nullopt);
    ToolEvent older;
    older.sessionId = "solo";
    older.summary = "ls";
    older.start = now - 20;
    ToolEvent newer = older;
    newer.summary = "cargo test";
    newer.start = now - 5;
    CodexActivity codex{{main, sub, solo},
                        {{"solo", "Tests"}},
                        {{"main", 50}, {"sub", 50}, {"solo", 60}, {"ghost", 70}},
                        {newer, older}};
    Resource tool{.id = "pid:90",
                  .kind = Resource::Kind::process,
                  .name = "tool",
                  .provider = "Process",
                  .state = "running",
                  .pid = 90};
    // The tool is linked to the sub-agent, and its pid 90 is not in the process table: it can
    // reach the claimed pids through this resource alone.
    std::vector<TrackedResource> resources = {
        {tool, Attribution{"sub", Attribution::How::history, true, std::nullopt, std::nullopt}, true}};

    auto rows = Activity::codexSessions(codex, table, now, resources);
    ASSERT_EQ(rows.sessions.size(), 2u);      // the sub-agent and the unknown session get no row
    EXPECT_EQ(rows.sessions[0].id(), "solo"); // working first
    EXPECT_EQ(rows.sessions[0].title, "Tests");
    EXPECT_EQ(rows.sessions[0].lastEvent->summary, "cargo test");
    EXPECT_TRUE(rows.sessions[0].process);

    // Pid 50 is also the sub-agent's, so the row says that it shares its process and shows neither
    // the process nor its child 51 as its own.
    const auto& shared = rows.sessions[1];
    EXPECT_EQ(shared.id(), "main");
    EXPECT_EQ(shared.title, "app");
    EXPECT_EQ(shared.project, "app");
    EXPECT_TRUE(shared.sharesProcess);
    EXPECT_FALSE(shared.process);
    EXPECT_TRUE(shared.children.empty());

    // The claimed pids reach further than the rows: they include the child 51 of the shared
    // process, 70 and 71 of the unknown session, and 90 from the sub-agent's resource.
    EXPECT_EQ(rows.pids, (std::unordered_set<int32_t>{50, 51, 60, 70, 71, 90}));
}

TEST(CodexSessions, UntitledWithoutFolder) {
    CodexActivity codex{{codexSession("x", std::nullopt, now - 1)}, {}, {{"x", 5}}, {}};
    auto rows = Activity::codexSessions(codex, ProcessTable(), now, {});
    EXPECT_EQ(rows.sessions.at(0).title, "Codex");
    EXPECT_EQ(rows.sessions.at(0).project, "");
}

// Holds one running container whose dev folder has the hook installed, and an empty hook record. A
// test adds lines with trace(), may change scan or hook, and then calls rows(), which reads both
// as they are at that moment. The folder is declared before log because log is built from it.
class ContainerSessions : public ::testing::Test {
protected:
    std::string folder = "/home/dev/app";
    std::string log = folder + "/.claude/tarrow/events.jsonl";
    EnvironmentScan scan;
    HookLogReader::Read hook;

    void SetUp() override {
        Resource resource{.id = "docker:1",
                          .kind = Resource::Kind::container,
                          .name = "app_devcontainer-1",
                          .provider = "Docker",
                          .state = "running"};
        DevContainer container("Dev container", std::nullopt, folder);
        container.hookInstalled = true;
        resource.devContainer = container;
        scan.resources.push_back(resource);
    }

    // Sets the last line of one session: age is how long before now it was written. Without a
    // source it comes from the container's own log. A second call with the same id replaces the
    // first.
    void trace(const std::string& id, double age, std::string lastEvent, std::string from = {}) {
        hook.traces[id] = {from.empty() ? log : from, std::nullopt, now - 3000, now - age, std::move(lastEvent)};
    }

    std::vector<SessionInfo> rows(std::unordered_set<std::string> known = {}) {
        // The known ids are sessions that already have a row elsewhere and must not get a second
        // one here.
        return Activity::containerSessions(now, scan, &hook, {}, known);
    }
};

TEST_F(ContainerSessions, StatesFromTheLastLine) {
    struct Case {
        double age;
        std::string lastEvent;
        SessionInfo::State state;
    };
    for (const auto& [age, lastEvent, state] :
         {Case{599, "PreToolUse", SessionInfo::State::working}, Case{600, "PreToolUse", SessionInfo::State::waiting},
          Case{5, "Stop", SessionInfo::State::waiting}, Case{901, "PostToolUse", SessionInfo::State::idle}}) {
        hook.traces.clear();
        trace("c1", age, lastEvent);
        auto found = rows();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].state, state) << age << lastEvent;
        EXPECT_EQ(found[0].title, "app_devcontainer-1"); // the resource's name stands in
        EXPECT_EQ(found[0].devFolder, folder);
        EXPECT_EQ(found[0].live.cwd, folder);
        EXPECT_EQ(found[0].live.pid, 0);
    }
}

TEST_F(ContainerSessions, OnlyOpenUnknownSessionsOfThisLogUpToTheProcessCount) {
    // The ages run from 10 for c0 to 14 for c4. Of the eight traces, four drop out, each for its
    // own reason: the last event "SessionEnd", another folder's log, an id already known, and c4's
    // entry in the ended list. That leaves c0 to c3.
    for (int i = 0; i < 5; ++i) trace("c" + std::to_string(i), 10 + i, "PreToolUse");
    trace("ended", 1, "SessionEnd");
    trace("elsewhere", 1, "PreToolUse", "/home/dev/other/.claude/tarrow/events.jsonl");
    trace("live", 1, "PreToolUse");
    hook.ended["c4"] = now - 1;
    EXPECT_EQ(rows({"live"}).size(), 4u);

    // Until here the count was unset and all four rows came through. With 2 processes just the two
    // latest stay, c0 at age 10 and c1 at 11.
    scan.resources[0].devContainer->claudeProcesses = 2;
    auto limited = rows({"live"});
    ASSERT_EQ(limited.size(), 2u);
    EXPECT_EQ(limited[0].id(), "c0"); // the latest lines first
    EXPECT_EQ(limited[1].id(), "c1");
}

} // namespace

// A process table taken from a real run: Claude Code 2.1.346 (npm) in print mode against a
// local stand-in for the model server, whose one tool call ran `sleep 300` through the Bash
// tool in the background. Claude Code refuses `sleep 300 &` ("Blocked: standalone sleep 300")
// and ends its background commands when the session ends, so the leftover case is the same
// table with the sleep surviving its session, adopted by init, as `sleep 300 &` under nohup
// would be.

#include "Activity/SnapshotBuilder.h"
#include "Claude/Transcript.h"
#include "TarrowCore/Activity/ActivityScenario.h"

#include <gtest/gtest.h>

namespace {

class RecordedRun : public ::testing::Test {
protected:
    TempDir temp;
    ActivityScenario scenario = ActivityScenario::load("recorded", temp);
    int32_t claude = 19547;
    int32_t sleep = 19649;

    void SetUp() override {
        auto transcript = Files::read(fixturePath("activity/recorded/transcript.jsonl")).value();
        scenario.commands = Transcript::events(transcript, scenario.live.at(0).sessionId, true);
    }
};

TEST_F(RecordedRun, TheSleepIsTheSessionsChildWhileItLives) {
    ASSERT_EQ(scenario.commands.size(), 1u);
    EXPECT_EQ(scenario.commands[0].summary, "sleep 300");
    auto snapshot = scenario.build();
    ASSERT_EQ(snapshot.sessions.size(), 1u);
    const auto& session = snapshot.sessions[0];
    EXPECT_EQ(session.state, SessionInfo::State::working);
    ASSERT_TRUE(session.process);
    EXPECT_EQ(session.process->pid, claude);
    std::vector<int32_t> children;
    for (const auto& child : session.children) children.push_back(child.pid);
    EXPECT_EQ(children, (std::vector<int32_t>{19648, sleep})); // the shell Claude Code started, then the sleep
    EXPECT_TRUE(snapshot.claudePIDs.contains(sleep));
    EXPECT_TRUE(snapshot.resources.empty()); // children are not resources
    EXPECT_TRUE(snapshot.leftovers().empty());
}

TEST_F(RecordedRun, ASleepThatOutlivesItsSessionIsLeftOver) {
    scenario.live.clear();
    std::vector<ProcessEntry> kept;
    for (auto entry : scenario.processes) {
        if (entry.pid == claude || entry.pid == 19648 || entry.pid == 19538) continue;
        if (entry.pid == sleep) entry.ppid = 1;
        kept.push_back(entry);
    }
    scenario.processes = kept;
    auto snapshot = scenario.build();
    auto leftovers = snapshot.leftovers();
    ASSERT_EQ(leftovers.size(), 1u);
    const auto& leftover = leftovers[0];
    EXPECT_EQ(leftover.resource.pid, sleep);
    EXPECT_EQ(leftover.resource.name, "sleep");
    ASSERT_TRUE(leftover.link);
    EXPECT_EQ(leftover.link->sessionId, "e6baea80-e2c8-44f1-a1b4-277bf1a77bcd");
    EXPECT_EQ(leftover.link->how, Attribution::How::history);
    EXPECT_EQ(leftover.link->command, "sleep 300");
}

} // namespace

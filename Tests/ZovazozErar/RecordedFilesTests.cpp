// The storage readers on files the real Claude Code 2.1.346 wrote on Linux.

#include "ZovazozErar/Checker.h"
#include "ZovazozErar/LiveSessions.h"

#include "ScannerSupport.h"
#include "TestSupport/Fixtures.h"

#include <gtest/gtest.h>

using namespace ZovazozErar;

namespace {
const std::string transcripts = recordedClaudeDir() + "/.claude/projects/-home-dev-app";
}

TEST(StorageRecordedFiles, LiveSessionFile) {
    TempDir dir;
    dir.write("sessions/" + std::to_string(::getpid()) + ".json",
              *Files::read(recordedClaudeDir() + "/.claude/sessions/11671.busy.json.example"));
    LiveSessions live = LiveSessions::load(dir.path(), false, {});
    EXPECT_EQ(live.ids, std::set<std::string>{"993c603c-eac6-4935-8253-d98d7b0f28b0"});
    EXPECT_EQ(live.cwds, std::vector<std::string>{"/home/dev/app"});
    EXPECT_EQ(live.versions, std::set<std::string>{"2.1.346"});
    EXPECT_FALSE(live.isAppRunning);
}

TEST(StorageRecordedFiles, TitlesAndWorkingFolderOfTranscripts) {
    EXPECT_EQ(Checker::title(transcripts + "/69870fd3-e890-4cfa-9fc2-e99973f82550.jsonl"), "say hello");
    auto chats = Checker::chatSummaries({transcripts});
    EXPECT_EQ(chats.size(), 2u);
    for (const auto& chat : chats) EXPECT_NE(chat.title, "Untitled conversation") << chat.path;

    ScanHome h;
    for (const char* name :
         {"69870fd3-e890-4cfa-9fc2-e99973f82550.jsonl", "993c603c-eac6-4935-8253-d98d7b0f28b0.jsonl"})
        h.file(std::string(".claude/projects/-home-dev-app/") + name, 0, *Files::read(transcripts + "/" + name));
    Scan scan = h.scan();
    ASSERT_EQ(scan.projects.size(), 1u);
    EXPECT_EQ(scan.projects[0].cwd, "/home/dev/app");
    EXPECT_EQ(scan.projects[0].name, "app");
}

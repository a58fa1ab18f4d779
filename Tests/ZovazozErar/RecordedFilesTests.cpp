// The storage readers on files the real Claude Code 2.1.346 wrote on Linux.

#include "ZovazozErar/Checker.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/Remover.h"

#include "ScannerSupport.h"
#include "Platform/ProcessInfo.h"
#include "TestSupport/Fixtures.h"
#include "Support/PathNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

using namespace ZovazozErar;

namespace {

const std::string transcripts = recordedClaudeDir() + "/.claude/projects/-home-dev-app";

// The text value of `key` in a recorded session file set to `value`.
std::string withText(std::string text, const std::string& key, const std::string& value) {
    const std::string opening = "\"" + key + "\":\"";
    const size_t start = text.find(opening);
    if (start == std::string::npos) return text;
    const size_t from = start + opening.size();
    return text.replace(from, text.find('"', from) - from, value);
}

// A recorded session file as Claude Code writes it for this process: with its start and its
// pid namespace.
std::string writtenForThisProcess(const std::string& text) {
    const std::string start = std::to_string(ProcessInfo::startAndState(::getpid())->startTicks);
    return withText(withText(text, "procStart", start), "pidDomain",
                    "linux:3d1219c7c4c5404aaa1f6d2a48adfda4:" + ProcessInfo::pidNamespace().value_or(""));
}

} // namespace

TEST(StorageRecordedFiles, LiveSessionFile) {
    TempDir dir;
    dir.write("sessions/" + std::to_string(::getpid()) + ".json",
              writtenForThisProcess(*Files::read(recordedClaudeDir() + "/.claude/sessions/11671.busy.json.example")));
    LiveSessions live = LiveSessions::load(dir.path(), false, {});
    EXPECT_EQ(live.ids, std::set<std::string>{"993c603c-eac6-4935-8253-d98d7b0f28b0"});
    EXPECT_EQ(live.cwds, std::vector<std::string>{"/home/dev/app"});
    EXPECT_EQ(live.versions, std::set<std::string>{"2.1.346"});
    EXPECT_FALSE(live.isAppRunning);

    // The same file left by a crash, its pid since given to this process.
    const uint64_t start = ProcessInfo::startAndState(::getpid())->startTicks;
    dir.write("sessions/" + std::to_string(::getpid()) + ".json",
              withText(*Files::read(recordedClaudeDir() + "/.claude/sessions/11671.busy.json.example"), "procStart",
                       std::to_string(start + 1)));
    EXPECT_TRUE(LiveSessions::load(dir.path(), false, {}).open.empty());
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

namespace {

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What Claude Code 2.1.346 left in its folders after sessions in two projects, one of them
// still open: the recorded files (dated 40 days back, the open session's an hour back), with
// /home/dev made this home, plus what a checkout cannot hold: the empty folders the client
// leaves per session and per project, and its "latest" debug link.
struct RecordedHome : ScanHome {
    static constexpr double old = 40 * 86400.0;
    const std::string config = home + "/.claude";
    const std::string openId = "8a0337e0-9032-467d-8fc8-d10d83a9f37a";
    const std::string toolSession = "991e2d93-3d1c-4c89-86cc-19448ff2f4df";
    const std::string appFolder = config + "/projects/" + Scanner::folderName(home + "/work/app");
    const std::string siteFolder = config + "/projects/" + Scanner::folderName(home + "/work/site");

    RecordedHome() {
        const std::filesystem::path recorded = recordedClaudeDir() + "/storage";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(recorded)) {
            if (!entry.is_regular_file()) continue;
            std::string relative = replaced(std::filesystem::relative(entry.path(), recorded).string(), "-home-dev",
                                            Scanner::folderName(home));
            const std::string session = "sessions/" + std::to_string(::getpid()) + ".json";
            relative = replaced(relative, "sessions/28899.json", session);
            bool open = relative.find(openId) != std::string::npos;
            std::string text = replaced(*Files::read(entry.path().string()), "/home/dev", home);
            if (relative.ends_with(session)) text = writtenForThisProcess(text);
            file(relative, open ? 3600 : old, text);
        }
        file("work/app/notes.md", old, "# Notes\nhello again again\n");
        file("work/site/index.html", old, "<h1>x</h1>\n");
        // Not written by these sessions, but by a login and by the user: kept whatever is chosen.
        file(".claude/.credentials.json", old, "{}");
        file(".claude/settings.json", old, "{}");
        for (const auto& project : {appFolder, siteFolder}) Files::makeDirectories(project + "/memory");
        for (const char* session : {"991e2d93-3d1c-4c89-86cc-19448ff2f4df", "baa4c7d4-93e4-42ea-bf46-a07a092cb489",
                                    "2713cba9-17f8-423e-9563-c85db61f9a41", "8a0337e0-9032-467d-8fc8-d10d83a9f37a"})
            Files::makeDirectories(config + "/session-env/" + session);
        for (const auto& project : {Scanner::folderName(home + "/work/app") + "/" + toolSession,
                                    Scanner::folderName(home + "/work/site") + "/" + openId})
            for (const char* part : {"started", "tasks"})
                Files::makeDirectories(loc.tempRoots[0] + "/" + project + "/" + part);
        ::symlink((config + "/debug/" + toolSession + ".txt").c_str(), (config + "/debug/latest").c_str());
        live = LiveSessions::load(config, false, {});
    }
};

// Space on disk of the regular files below `folder`, as du counts them without the folders.
int64_t regularFileBytes(const std::string& folder) {
    int64_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (std::filesystem::is_regular_file(entry.symlink_status())) {
            struct stat st {};
            ::lstat(entry.path().c_str(), &st);
            total += static_cast<int64_t>(st.st_blocks) * 512;
        }
    return total;
}

} // namespace

TEST(StorageRecordedFiles, ScanAndCleanUpOfAFolderClaudeCodeWrote) {
    RecordedHome h;
    ASSERT_EQ(h.live.ids, std::set<std::string>{h.openId});
    Scan scan = h.scan();

    struct Expected {
        std::string id;
        Level level;
        std::vector<std::string> paths;
    };
    const std::string app = h.appFolder + "/", site = h.siteFolder + "/";
    const std::vector<Expected> expected{
        {"old:" + std::string(PathNames::baseName(h.appFolder)),
         Level::review,
         {app + h.toolSession, app + h.toolSession + ".jsonl", app + "baa4c7d4-93e4-42ea-bf46-a07a092cb489.jsonl"}},
        {"old:" + std::string(PathNames::baseName(h.siteFolder)),
         Level::review,
         {site + "2713cba9-17f8-423e-9563-c85db61f9a41.jsonl"}},
        {"setup", Level::keep, {}},
        {"debug:old", Level::safe, {h.config + "/debug/" + h.toolSession + ".txt"}},
        {"file-history:closed", Level::safe, {h.config + "/file-history/58f8ca3c-4b58-437c-9f5a-9ab23f147138"}},
        {"paste-cache:old", Level::safe, {h.config + "/paste-cache/1219dd424f28ef64.txt"}},
        {"histories:" + std::string(PathNames::baseName(h.siteFolder)), Level::keep, {}},
        {"shell-snapshots:old", Level::safe, {h.config + "/shell-snapshots/snapshot-bash-1797274994415-8ben9y.sh"}},
    };
    ASSERT_EQ(scan.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scan.items[i].id, expected[i].id);
        EXPECT_EQ(scan.items[i].level, expected[i].level) << expected[i].id;
        EXPECT_EQ(scan.items[i].paths, expected[i].paths) << expected[i].id;
    }
    // Every regular file the client wrote is counted once, at its space on disk; the folders
    // that hold only empty folders (session environments, temporary session folders) weigh nothing.
    EXPECT_EQ(scan.totalBytes, regularFileBytes(h.config));
    ASSERT_EQ(scan.projects.size(), 2u);
    for (const auto& project : scan.projects) {
        EXPECT_FALSE(project.isGone) << project.name;
        EXPECT_EQ(project.openSessions, project.name == "site" ? std::vector{h.openId} : std::vector<std::string>{});
    }

    std::set<std::string> ids;
    for (const auto& item : scan.items) ids.insert(item.id);
    RemovalPlan plan = RemovalPlan::make(scan, ids, {}, false);
    auto result = Remover::remove(plan, RemovalAction::permanent, h.live, h.config, std::nullopt, false);
    EXPECT_EQ(result.removed.size(), plan.paths.size());
    EXPECT_TRUE(result.failed.empty());
    EXPECT_TRUE(result.held.empty());
    for (const auto& item : expected)
        for (const auto& path : item.paths) EXPECT_FALSE(Files::linkInfo(path)) << path;
    for (const auto& kept : std::vector<std::string>{
             "settings.json", ".credentials.json", ".claude.json", "history.jsonl",
             "backups/.claude.json.backup.1797274840297", "plugins/store/cc-plugin-agents-md_builtin-b049b47b3618.json",
             "sessions/" + std::to_string(::getpid()) + ".json", "session-env/" + h.openId})
        EXPECT_TRUE(Files::linkInfo(h.config + "/" + kept)) << kept;
    for (const auto& kept :
         {app + "memory", site + "memory", site + h.openId + ".jsonl", h.home + "/work/app/notes.md"})
        EXPECT_TRUE(Files::linkInfo(kept)) << kept;
}

TEST(StorageRecordedFiles, GoneProjectLeavesNoFolderBehind) {
    // Claude Code makes an empty memory folder in every project; once the project's own
    // folder is gone, the clean-up takes the whole history folder with it.
    RecordedHome h;
    Files::removeAll(h.home + "/work/app");
    Scan scan = h.scan();
    const Item* gone = findItem(scan, "gone:" + std::string(PathNames::baseName(h.appFolder)));
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->paths, std::vector{h.appFolder});
    RemovalPlan plan = RemovalPlan::make(scan, {gone->id}, {}, false);
    auto result = Remover::remove(plan, RemovalAction::permanent, h.live, h.config, std::nullopt, false);
    EXPECT_EQ(result.removed, std::vector{h.appFolder});
    EXPECT_FALSE(Files::linkInfo(h.appFolder));

    // A memory folder that holds anything stays, whatever it holds.
    RecordedHome kept;
    Files::removeAll(kept.home + "/work/app");
    kept.file(".claude/projects/" + std::string(PathNames::baseName(kept.appFolder)) + "/memory/todo.txt");
    Scan keptScan = kept.scan();
    const Item* keptGone = findItem(keptScan, "gone:" + std::string(PathNames::baseName(kept.appFolder)));
    ASSERT_TRUE(keptGone);
    EXPECT_EQ(std::count(keptGone->paths.begin(), keptGone->paths.end(), kept.appFolder + "/memory"), 0);
    EXPECT_EQ(keptGone->paths.size(), 3u);
}

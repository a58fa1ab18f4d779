// The storage model's settings, derived values, scans, selections, warnings and Codex inputs.

#include "StorageFixture.h"

#include "ZovazozErar/Format.h"
#include "TestSupport/Patience.h"

#include <QSignalSpy>

using namespace ZovazozErar;

namespace {

using StorageSettings = StorageFixture;
using StorageScans = StorageFixture;
using StorageWarnings = StorageFixture;
using StorageCodex = StorageFixture;

} // namespace

// The settings file sits in a fresh temporary folder and holds no keys yet, so each setting
// checked here is the model's own fallback. The interval is derived: 24 hours times 3600 seconds.
TEST_F(StorageSettings, EmptyStoreGivesTheDefaults) {
    auto model = make();
    EXPECT_EQ(model->limitGB(), 20);
    EXPECT_EQ(model->freeGB(), 10);
    EXPECT_EQ(model->scanHours(), 24);
    EXPECT_EQ(model->historyDays(), 30);
    EXPECT_EQ(model->defaultAction(), RemovalAction::trash);
    EXPECT_TRUE(model->extraWorkspaces().empty());
    EXPECT_TRUE(model->excluded().empty());
    EXPECT_EQ(model->fileViewMode(), FileViewMode::grid);
    EXPECT_EQ(model->scanInterval(), 24 * 3600.0);
    EXPECT_FALSE(model->scan());
    EXPECT_FALSE(model->isScanning()) << "creating the model starts no scan";
    EXPECT_FALSE(model->shownScan());
    EXPECT_EQ(model->warning(), Warning{});
    EXPECT_TRUE(model->history().empty());
}

TEST_F(StorageSettings, StoredValuesOfTheWrongFormFallBackToTheDefault) {
    // The stored words are case-sensitive: "List" and "Permanent" fall back to grid and trash,
    // while the lower-case forms further down are accepted.
    settings->set("fileViewMode", "List");
    settings->set("defaultAction", "Permanent");
    settings->set("limitGB", "25");
    // A fraction is refused as a whole, not cut down to 2, so the default of 10 applies.
    settings->set("freeGB", 2.5);
    // Zero and negative numbers have the right type and are kept as they are. Zero hours then
    // yields no scan interval at all.
    settings->set("scanHours", 0);
    settings->set("historyDays", -3);
    // One element of the wrong type discards the whole list; the valid "/a" is not rescued.
    settings->set("extraWorkspaces", nlohmann::json::array({"/a", 7}));
    settings->set("excluded", nlohmann::json::array({"/x", "/y"}));
    auto model = make();
    EXPECT_EQ(model->fileViewMode(), FileViewMode::grid);
    EXPECT_EQ(model->defaultAction(), RemovalAction::trash);
    EXPECT_EQ(model->limitGB(), 20) << "a number as text is not a number";
    EXPECT_EQ(model->freeGB(), 10);
    EXPECT_EQ(model->scanHours(), 0) << "no range test";
    EXPECT_EQ(model->historyDays(), -3);
    EXPECT_TRUE(model->extraWorkspaces().empty()) << "an array with a number in it";
    EXPECT_EQ(model->excluded(), (std::vector<std::string>{"/x", "/y"}));
    EXPECT_EQ(model->scanInterval(), std::nullopt);
    EXPECT_EQ(settings->text("fileViewMode"), "List") << "reading writes nothing back";

    settings->set("fileViewMode", "list");
    settings->set("defaultAction", "permanent");
    auto again = make();
    EXPECT_EQ(again->fileViewMode(), FileViewMode::list);
    EXPECT_EQ(again->defaultAction(), RemovalAction::permanent);
}

TEST_F(StorageSettings, AssigningWritesTheKeyEvenWhenUnchangedAndNotifiesOnlyOnChange) {
    auto model = make();
    QSignalSpy limit(model.get(), &StorageModel::limitGBChanged);
    // The model still holds 20 while the store now says 99. Assigning 20 is no change for the
    // model, so it sends no signal, yet it must still write; otherwise the next model would start
    // with 99.
    settings->set("limitGB", 99); // behind the model's back
    model->setLimitGB(20);
    EXPECT_EQ(settings->integer("limitGB"), 20);
    EXPECT_EQ(limit.count(), 0);
    model->setLimitGB(30);
    EXPECT_EQ(limit.count(), 1);

    model->setDefaultAction(RemovalAction::permanent);
    model->setFileViewMode(FileViewMode::list);
    model->setExtraWorkspaces({"/w"});
    model->setExcluded({"/e"});
    model->setHistoryDays(7);
    model->setFreeGB(5);
    // A second model on the same settings shows that the values reached the store and are not just
    // held in the first model's memory.
    auto reread = make();
    EXPECT_EQ(reread->limitGB(), 30);
    EXPECT_EQ(reread->freeGB(), 5);
    EXPECT_EQ(reread->historyDays(), 7);
    EXPECT_EQ(reread->defaultAction(), RemovalAction::permanent);
    EXPECT_EQ(reread->fileViewMode(), FileViewMode::list);
    EXPECT_EQ(reread->extraWorkspaces(), std::vector<std::string>{"/w"});
    EXPECT_EQ(reread->excluded(), std::vector<std::string>{"/e"});
    EXPECT_FALSE(model->isScanning()) << "no setting starts a scan";

    QSignalSpy section(model.get(), &StorageModel::sectionChanged);
    // One signal for two assignments means the model already stood on the overview, and only the
    // move to files counted.
    model->setSection(StorageSection::overview);
    model->setSection(StorageSection::files);
    EXPECT_EQ(section.count(), 1);
    QSignalSpy checking(model.get(), &StorageModel::checkingChanged);
    model->setChecking(std::nullopt);
    EXPECT_EQ(checking.count(), 1) << "requests notify on every assignment";
}

TEST_F(StorageSettings, ScanHoursSetTheBackgroundTimer) {
    auto model = make();
    QSignalSpy hours(model.get(), &StorageModel::scanHoursChanged);
    model->setScanHours(0);
    EXPECT_EQ(model->scanInterval(), std::nullopt);
    model->setScanHours(1);
    EXPECT_EQ(model->scanInterval(), 3600.0);
    model->setScanHours(1);
    EXPECT_EQ(model->scanInterval(), 3600.0);
    // Three assignments, two changes: 24 to 0 and 0 to 1 signal, the repeated 1 does not.
    EXPECT_EQ(hours.count(), 2);
    // In milliseconds 168 hours is 604,800,000 and fits a signed 32-bit integer, but 1000 hours is
    // 3,600,000,000 and does not. The interval must come out exact on both sides of that edge.
    for (int64_t longer : {int64_t{168}, int64_t{1000}, int64_t{100'000}}) {
        model->setScanHours(longer);
        EXPECT_EQ(model->scanInterval(), static_cast<double>(longer) * 3600) << longer << " hours";
    }
    // Multiplying this by 3600 in int64_t would overflow. Only the presence of an interval is
    // checked, not its value.
    model->setScanHours(std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(model->scanInterval()) << "a huge interval is long, never broken";
}

TEST_F(StorageSettings, AgentsFollowTheFilterAndWarningsSpeakForEveryAssistant) {
    auto model = make();
    struct Row {
        AssistantFilter filter;
        bool codex;
        const char* agents;
        const char* own;
    };
    // The "all" filter names Claude alone while Codex is off. The possessive is a text of its own
    // in each row because the plural "agents" takes a bare apostrophe.
    for (auto row : {Row{AssistantFilter::all, false, "Claude", "Claude’s"},
                     Row{AssistantFilter::all, true, "your AI agents", "your AI agents’"},
                     Row{AssistantFilter::claude, true, "Claude", "Claude’s"},
                     Row{AssistantFilter::codex, true, "Codex", "Codex’s"}}) {
        // Codex is switched before the filter is set, because switching it off can put the filter
        // back to "all".
        model->setCodexEnabled(row.codex);
        model->setAssistantFilter(row.filter);
        EXPECT_EQ(model->agents(), row.agents);
        EXPECT_EQ(model->agentsOwn(), row.own);
    }
}

TEST_F(StorageScans, AScanPublishesItemsTotalsAndTheFirstSelection) {
    file(".claude/file-history/s1/a.txt", "edit");
    file(".claude/session-env/s2/env", "env");
    file(".claude/plans/plan.md", "plan");
    file(".claude/settings.json", "{}");
    Files::makeDirectories(home + "/work");
    file(".claude/projects/" + Scanner::folderName(home + "/work") + "/t1.jsonl",
         R"({"type":"user","cwd":")" + home + "/work\"}\n");
    auto model = make();
    QSignalSpy progress(model.get(), &StorageModel::progressChanged);
    model->scanNow();
    // The flag must be up as soon as scanNow returns. settle waits for it to go down, so a flag
    // raised later would let settle return before the scan had begun.
    EXPECT_TRUE(model->isScanning());
    settle(*model);

    ASSERT_TRUE(model->scan());
    EXPECT_EQ(model->scan()->date.seconds, clock.load());
    ASSERT_TRUE(item(*model, "file-history:closed"));
    EXPECT_EQ(item(*model, "file-history:closed")->level, Level::safe);
    ASSERT_TRUE(item(*model, "plans"));
    EXPECT_EQ(item(*model, "plans")->level, Level::review);
    EXPECT_GT(model->scan()->totalBytes, 0);
    // The plans item has level review and stays out of this sum, and equality also shows that no
    // other item adds bytes to the safe level.
    EXPECT_EQ(model->scan()->totals().at(Level::safe),
              item(*model, "file-history:closed")->bytes + item(*model, "session-env:closed")->bytes);
    EXPECT_EQ(model->selectedItems(), (std::set<std::string>{"file-history:closed", "session-env:closed"}));
    EXPECT_EQ(settings->value("projectFolders"),
              nlohmann::json({{Scanner::folderName(home + "/work"), home + "/work"}}))
        << "the project-folder cache is kept";

    // Later scans keep the user's choice and select nothing new.
    model->setSelectedItems({"session-env:closed"});
    file(".claude/uploads/shot.png", "png");
    scanned(*model);
    // The new item has to appear in this scan, or the unchanged selection below would prove
    // nothing.
    ASSERT_TRUE(item(*model, "uploads"));
    EXPECT_EQ(model->selectedItems(), std::set<std::string>{"session-env:closed"});
}

TEST_F(StorageScans, AnEmptySafeItemIsNotSelectedAndVanishedFilesLeaveTheSelection) {
    // An empty project folder becomes a safe item of 0 bytes. The first selection passes over it,
    // as it would free nothing.
    Files::makeDirectories(config + "/projects/-gone-empty");
    std::string shot = file(".claude/uploads/shot.png", "png");
    auto model = make();
    scanned(*model);
    ASSERT_TRUE(item(*model, "empty:-gone-empty"));
    EXPECT_EQ(item(*model, "empty:-gone-empty")->level, Level::safe);
    EXPECT_EQ(item(*model, "empty:-gone-empty")->bytes, 0);
    EXPECT_TRUE(model->selectedItems().empty());

    // One path exists when it is selected and is deleted before the scan, the other never existed;
    // the scan must drop both.
    model->setSelectedFiles({shot, "/nowhere.png"});
    ::unlink(shot.c_str());
    scanned(*model);
    EXPECT_TRUE(model->selectedFiles().empty());
}

TEST_F(StorageScans, ScanIfStaleScansOnlyAtTheAgeLimit) {
    auto model = make();
    model->scanIfStale(600);
    EXPECT_TRUE(model->isScanning()) << "no scan yet";
    settle(*model);
    const double at = clock.load();
    // The limit is inclusive: an age of 599 seconds is fresh, an age of 600 is stale. An age of
    // -10, from a clock set back, counts as fresh.
    clock = at + 599;
    model->scanIfStale(600);
    EXPECT_FALSE(model->isScanning());
    clock = at - 10;
    model->scanIfStale(600);
    EXPECT_FALSE(model->isScanning()) << "the clock was set back";
    clock = at + 600;
    model->scanIfStale(600);
    EXPECT_TRUE(model->isScanning());
    settle(*model);

    model->setScanHours(0);
    clock = clock.load() + 1e9;
    model->scanIfStale();
    EXPECT_FALSE(model->isScanning()) << "without a limit and without background scans: only the first";
    // With one hour set, the call without an argument has a limit again. The last scan is by now
    // more than 1e9 seconds old, so this checks that a scan starts, not the exact edge.
    model->setScanHours(1);
    clock = clock.load() + 3600;
    model->scanIfStale();
    EXPECT_TRUE(model->isScanning());
    settle(*model);
}

TEST_F(StorageScans, RequestsDuringAScanBecomeOneFollowUp) {
    auto model = make();
    QSignalSpy scanning(model.get(), &StorageModel::isScanningChanged);
    // The gate must close before the scan starts, or the worker could finish before the further
    // requests arrive.
    hold = true;
    model->scanNow();
    // Once the count is 1 the worker is inside the first scan and held there, so the three
    // requests that follow surely fall within it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load() == 1; }, Patience::milliseconds));
    model->scanNow();
    model->scanIfStale(600); // the main window appearing during the first scan
    model->scanNow();
    hold = false;
    settle(*model);
    EXPECT_EQ(started.load(), 2);
    // One signal for going busy and one for going idle. A pause between the first scan and the
    // follow-up would add two more.
    EXPECT_EQ(scanning.count(), 2) << "busy from the first start to the end of the follow-up";
    // A further scan queued late would begin only after settle has returned, so the count is read
    // again once pending work has run.
    drain(*model);
    EXPECT_EQ(started.load(), 2);
}

TEST_F(StorageWarnings, OneNotificationPerNewWarning) {
    auto model = make();
    // A free-space limit of 0 keeps the real disk of the test machine from raising a warning of
    // its own, leaving only the total to be tested.
    model->setFreeGB(0);
    model->setLimitGB(1);
    scanned(*model);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(settings->text("warnedFor").value_or(""), "");

    // 2^30 bytes is 1,073,741,824, which reaches 1 GB whether that is counted in powers of ten or
    // of two.
    std::string big = allocated(".claude/file-history/s1/big.bin", int64_t{1} << 30);
    scanned(*model);
    Warning amber = model->warning();
    EXPECT_EQ(amber.level, Warning::Level::amber);
    EXPECT_EQ(amber.title, "Claude files passed 1 GB");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, amber.title);
    EXPECT_EQ(posts[0].second, amber.detail + " Open Tarrow? to review.");
    // The remembered text joins the kind of warning and its limit, here a total of 1 GB. A repeat
    // is recognised by this text.
    EXPECT_EQ(settings->text("warnedFor"), "total:1");
    scanned(*model);
    EXPECT_EQ(posts.size(), 1u) << "the same warning again";

    ::unlink(big.c_str());
    scanned(*model);
    EXPECT_EQ(settings->text("warnedFor"), "") << "a return to no warning is remembered too";
    allocated(".claude/file-history/s1/big.bin", int64_t{1} << 30);
    scanned(*model);
    EXPECT_EQ(posts.size(), 2u) << "a warning that clears and comes back is told again";

    // A later run that finds the warning it already told of stays quiet; free space still warns.
    auto later = make();
    // The new model shares the settings, where "total:1" is still stored, and adds to the same
    // list of posts. A count that stays at 2 shows that the memory outlives the model.
    later->setFreeGB(0);
    later->setLimitGB(1);
    scanned(*later);
    EXPECT_EQ(posts.size(), 2u);
    later->setFreeGB(int64_t{1} << 20); // no disk has a petabyte free
    scanned(*later);
    ASSERT_EQ(posts.size(), 3u);
    // The big file still exceeds the total limit, so both conditions hold now and the red
    // free-space warning wins over the amber one.
    EXPECT_EQ(later->warning().level, Warning::Level::red);
    EXPECT_EQ(settings->text("warnedFor"), "free:1048576");
}

TEST_F(StorageWarnings, WithoutNotificationsTheWarningIsStillRemembered) {
    // This must come before make(), since services() looks at the flag once and then leaves the
    // post callback unset.
    notifications = false;
    auto model = make();
    model->setFreeGB(int64_t{1} << 20);
    scanned(*model);
    EXPECT_EQ(model->warning().level, Warning::Level::red);
    EXPECT_EQ(settings->text("warnedFor"), "free:1048576");
    EXPECT_TRUE(posts.empty());
}

TEST_F(StorageCodex, SwitchingCodexRescansOnlyWhenThereIsAScan) {
    auto model = make();
    model->setCodexEnabled(true);
    EXPECT_FALSE(model->isScanning()) << "before the first scan";
    scanned(*model);
    // The filter is moved to Codex so that switching Codex off below has something to reset.
    model->setAssistantFilter(AssistantFilter::codex);
    model->setCodexEnabled(true);
    EXPECT_FALSE(model->isScanning()) << "an equal value does nothing";
    model->setCodexEnabled(false);
    EXPECT_EQ(model->assistantFilter(), AssistantFilter::all);
    EXPECT_TRUE(model->isScanning());
    settle(*model);
}

TEST_F(StorageCodex, OnlyTheFirstCodexFoldersStartAScan) {
    auto model = make();
    scanned(*model);
    model->setCodexProjects({{"/c/a.jsonl", "/w/a"}});
    EXPECT_FALSE(model->isScanning()) << "Codex is off";
    // The folders are emptied again so that the later push really goes from none to some.
    model->setCodexProjects({});
    model->setCodexEnabled(true);
    // Switching Codex on after a scan starts another one. It has to end before the count is taken,
    // or it would blur the comparison.
    settle(*model);
    const int before = started.load();
    model->setCodexProjects({{"/c/a.jsonl", "/w/a"}});
    EXPECT_TRUE(model->isScanning()) << "from none to some";
    settle(*model);
    model->setCodexProjects({{"/c/a.jsonl", "/w/a"}, {"/c/b.jsonl", "/w/b"}});
    EXPECT_FALSE(model->isScanning()) << "from some to others";
    EXPECT_EQ(started.load(), before + 1);
}

TEST_F(StorageCodex, AnActiveCodexSessionStartsNoScanForAMinute) {
    auto model = make();
    model->setCodexEnabled(true);
    scanned(*model);
    model->setCodexProjects({{"/c/rollout-1.jsonl", "/w/app"}});
    settle(*model);
    const int before = started.load();
    // The spy is created after the first push, so it would catch only signals from the repeated,
    // equal pushes.
    QSignalSpy projects(model.get(), &StorageModel::codexProjectsChanged);
    // The activity loop may push the same folders every 2 seconds while the session works.
    StorageFeed& feed = *model;
    for (int second = 0; second < 60; second += 2) {
        clock = clock.load() + 2;
        feed.setCodexProjects({{"/c/rollout-1.jsonl", "/w/app"}});
        feed.setCodexOpen({"019a-session"});
        // Queued work gets its turn in each round, so a scan or signal that was merely deferred
        // would show up in the checks below.
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(started.load(), before);
    EXPECT_EQ(projects.count(), 0);
}

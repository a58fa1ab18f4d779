/*
 * Pins how AppModel reads, writes and announces its settings, and how its other fields signal and
 * derive their values. A ModelRig plants a settings file in a temporary home, builds a model on it
 * and gives access to the fake monitor. The model reads its settings when it is built, so the file
 * must be written before `rig.model()`. Writes reach the disk later on another thread, which is
 * why tests read the file through `storedFile`. The file keeps the names `dock…` and `showInDock`
 * for what the model calls side panel and taskbar.
 */
#include "CountedWrites.h"
#include "FakeMonitor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The file once every change so far has reached it.
nlohmann::json storedFile(const ModelRig& rig) {
    // Writes are delayed, so without the flush the file could still hold an earlier state.
    rig.settings->flush();
    // A file that was never written reads as an empty object, so callers can look up keys without
    // testing for the file.
    return nlohmann::json::parse(Files::read(rig.settingsFile()).value_or("{}"));
}

} // namespace

TEST(AppModelSettings, FreshUserGetsEveryDefault) {
    ModelRig rig;
    auto model = rig.model();
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(model->refreshSeconds(), 2.0);
    EXPECT_EQ(model->usageRefreshSeconds(), 60.0);
    EXPECT_EQ(model->usageSettings(), UsageSettings{});
    EXPECT_TRUE(model->notifyLimits());
    EXPECT_TRUE(model->notifyLeftovers());
    EXPECT_TRUE(model->showInMenuBar());
    EXPECT_TRUE(model->showInTaskbar());
    EXPECT_EQ(model->appearance(), AppAppearance::automatic);
    EXPECT_FALSE(model->setupDismissed());
    EXPECT_EQ(model->codexBeta(), std::nullopt);
    EXPECT_FALSE(model->sidePanelEnabled());
    EXPECT_EQ(model->sidePanelEdge(), SidePanelEdge::right);
    EXPECT_EQ(model->sidePanelMode(), SidePanelMode::minimal);
    EXPECT_EQ(model->sidePanelPosition(), 0.3);
    EXPECT_FALSE(model->sidePanelPinned());
    EXPECT_EQ(model->sidePanelScreen(), std::nullopt);
    EXPECT_EQ(model->lastOpenSidePanelMode(), SidePanelMode::minimal);
    EXPECT_TRUE(model->collapsedGroups().empty());
    EXPECT_EQ(model->section(), AppSection::activity);
    EXPECT_EQ(model->settingsTab(), "general");
    EXPECT_EQ(model->chartRange(), ChartRange::live);
    EXPECT_TRUE(model->codexRecognised());
    EXPECT_TRUE(model->activity().sessions.empty());
    EXPECT_FALSE(Files::exists(rig.settingsFile())) << "reading writes nothing";
}

TEST(AppModelSettings, StoredValuesOfTheRightTypeAreRead) {
    ModelRig rig;
    // Each value differs from the default of a fresh user, so a key that is not read, or is read
    // under another name, shows up as a failure.
    rig.dir.write(".config/Tarrow/settings.json", R"({
        "isPaused": true, "refreshSeconds": 0.5, "usageRefreshSeconds": 120,
        "usageSettings": {"workDays": 6, "amber": 70.0, "red": 85.0, "recentHours": 24},
        "notifyLimits": false, "notifyLeftovers": false, "showInMenuBar": false, "showInDock": false,
        "appearance": "dark", "setupDismissed": true, "codexBeta": false, "dockEnabled": true,
        "dockEdge": "left", "dockMode": "expanded", "dockPosition": 0.8, "dockPinned": true,
        "dockScreen": 2, "lastOpenDockMode": "expanded", "collapsedGroups": ["a", "b", "a"]})");
    auto model = rig.model();
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(model->refreshSeconds(), 0.5);
    EXPECT_EQ(model->usageRefreshSeconds(), 120.0);
    EXPECT_EQ(model->usageSettings(), (UsageSettings{6, 70.0, 85.0, 24}));
    EXPECT_FALSE(model->notifyLimits());
    EXPECT_FALSE(model->notifyLeftovers());
    EXPECT_FALSE(model->showInMenuBar());
    EXPECT_FALSE(model->showInTaskbar());
    EXPECT_EQ(model->appearance(), AppAppearance::dark);
    EXPECT_TRUE(model->setupDismissed());
    // A stored false is a choice and not the same as no value, which would be nullopt.
    EXPECT_EQ(model->codexBeta(), false);
    EXPECT_TRUE(model->sidePanelEnabled());
    EXPECT_EQ(model->sidePanelEdge(), SidePanelEdge::left);
    EXPECT_EQ(model->sidePanelMode(), SidePanelMode::expanded);
    EXPECT_EQ(model->sidePanelPosition(), 0.8);
    EXPECT_TRUE(model->sidePanelPinned());
    EXPECT_EQ(model->sidePanelScreen(), 2);
    EXPECT_EQ(model->lastOpenSidePanelMode(), SidePanelMode::expanded);
    // The repeated "a" collapses because the groups are held as a set.
    EXPECT_EQ(model->collapsedGroups(), (std::set<std::string>{"a", "b"}));
}

TEST(AppModelSettings, ValuesOfAnotherTypeOrUnknownTextReadAsTheDefault) {
    struct Case {
        const char* json;
        // Takes the finished model, so each case can test the one field its file touches.
        std::function<bool(const AppModel&)> holds;
    };
    // Text is never turned into a number: "2" alone would prove nothing, as the default is 2.0
    // too, so "0.5" is there to show it. Stored names of enumerations must match in case. A screen
    // has to be a whole number other than 0, so 1.5 gives none while 3.0 gives 3. A usage object
    // with fields absent is dropped whole, and its workDays of 6 is not merged into the defaults.
    // notifyLimits and codexBeta want a real true or false, unlike the three switches at the end
    // of the list.
    const Case cases[] = {
        {R"({"refreshSeconds": "2"})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"refreshSeconds": "0.5"})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"refreshSeconds": true})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"usageRefreshSeconds": null})", [](const AppModel& m) { return m.usageRefreshSeconds() == 60.0; }},
        {R"({"notifyLimits": 0})", [](const AppModel& m) { return m.notifyLimits(); }},
        {R"({"showInDock": "no"})", [](const AppModel& m) { return m.showInTaskbar(); }},
        {R"({"appearance": "Dark"})", [](const AppModel& m) { return m.appearance() == AppAppearance::automatic; }},
        {R"({"appearance": 1})", [](const AppModel& m) { return m.appearance() == AppAppearance::automatic; }},
        {R"({"dockEdge": "Left"})", [](const AppModel& m) { return m.sidePanelEdge() == SidePanelEdge::right; }},
        {R"({"dockMode": ""})", [](const AppModel& m) { return m.sidePanelMode() == SidePanelMode::minimal; }},
        {R"({"dockMode": "Hidden"})", [](const AppModel& m) { return m.sidePanelMode() == SidePanelMode::minimal; }},
        {R"({"dockMode": "hidden"})", [](const AppModel& m) { return m.sidePanelMode() == SidePanelMode::hidden; }},
        {R"({"dockScreen": 0})", [](const AppModel& m) { return !m.sidePanelScreen(); }},
        {R"({"dockScreen": 1.5})", [](const AppModel& m) { return !m.sidePanelScreen(); }},
        {R"({"dockScreen": "3"})", [](const AppModel& m) { return !m.sidePanelScreen(); }},
        {R"({"dockScreen": 3.0})", [](const AppModel& m) { return m.sidePanelScreen() == 3; }},
        {R"({"codexBeta": 1})", [](const AppModel& m) { return !m.codexBeta(); }},
        {R"({"dockPosition": "0.9"})", [](const AppModel& m) { return m.sidePanelPosition() == 0.3; }},
        {R"({"usageSettings": {"workDays": 6}})",
         [](const AppModel& m) { return m.usageSettings() == UsageSettings{}; }},
        {R"({"usageSettings": "x"})", [](const AppModel& m) { return m.usageSettings() == UsageSettings{}; }},
        {R"({"collapsedGroups": "a"})", [](const AppModel& m) { return m.collapsedGroups().empty(); }},
        // The lenient yes/no read of the three plain switches.
        {R"({"isPaused": 1})", [](const AppModel& m) { return m.isPaused(); }},
        {R"({"isPaused": "YES"})", [](const AppModel& m) { return m.isPaused(); }},
        {R"({"setupDismissed": "no"})", [](const AppModel& m) { return !m.setupDismissed(); }},
        {R"({"dockPinned": 0})", [](const AppModel& m) { return !m.sidePanelPinned(); }},
    };
    for (const auto& c : cases) {
        // A new rig for each case, so no value from an earlier file can leak into the next.
        ModelRig rig;
        rig.dir.write(".config/Tarrow/settings.json", c.json);
        auto model = rig.model();
        EXPECT_TRUE(c.holds(*model)) << c.json;
    }
}

TEST(AppModelSettings, AssignmentsWriteEveryTimeAndSignalOnlyOnChange) {
    ModelRig rig;
    auto model = rig.model();
    QSignalSpy paused(model.get(), &AppModel::isPausedChanged);
    // False is already the value, so there is no signal, but the assignment still has to reach the
    // file.
    model->setIsPaused(false);
    EXPECT_EQ(paused.count(), 0);
    EXPECT_EQ(storedFile(rig)["isPaused"], false) << "written although unchanged";
    model->setIsPaused(true);
    model->setIsPaused(true);
    EXPECT_EQ(paused.count(), 1);

    model->setSidePanelMode(SidePanelMode::expanded);
    EXPECT_EQ(storedFile(rig)["dockMode"], "expanded");
    EXPECT_EQ(storedFile(rig)["lastOpenDockMode"], "expanded");
    model->setSidePanelMode(SidePanelMode::hidden);
    EXPECT_EQ(storedFile(rig)["dockMode"], "hidden");
    // The last open mode follows each mode except hidden, so that the panel can be opened again in
    // the form it had before it was hidden.
    EXPECT_EQ(storedFile(rig)["lastOpenDockMode"], "expanded");
    EXPECT_EQ(model->lastOpenSidePanelMode(), SidePanelMode::expanded);

    model->setSidePanelScreen(std::nullopt);
    // No screen is stored as 0, which the reader takes as no screen, so the value survives a
    // restart.
    EXPECT_EQ(storedFile(rig)["dockScreen"], 0);
    model->setSidePanelScreen(4);
    EXPECT_EQ(storedFile(rig)["dockScreen"], 4);

    model->setAppearance(AppAppearance::light);
    EXPECT_EQ(storedFile(rig)["appearance"], "light");
    model->setUsageSettings(UsageSettings{4, 60.0, 70.0, 6});
    EXPECT_EQ(storedFile(rig)["usageSettings"]["workDays"], 4);

    model->setCodexBeta(true);
    EXPECT_EQ(storedFile(rig)["codexBeta"], true);
    model->setCodexBeta(std::nullopt);
    // Here no value means no key, in contrast to the screen: a stored false would read back as an
    // answer given by the user.
    EXPECT_FALSE(storedFile(rig).contains("codexBeta"));

    // Read back by the next run.
    auto next = ModelRig{};
    // Must come after the last `storedFile` call above, whose flush brought each change to the
    // disk that this second Settings now reads.
    next.settings = std::make_shared<Settings>(rig.settingsFile());
    auto again = next.model();
    EXPECT_TRUE(again->isPaused());
    EXPECT_EQ(again->sidePanelMode(), SidePanelMode::hidden);
    EXPECT_EQ(again->lastOpenSidePanelMode(), SidePanelMode::expanded);
    EXPECT_EQ(again->sidePanelScreen(), 4);
    EXPECT_EQ(again->usageSettings(), (UsageSettings{4, 60.0, 70.0, 6}));
}

TEST(AppModelSettings, ASliderDragWritesTheFileOnceAfterItEndsAndNeverOnTheGuiThread) {
    CountedWrites counted; // outlives the settings
    ModelRig rig;
    // Replaces the rig's settings before the model is built on them, so each write goes through
    // the counting writer.
    rig.settings = std::make_shared<Settings>(rig.settingsFile(), Settings::Saving::toFile, counted.writer());
    auto model = rig.model();
    int sidePanelCalls = 0;
    model->onSidePanelChange = [&] { ++sidePanelCalls; };
    // The Height slider dragged through 36 steps, and back over its last ones.
    for (int step = 0; step <= 35; ++step) model->setSidePanelPosition(0.3 + step / 100.0);
    // Repeats a value that is already set; the panel is told each time, which makes 36 + 5 = 41
    // calls. Ending on the literal 0.65 also lets the stored number be compared exactly, without
    // rounding from the steps.
    for (int step = 0; step < 5; ++step) model->setSidePanelPosition(0.65);
    EXPECT_EQ(sidePanelCalls, 41) << "the panel follows every step";
    ASSERT_TRUE(counted.waitForOne());
    // Forces out anything still pending after the first write. If the drag had left a second write
    // behind, the count below would be 2.
    rig.settings->flush();
    ASSERT_EQ(counted.count(), 1u);
    EXPECT_EQ(nlohmann::json::parse(counted.writes[0].text)["dockPosition"], 0.65);
    EXPECT_NE(counted.writes[0].thread, std::this_thread::get_id()) << "written on the GUI thread";
}

TEST(AppModelSettings, SidePanelSettingsCallTheShellOnEveryAssignment) {
    ModelRig rig;
    auto model = rig.model();
    int sidePanelCalls = 0;
    model->onSidePanelChange = [&] { ++sidePanelCalls; };
    // The first five assignments repeat the defaults of a fresh user, so the calls counted below
    // cannot come from changed values.
    model->setSidePanelEnabled(false);
    model->setSidePanelEdge(SidePanelEdge::right);
    model->setSidePanelMode(SidePanelMode::minimal);
    model->setSidePanelPosition(0.3);
    model->setSidePanelScreen(std::nullopt);
    model->setSidePanelPinned(true); // not a placement setting
    EXPECT_EQ(sidePanelCalls, 5);
}

// Side-panel settings changed for a while (as the screenshot tour does) go back exactly as the
// file held them: a key that was absent is taken out again, a value the model reads leniently
// or not at all stays as written, and the model and the panel follow.
TEST(AppModelSettings, KeptSidePanelSettingsGoBackExactlyAsTheFileHeldThem) {
    // The planted text is both the file the model starts on and the exact content expected at the
    // end.
    struct Case {
        const char* name;
        const char* planted;
    };
    // The first file holds a key that has nothing to do with the panel and must come through
    // untouched. The third holds values the model reads loosely or replaces by defaults: putting
    // back what the model understood, not what was written, would turn "yes" into true and lose
    // "Expanded".
    const Case cases[] = {
        {"none stored", R"({"freeGB": 0})"},
        {"closed, last open minimal, on the main screen",
         R"({"dockEnabled": false, "dockMode": "hidden", "lastOpenDockMode": "minimal", "dockEdge": "left",
             "dockPosition": 0.75})"},
        {"read leniently or not at all",
         R"({"dockPinned": "yes", "dockScreen": 0, "dockMode": "Expanded", "dockPosition": "0.9"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.dir.write(".config/Tarrow/settings.json", c.planted);
        auto model = rig.model();
        // Has to be taken before the first setter below, since each setter writes its key into the
        // file.
        const Settings::Kept kept = model->keepSidePanelSettings();
        model->setSidePanelEnabled(true);
        model->setSidePanelScreen(2);
        // Ends on expanded, which also makes expanded the last open mode. None of the three files
        // reads as expanded, so putting the settings back always has a mode to change.
        for (SidePanelMode mode : {SidePanelMode::hidden, SidePanelMode::minimal, SidePanelMode::expanded})
            model->setSidePanelMode(mode);
        model->setSidePanelPinned(true);
        model->setSidePanelEdge(SidePanelEdge::right);
        model->setSidePanelPosition(0.1);
        // Writes a 0 for the screen, a key the first two files do not have. It has to be removed
        // again and not just reset.
        model->setSidePanelScreen(std::nullopt);
        int sidePanelCalls = 0;
        // Connected only now, so the count covers the calls made while putting back and not those
        // of the setters above.
        model->onSidePanelChange = [&] { ++sidePanelCalls; };
        QSignalSpy modeChanged(model.get(), &AppModel::sidePanelModeChanged);

        model->putBackSettings(kept);
        // Compares the whole file, which catches keys left behind as well as wrong values. It also
        // flushes, and the fresh model below depends on that.
        EXPECT_EQ(storedFile(rig), nlohmann::json::parse(c.planted));
        // One signal for the whole way back, from expanded to the mode the file gives: minimal for
        // the first and third case, hidden for the second.
        EXPECT_EQ(modeChanged.count(), 1);
        EXPECT_GT(sidePanelCalls, 0) << "the panel is placed anew";
        // The model holds what a start on the file reads.
        ModelRig next;
        // A model started on the restored file is the measure here, so the check needs no expected
        // values for each case and also covers those read as defaults.
        next.settings = std::make_shared<Settings>(rig.settingsFile());
        auto fresh = next.model();
        EXPECT_EQ(model->sidePanelEnabled(), fresh->sidePanelEnabled());
        EXPECT_EQ(model->sidePanelMode(), fresh->sidePanelMode());
        EXPECT_EQ(model->lastOpenSidePanelMode(), fresh->lastOpenSidePanelMode());
        EXPECT_EQ(model->sidePanelEdge(), fresh->sidePanelEdge());
        EXPECT_EQ(model->sidePanelPosition(), fresh->sidePanelPosition());
        EXPECT_EQ(model->sidePanelPinned(), fresh->sidePanelPinned());
        EXPECT_EQ(model->sidePanelScreen(), fresh->sidePanelScreen());
    }
}

TEST(AppModelFields, SignalOnlyOnARealChangeExceptForTypesWithoutEquality) {
    ModelRig rig;
    auto model = rig.model();
    QSignalSpy section(model.get(), &AppModel::sectionChanged);
    // Activity is the section a fresh model starts in, so this is no change; of the two
    // assignments of usage only the first counts.
    model->setSection(AppSection::activity);
    model->setSection(AppSection::usage);
    model->setSection(AppSection::usage);
    EXPECT_EQ(section.count(), 1);

    QSignalSpy plan(model.get(), &AppModel::planChanged);
    Plan reading;
    reading.at = Instant{100};
    model->setPlan(reading);
    model->setPlan(reading);
    reading.note = "changed";
    model->setPlan(reading);
    model->setPlan(std::nullopt);
    model->setPlan(std::nullopt);
    // The three are the first reading, the one with a changed note, and the step to no plan. The
    // repeats are equal and stay silent.
    EXPECT_EQ(plan.count(), 3);

    QSignalSpy activity(model.get(), &AppModel::activityChanged);
    model->setActivity(ActivitySnapshot::empty());
    model->setActivity(ActivitySnapshot::empty());
    // Two equal snapshots still signal twice, so listeners must not take this signal as proof that
    // something changed.
    EXPECT_EQ(activity.count(), 2);

    QSignalSpy records(model.get(), &AppModel::sessionRecordsChanged);
    SessionRecord record;
    record.id = "a";
    model->setSessionRecords({record});
    model->setSessionRecords({record});
    record.title = "renamed";
    model->setSessionRecords({record});
    // Records are compared by content: the same list again is silent, a new title is not.
    EXPECT_EQ(records.count(), 2);
}

TEST(AppModelFields, EnumerationsRoundTripTheirStoredNames) {
    // Takes a value to its stored name and back. The result of `enumNamed` is tested as well as
    // the value, because `read` starts at the type's zero value and would equal that enumerator
    // even if the name had not been found.
    auto roundTrips = [](auto value) {
        auto read = decltype(value){};
        return StoredJson::enumNamed(StoredJson::nameOf(value), read) && read == value;
    };
    // Walks the name tables themselves, so an entry added there is covered without a change here.
    for (auto [section, name] : StoredJson::EnumNames<AppSection>::names) EXPECT_TRUE(roundTrips(section)) << name;
    for (auto [mode, name] : StoredJson::EnumNames<SidePanelMode>::names) EXPECT_TRUE(roundTrips(mode)) << name;
    EXPECT_EQ(StoredJson::EnumNames<AppSection>::names.back().first, AppSection::codexUsage);
    EXPECT_EQ(StoredJson::nameOf(AppSection::codexSessions), "codexSessions");
    auto range = ChartRange::live;
    // Names are matched in full and with their case, and an unknown one is reported by the return
    // value.
    EXPECT_FALSE(StoredJson::enumNamed("Week", range));
    EXPECT_EQ(ChartRanges::span(ChartRange::day), 86400);
    EXPECT_EQ(ChartRanges::title(ChartRange::week), "7 d");
    EXPECT_EQ(appearanceTitle(AppAppearance::automatic), "Automatic");
}

TEST(AppModelFields, CodexIsOnUnderTheDemoOrWhenOptedInAndPresent) {
    ModelRig rig;
    auto model = rig.model();
    EXPECT_FALSE(model->codexEnabled());
    model->setCodexBeta(true);
    EXPECT_FALSE(model->codexEnabled()) << "Codex is not present";
    // The model does not see this by itself; it learns of it from `refreshSetupStatus`.
    rig.monitor->installed = true;
    model->refreshSetupStatus();
    EXPECT_TRUE(model->codexEnabled());
    // The monitor has to be told as well, not only the model's own value changed.
    EXPECT_TRUE(rig.monitor->codexOn);

    ModelRig demoRig;
    demoRig.dir.write(".config/Tarrow/settings.json", R"({"codexBeta": false})");
    // `true` builds the model for the demo, which wins over the stored opt-out.
    auto demo = demoRig.model(true);
    EXPECT_TRUE(demo->codexEnabled());
}

// The derived value has its own change signal, sent exactly when the value moves, whichever of
// the setters it follows moved it.
TEST(AppModelFields, CodexEnabledChangedFiresExactlyWhenTheValueChanges) {
    ModelRig rig;
    auto model = rig.model();
    QSignalSpy changed(model.get(), &AppModel::codexEnabledChanged);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool enabled;
        // Counted from the start of the table and not per step, so a signal too many shows in each
        // later step as well.
        int emitted; // in all, so far
    };
    // Codex is on only with both the opt-in and its presence, so moving one while the other is
    // missing must stay silent. The steps build on each other and cannot be reordered. The last
    // one goes on and off again within a single step: the value ends as it began, yet two signals
    // bring the total from 4 to 6.
    const Step steps[] = {
        {"opted in while Codex is absent", [&] { model->setCodexBeta(true); }, false, 0},
        {"Codex appears", [&] { model->setCodexAvailable(true); }, true, 1},
        {"both set again to what they are",
         [&] {
             model->setCodexAvailable(true);
             model->setCodexBeta(true);
         },
         true, 1},
        {"opted out", [&] { model->setCodexBeta(false); }, false, 2},
        {"Codex goes while opted out", [&] { model->setCodexAvailable(false); }, false, 2},
        {"opted in again while Codex is absent", [&] { model->setCodexBeta(true); }, false, 2},
        {"Codex comes back", [&] { model->setCodexAvailable(true); }, true, 3},
        {"Codex goes while opted in", [&] { model->setCodexAvailable(false); }, false, 4},
        {"Codex back, the choice cleared",
         [&] {
             model->setCodexAvailable(true);
             model->setCodexBeta(std::nullopt);
         },
         false, 6},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(model->codexEnabled(), step.enabled) << step.what;
        EXPECT_EQ(changed.size(), step.emitted) << step.what;
    }

    // Under the demo it is on whatever the setters do: nothing to announce.
    ModelRig demoRig;
    auto demo = demoRig.model(true);
    QSignalSpy demoChanged(demo.get(), &AppModel::codexEnabledChanged);
    demo->setCodexBeta(false);
    demo->setCodexAvailable(true);
    demo->setCodexAvailable(false);
    EXPECT_TRUE(demo->codexEnabled());
    EXPECT_EQ(demoChanged.size(), 0);
}

namespace {

ToolEvent codexCall(const char* id, const char* session, double start) {
    ToolEvent e;
    e.id = id;
    e.sessionId = session;
    e.start = Instant{start};
    return e;
}

std::vector<std::string> idsOf(const std::vector<ToolEvent>& events) {
    std::vector<std::string> ids;
    for (const auto& e : events) ids.push_back(e.id);
    return ids;
}

} // namespace

TEST(AppModelFields, CodexTimelineKeepsSourceOrderForEqualStarts) {
    ModelRig rig;
    // "first" and "second" both start at 10 and must keep the order in which the monitor gave
    // them, which takes a sort that is stable. "late" is listed first to show that sorting
    // happens, and "other" belongs to another session and must be left out.
    rig.monitor->commands = {codexCall("late", "s", 30), codexCall("first", "s", 10), codexCall("other", "x", 5),
                             codexCall("second", "s", 10)};
    auto model = rig.model();
    model->setSelectedCodexSession("s");
    settle([&] { return !model->codexTimeline().empty(); });
    EXPECT_EQ(idsOf(model->codexTimeline()), (std::vector<std::string>{"first", "second", "late"}));

    // Takes the place of the monitor's calls at once, with nothing to wait for: the three calls
    // shown before are gone, not added to.
    model->setDemoCodexCommands(std::vector<ToolEvent>{codexCall("demo", "s", 1)});
    ASSERT_EQ(model->codexTimeline().size(), 1u);
    EXPECT_EQ(model->codexTimeline()[0].id, "demo");
}

// The selected Codex session's calls are a field the loops fill: emptied at once on a new
// selection, read again after each activity poll while the Codex Sessions screen is shown,
// and a read for a session no longer selected is dropped.
TEST(AppModelFields, CodexTimelineFollowsTheSelectionAndThePolls) {
    ModelRig rig;
    CodexSession a, b;
    a.id = "a";
    b.id = "b";
    rig.monitor->codexList = {a, b};
    rig.monitor->commands = {codexCall("a1", "a", 10), codexCall("b1", "b", 20)};
    rig.monitor->installed = true;
    auto model = rig.model();
    model->setCodexBeta(true);
    model->refreshSetupStatus();
    // Guards the rest of the test, which relies on Codex being on for the monitor.
    ASSERT_TRUE(rig.monitor->codexOn);
    // Every timeline shown, with the session selected when it was.
    std::vector<std::pair<std::string, std::vector<std::string>>> shown;
    // Records each change as it is signalled, so a wrong list that is visible for a moment only is
    // caught too; looking at the end state would miss it.
    QObject::connect(model.get(), &AppModel::codexTimelineChanged, [&] {
        shown.emplace_back(model->selectedCodexSession().value_or(""), idsOf(model->codexTimeline()));
    });
    model->setSelectedCodexSession("a");
    settle([&] { return idsOf(model->codexTimeline()) == std::vector<std::string>{"a1"}; });

    // "b" is chosen and at once "a" again: b's read comes back while "a" is selected.
    model->setSelectedCodexSession("b");
    // The calls of "a" must not stand under "b" while its read is still on the way.
    EXPECT_TRUE(model->codexTimeline().empty());
    model->setSelectedCodexSession("a");
    // First the reads finish on their executors, then the event loop hands over their results.
    // Both are needed, in this order, before one can say that the late read of "b" was dropped.
    model->waitForExecutorsForTests();
    QCoreApplication::processEvents();
    EXPECT_EQ(idsOf(model->codexTimeline()), std::vector<std::string>{"a1"});
    // The call "b1" may appear only in a list shown while "b" was selected.
    for (const auto& [selected, ids] : shown)
        EXPECT_TRUE(selected == "b" || std::find(ids.begin(), ids.end(), "b1") == ids.end()) << selected;

    // A new call of the selected session: not looked for while another screen is shown, read
    // on coming to the Codex Sessions screen and after each poll while it is there.
    {
        std::lock_guard guard(rig.monitor->lock);
        rig.monitor->commands.push_back(codexCall("a2", "a", 30));
    }
    const int polls = rig.monitor->activityCalls;
    model->refreshActivity(true);
    // Waits until the poll has really reached the monitor; otherwise the check below could pass
    // only because nothing had happened yet.
    settle([&] { return rig.monitor->activityCalls > polls; });
    drain(*model);
    EXPECT_EQ(idsOf(model->codexTimeline()), std::vector<std::string>{"a1"});
    // Coming to the screen is enough to start a read, without another poll.
    model->setSection(AppSection::codexSessions);
    settle([&] { return idsOf(model->codexTimeline()) == std::vector<std::string>{"a1", "a2"}; });
    {
        std::lock_guard guard(rig.monitor->lock);
        rig.monitor->commands.push_back(codexCall("a3", "a", 40));
    }
    model->refreshActivity(true);
    settle([&] { return idsOf(model->codexTimeline()) == std::vector<std::string>{"a1", "a2", "a3"}; });
    EXPECT_EQ(model->selectedCodexSession(), "a");
}

TEST(AppModelFields, IsCodexLooksAtTheSnapshotTitlesAndSessions) {
    ModelRig rig;
    auto model = rig.model();
    ActivitySnapshot snapshot;
    // Each of the three ids is known to one source only, so losing any of the three lookups fails
    // one of the checks below.
    snapshot.codexSessionIDs = {"from-snapshot"};
    model->setActivity(snapshot);
    model->setCodexTitles({{"titled", "A title"}});
    CodexSession session;
    session.id = "listed";
    model->setCodexSessions({session});
    EXPECT_TRUE(model->isCodex("from-snapshot"));
    EXPECT_TRUE(model->isCodex("titled"));
    EXPECT_TRUE(model->isCodex("listed"));
    EXPECT_FALSE(model->isCodex("claude-session"));
}

TEST(AppModelFields, ThePlanOfTheLastRunShowsUntilAFreshOneComes) {
    ModelRig rig;
    Plan last;
    last.source = Plan::Source::app;
    last.windows = {PlanWindow{"seven_day", "Weekly", 42, Instant{1'800'100'000}}};
    last.at = Instant{1'799'999'000};
    // Uses the plan's own JSON form, so this also shows that source, windows, reset and time
    // survive being written and read back.
    rig.dir.write(".local/share/Tarrow/last-plan.json", last.json());
    EXPECT_EQ(rig.model()->plan(), last);

    // Text that cannot be read as a plan, be it no JSON or a field of the wrong type, has to leave
    // the model without a plan and must not keep it from starting.
    for (std::string_view damaged : {"", "{\"windows\": 3}", "not json"}) {
        ModelRig other;
        other.dir.write(".local/share/Tarrow/last-plan.json", damaged);
        EXPECT_EQ(other.model()->plan(), std::nullopt) << damaged;
    }
}

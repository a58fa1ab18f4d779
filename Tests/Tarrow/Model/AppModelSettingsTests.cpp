#include "FakeMonitor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

nlohmann::json storedFile(const ModelRig& rig) {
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
    EXPECT_TRUE(model->showInDock());
    EXPECT_EQ(model->appearance(), AppAppearance::automatic);
    EXPECT_FALSE(model->setupDismissed());
    EXPECT_EQ(model->codexBeta(), std::nullopt);
    EXPECT_FALSE(model->dockEnabled());
    EXPECT_EQ(model->dockEdge(), DockEdge::right);
    EXPECT_EQ(model->dockMode(), DockMode::minimal);
    EXPECT_EQ(model->dockPosition(), 0.3);
    EXPECT_FALSE(model->dockPinned());
    EXPECT_EQ(model->dockScreen(), std::nullopt);
    EXPECT_EQ(model->lastOpenDockMode(), DockMode::minimal);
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
    EXPECT_FALSE(model->showInDock());
    EXPECT_EQ(model->appearance(), AppAppearance::dark);
    EXPECT_TRUE(model->setupDismissed());
    EXPECT_EQ(model->codexBeta(), false);
    EXPECT_TRUE(model->dockEnabled());
    EXPECT_EQ(model->dockEdge(), DockEdge::left);
    EXPECT_EQ(model->dockMode(), DockMode::expanded);
    EXPECT_EQ(model->dockPosition(), 0.8);
    EXPECT_TRUE(model->dockPinned());
    EXPECT_EQ(model->dockScreen(), 2);
    EXPECT_EQ(model->lastOpenDockMode(), DockMode::expanded);
    EXPECT_EQ(model->collapsedGroups(), (std::set<std::string>{"a", "b"}));
}

TEST(AppModelSettings, ValuesOfAnotherTypeOrUnknownTextReadAsTheDefault) {
    struct Case {
        const char* json;
        std::function<bool(const AppModel&)> holds;
    };
    const Case cases[] = {
        {R"({"refreshSeconds": "2"})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"refreshSeconds": "0.5"})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"refreshSeconds": true})", [](const AppModel& m) { return m.refreshSeconds() == 2.0; }},
        {R"({"usageRefreshSeconds": null})", [](const AppModel& m) { return m.usageRefreshSeconds() == 60.0; }},
        {R"({"notifyLimits": 0})", [](const AppModel& m) { return m.notifyLimits(); }},
        {R"({"showInDock": "no"})", [](const AppModel& m) { return m.showInDock(); }},
        {R"({"appearance": "Dark"})", [](const AppModel& m) { return m.appearance() == AppAppearance::automatic; }},
        {R"({"appearance": 1})", [](const AppModel& m) { return m.appearance() == AppAppearance::automatic; }},
        {R"({"dockEdge": "Left"})", [](const AppModel& m) { return m.dockEdge() == DockEdge::right; }},
        {R"({"dockMode": ""})", [](const AppModel& m) { return m.dockMode() == DockMode::minimal; }},
        {R"({"dockMode": "Hidden"})", [](const AppModel& m) { return m.dockMode() == DockMode::minimal; }},
        {R"({"dockMode": "hidden"})", [](const AppModel& m) { return m.dockMode() == DockMode::hidden; }},
        {R"({"dockScreen": 0})", [](const AppModel& m) { return !m.dockScreen(); }},
        {R"({"dockScreen": 1.5})", [](const AppModel& m) { return !m.dockScreen(); }},
        {R"({"dockScreen": "3"})", [](const AppModel& m) { return !m.dockScreen(); }},
        {R"({"dockScreen": 3.0})", [](const AppModel& m) { return m.dockScreen() == 3; }},
        {R"({"codexBeta": 1})", [](const AppModel& m) { return !m.codexBeta(); }},
        {R"({"dockPosition": "0.9"})", [](const AppModel& m) { return m.dockPosition() == 0.3; }},
        {R"({"usageSettings": {"workDays": 6}})",
         [](const AppModel& m) { return m.usageSettings() == UsageSettings{}; }},
        {R"({"usageSettings": "x"})", [](const AppModel& m) { return m.usageSettings() == UsageSettings{}; }},
        {R"({"collapsedGroups": "a"})", [](const AppModel& m) { return m.collapsedGroups().empty(); }},
        // The lenient yes/no read of the three plain switches.
        {R"({"isPaused": 1})", [](const AppModel& m) { return m.isPaused(); }},
        {R"({"isPaused": "YES"})", [](const AppModel& m) { return m.isPaused(); }},
        {R"({"setupDismissed": "no"})", [](const AppModel& m) { return !m.setupDismissed(); }},
        {R"({"dockPinned": 0})", [](const AppModel& m) { return !m.dockPinned(); }},
    };
    for (const auto& c : cases) {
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
    model->setIsPaused(false);
    EXPECT_EQ(paused.count(), 0);
    EXPECT_EQ(storedFile(rig)["isPaused"], false) << "written although unchanged";
    model->setIsPaused(true);
    model->setIsPaused(true);
    EXPECT_EQ(paused.count(), 1);

    model->setDockMode(DockMode::expanded);
    EXPECT_EQ(storedFile(rig)["dockMode"], "expanded");
    EXPECT_EQ(storedFile(rig)["lastOpenDockMode"], "expanded");
    model->setDockMode(DockMode::hidden);
    EXPECT_EQ(storedFile(rig)["dockMode"], "hidden");
    EXPECT_EQ(storedFile(rig)["lastOpenDockMode"], "expanded");
    EXPECT_EQ(model->lastOpenDockMode(), DockMode::expanded);

    model->setDockScreen(std::nullopt);
    EXPECT_EQ(storedFile(rig)["dockScreen"], 0);
    model->setDockScreen(4);
    EXPECT_EQ(storedFile(rig)["dockScreen"], 4);

    model->setAppearance(AppAppearance::light);
    EXPECT_EQ(storedFile(rig)["appearance"], "light");
    model->setUsageSettings(UsageSettings{4, 60.0, 70.0, 6});
    EXPECT_EQ(storedFile(rig)["usageSettings"]["workDays"], 4);

    model->setCodexBeta(true);
    EXPECT_EQ(storedFile(rig)["codexBeta"], true);
    model->setCodexBeta(std::nullopt);
    EXPECT_FALSE(storedFile(rig).contains("codexBeta"));

    // Read back by the next run.
    auto next = ModelRig{};
    next.settings = std::make_shared<Settings>(rig.settingsFile());
    auto again = next.model();
    EXPECT_TRUE(again->isPaused());
    EXPECT_EQ(again->dockMode(), DockMode::hidden);
    EXPECT_EQ(again->lastOpenDockMode(), DockMode::expanded);
    EXPECT_EQ(again->dockScreen(), 4);
    EXPECT_EQ(again->usageSettings(), (UsageSettings{4, 60.0, 70.0, 6}));
}

TEST(AppModelSettings, SidePanelSettingsCallTheShellOnEveryAssignment) {
    ModelRig rig;
    auto model = rig.model();
    int dockCalls = 0;
    model->onDockChange = [&] { ++dockCalls; };
    model->setDockEnabled(false);
    model->setDockEdge(DockEdge::right);
    model->setDockMode(DockMode::minimal);
    model->setDockPosition(0.3);
    model->setDockScreen(std::nullopt);
    model->setDockPinned(true); // not a placement setting
    EXPECT_EQ(dockCalls, 5);
}

TEST(AppModelFields, SignalOnlyOnARealChangeExceptForTypesWithoutEquality) {
    ModelRig rig;
    auto model = rig.model();
    QSignalSpy section(model.get(), &AppModel::sectionChanged);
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
    EXPECT_EQ(plan.count(), 3);

    QSignalSpy activity(model.get(), &AppModel::activityChanged);
    model->setActivity(ActivitySnapshot::empty());
    model->setActivity(ActivitySnapshot::empty());
    EXPECT_EQ(activity.count(), 2);

    QSignalSpy records(model.get(), &AppModel::sessionRecordsChanged);
    SessionRecord record;
    record.id = "a";
    model->setSessionRecords({record});
    model->setSessionRecords({record});
    record.title = "renamed";
    model->setSessionRecords({record});
    EXPECT_EQ(records.count(), 2);
}

TEST(AppModelFields, EnumerationsRoundTripTheirStoredNames) {
    auto roundTrips = [](auto value) {
        auto read = decltype(value){};
        return StoredJson::enumNamed(StoredJson::nameOf(value), read) && read == value;
    };
    for (auto [section, name] : StoredJson::EnumNames<AppSection>::names) EXPECT_TRUE(roundTrips(section)) << name;
    for (auto [mode, name] : StoredJson::EnumNames<DockMode>::names) EXPECT_TRUE(roundTrips(mode)) << name;
    EXPECT_EQ(StoredJson::EnumNames<AppSection>::names.back().first, AppSection::codexUsage);
    EXPECT_EQ(StoredJson::nameOf(AppSection::codexSessions), "codexSessions");
    auto range = ChartRange::live;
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
    rig.monitor->installed = true;
    model->refreshSetupStatus();
    EXPECT_TRUE(model->codexEnabled());
    EXPECT_TRUE(rig.monitor->codexOn);

    ModelRig demoRig;
    demoRig.dir.write(".config/Tarrow/settings.json", R"({"codexBeta": false})");
    auto demo = demoRig.model(true);
    EXPECT_TRUE(demo->codexEnabled());
}

TEST(AppModelFields, CodexEventsKeepSourceOrderForEqualStarts) {
    ModelRig rig;
    auto event = [](const char* id, const char* session, double start) {
        ToolEvent e;
        e.id = id;
        e.sessionId = session;
        e.start = Instant{start};
        return e;
    };
    rig.monitor->commands = {event("late", "s", 30), event("first", "s", 10), event("other", "x", 5),
                             event("second", "s", 10)};
    auto model = rig.model();
    std::vector<std::string> ids;
    for (const auto& e : model->codexEvents("s")) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"first", "second", "late"}));

    model->setDemoCodexCommands(std::vector<ToolEvent>{event("demo", "s", 1)});
    ASSERT_EQ(model->codexEvents("s").size(), 1u);
    EXPECT_EQ(model->codexEvents("s")[0].id, "demo");
}

TEST(AppModelFields, IsCodexLooksAtTheSnapshotTitlesAndSessions) {
    ModelRig rig;
    auto model = rig.model();
    ActivitySnapshot snapshot;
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
    rig.dir.write(".local/share/Tarrow/last-plan.json", last.json());
    EXPECT_EQ(rig.model()->plan(), last);

    for (std::string_view damaged : {"", "{\"windows\": 3}", "not json"}) {
        ModelRig other;
        other.dir.write(".local/share/Tarrow/last-plan.json", damaged);
        EXPECT_EQ(other.model()->plan(), std::nullopt) << damaged;
    }
}

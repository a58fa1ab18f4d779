/*
 * Checks how the app model picks, shows, saves and reloads plan readings, sidebar lists and Codex
 * figures. A rig supplies the clock, a monitor whose answers the test sets, and a support folder
 * for the saved files. Input reaches the model either through setters or through u.state, which a
 * refresh reads as the connector's state. Results are then compared both in the model and in the
 * JSON files. Saved files have to be in the folder before make(), because that is when the model
 * loads them, and a second make() on the same rig plays the part of a restart.
 */
#include "UsageRig.h"

#include "Usage/PlanReadings.h"

#include <gtest/gtest.h>

namespace {

// Seconds from the 1970 epoch to the start of 2001 in UTC. The saved files count from 2001, so an
// instant of 978,307,260 is expected there as 60.
constexpr double since2001 = 978'307'200;

// Builds a reading whose weekly window resets one day after it was taken and whose five-hour
// figure is fixed at 1. Tests that write such a reading as JSON by hand have to repeat these
// values for the two to compare equal.
PlanReading kept(Instant at, double week = 5) { return PlanReading{at, week, at + 86400, 1}; }

} // namespace

// With readings kept, a candidate is taken if it is newer than the shown plan, or of the same
// moment but different; an older or identical one is dropped. With no plan shown or no readings
// kept, age and equality stop mattering. Adoption is checked twice, by the plan shown and by
// whether last-plan.json was written.
TEST(AppModelUsage, PlanAdoptionRules) {
    struct Case {
        const char* what;
        std::optional<double> shownAge; // seconds before the clock; none: no plan shown
        double candidateAge;
        bool readingsKept;
        bool sameAsShown;
        bool adopted;
    };
    const Case cases[] = {
        {"nothing shown yet", std::nullopt, 60, false, false, true},
        {"a newer reading", 600, 60, true, false, true},
        {"another reading of the same moment", 600, 600, true, false, true},
        {"an older reading while readings are kept", 60, 600, true, false, false},
        {"an older reading with no reading kept", 60, 600, false, false, true},
        {"the same reading while readings are kept", 60, 60, true, true, false},
        {"the same reading with no reading kept", 60, 60, false, true, true},
    };
    for (const Case& c : cases) {
        UsageRig u;
        u.make();
        std::optional<Plan> shown;
        if (c.shownAge) shown = planReading(u.rig.clock - *c.shownAge, 40);
        // The figures 40 and 70 keep the two plans unequal even when their ages match, as in the
        // 600/600 row. Rows with sameAsShown must give a shownAge, since the shown plan is
        // dereferenced here.
        Plan candidate = c.sameAsShown ? *shown : planReading(u.rig.clock - c.candidateAge, 70);
        u.model->setPlan(shown);
        if (c.readingsKept) u.model->setSnapshots({kept(u.rig.clock - 30)});
        u.state = ConnectorState{};
        u.state->appPlan = candidate;

        u.refresh();
        EXPECT_EQ(u.model->plan(), c.adopted ? std::optional(candidate) : shown) << c.what;
        auto saved = Files::read(u.supportFile("last-plan.json"));
        // The setPlan() call above leaves no file behind, so a file found here can only come from
        // the refresh adopting the candidate.
        EXPECT_EQ(saved.has_value(), c.adopted) << c.what << ": written only when adopted";
        if (saved) {
            EXPECT_EQ(Plan::fromJsonText(*saved), candidate) << c.what;
        }
    }
}

// u.state is left unset, so the refresh clears the connector state given here but leaves the plan
// alone. The reading made from that plan is dated at the refresh, not at the plan's own time a
// minute earlier.
TEST(AppModelUsage, WithoutAConnectorFileThePlanStaysAndItsReadingsAreStillKept) {
    UsageRig u;
    u.make();
    Plan shown = planReading(u.rig.clock - 60, 30, 44);
    u.model->setPlan(shown);
    u.model->setConnector(ConnectorState{});

    u.refresh();
    EXPECT_FALSE(u.model->connector());
    EXPECT_EQ(u.model->plan(), shown);
    ASSERT_EQ(u.model->snapshots().size(), 1u);
    EXPECT_EQ(u.model->snapshots()[0].at, u.rig.clock);
    EXPECT_EQ(u.model->snapshots()[0].weeklyPercent, 44);
    EXPECT_EQ(u.model->snapshots()[0].fiveHourPercent, 30);
}

// The plan arrives in the same refresh that asks for the summary, so the windows must come from
// the candidate and not from what was shown before, which here is nothing.
TEST(AppModelUsage, TheTokenSummaryIsTakenOverTheCandidatesWindows) {
    UsageRig u;
    std::optional<Instant> week, session;
    u.rig.monitor->summary = [&](Instant now, std::optional<Instant> weekSince, std::optional<Instant> sessionSince) {
        week = weekSince;
        session = sessionSince;
        Aggregate agg;
        agg.generatedAt = now;
        return agg;
    };
    u.make();
    u.refresh();
    EXPECT_EQ(week, std::nullopt) << "no plan: the last seven days";
    EXPECT_EQ(session, std::nullopt);

    Plan plan = planReading(u.rig.clock - 60, 30);
    u.state = ConnectorState{};
    u.state->appPlan = plan;
    u.refresh();
    // A window starts at its reset less its length: seven days for the week, 18000 seconds for the
    // five hours. One that resets an hour from now therefore began four hours ago.
    EXPECT_EQ(week, *plan.week()->resetsAt - 7 * 86400);
    EXPECT_EQ(session, *plan.fiveHour()->resetsAt - 18000);
}

TEST(AppModelUsage, ASecondRefreshWhileOneRunsIsDropped) {
    UsageRig u;
    u.make();
    // Starts a round without waiting for it, so the next call meets one still running. Draining
    // before the count lets a wrongly queued second round show up. The expected 1 also relies on
    // make() asking for no usage itself.
    u.model->refreshUsage();
    u.refresh();
    drain(*u.model);
    EXPECT_EQ(u.rig.monitor->usageCalls, 1);
}

TEST(AppModelUsage, TheSavedSidebarFillsWhatTheFileDidNotReadAndIsNotWrittenAgain) {
    UsageRig u;
    SidebarSession row;
    row.sessionId = "desk-1";
    row.title = "Fix the build";
    SavedSidebar saved{std::vector<SidebarSession>{row}, std::vector<std::string>{"Work"}};
    u.rig.dir.write(".local/share/Tarrow/last-sidebar.json", saved.json());
    // The model now holds the saved list in memory. Removing the file afterwards means that, if it
    // exists again later, a refresh has written it.
    u.make();
    ::unlink(u.supportFile("last-sidebar.json").c_str());

    // Neither sidebarRead nor groupsRead is set, so the empty lists in this state count as not
    // read and the saved ones take their place.
    u.state = ConnectorState{};
    u.refresh();
    ASSERT_TRUE(u.model->connector());
    EXPECT_EQ(u.model->connector()->sidebar, *saved.sidebar);
    EXPECT_EQ(u.model->connector()->groupOrder, *saved.groupOrder);
    EXPECT_FALSE(Files::exists(u.supportFile("last-sidebar.json"))) << "unchanged: not written";

    // A newly read group order is kept beside the saved list.
    u.state->groupsRead = true;
    // Only the group order is marked as read, so the saved entry must combine the new order with
    // the old sidebar rows.
    u.state->groupOrder = {"Home", "Work"};
    u.refresh();
    SavedSidebar next{saved.sidebar, std::vector<std::string>{"Home", "Work"}};
    EXPECT_EQ(u.model->lastSidebar(), next);
    EXPECT_EQ(SavedSidebar::fromJsonText(Files::read(u.supportFile("last-sidebar.json")).value_or("")), next);
}

// The monitor goes on holding its Codex plan and readings after the switch goes off, so the empty
// results show that the model drops its own copies on the next refresh.
TEST(AppModelUsage, CodexReadingsFollowTheSwitch) {
    UsageRig u;
    u.rig.monitor->codexLimits = planReading(u.rig.clock - 60, 12, 34, Plan::Source::session);
    u.rig.monitor->codexReadings = {kept(u.rig.clock - 60)};
    u.make();
    u.rig.monitor->codexOn = true;
    u.refresh();
    EXPECT_EQ(u.model->codexPlan(), u.rig.monitor->codexLimits);
    EXPECT_TRUE(u.model->codexAgg());
    EXPECT_EQ(u.model->codexSnapshots().size(), 1u);

    u.rig.monitor->codexOn = false;
    u.refresh();
    EXPECT_FALSE(u.model->codexPlan());
    EXPECT_FALSE(u.model->codexAgg());
    EXPECT_TRUE(u.model->codexSnapshots().empty());
}

TEST(AppModelUsage, StateFilesWriteInstantsAsSecondsSince2001AndReadBack) {
    UsageRig u;
    u.make();
    Plan plan = planReading(u.rig.clock - 60, 30, 44);
    // Takes the reset from one window so that the file can be checked for leaving the key out,
    // rather than writing null.
    plan.windows[1].resetsAt.reset();
    plan.plan = "Max";
    u.state = ConnectorState{};
    u.state->appPlan = plan;
    SidebarSession row;
    row.sessionId = "desk-1";
    row.title = "Fix the build";
    row.cwd = "/src/app";
    row.lastActivity = u.rig.clock - 30;
    u.state->sidebar = {row};
    // Marks the list as read, so it is saved. The group order is not marked, which is why the
    // sidebar file is expected to have no groupOrder key.
    u.state->sidebarRead = true;
    u.state->history = {kept(u.rig.clock - 600, 20)};
    u.refresh();

    // The "null" fallback still parses, so a missing file shows up as failed comparisons below
    // instead of a parse exception.
    auto planFile = nlohmann::json::parse(Files::read(u.supportFile("last-plan.json")).value_or("null"));
    EXPECT_EQ(planFile["at"], u.rig.clock.seconds - 60 - since2001);
    EXPECT_EQ(planFile["source"], "app");
    EXPECT_EQ(planFile["plan"], "Max");
    // The first window of a plan from planReading() resets one hour after the reading: 60 seconds
    // before the clock, plus 3600.
    EXPECT_EQ(planFile["windows"][0]["resetsAt"], u.rig.clock.seconds - 60 + 3600 - since2001);
    EXPECT_FALSE(planFile["windows"][1].contains("resetsAt")) << "an absent value is left out";
    EXPECT_FALSE(planFile.contains("note"));

    auto sidebarFile = nlohmann::json::parse(Files::read(u.supportFile("last-sidebar.json")).value_or("null"));
    EXPECT_EQ(sidebarFile["sidebar"][0]["lastActivity"], u.rig.clock.seconds - 30 - since2001);
    EXPECT_FALSE(sidebarFile.contains("groupOrder"));

    // Without an index store the readings go to their own file.
    auto readingsFile = nlohmann::json::parse(Files::read(u.supportFile("snapshots.json")).value_or("null"));
    ASSERT_TRUE(readingsFile.is_array());
    // Only the reading from the connector's history is in the file; the plan adopted in the same
    // refresh, with one reset missing, adds none.
    ASSERT_EQ(readingsFile.size(), 1u) << readingsFile.dump();
    EXPECT_EQ(readingsFile[0]["t"], u.rig.clock.seconds - 600 - since2001);
    EXPECT_EQ(readingsFile[0]["wr"], u.rig.clock.seconds - 600 + 86400 - since2001);
    EXPECT_EQ(readingsFile[0]["w"], 20);

    // The next start shows all three as they were.
    auto snapshots = u.model->snapshots();
    auto lastSidebar = u.model->lastSidebar();
    // Starts a new model on the same folder. The lists compared below were copied first, as they
    // have to outlast the model they came from.
    u.make();
    EXPECT_EQ(u.model->plan(), plan);
    EXPECT_EQ(u.model->lastSidebar(), lastSidebar);
    EXPECT_EQ(u.model->snapshots(), snapshots);
}

// Three starts on one folder follow the merge: refused by the store, committed, then nothing to
// do. The model shows the merged readings each time, whether or not the store took them, and the
// file is deleted only after a commit so that a refusal loses nothing.
TEST(AppModelUsage, AReadingsFileIsMergedIntoTheStoreOnceAndKeptWhileTheStoreRefusesIt) {
    UsageRig u;
    const PlanReading inStore = kept(u.rig.clock - 7200, 10);
    const PlanReading inFile = kept(u.rig.clock - 3600, 20);
    u.rig.dir.write(".local/share/Tarrow/snapshots.json",
                    R"([{"t":)" + std::to_string(inFile.at.referenceSeconds()) + R"(,"w":20,"wr":)" +
                        std::to_string(inFile.weeklyReset.referenceSeconds()) + R"(,"f":1}])");
    const auto merged = PlanMath::merge({{inStore}, {inFile}}, u.rig.clock);
    // Both readings must survive the merge, or the later comparisons could not tell a merged list
    // from the store's own.
    ASSERT_EQ(merged.size(), 2u);

    // The store refuses the write: the file stays for the next start.
    u.rig.monitor->store = std::vector<PlanReading>{inStore};
    u.rig.monitor->storeFails = true;
    u.make();
    EXPECT_EQ(u.model->snapshots(), merged);
    EXPECT_TRUE(Files::exists(u.supportFile("snapshots.json")));

    // Now it commits: the file goes, once.
    u.rig.monitor->storeFails = false;
    u.make();
    EXPECT_EQ(u.model->snapshots(), merged);
    EXPECT_EQ(u.rig.monitor->store, merged);
    EXPECT_FALSE(Files::exists(u.supportFile("snapshots.json")));
    // The counter runs across starts, so the next one is compared with this value rather than with
    // zero.
    int writes = u.rig.monitor->storeWrites;
    u.make();
    EXPECT_EQ(u.rig.monitor->storeWrites, writes) << "nothing left to merge";
    EXPECT_EQ(u.model->snapshots(), merged);

    // With the store open, new readings go there and never to the file.
    u.state = ConnectorState{};
    u.state->appPlan = planReading(u.rig.clock - 60, 30, 44);
    u.refresh();
    EXPECT_EQ(u.rig.monitor->store, u.model->snapshots());
    // Two merged readings plus the one from the plan just adopted.
    EXPECT_EQ(u.model->snapshots().size(), 3u);
    EXPECT_FALSE(Files::exists(u.supportFile("snapshots.json")));
}

// The file holds text where the time should be a number. Without a store the model starts with no
// readings, with one it shows just the store's, and in both cases the file stays on disk.
TEST(AppModelUsage, AnUnreadableReadingsFileIsNeitherUsedNorDeleted) {
    for (bool store : {false, true}) {
        UsageRig u;
        u.rig.dir.write(".local/share/Tarrow/snapshots.json", R"([{"t": "soon"}])");
        if (store) u.rig.monitor->store = std::vector<PlanReading>{kept(u.rig.clock - 60)};
        u.make();
        EXPECT_EQ(u.model->snapshots().size(), store ? 1u : 0u);
        EXPECT_TRUE(Files::exists(u.supportFile("snapshots.json")));
    }
}

TEST(AppModelUsage, PlanSourceNotesTellWhereAndHowLongAgo) {
    UsageRig u;
    u.make();
    EXPECT_EQ(u.model->planSourceNote(), "No plan reading yet. Add the companion plugin in Settings.");
    // With the plug-in installed the note says what brings the first reading.
    u.model->setConnectorInstalled(true);
    EXPECT_EQ(u.model->planSourceNote(),
              "No plan reading yet. One arrives with the next reply in a Claude session "
              "started since the plugin was installed.");
    u.model->setConnectorInstalled(false);
    EXPECT_EQ(u.model->codexPlanNote(), "No reading yet");

    struct Case {
        Plan::Source source;
        double age;
        std::optional<std::string> note;
        std::string expected;
    };
    // Ages round down, and minutes begin at two: 119 seconds is still "just now", 120 is "2 min
    // ago", and 10,859 is "3 h ago". A plan without a source shows its note, or a fixed text if it
    // has none, and its age is left out.
    const Case cases[] = {
        {Plan::Source::app, 119, std::nullopt, "From the Claude app · just now"},
        {Plan::Source::app, 120, std::nullopt, "From the Claude app · 2 min ago"},
        {Plan::Source::session, 3 * 3600 + 59, std::nullopt, "From a session’s last reply · 3 h ago"},
        {Plan::Source::none, 5000, "Rate limits are not reported for API keys.",
         "Rate limits are not reported for API keys."},
        {Plan::Source::none, 5000, std::nullopt, "No reading yet"},
    };
    for (const Case& c : cases) {
        Plan plan = planReading(u.rig.clock - c.age, 10, 10, c.source);
        plan.note = c.note;
        u.model->setPlan(plan);
        EXPECT_EQ(u.model->planSourceNote(), c.expected);
    }
    u.model->setCodexPlan(planReading(u.rig.clock - 2 * 86400, 10, 10, Plan::Source::session));
    EXPECT_EQ(u.model->codexPlanNote(), "From Codex’s last reply · 2 d ago");
}

TEST(AppModelUsage, DerivedSessionListsNamesAndCodexWeek) {
    UsageRig u;
    u.rig.monitor->installed = true;
    u.make();
    auto session = [](std::string id, std::string title, SessionInfo::State state) {
        SessionInfo info;
        info.live.sessionId = std::move(id);
        info.title = std::move(title);
        info.state = state;
        return info;
    };
    ActivitySnapshot snapshot;
    snapshot.sessions = {session("a", "Claude A", SessionInfo::State::working),
                         session("b", "Claude B", SessionInfo::State::waiting)};
    snapshot.codexSessions = {session("c", "Codex C", SessionInfo::State::working)};
    // Kept as a function because the figures have to be set twice: the poll started by turning
    // Codex on replaces the first set.
    auto show = [&] {
        u.model->setActivity(snapshot);
        u.model->setSessionRecords(
            {SessionRecord{.id = "a", .title = "Record A"}, SessionRecord{.id = "r", .title = "R"}});
        u.model->setCodexTitles({{"c", "Title C"}, {"t", "T"}});
    };
    show();
    u.model->setCodexPlan(planReading(u.rig.clock, 10, 61, Plan::Source::session));

    EXPECT_EQ(u.model->openSessions().size(), 2u) << "Codex is off";
    // The Codex plan set above has a weekly figure of 61, yet it stays hidden while Codex is off.
    EXPECT_EQ(u.model->codexWeek(), std::nullopt);
    // Turning Codex on polls at once; the test's figures are put back after that poll.
    QSignalSpy polled(u.model.get(), &AppModel::activityChanged);
    u.model->setCodexBeta(true);
    // Without this wait the poll could finish after show() and overwrite the test's figures.
    settle([&] { return polled.count() > 0; });
    show();
    ASSERT_EQ(u.model->openSessions().size(), 3u);
    EXPECT_EQ(u.model->workingSessions().size(), 2u);
    EXPECT_EQ(u.model->waitingSessions().size(), 1u);
    EXPECT_EQ(u.model->codexWeek(), 61);

    // An open session's title wins over a stored one: "a" also has a record and "c" a Codex title,
    // and both are passed over. "r" and "t" have no open session and fall back to those lists,
    // while an unknown id gives no name.
    const std::pair<const char*, std::optional<std::string>> names[] = {
        {"a", "Claude A"}, {"c", "Codex C"}, {"r", "R"}, {"t", "T"}, {"x", std::nullopt}};
    for (const auto& [id, name] : names) EXPECT_EQ(u.model->sessionName(id), name) << id;
}

TEST(AppModelUsage, ToggleGroupFlipsAndStoresTheCollapsedGroups) {
    UsageRig u;
    u.make();
    u.model->toggleGroup("Work");
    EXPECT_EQ(u.model->collapsedGroups(), std::set<std::string>{"Work"});
    EXPECT_EQ(u.storedSettings()["collapsedGroups"], nlohmann::json::array({"Work"}));
    u.model->toggleGroup("Work");
    EXPECT_TRUE(u.model->collapsedGroups().empty());
    // Once the last group is opened the setting is stored as an empty array; a missing key would
    // not compare equal.
    EXPECT_EQ(u.storedSettings()["collapsedGroups"], nlohmann::json::array());
}

TEST(AppModelUsage, UsageSourceTakesEachAssistantsOwnFigures) {
    UsageRig u;
    u.make();
    Plan claude = planReading(u.rig.clock - 60, 10, 20);
    Plan codex = planReading(u.rig.clock - 60, 30, 40, Plan::Source::session);
    u.model->setPlan(claude);
    u.model->setSnapshots({kept(u.rig.clock - 120)});
    u.model->setCodexPlan(codex);

    auto claudeSource = u.model->usageSource(Assistant::claude);
    EXPECT_EQ(claudeSource.plan, claude);
    EXPECT_EQ(claudeSource.snapshots.size(), 1u);
    EXPECT_EQ(claudeSource.days, u.model->days());
    auto codexSource = u.model->usageSource(Assistant::codex);
    EXPECT_EQ(codexSource.assistant, Assistant::codex);
    EXPECT_EQ(codexSource.plan, codex);
    // The model holds one Claude reading at this point, so an empty list shows that it does not
    // leak into the Codex figures.
    EXPECT_TRUE(codexSource.snapshots.empty());
    EXPECT_TRUE(codexSource.groups.empty()) << "no Codex summary yet";
}

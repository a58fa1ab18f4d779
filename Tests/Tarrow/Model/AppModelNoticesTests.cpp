/*
 * Covers notices about plan limits and about leftover resources on two levels. LimitAlerts and
 * LeftoverNotices are called directly to pin keys, titles and bodies. The AppModel tests then run
 * a UsageRig, where a refresh checks the plan in `u.state`, `poll` hands over resources, and
 * `u.posted` collects the title and body of what was announced. What has been told is kept in the
 * settings file under `alertsSent` and `leftoversTold`, so calling `u.make()` again on the same
 * rig stands for a restart that must not repeat itself. Anything a model should find in that file
 * has to be written before `make()`.
 */
#include "UsageRig.h"

#include "Model/LeftoverNotices.h"
#include "Model/LimitAlerts.h"

#include <gtest/gtest.h>

namespace {

using Posted = std::vector<std::pair<std::string, std::string>>;

const std::string closeToLimit = "You’re close to the limit.";
// Holds the amber level in its text, so it fits only settings with amber at 80; the case with
// amber 5 below spells out its own body.
const std::string pastAmber = "Past your amber level of 80%.";

TrackedResource leftover(const std::string& id, const std::string& name) {
    TrackedResource tracked;
    tracked.resource.id = id;
    tracked.resource.name = name;
    tracked.isLeftover = true;
    return tracked;
}

// `count` leftovers "<prefix>0", "<prefix>1", … each named after its id.
std::vector<TrackedResource> leftovers(const std::string& prefix, int count) {
    std::vector<TrackedResource> list;
    for (int i = 0; i < count; ++i) list.push_back(leftover(prefix + std::to_string(i), prefix + std::to_string(i)));
    return list;
}

// Hands a finished poll straight to the model, with no monitor or executor in between, so tests
// can look at `u.posted` on the very next line.
void poll(AppModel& model, std::vector<TrackedResource> resources) {
    AppModel::ActivityPoll next;
    next.snapshot.resources = std::move(resources);
    model.publishActivity(std::move(next));
}

std::set<std::string> told(const UsageRig& u) {
    // With nothing stored yet the entry is not an array and an empty set comes back. As the result
    // is a set, its size counts distinct ids.
    auto stored = u.storedSettings()["leftoversTold"];
    return stored.is_array() ? stored.get<std::set<std::string>>() : std::set<std::string>{};
}

} // namespace

// ---- Limit alerts.

TEST(LimitAlerts, EachLimitHasItsKeyTitleAndBody) {
    // The fraction in fiveReset shows that keys carry whole seconds, cut and not rounded:
    // 1800003600.9 becomes `five:red:1800003600`.
    const Instant fiveReset{1'800'003'600.9}, weekReset{1'800'200'000}, opusReset{1'800'300'000};
    const Instant dayStart{1'799'990'000};
    Plan plan;
    // The model titles come from the text after `model:`, with its case kept, and not from the
    // window's own title. The spend limit stands at 99% and still must give no alert.
    plan.windows = {PlanWindow{"five_hour", "Current session", 92, fiveReset},
                    PlanWindow{"seven_day", "This week", 85, weekReset},
                    PlanWindow{"model:opus", "Weekly · opus", 81, opusReset},
                    PlanWindow{"model:Sonnet", "Weekly · Sonnet", 95, std::nullopt},
                    PlanWindow{"spend_limit", "Extra usage", 99, std::nullopt}};
    // Today's budget is the one limit not read from a window: 30 used of a budget of 20 gives 30 /
    // 20 = 150%. The first entry is not marked as today and must be ignored.
    std::vector<PlanMath::DayUsage> days(2);
    days[1].t = dayStart;
    days[1].isToday = true;
    days[1].pct = 30;
    days[1].budget = 20;
    UsageSettings settings; // amber 80, red 90

    auto candidates = LimitAlerts::candidates(plan, days, settings);
    std::set<std::string> sent;
    auto alerts = LimitAlerts::due(candidates, settings, sent);
    // Order matters in this comparison: session, week, today, then the models as the plan lists
    // them. A limit without a reset time gets 0 as the last part of its key.
    const std::vector<LimitAlerts::Alert> expected = {
        {"five:red:1800003600", "Current session: 92% used", closeToLimit},
        {"week:amber:1800200000", "This week: 85% used", pastAmber},
        {"day:red:1799990000", "Today’s budget: 150% used", closeToLimit},
        {"model:opus:amber:1800300000", "opus this week: 81% used", pastAmber},
        {"model:Sonnet:red:0", "Sonnet this week: 95% used", closeToLimit},
    };
    EXPECT_EQ(alerts, expected);
    EXPECT_EQ(sent.size(), 5u);
    // The first call put its five keys into `sent`, and those alone silence the second call with
    // the same candidates.
    EXPECT_TRUE(LimitAlerts::due(candidates, settings, sent).empty()) << "each once";

    // No windows and no today: only the two fixed limits, without a percent, and nothing due.
    candidates = LimitAlerts::candidates(Plan{}, {}, settings);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].percent, std::nullopt);
    EXPECT_TRUE(LimitAlerts::due(candidates, settings, sent).empty());
}

TEST(LimitAlerts, LevelsStartAtTheirThresholdsAndRedIsTestedFirst) {
    struct Case {
        double percent, amber, red;
        const char* level; // none: no alert
    };
    // Both thresholds are inclusive: 80 is amber and 90 is red. The row with amber 95 above red 90
    // proves the order of the tests, since 92 is below amber and must still come out red.
    const Case cases[] = {
        {79.9, 80, 90, nullptr}, {80, 80, 90, "amber"}, {89.9, 80, 90, "amber"},
        {90, 80, 90, "red"},     {92, 95, 90, "red"},   {9.5, 5, 50, "amber"},
    };
    for (const Case& c : cases) {
        UsageSettings settings;
        settings.amber = c.amber;
        settings.red = c.red;
        std::set<std::string> sent;
        auto alerts =
            LimitAlerts::due({LimitAlerts::Candidate{"week", "This week", c.percent, std::nullopt}}, settings, sent);
        if (!c.level) {
            EXPECT_TRUE(alerts.empty()) << c.percent;
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << c.percent;
        EXPECT_EQ(alerts[0].key, std::string("week:") + c.level + ":0");
    }
    UsageSettings settings;
    settings.amber = 5;
    std::set<std::string> sent;
    // 9.54 is shown as 9.5, while the percentages from 81 up in the other tests appear without a
    // decimal.
    auto alerts =
        LimitAlerts::due({LimitAlerts::Candidate{"five", "Current session", 9.54, std::nullopt}}, settings, sent);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Current session: 9.5% used") << "one decimal below 10";
    EXPECT_EQ(alerts[0].body, "Past your amber level of 5%.");
}

TEST(AppModelNotices, NinetyTwoPercentAgainstRedNinetyPostsOncePerPeriod) {
    UsageRig u;
    u.make();
    Plan plan = planReading(u.rig.clock - 60, 92);
    u.state = ConnectorState{};
    u.state->appPlan = plan;
    u.refresh();
    EXPECT_EQ(u.posted, (Posted{{"Current session: 92% used", closeToLimit}}));
    u.refresh();
    EXPECT_EQ(u.posted.size(), 1u) << "the same period again";

    // A new period: its reset moved.
    plan.at = u.rig.clock;
    // The key ends in the reset time, so moving it by 18000 s (5 hours) makes a new key and the
    // same 92% is announced again. The reading's own time moves forward too, which makes it newer
    // than the first.
    plan.windows[0].resetsAt = *plan.windows[0].resetsAt + 18000;
    u.state->appPlan = plan;
    u.refresh();
    EXPECT_EQ(u.posted.size(), 2u);
    auto sent = u.storedSettings()["alertsSent"];
    // The key of the earlier period stays stored beside the new one.
    EXPECT_EQ(sent.size(), 2u);
}

TEST(AppModelNotices, NothingIsCheckedWithoutAPlanOrWithLimitAlertsOff) {
    UsageRig u;
    u.make();
    u.refresh();
    EXPECT_FALSE(u.storedSettings().contains("alertsSent")) << "no plan";

    u.model->setNotifyLimits(false);
    u.state = ConnectorState{};
    u.state->appPlan = planReading(u.rig.clock - 60, 99);
    u.refresh();
    EXPECT_TRUE(u.posted.empty());
    // Nothing may be recorded while alerts are off. A key stored here would keep the 99% silent
    // after the switch is turned on again.
    EXPECT_FALSE(u.storedSettings().contains("alertsSent"));

    // Switched on again, the next check announces what stands.
    u.model->setNotifyLimits(true);
    u.refresh();
    EXPECT_EQ(u.posted, (Posted{{"Current session: 99% used", closeToLimit}}));
}

TEST(AppModelNotices, ANewerAppPlanFromTheConnectorWatchIsCheckedAtOnce) {
    UsageRig u;
    u.make();
    u.rig.dir.write(".local/share/Tarrow/connector/state.json", "{}");
    u.state = ConnectorState{};
    u.state->appPlan = planReading(u.rig.clock - 60, 91);
    u.model->watchConnector();
    // No refresh is called in this test. The model ends the watch by itself once it has the
    // reading, and the alert has to be out by then.
    settle([&] { return !u.model->isWatchingConnector(); });
    EXPECT_EQ(u.posted, (Posted{{"Current session: 91% used", closeToLimit}}));
}

TEST(AppModelNotices, TheKeyCapKeepsThePeriodsStillRunning) {
    UsageRig u;
    Plan plan = planReading(u.rig.clock - 60, 92);
    // Built the way the model builds it, with the reset cut to whole seconds; a different form
    // would not match and the alert would be posted.
    const std::string current = "five:red:" + std::to_string(static_cast<int64_t>(plan.windows[0].resetsAt->seconds));
    // 300 keys of periods long past, and the one of the running period among them.
    std::vector<std::string> stored;
    for (int i = 0; i < 300; ++i) stored.push_back("week:amber:" + std::to_string(1'700'000'000 + i));
    // Placed in the middle so that neither end of the list can save it by position; only its later
    // reset time can.
    stored.insert(stored.begin() + 150, current);
    u.rig.dir.write(".config/Tarrow/settings.json", nlohmann::json{{"alertsSent", stored}}.dump());
    u.make();
    u.state = ConnectorState{};
    u.state->appPlan = plan;
    u.refresh();
    EXPECT_TRUE(u.posted.empty()) << "still remembered";
    auto kept = u.storedSettings()["alertsSent"].get<std::vector<std::string>>();
    EXPECT_EQ(kept.size(), LimitAlerts::keptKeys);
    EXPECT_EQ(kept.front(), current);
    // The kept list runs from the latest reset to the earliest: the running period first, then the
    // past keys from 1700000299 down to 1700000101. That is 1 + 199 = 200 of the 301 stored.
    EXPECT_EQ(kept.back(), "week:amber:1700000101") << "the latest past periods kept";
}

// ---- Leftover notices.

TEST(LeftoverNotices, TitleCountsTheLeftoversAndTheBodyNamesThreeInByteOrder) {
    struct Case {
        std::vector<TrackedResource> fresh;
        std::string title, body;
    };
    // The title counts resources while the body lists distinct names, so two called postgres give
    // "2 things" and one name. Byte order puts capitals before small letters and "ä", which starts
    // with a byte above ASCII, after both; that makes äpfel the fourth name and leaves it out.
    const Case cases[] = {
        {{leftover("1", "redis")},
         "Left running: redis",
         "Started by a Claude session that has closed (redis). Open Tarrow? to stop them."},
        {{leftover("1", "postgres"), leftover("2", "postgres")},
         "2 things left running",
         "Started by a Claude session that has closed (postgres). Open Tarrow? to stop them."},
        {{leftover("1", "e"), leftover("2", "d"), leftover("3", "c"), leftover("4", "b"), leftover("5", "a")},
         "5 things left running",
         "Started by a Claude session that has closed (a, b, c). Open Tarrow? to stop them."},
        {{leftover("1", "node"), leftover("2", "Vite"), leftover("3", "äpfel"), leftover("4", "Zed")},
         "4 things left running",
         "Started by a Claude session that has closed (Vite, Zed, node). Open Tarrow? to stop them."},
    };
    for (const Case& c : cases) {
        auto notice = LeftoverNotices::notice(c.fresh);
        EXPECT_EQ(notice.title, c.title);
        EXPECT_EQ(notice.body, c.body);
    }
}

TEST(AppModelNotices, EachLeftoverIsAnnouncedOnceAcrossRestarts) {
    UsageRig u;
    u.make();
    poll(*u.model, {leftover("vm-1", "redis")});
    EXPECT_EQ(u.posted, (Posted{{"Left running: redis",
                                 "Started by a Claude session that has closed (redis). Open Tarrow? to stop them."}}));
    EXPECT_EQ(told(u), std::set<std::string>{"vm-1"});

    // Already told: nothing posted and the stored list is not rewritten.
    ::unlink(u.rig.settingsFile().c_str());
    poll(*u.model, {leftover("vm-1", "redis")});
    EXPECT_EQ(u.posted.size(), 1u);
    EXPECT_FALSE(Files::exists(u.rig.settingsFile()));

    // Only the new one of two, and not again after a restart.
    poll(*u.model, {leftover("vm-1", "redis"), leftover("ct-2", "web")});
    EXPECT_EQ(u.posted.back().first, "Left running: web");
    // The poll before this had to write vm-1 as well as ct-2, because the file had been deleted.
    // If only the new id were stored, the restarted model would announce redis again and the count
    // would be 3.
    u.make();
    poll(*u.model, {leftover("vm-1", "redis"), leftover("ct-2", "web")});
    EXPECT_EQ(u.posted.size(), 2u);
}

TEST(AppModelNotices, LeftoversFoundWhileNoticesAreOffAreNotRecorded) {
    UsageRig u;
    u.make();
    u.model->setNotifyLeftovers(false);
    poll(*u.model, {leftover("vm-1", "redis")});
    EXPECT_TRUE(u.posted.empty());
    // An id recorded while notices are off would count as told, and the resource would never be
    // announced later.
    EXPECT_FALSE(u.storedSettings().contains("leftoversTold"));
    u.model->setNotifyLeftovers(true);
    poll(*u.model, {leftover("vm-1", "redis")});
    EXPECT_EQ(u.posted.size(), 1u) << "announced at the next poll";
}

TEST(AppModelNotices, SixHundredLeftoversAnnouncedOverTimeKeepFiveHundredIdsWithTheRunningOnes) {
    UsageRig u;
    u.make();
    // Each round replaces the 100 leftovers of the one before, so each poll brings 100 new ids and
    // one notice. The 600 ids are more than the list holds, and ids that no longer run have to
    // give way first.
    for (int round = 0; round < 6; ++round) poll(*u.model, leftovers("r" + std::to_string(round) + "-", 100));
    EXPECT_EQ(u.posted.size(), 6u);
    auto ids = told(u);
    EXPECT_EQ(ids.size(), LeftoverNotices::keptIds);
    for (const auto& running : leftovers("r5-", 100)) EXPECT_TRUE(ids.count(running.resource.id));
    poll(*u.model, leftovers("r5-", 100));
    EXPECT_EQ(u.posted.size(), 6u) << "the running ones are not announced again";
}

TEST(AppModelNotices, SixHundredLeftoversAtOnceAreAnnouncedOncePerRun) {
    UsageRig u;
    u.make();
    const auto running = leftovers("c-", 600);
    poll(*u.model, running);
    ASSERT_EQ(u.posted.size(), 1u);
    EXPECT_EQ(u.posted[0].first, "600 things left running");
    // Byte order again: c-10 comes before c-2.
    EXPECT_EQ(u.posted[0].second,
              "Started by a Claude session that has closed (c-0, c-1, c-10). Open Tarrow? to stop them.");
    EXPECT_EQ(told(u).size(), LeftoverNotices::keptIds);
    // The stored list lacks 100 of the running ids, so the model has to remember those in memory
    // for as long as it lives.
    for (int i = 0; i < 3; ++i) poll(*u.model, running);
    EXPECT_EQ(u.posted.size(), 1u) << "not on every poll";

    // After a restart only the ones the stored list could not hold come again, once.
    u.make();
    poll(*u.model, running);
    poll(*u.model, running);
    ASSERT_EQ(u.posted.size(), 2u);
    // The restart loses that memory: 600 running less 500 stored leaves 100 to tell. The second
    // poll stays silent because the new model remembers them in turn.
    EXPECT_EQ(u.posted[1].first, "100 things left running");
}

TEST(AppModelNotices, WithoutANotificationServiceWhatWouldBeToldIsStillRecorded) {
    UsageRig u;
    auto services = u.rig.services(); // no way to post
    // The reader looks at `u.state` through a reference, so a state assigned after the model is
    // built is still the one it returns.
    services.readConnector = [&](const std::string&, Instant, bool) { return u.state; };
    u.model = std::make_unique<AppModel>(services);
    u.state = ConnectorState{};
    u.state->appPlan = planReading(u.rig.clock - 60, 92);
    u.refresh();
    poll(*u.model, {leftover("vm-1", "redis")});
    // Recording does not depend on a notice having been posted.
    EXPECT_EQ(u.storedSettings()["alertsSent"].size(), 1u);
    EXPECT_EQ(told(u), std::set<std::string>{"vm-1"});
}

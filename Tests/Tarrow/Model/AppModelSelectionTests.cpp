/*
 * Runs session selection and the chart ranges of AppModel against a fake monitor whose timelines
 * and samples each test plants. Loads run on an executor and come back to the model later, so a
 * check placed right after a call sees only what the model already held, while one after `settle`
 * or `drain` sees loaded results. The monitor's call counters show whether a load was started at
 * all.
 */
#include "FakeMonitor.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

ToolEvent event(const std::string& id, const std::string& session) {
    ToolEvent e;
    e.id = id;
    e.sessionId = session;
    return e;
}

} // namespace

TEST(AppModelSelection, CachedTimelineShowsAtOnceWhileAFreshOneLoads) {
    ModelRig rig;
    rig.monitor->timelines["a"] = {event("1", "a")};
    auto model = rig.model();
    QSignalSpy selected(model.get(), &AppModel::selectedSessionChanged);
    model->select("a");
    EXPECT_TRUE(model->timeline().empty()) << "nothing cached yet";
    settle([&] { return model->timeline().size() == 1; });

    model->select("b");
    // Waits for the load of "b" to reach the monitor, so that the change made next cannot be mixed
    // up with an earlier read.
    settle([&] { return rig.monitor->timelineCalls == 2; });
    {
        // The executor reads the timelines from another thread, so they are changed under the
        // monitor's lock.
        std::lock_guard guard(rig.monitor->lock);
        rig.monitor->timelines["a"].push_back(event("2", "a"));
    }
    model->select("a");
    EXPECT_EQ(model->timeline().size(), 1u) << "the cached list first";
    settle([&] { return model->timeline().size() == 2; });

    int before = rig.monitor->timelineCalls;
    model->select("a");
    drain(*model);
    EXPECT_EQ(rig.monitor->timelineCalls, before) << "selecting the selected session does nothing";
    // The three changes are a, b and a again. Selecting "a" while it was already selected sent
    // nothing.
    EXPECT_EQ(selected.count(), 3);

    model->select(std::nullopt);
    EXPECT_TRUE(model->timeline().empty());
    EXPECT_EQ(model->selectedSession(), std::nullopt);
}

TEST(AppModelSelection, ALateTimelineOfAnotherSessionOnlyGoesIntoTheCache) {
    ModelRig rig;
    rig.monitor->timelines["slow"] = {event("s", "slow")};
    auto model = rig.model();
    // Both loads queue on the one timeline executor; the second selection comes before
    // the first result is handed back.
    model->select("slow");
    model->select("other");
    settle([&] { return rig.monitor->timelineCalls == 2; });
    drain(*model);
    // "other" has no timeline of its own, so a single event here would be the late result of
    // "slow" shown under the wrong session.
    EXPECT_TRUE(model->timeline().empty());
    model->select("slow");
    // Nothing is waited for between the selection and this check, so the event can only come from
    // the cache.
    EXPECT_EQ(model->timeline().size(), 1u) << "it went into the cache";
}

TEST(AppModelSelection, CacheHoldsTwentySessionsAndKeepsTheOneJustLoaded) {
    ModelRig rig;
    for (int i = 0; i < 21; ++i) rig.monitor->timelines["s" + std::to_string(i)] = {event("e", "s")};
    auto model = rig.model();
    // Selects without waiting, so the loads queue up and most results arrive for a session that is
    // no longer selected. They must be cached all the same.
    for (int i = 0; i < 21; ++i) model->select("s" + std::to_string(i));
    settle([&] { return rig.monitor->timelineCalls == 21; });
    drain(*model);
    // s20, loaded last, shows from the cache at once; exactly one of the others is gone.
    model->select(std::nullopt);
    model->select("s20");
    EXPECT_EQ(model->timeline().size(), 1u);
    int cached = 0;
    // Selecting also starts fresh loads, but the loop never waits for one, so the count reflects
    // the cache as it stood.
    for (int i = 0; i < 20; ++i) {
        model->select("s" + std::to_string(i));
        cached += model->timeline().empty() ? 0 : 1;
    }
    // Twenty places less the one held by s20 leave 19 for the other twenty sessions.
    EXPECT_EQ(cached, 19);
}

TEST(AppModelSelection, LongRangeChartsJoinTheKeptHistoryWithNewerLivePoints) {
    ModelRig rig;
    Instant ten = rig.clock;
    // Samples every 80 s from 80000 s ago, which is inside a day of 86400 s. With the one added at
    // `ten` there are 1001, to be thinned to between 300 and 361 points without losing the newest.
    for (int i = 0; i < 1000; ++i) {
        rig.monitor->claude.push_back(MetricsSample{ten - 80000 + i * 80.0});
        rig.monitor->system.push_back(SystemSample{ten - 80000 + i * 80.0});
    }
    rig.monitor->claude.push_back(MetricsSample{ten});
    rig.monitor->system.push_back(SystemSample{ten});
    auto model = rig.model();
    model->setMetricHistory({MetricsSample{ten - 60}, MetricsSample{ten}, MetricsSample{ten + 60}});
    model->setSystemHistory({SystemSample{ten - 60}, SystemSample{ten}, SystemSample{ten + 60}});
    EXPECT_EQ(model->claudeChart().size(), 3u) << "live: the live series as it is";

    QSignalSpy kept(model.get(), &AppModel::keptClaudeChanged);
    model->setChartRange(ChartRange::day);
    settle([&] { return kept.count() == 1; });
    const auto& keptClaude = model->keptClaude();
    EXPECT_LE(keptClaude.size(), 361u);
    EXPECT_GE(keptClaude.size(), 300u);
    EXPECT_EQ(keptClaude.back().t, ten);
    auto chart = model->claudeChart();
    // Of the three live points only `ten + 60` is later than the last kept one. The point at `ten`
    // exists in both series and must not appear twice.
    ASSERT_EQ(chart.size(), keptClaude.size() + 1);
    EXPECT_EQ(chart.back().t, ten + 60);
    EXPECT_EQ(model->systemChart().back().t, ten + 60);
    EXPECT_EQ(model->systemChart().size(), model->keptSystem().size() + 1);

    int loads = rig.monitor->readingCalls;
    model->setChartRange(ChartRange::day);
    drain(*model);
    EXPECT_EQ(rig.monitor->readingCalls, loads) << "the same range does not reload";

    model->setChartRange(ChartRange::live);
    // Going back to live drops the kept series at once, with no load to wait for.
    EXPECT_TRUE(model->keptClaude().empty());
    EXPECT_TRUE(model->keptSystem().empty());
}

TEST(AppModelSelection, EmptyKeptHistoryShowsEveryLivePoint) {
    ModelRig rig;
    auto model = rig.model();
    model->setMetricHistory({MetricsSample{rig.clock - 10}, MetricsSample{rig.clock}});
    QSignalSpy kept(model.get(), &AppModel::keptSystemChanged);
    model->setChartRange(ChartRange::hour);
    drain(*model);
    // With no last kept point to compare against, neither live point may be filtered out.
    EXPECT_EQ(model->claudeChart().size(), 2u);
}

TEST(AppModelSelection, ALongerRangeReloadsAtTheFirstPollMoreThanThirtySecondsLater) {
    ModelRig rig;
    auto model = rig.model();
    model->setChartRange(ChartRange::week);
    settle([&] { return rig.monitor->readingCalls == 1; });
    AppModel::ActivityPoll poll;
    rig.clock = rig.clock + 30;
    poll.snapshot.date = rig.clock;
    model->publishActivity(poll);
    drain(*model);
    EXPECT_EQ(rig.monitor->readingCalls, 1) << "30 s is not more than 30 s";
    // Makes it 31 s since the load. The poll published next still carries the date of the 30 s
    // mark, so the reload has to be decided by the clock and not by the snapshot.
    rig.clock = rig.clock + 1;
    model->publishActivity(poll);
    settle([&] { return rig.monitor->readingCalls == 2; });
}

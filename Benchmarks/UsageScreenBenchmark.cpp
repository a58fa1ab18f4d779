// The Usage screen with 100,000 usage buckets (15 days of 10-minute slots over 400 sessions,
// five models and three entry points), laid out and painted on the offscreen platform: the CPU
// time of a redraw after switching the tab and after a refresh, against the same redraws of a
// small week (one session, one model) measured in the same run, and the screen idle for 10 s.
// Target: every redraw at most 16 ms of CPU; idle at most 1 % of one core.

#include "BenchmarkSupport/OffscreenWidgetsMain.h"
#include "Screens/Usage/UsageView.h"

#include "Usage/PlanBudget.h"
#include "Usage/UsageGroups.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace {

const Instant now{1'800'000'000};
const Instant reset = now + 3.5 * 86'400;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// `count` buckets over the last 15 days, shared evenly by `sessions` sessions (at most 2,160
// each: one per slot).
UsageSummary::Buckets buckets(int sessions, int models, size_t count) {
    static const std::array<const char*, 5> modelIds{"claude-opus-4-5-20251001", "claude-sonnet-4-5-20250929",
                                                     "claude-haiku-4-5-20251001", "claude-opus-4-1-20250805",
                                                     "claude-sonnet-4-20250514"};
    static const std::array<const char*, 3> entries{"cli", "claude-vscode", "sdk-ts"};
    UsageSummary::Buckets made;
    const int64_t last = UsageKey::slot(now);
    constexpr size_t slotCount = 2160; // 15 days of 10-minute slots
    const size_t perSession = std::max<size_t>(1, count / static_cast<size_t>(sessions));
    for (size_t i = 0; made.size() < count; ++i) {
        // Each session has its share of the buckets, spread over the slots (7919 is prime).
        const int session = static_cast<int>((i / perSession) % static_cast<size_t>(sessions));
        UsageKey key;
        key.t = last - static_cast<int64_t>((i * 7919) % slotCount) * UsageKey::slotSeconds;
        key.sid = "session-" + std::to_string(session);
        key.cwd = "/home/dev/project-" + std::to_string(session % 40);
        key.model = modelIds[(i / 3) % static_cast<size_t>(models)];
        key.entry = entries[static_cast<size_t>(session) % entries.size()];
        made[key] = TokenCounts{int64_t(100 + i % 900), int64_t(50 + i % 300), int64_t(i % 2000),
                                int64_t(5000 + i % 40'000), 1};
    }
    return made;
}

Plan plan() {
    Plan p;
    p.source = Plan::Source::session;
    p.at = now - 60;
    p.windows = {PlanWindow{"five_hour", "Current session", 35, now + 7200},
                 PlanWindow{"seven_day", "This week", 48, reset}, PlanWindow{"model:Opus", "Weekly · Opus", 61, reset}};
    return p;
}

UsageViewModel::Inputs stateOf(const UsageSummary::Buckets& counted) {
    UsageViewModel::Inputs state;
    UsageSource& source = state.source;
    source.plan = plan();
    const Instant weekStart = reset - 604'800;
    for (Instant t = weekStart + 3600; t < now; t = t + 3600)
        source.snapshots.push_back(PlanReading{t, 48 * (t - weekStart) / (now - weekStart), reset, 20});
    source.agg = UsageSummary::summarize(counted, {}, 0, false, now, weekStart, now - 3 * 3600, LocalCalendar::utc());
    source.days = PlanMath::dailyUsage(source.agg, source.snapshots, source.plan, now, state.settings);
    source.today = PlanMath::today(source.days, state.settings);
    source.groups = PlanMath::groupSessionUsage(*source.agg, {}, {}, {});
    state.plan = source.plan;
    state.connectorInstalled = true;
    state.desktopAppPresent = true;
    state.planSourceNote = "From a session’s last reply · just now";
    return state;
}

struct Screen {
    UsageView view{Assistant::claude, {}};
    UsageViewModel::Inputs state;
    int step = 0;

    explicit Screen(UsageViewModel::Inputs given) : state(std::move(given)) {
        view.resize(1040, 770);
        view.show();
        redraw();
    }
    void redraw() {
        view.apply(UsageViewModel::build(state, now + step++));
        QApplication::processEvents(); // layout and paint
    }
    // The largest CPU time of one redraw in ms: after each tab switch, then each tab refreshed.
    double slowestRedraw(int rounds) {
        double slowest = 0;
        for (int r = 0; r < rounds; ++r)
            for (int tab = 0; tab < 4; ++tab)
                for (int refresh = 0; refresh < 2; ++refresh) {
                    state.tab = static_cast<UsageTab>(tab);
                    const double before = cpuSeconds();
                    redraw();
                    slowest = std::max(slowest, (cpuSeconds() - before) * 1000);
                }
        return slowest;
    }
};

void BM_UsageRedraws(benchmark::State& state) {
    const UsageViewModel::Inputs large = stateOf(buckets(400, 5, 100'000));
    const UsageViewModel::Inputs small = stateOf(buckets(1, 1, 300)); // one session, 300 slots
    for (auto _ : state) {
        Screen baseline(small);
        Screen screen(large);
        baseline.slowestRedraw(1); // first paints of every tab
        screen.slowestRedraw(1);
        const double base = baseline.slowestRedraw(5);
        const double full = screen.slowestRedraw(5);
        state.counters["baseline_ms_per_redraw"] = base;
        state.counters["ms_per_redraw"] = full;
        state.counters["ratio_to_baseline"] = full / std::max(base, 1e-3);
        state.counters["sessions_listed"] = static_cast<double>(large.source.agg->sessions.size());
    }
}
BENCHMARK(BM_UsageRedraws)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten seconds of the event loop with the screen shown and nothing changing.
void BM_UsageIdle(benchmark::State& state) {
    Screen screen(stateOf(buckets(400, 5, 100'000)));
    for (auto _ : state) {
        QEventLoop wait;
        QTimer::singleShot(10'000, &wait, &QEventLoop::quit);
        const double before = cpuSeconds();
        wait.exec();
        state.counters["percent_of_one_core"] = (cpuSeconds() - before) / 10.0 * 100;
    }
}
BENCHMARK(BM_UsageIdle)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TARROW_OFFSCREEN_WIDGETS_BENCHMARK_MAIN()

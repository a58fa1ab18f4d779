// The app idle on the Activity screen: 20 sessions over 2,000 processes, a new snapshot every
// 2 seconds, laid out and painted on the offscreen platform. What one refresh costs, the share
// of one core that makes over a minute of refreshes, and whether memory stays flat over many.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/SystemView.h"

#include "Model/MachineFacts.h"

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/OffscreenWidgetsMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

const Instant start{1'800'000'000};

// Twenty sessions sharing 2,000 processes, with figures that move from one refresh to the next.
ActivitySnapshot snapshotAt(int refresh) {
    ActivitySnapshot a;
    const Instant now = start + 2.0 * refresh;
    a.date = now;
    a.machineMemory = 32ull << 30;
    for (int s = 0; s < 20; ++s) {
        SessionInfo info;
        info.live.pid = 10'000 + s * 100;
        info.live.sessionId = "session-" + std::to_string(s);
        info.live.startedAt = start - 600.0 * s;
        info.live.entrypoint = "cli";
        info.title = "Session number " + std::to_string(s);
        info.project = "project-" + std::to_string(s % 4);
        info.state = s < 6 ? SessionInfo::State::working : SessionInfo::State::idle;
        info.quietFor = s < 6 ? 0 : 120.0 * s;
        info.process = ProcessEntry{info.live.pid, 1, 1000, 3.0 + (refresh + s) % 7, 300'000'000, start, "claude"};
        for (int c = 1; c < 100; ++c)
            info.children.push_back({info.live.pid + c, info.live.pid, 1000, c < 3 ? 5.0 + (refresh * c) % 11 : 0.1,
                                     c < 3 ? 90'000'000 + refresh % 5 * 1'000'000 : 2'000'000, start,
                                     c < 3 ? "node worker.js --id " + std::to_string(c) : "/bin/bash -l"});
        ToolEvent event;
        event.tool = "Bash";
        event.summary = "npm test -- --filter " + std::to_string(refresh % 9);
        event.start = now - 5;
        info.lastEvent = event;
        a.sessions.push_back(std::move(info));
    }
    for (int p = 0; p < 8; ++p) {
        a.topCPU.push_back(a.sessions[static_cast<size_t>(p)].children[0]);
        a.topMemory.push_back(a.sessions[static_cast<size_t>(p)].children[1]);
    }
    a.perCore = std::vector<double>(8, 20.0 + refresh % 30);
    SystemSample system;
    system.t = now;
    system.cpu = 25;
    system.memUsed = 12ll << 30;
    system.memTotal = 32ll << 30;
    a.system = system;
    return a;
}

std::vector<MetricsSample> historyAt(int refresh) {
    std::vector<MetricsSample> history;
    for (int k = 0; k < 150; ++k) {
        MetricsSample s;
        s.t = start + 2.0 * (refresh - 149 + k);
        s.memory = static_cast<int64_t>((6 + std::sin((refresh + k) / 7.0)) * (1ll << 30));
        s.machineCpu = 20 + 10 * std::sin((refresh + k) / 5.0);
        history.push_back(s);
    }
    return history;
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double residentMegabytes() { return residentBytes() / 1e6; }

struct Screen {
    ActivityView view{actions()};
    ActivityViewModel::Inputs in;
    int refresh = 0;

    static ActivityView::Actions actions() {
        ActivityView::Actions actions;
        actions.coreLoads = &CoreLoads::reader;
        return actions;
    }

    Screen() {
        view.resize(1280, 820);
        view.show();
        in.activeCores = MachineFacts::current().processorCount;
        view.onStateChanged = [this] { build(); };
        step();
        view.toggle("session-0");
        view.toggle("session-1");
    }
    // As the screen's factory builds it: the model's values and the view's own state.
    void build() {
        in.expanded = view.expanded();
        in.showAll = view.showAll();
        view.apply(ActivityViewModel::build(in, in.snapshot.date));
    }
    void step() {
        in.snapshot = snapshotAt(refresh);
        in.chart = historyAt(refresh);
        build();
        QApplication::processEvents(); // layout and paint
        ++refresh;
    }
};

// One refresh: a new snapshot built into the screen's widgets and painted.
void BM_ActivityRefresh(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) screen.step();
}
BENCHMARK(BM_ActivityRefresh)->Unit(benchmark::kMillisecond);

// A minute of refreshes every 2 seconds: the share of one core they take.
void BM_ActivityMinute(benchmark::State& state) {
    Screen screen;
    double used = 0;
    for (auto _ : state) {
        const double before = cpuSeconds();
        for (int i = 0; i < 30; ++i) screen.step();
        used += cpuSeconds() - before;
    }
    state.counters["percent_of_one_core"] = used / (60.0 * static_cast<double>(state.iterations())) * 100;
}
BENCHMARK(BM_ActivityMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same minute in real time: the event loop runs between the refreshes, so whatever wakes
// the screen while nothing changes counts too.
void BM_ActivityIdleMinute(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [&screen] { screen.step(); });
        QEventLoop minute;
        QTimer::singleShot(60'000, &minute, &QEventLoop::quit);
        const double before = cpuSeconds();
        refresh.start(2000);
        minute.exec();
        state.counters["percent_of_one_core"] = (cpuSeconds() - before) / 60.0 * 100;
    }
}
BENCHMARK(BM_ActivityIdleMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// Memory across 1,800 refreshes (an hour): resident megabytes after the first 100 and at the end.
void BM_ActivityMemoryOverAnHour(benchmark::State& state) {
    Screen screen;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) screen.step();
        const double early = residentMegabytes();
        for (int i = 100; i < 1800; ++i) screen.step();
        state.counters["resident_mb_after_100"] = early;
        state.counters["resident_mb_after_1800"] = residentMegabytes();
    }
}
BENCHMARK(BM_ActivityMemoryOverAnHour)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TARROW_OFFSCREEN_WIDGETS_BENCHMARK_MAIN()

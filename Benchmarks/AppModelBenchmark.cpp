// The app model's step on the GUI thread after each activity poll: the snapshot, the Codex
// list and titles, the session records, the live histories and the per-session trails, all
// compared before they are assigned. A busy setup: 50 Claude sessions with their processes,
// 2,000 Codex sessions and 5,000 session records, with nothing new since the last poll but
// the readings. And the model's memory over 10,000 polls, two seconds apart.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/QtCoreBenchmarkMain.h"
#include "BenchmarkSupport/QuietMonitor.h"
#include "Model/AppModel.h"
#include "Model/Settings.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const Instant start{1'800'000'000};

AppModel::ActivityPoll busyPoll() {
    AppModel::ActivityPoll poll;
    poll.codexOn = true;
    for (int i = 0; i < 50; ++i) {
        SessionInfo session;
        session.live.sessionId = "session-" + std::to_string(i);
        session.live.cwd = "/home/dev/project-" + std::to_string(i);
        session.title = "Refactor the storage layer, part " + std::to_string(i);
        ProcessEntry process{1000 + i, 1, 1000, 12.5, 300'000'000, start - 3600, "claude"};
        session.process = process;
        for (int c = 0; c < 10; ++c)
            session.children.push_back({2000 + i * 10 + c, 1000 + i, 1000, 1.0, 20'000'000, start - 60, "node x"});
        poll.snapshot.sessions.push_back(std::move(session));
    }
    for (int i = 0; i < 2000; ++i) {
        CodexSession codex;
        codex.id = "codex-" + std::to_string(i);
        codex.path = "/home/dev/.codex/sessions/2026/12/14/rollout-" + std::to_string(i) + ".jsonl";
        codex.cwd = "/home/dev/project-" + std::to_string(i % 40);
        codex.lastActivity = start - i * 60.0;
        poll.codexList.push_back(codex);
        poll.titles[codex.id] = "Codex task " + std::to_string(i);
        poll.snapshot.codexSessionIDs.push_back(codex.id);
    }
    for (int i = 0; i < 5000; ++i) {
        SessionRecord record;
        record.id = "record-" + std::to_string(i);
        record.title = "A past session about part " + std::to_string(i);
        record.cwd = "/home/dev/project-" + std::to_string(i % 40);
        record.lastActivity = start - i * 600.0;
        poll.records.push_back(record);
    }
    poll.asked = "session-0";
    return poll;
}

// The poll of round `round`: the same sessions and lists, dated two seconds later each time.
AppModel::ActivityPoll pollAt(const AppModel::ActivityPoll& base, int round) {
    AppModel::ActivityPoll poll = base;
    poll.snapshot.date = start + 2.0 * round;
    poll.snapshot.metrics = MetricsSample{poll.snapshot.date};
    poll.snapshot.system = SystemSample{poll.snapshot.date};
    return poll;
}

std::unique_ptr<AppModel> makeModel(std::shared_ptr<MonitorService> monitor) {
    std::string folder = makeBenchmarkFolder("app-model");
    ModelServices services;
    services.paths =
        ClaudePaths{folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
    services.monitor = std::move(monitor);
    services.settings = std::make_shared<Settings>(folder + "/settings.json");
    services.now = [] { return start; };
    return std::make_unique<AppModel>(services);
}

long residentKilobytes() { return static_cast<long>(residentBytes() / 1024); }

void BM_PublishActivity(benchmark::State& state) {
    auto model = makeModel(std::make_shared<QuietMonitor>());
    auto base = busyPoll();
    int round = 0;
    // Warm: the lists are in the model, the trails have filled up.
    for (; round < 1000; ++round) model->publishActivity(pollAt(base, round));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        auto poll = pollAt(base, round++);
        state.ResumeTiming();
        model->publishActivity(std::move(poll));
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PublishActivity)->Unit(benchmark::kMillisecond);

void BM_MemoryOverTenThousandPolls(benchmark::State& state) {
    for (auto _ : state) {
        auto model = makeModel(std::make_shared<QuietMonitor>());
        auto base = busyPoll();
        long after1000 = 0;
        for (int round = 0; round < 10'000; ++round) {
            model->publishActivity(pollAt(base, round));
            if (round % 100 == 0) QCoreApplication::processEvents();
            if (round == 999) after1000 = residentKilobytes();
        }
        QCoreApplication::processEvents();
        state.counters["rss_after_1000_kb"] = static_cast<double>(after1000);
        state.counters["rss_after_10000_kb"] = static_cast<double>(residentKilobytes());
        size_t points = 0;
        for (const auto& [id, trail] : model->samples()) points += trail.size();
        state.counters["trail_points"] = static_cast<double>(points);
        state.counters["history_points"] = static_cast<double>(model->metricHistory().size());
    }
}
BENCHMARK(BM_MemoryOverTenThousandPolls)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

TARROW_QT_CORE_BENCHMARK_MAIN()

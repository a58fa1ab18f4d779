// A start of the storage model with a long clean-up history against one with none, side by
// side: 100 records of 1,500 moved entries each (about 44 MB of history, 150,000 items in the
// Trash) against an empty history. Timed from the model's creation, with its first scan started
// as the window's first showing starts it: until the history is listed with every record's
// in-Trash count, and until a one-item clean-up, confirmed the moment the scan is in, has
// finished. The long history should cost neither more than twice the empty one.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/QtCoreBenchmarkMain.h"

#include "Model/Settings.h"
#include "Platform/Files.h"
#include "Storage/CleanupHistory.h"
#include "Storage/StorageModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ZovazozErar;

namespace {

constexpr int records = 100, entriesPerRecord = 1500;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Case {
    std::string base, home, config, support, history;

    explicit Case(const std::string& name, bool longHistory) : base(makeBenchmarkFolder("storage-history-" + name)) {
        home = base + "/home";
        config = home + "/.claude";
        support = base + "/support";
        history = CleanupHistory::file(support);
        Files::makeDirectories(config + "/plans");
        Files::makeDirectories(support);
        if (!longHistory) return;
        // Each record's entries as a clean-up of old chats leaves them: the transcript's path,
        // and its copy in the Trash with its info file.
        const std::string trash = base + "/data/Trash";
        Files::makeDirectories(trash + "/files");
        Files::makeDirectories(trash + "/info");
        std::vector<CleanupRecord> list;
        for (int r = 0; r < records; ++r) {
            CleanupRecord record{.id = CleanupRecord::newId(),
                                 .date = Instant{1'800'000'000.0 - r * 86'400},
                                 .action = RemovalAction::trash,
                                 .items = entriesPerRecord,
                                 .bytes = int64_t{440'000} * entriesPerRecord,
                                 .titles = {"Old chats"},
                                 .codexItems = 0};
            for (int e = 0; e < entriesPerRecord; ++e) {
                const std::string name =
                    "0b7c9e2a-5d41-4f3e-9a6b-" + std::to_string(100'000'000'000 + r * 10'000 + e) + ".jsonl";
                const std::string original = config + "/projects/-home-developer-code-customer-portal-service-" +
                                             std::to_string(r % 17) + "/" + name;
                const std::string inTrash = trash + "/files/" + name;
                writeDatedFile(inTrash, "", Instant{1'800'000'000});
                writeDatedFile(
                    trash + "/info/" + name + ".trashinfo",
                    "[Trash Info]\nPath=" + Files::percentEncoded(original) + "\nDeletionDate=2026-12-01T10:00:00\n",
                    Instant{1'800'000'000});
                record.moved.push_back({original, inTrash});
            }
            list.push_back(std::move(record));
        }
        CleanupHistory::save(history, list);
    }

    // The history as it was made, the one item to clean back in place, no journal left.
    void reset(const std::string& pristine) const {
        if (pristine.empty()) Files::removeAll(history);
        else Files::writeAtomically(history, pristine);
        Files::makeDirectories(config + "/plans");
        Files::writeAtomically(config + "/plans/plan.md", "a plan");
    }

    StorageModel::Services services() const {
        StorageModel::Services out;
        out.locations = [home = home, config = config](bool) {
            return Locations::make({.home = home,
                                    .configDir = config,
                                    .appDir = home + "/.config/Claude",
                                    .cliVersions = home + "/.local/share/claude/versions"});
        };
        out.isDesktopAppRunning = [] { return false; };
        out.supportDir = support;
        return out;
    }
};

struct Timings {
    double listed = 0, cleaned = 0;
};

// One start: the model made, its first scan started; the one-item clean-up confirmed as soon
// as the scan is in.
Timings start(const Case& c, Settings& settings) {
    ::setenv("XDG_DATA_HOME", (c.base + "/data").c_str(), 1); // never the real Trash
    Timings out;
    const auto began = std::chrono::steady_clock::now();
    auto model = std::make_unique<StorageModel>(settings, c.services());
    // Looked at as each count arrives: a clean-up finishing in the same turn of the event loop
    // would otherwise hide the moment from a look between turns.
    const auto lookAtHistory = [&] {
        if (out.listed == 0 && model->isHistoryRead() &&
            std::all_of(model->history().begin(), model->history().end(),
                        [&](const CleanupRecord& record) { return model->inTrash(record.id).has_value(); }))
            out.listed = secondsSince(began);
    };
    QObject::connect(model.get(), &StorageModel::inTrashChanged, lookAtHistory);
    model->scanNow();
    std::optional<std::chrono::steady_clock::time_point> confirmed;
    while (out.listed == 0 || out.cleaned == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        lookAtHistory();
        if (!confirmed && model->scan()) {
            const CleanupRequest request{CleanupRecord::newId(), {"plans"}, {}};
            const auto plan = model->plan(request);
            if (!plan || plan->paths.size() != 1) throw std::runtime_error("the plan's item is not in the scan");
            model->perform(request, RemovalAction::trash, plan->fingerprint());
            confirmed = std::chrono::steady_clock::now();
        }
        if (confirmed && out.cleaned == 0 && !model->isCleaning()) out.cleaned = secondsSince(*confirmed);
    }
    model.reset();
    return out;
}

void BM_StartWithALongHistory(benchmark::State& state) {
    const Case none("none", false), full("full", true);
    const std::string pristine = Files::read(full.history, 512 << 20).value_or("");
    Settings settings(none.base + "/settings.json", Settings::Saving::thisRunOnly);
    Timings empty, big;
    for (auto _ : state) {
        none.reset("");
        full.reset(pristine);
        const Timings a = start(none, settings);
        const Timings b = start(full, settings);
        empty.listed += a.listed, empty.cleaned += a.cleaned;
        big.listed += b.listed, big.cleaned += b.cleaned;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["historyMB"] = static_cast<double>(pristine.size()) / 1e6;
    state.counters["emptyListedMs"] = empty.listed / n * 1e3;
    state.counters["longListedMs"] = big.listed / n * 1e3;
    state.counters["listedLongOverEmpty"] = big.listed / empty.listed;
    state.counters["emptyCleanupMs"] = empty.cleaned / n * 1e3;
    state.counters["longCleanupMs"] = big.cleaned / n * 1e3;
    state.counters["cleanupLongOverEmpty"] = big.cleaned / empty.cleaned;
    Files::removeAll(none.base);
    Files::removeAll(full.base);
}
BENCHMARK(BM_StartWithALongHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

TARROW_QT_CORE_BENCHMARK_MAIN()

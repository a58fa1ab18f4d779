// What the session history costs over a generated Claude folder (200 projects x 10
// sessions): the first refresh reads every transcript and saves every session; a repeat
// refresh with nothing changed should cost one listing and one stat per transcript.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Claude/SessionHistory.h"

#include "Platform/Files.h"

#include <benchmark/benchmark.h>

namespace {

// The members initialise in declaration order: the paths and the corpus are both derived from
// `folder`, so it has to stay first.
struct Tree {
    std::string folder = makeBenchmarkFolder("history");
    ClaudePaths paths{folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
    TranscriptCorpus::Stats stats = TranscriptCorpus::writeTree(paths.configDir, TranscriptCorpus::Options{});
    ~Tree() { Files::removeAll(folder); }
};

// Built on the first call and shared by the three benchmarks, so the corpus is written once per
// run; its folder, with the stores made in it, goes at normal exit.
Tree& tree() {
    static Tree shared;
    return shared;
}

// The counters describe the last refresh alone, not a sum over the iterations; MB counts 1,000,000
// bytes.
void report(benchmark::State& state, const SessionHistory::Report& last) {
    state.counters["files"] = double(tree().stats.files);
    state.counters["MB"] = double(tree().stats.bytes) / 1e6;
    state.counters["filesRead"] = double(last.filesRead);
    state.counters["linesParsed"] = double(last.linesParsed);
    state.counters["saved"] = double(last.saved);
}

} // namespace

static void firstRefresh(benchmark::State& state) {
    Tree& t = tree();
    SessionHistory::Report last;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new path each round (store-0, store-1, ...) gives every refresh an empty index; a
        // reused one would turn later rounds into repeat refreshes.
        std::string storePath = t.folder + "/store-" + std::to_string(round++) + "/index.sqlite";
        auto store = IndexStore::open(storePath);
        SessionHistory history(store);
        state.ResumeTiming();
        last = history.refresh(t.paths, Instant::now(), 10);
        state.PauseTiming();
        Files::removeAll(Files::parent(storePath));
        state.ResumeTiming();
    }
    // Counts the whole corpus once per iteration, which holds because each round starts from an
    // empty store.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(t.stats.bytes));
    report(state, last);
}
BENCHMARK(firstRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

static void repeatRefresh(benchmark::State& state) {
    Tree& t = tree();
    auto store = IndexStore::open(t.folder + "/repeat/index.sqlite");
    SessionHistory history(store);
    Instant now = Instant::now();
    // Fills the index before the loop, so the first full read stays out of the timing.
    history.refresh(t.paths, now, 10);
    SessionHistory::Report last;
    for (auto _ : state) {
        // Time is simulated: each pass is dated 10 after the one before, however fast the loop
        // runs.
        now = now + 10;
        last = history.refresh(t.paths, now, 10);
    }
    report(state, last);
}
BENCHMARK(repeatRefresh)->Unit(benchmark::kMillisecond);

// After a restart: the index comes from the store, and nothing is read again.
static void restartFromStore(benchmark::State& state) {
    Tree& t = tree();
    auto store = IndexStore::open(t.folder + "/restart/index.sqlite");
    // The temporary history ends with this statement, leaving only the store to carry its results
    // over.
    SessionHistory(store).refresh(t.paths, Instant::now(), 10);
    SessionHistory::Report last;
    for (auto _ : state) {
        // Made anew inside the timed loop, so constructing it counts and nothing in memory
        // survives between iterations.
        SessionHistory history(store);
        last = history.refresh(t.paths, Instant::now(), 10);
    }
    report(state, last);
}
BENCHMARK(restartFromStore)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

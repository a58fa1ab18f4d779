// What the index store's writes cost: one refresh's worth of rows committed as one
// transaction (WAL, synchronous NORMAL), and the command index saving 20,000 events.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "Store/ReadingTables.h"
#include "Claude/FileOffsetTables.h"
#include "Claude/ToolEventTables.h"
#include "Usage/UsageTables.h"
#include "Store/IndexStore.h"

#include "Platform/Files.h"

#include <benchmark/benchmark.h>

namespace {

// Times writes to and reads from an index store on disk, each benchmark with a store in its own
// folder that is removed when the benchmark ends. The two commit benchmarks move their keys or
// times on with every iteration, so they keep bringing new data, while the tool event benchmarks
// reuse one prepared set. The folder must stay declared before the store, because members are
// initialised in that order and the path is built from it.
struct Store {
    std::string folder = makeBenchmarkFolder("index");
    std::shared_ptr<IndexStore> store = IndexStore::open(folder + "/index.sqlite");
    ~Store() { Files::removeAll(folder); }
};

// Events start a second apart and last 2.5 seconds, spread over 40 sessions; ids are unique per i,
// so command(7) is toolu_1000007.
ToolEvent command(int i) {
    ToolEvent e;
    e.id = "toolu_" + std::to_string(1000000 + i);
    e.sessionId = "session-" + std::to_string(i % 40);
    e.tool = "Bash";
    e.summary = "cargo test --workspace -- --nocapture " + std::to_string(i);
    e.start = Instant{1.7e9 + i};
    e.end = Instant{1.7e9 + i + 2.5};
    e.cwd = "/home/me/projects/app";
    return e;
}

} // namespace

// One usage refresh: a handful of grown transcripts, their buckets and project names.
static void commitUsageRefresh(benchmark::State& state) {
    Store s;
    int round = 0;
    for (auto _ : state) {
        std::map<std::string, FileOffsetTables::FileOffset> files;
        UsageTables::Buckets buckets;
        // The same eight paths each round with a larger offset: file 3 has 2003 in round 2, as if
        // its transcript had grown.
        for (int f = 0; f < 8; ++f)
            files["/home/me/.claude/projects/p" + std::to_string(f) + "/s.jsonl"] = {uint64_t(round * 1000 + f),
                                                                                     {"msg_a", "msg_b"}};
        // Each round moves 600 seconds on, so its 24 keys are new and never those of an earlier
        // round.
        for (int b = 0; b < 24; ++b)
            buckets[{int64_t(1.7e9) + round * 600, "session-" + std::to_string(b), "/home/me/p", "claude-opus",
                     "cli"}] = {100, 200, 300, 4000, 5};
        UsageTables::saveUsage(*s.store, files, buckets, {{"/home/me/p", "p"}}, {}, 0);
        ++round;
    }
}
BENCHMARK(commitUsageRefresh)->Unit(benchmark::kMicrosecond);

// The activity monitor keeping one reading every 10 seconds.
static void commitReading(benchmark::State& state) {
    Store s;
    std::string data(400, 'r');
    double t = 1.7e9;
    for (auto _ : state) {
        // The last argument trails the reading by seven days, a span of 60,480 readings at this
        // pace.
        ReadingTables::addReading(*s.store, "system", Instant{t}, data, Instant{t - 7 * 86400});
        t += 10;
    }
}
BENCHMARK(commitReading)->Unit(benchmark::kMicrosecond);

// The command index replacing all of its events and offsets.
static void saveToolEvents(benchmark::State& state) {
    Store s;
    std::vector<ToolEvent> events;
    for (int i = 0; i < state.range(0); ++i) events.push_back(command(i));
    std::map<std::string, uint64_t> offsets;
    for (int f = 0; f < 200; ++f) offsets["/home/me/.claude/projects/p/" + std::to_string(f) + ".jsonl"] = 123456;
    // Events and offsets are made above, so only the save is timed.
    for (auto _ : state) ToolEventTables::saveToolEvents(*s.store, "history", events, offsets);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(saveToolEvents)->Arg(20000)->Unit(benchmark::kMillisecond);

static void loadToolEvents(benchmark::State& state) {
    Store s;
    std::vector<ToolEvent> events;
    for (int i = 0; i < state.range(0); ++i) events.push_back(command(i));
    // Saved once ahead of the loop; the load then asks from Instant{0}, which is before every
    // event's start.
    ToolEventTables::saveToolEvents(*s.store, "history", events, {});
    for (auto _ : state) benchmark::DoNotOptimize(ToolEventTables::toolEvents(*s.store, "history", Instant{0}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(loadToolEvents)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

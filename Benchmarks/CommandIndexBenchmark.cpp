// The command index over a generated tree of 200 projects x 10 sessions (about 2,200
// transcripts with the sub-agents, 256 KiB each on average, all changed in the last three
// days): the first refresh, which reads every transcript and saves to the index store, and
// a refresh with nothing new, which the activity monitor pays every 10 seconds.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Claude/CommandIndex.h"

#include "Platform/Files.h"

#include <benchmark/benchmark.h>

namespace {

struct Corpus {
    std::string folder = makeBenchmarkFolder("commands");
    ClaudePaths paths{folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
    Instant now = Instant::now();
    TranscriptCorpus::Stats stats;
    Corpus() {
        TranscriptCorpus::Options options;
        options.end = now - 60;
        stats = TranscriptCorpus::writeTree(paths.configDir, options);
    }
    ~Corpus() { Files::removeAll(folder); }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

void count(benchmark::State& state, const CommandIndex::Report& report, size_t commands) {
    state.counters["filesListed"] = static_cast<double>(report.filesListed);
    state.counters["filesRead"] = static_cast<double>(report.filesRead);
    state.counters["MBRead"] = static_cast<double>(report.bytesRead) / 1e6;
    state.counters["commands"] = static_cast<double>(commands);
}

} // namespace

static void firstRefresh(benchmark::State& state) {
    Corpus& c = corpus();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<IndexStore> store;
        if (state.range(0)) store = IndexStore::open(c.folder + "/index-" + std::to_string(round++) + ".sqlite");
        state.ResumeTiming();
        CommandIndex index(store, c.now);
        auto report = index.refresh(c.paths, c.now);
        state.PauseTiming();
        count(state, report, index.all()->size());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.stats.bytes));
}
BENCHMARK(firstRefresh)
    ->ArgName("withStore")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

static void refreshWithNothingNew(benchmark::State& state) {
    Corpus& c = corpus();
    auto store = IndexStore::open(c.folder + "/index-unchanged.sqlite");
    CommandIndex index(store, c.now);
    index.refresh(c.paths, c.now);
    CommandIndex::Report report;
    for (auto _ : state) report = index.refresh(c.paths, c.now);
    count(state, report, index.all()->size());
}
BENCHMARK(refreshWithNothingNew)->Unit(benchmark::kMillisecond)->UseRealTime();

// The refresh the activity monitor pays most: one new command, with 13,000 remembered
// (13 transcripts of 1,000 commands each). Only the new command's row and its file's offset
// are written.
static void refreshWithOneNewCommand(benchmark::State& state) {
    std::string folder = makeBenchmarkFolder("one-new-command");
    ClaudePaths paths{folder, folder + "/.claude", folder + "/.config/Claude", folder + "/.local/share/Tarrow"};
    const Instant now = Instant::now();
    auto line = [&](const std::string& id, const std::string& session, double ago) {
        return R"({"type":"assistant","message":{"role":"assistant","content":[{"type":"tool_use","id":")" + id +
               R"(","name":"Bash","input":{"command":"docker run --rm alpine echo )" + id + R"("}}]},"timestamp":")" +
               (now - ago).iso8601(true) + R"(","sessionId":")" + session + R"(","cwd":"/home/dev/app"})" + "\n";
    };
    const std::string project = paths.projectsDir() + "/-home-dev-app";
    Files::makeDirectories(project);
    for (int file = 0; file < 13; ++file) {
        std::string session = "s-" + std::to_string(file), text;
        for (int i = 0; i < 1000; ++i) text += line(session + "-" + std::to_string(i), session, 3600 + i);
        Files::writeAtomically(project + "/" + session + ".jsonl", text);
    }
    auto store = IndexStore::open(folder + "/index.sqlite");
    CommandIndex index(store, now);
    index.refresh(paths, now);
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string path = project + "/s-0.jsonl";
        std::string text = *Files::read(path) + line("new-" + std::to_string(added++), "s-0", 1);
        Files::writeAtomically(path, text);
        state.ResumeTiming();
        index.refresh(paths, now);
    }
    state.counters["remembered"] = static_cast<double>(index.all()->size());
    Files::removeAll(folder);
}
BENCHMARK(refreshWithOneNewCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// A restart: loading three days of commands and the offsets from the store.
static void loadFromStore(benchmark::State& state) {
    Corpus& c = corpus();
    auto store = IndexStore::open(c.folder + "/index-load.sqlite");
    CommandIndex(store, c.now).refresh(c.paths, c.now);
    size_t commands = 0;
    for (auto _ : state) commands = CommandIndex(store, c.now).all()->size();
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(loadFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

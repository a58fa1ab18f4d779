// What the Codex reader costs: reading a generated 1 GB rollout tree from the start, a
// refresh with nothing new over 10,000 rollouts spread over a year, keeping 20,000
// remembered commands when one is added (against rewriting them all), and finding the open sessions of a process with
// 1,000 open files.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/CodexCorpus.h"
#include "Claude/ToolEventTables.h"
#include "Codex/CodexIndex.h"
#include "Platform/Files.h"
#include "Store/IndexStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

const Instant end = Instant::now();

struct Tree {
    Tree(const std::string& name, CodexCorpus::Options options)
        : folder(makeBenchmarkFolder(name)),
          paths{folder + "/.codex"},
          stats(CodexCorpus::writeTree(paths.home, options)) {}
    ~Tree() { Files::removeAll(folder); }
    std::string folder;
    CodexPaths paths;
    CodexCorpus::Stats stats;
};

// About 1 GB: 1,000 rollouts of 1 MB on average, written within the last ten days.
Tree& gigabyte() {
    static Tree tree("codex-read", [] {
        CodexCorpus::Options options;
        options.end = end;
        return options;
    }());
    return tree;
}

// 10,000 small rollouts over a year: only the last fifteen days' are listed and read.
Tree& year() {
    static Tree tree("codex-year", [] {
        CodexCorpus::Options options;
        options.sessions = 10'000;
        options.meanRolloutBytes = 16 * 1024;
        options.spanSeconds = 365 * 86400.0;
        options.end = end;
        return options;
    }());
    return tree;
}

} // namespace

static void readRolloutTree(benchmark::State& state) {
    Tree& tree = gigabyte();
    CodexIndex::RefreshResult last;
    TokenCounts tokens{};
    for (auto _ : state) {
        CodexIndex index(nullptr, end + 60);
        last = index.refresh(tree.paths, end + 60, 0, INT64_MAX);
        state.PauseTiming();
        tokens = {};
        for (const auto& [key, counts] : index.buckets()) CodexRolloutReader::addCounts(tokens, counts);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(last.bytesRead));
    state.counters["files"] = double(tree.stats.files);
    state.counters["MB"] = double(tree.stats.bytes) / 1e6;
    state.counters["MBRead"] = double(last.bytesRead) / 1e6;
    // The generator's own totals: the reader must count exactly these.
    bool exact = tokens[0] == tree.stats.input && tokens[1] == tree.stats.output && tokens[3] == tree.stats.cacheRead &&
                 tokens[4] == tree.stats.responses;
    state.counters["totalsExact"] = exact ? 1 : 0;
    if (!exact) state.SkipWithError("token totals differ from the generator's");
}
BENCHMARK(readRolloutTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

static void refreshWithNothingNew(benchmark::State& state) {
    Tree& tree = year();
    auto store = IndexStore::open(tree.folder + "/index.sqlite");
    Instant now = end + 60;
    CodexIndex index(store, now);
    index.refresh(tree.paths, now, 0, INT64_MAX);
    CodexIndex::RefreshResult last;
    for (auto _ : state) last = index.refresh(tree.paths, now, 0, INT64_MAX);
    state.counters["rollouts"] = double(tree.stats.files);
    state.counters["sessions"] = double(index.allSessions().size());
    state.counters["bytesRead"] = double(last.bytesRead);
    state.counters["wroteStore"] = last.wroteStore ? 1 : 0;
}
BENCHMARK(refreshWithNothingNew)->Unit(benchmark::kMillisecond);

// 20,000 kept Codex commands in a store of their own.
static std::vector<ToolEvent> keptCommands(IndexStore& store) {
    std::vector<ToolEvent> events;
    for (int i = 0; i < 20'000; ++i) {
        ToolEvent event;
        event.id = "call_" + std::to_string(i) + "#0";
        event.sessionId = "01a273a4-fe21-7743-963c-f768d0b42b80";
        event.tool = "exec_command";
        event.summary = "cargo build --release 2>&1 | tail -20";
        event.start = end - i;
        event.end = end - i + 2;
        event.cwd = "/home/dev/app";
        events.push_back(std::move(event));
    }
    ToolEventTables::saveToolEvents(store, "codex", events, {});
    return events;
}

// The index's save of one new command: its row alone, and the rows older than three days
// dropped by start.
static void saveOneMoreCommand(benchmark::State& state) {
    std::string folder = makeBenchmarkFolder("codex-commands");
    auto store = IndexStore::open(folder + "/index.sqlite");
    std::vector<ToolEvent> events = keptCommands(*store);
    ToolEventTables::ToolEventChanges changes;
    changes.droppedUpTo = end - CodexIndex::commandSpan;
    changes.events = {events.back()};
    int added = 0;
    for (auto _ : state) {
        changes.events.back().id = "call_new_" + std::to_string(added++) + "#0";
        ToolEventTables::saveToolEventChanges(*store, "codex", changes);
    }
    state.counters["commands"] = double(events.size());
    Files::removeAll(folder);
}
BENCHMARK(saveOneMoreCommand)->Unit(benchmark::kMillisecond);

// The baseline in the same run: rewriting every kept command for one more, as a whole save does.
static void rewriteAllForOneMoreCommand(benchmark::State& state) {
    std::string folder = makeBenchmarkFolder("codex-commands-whole");
    auto store = IndexStore::open(folder + "/index.sqlite");
    std::vector<ToolEvent> events = keptCommands(*store);
    events.push_back(events.back());
    for (auto _ : state) {
        events.back().id = "call_new#0";
        ToolEventTables::saveToolEvents(*store, "codex", events, {});
    }
    state.counters["commands"] = double(events.size());
    Files::removeAll(folder);
}
BENCHMARK(rewriteAllForOneMoreCommand)->Unit(benchmark::kMillisecond);

static void openSessionsOfABusyProcess(benchmark::State& state) {
    std::string folder = makeBenchmarkFolder("codex-locks");
    CodexPaths paths{folder};
    Files::makeDirectories(paths.locksDir());
    // A thousand files and the process's own need more than the usual soft limit of 1,024.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 2048) {
        limit.rlim_cur = std::min<rlim_t>(2048, limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<int> open;
    for (int i = 0; i < 1'000; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "01a273a4-fe21-7743-963c-%012d", i);
        std::string path = paths.locksDir() + "/" + id + (i % 10 == 0 ? ".lock" : ".other");
        int fd = ::open(path.c_str(), O_CREAT | O_RDONLY | O_CLOEXEC, 0600);
        if (fd >= 0) open.push_back(fd);
    }
    size_t found = 0;
    for (auto _ : state) found = CodexIndex::openSessions({::getpid()}, paths).size();
    state.counters["openFiles"] = double(open.size());
    state.counters["sessions"] = double(found);
    for (int fd : open) ::close(fd);
    Files::removeAll(folder);
}
BENCHMARK(openSessionsOfABusyProcess)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The hook log reader on every activity refresh: a refresh with nothing new over
// yesterday's and today's host logs plus 20 dev-container logs (what most refreshes
// are), and lines per second when a whole 50,000-line log is new (an app start).

#include "Platform/Files.h"
#include "BenchmarkSupport/BenchmarkSupport.h"
#include "Hooks/HookLog.h"
#include "Claude/HookLogReader.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Writes synthetic hook logs into a benchmark folder once, then times HookLogReader over them in
// two states: readers that have already been through the logs, and a new reader for which every
// line is new. The benchmarks share one read-only corpus, so its line counts and the totals
// reported as items must change together. This instant is noon UTC, which keeps the 5,000 seconds
// of lines in each daily host log inside a single UTC day.
const Instant now{1797206400 + 12 * 3600};

// Pre/Post pairs of hook records, as tarrow-hook writes them.
std::string hostLines(size_t count, double startSeconds) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        long long t = static_cast<long long>((startSeconds + static_cast<double>(i)) * 1000);
        bool post = i % 2;
        out += "{\"t\":" + std::to_string(t) + ",\"e\":\"" + (post ? "PostToolUse" : "PreToolUse") +
               "\",\"s\":\"69870fd3-e890-4cfa-9fc2-e99973f82550\",\"tool\":\"Bash\",\"id\":\"toolu_" +
               std::to_string(i / 2) +
               "\",\"sum\":\"npm test -- --runInBand src\\/parser\",\"cwd\":\"\\/home\\/dev\\/app\",\"pid\":4100}\n";
    }
    return out;
}

// Raw recorder lines, as the dev-container scripts write them.
std::string containerLines(size_t count, double startSeconds) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        long long t = static_cast<long long>((startSeconds + static_cast<double>(i)) * 1000);
        bool post = i % 2;
        // Paired like the host lines but in another shape: longer key names, and the command
        // nested in tool_input instead of a summary.
        out += "{\"t\":" + std::to_string(t) + ",\"ctr\":\"app-dev\",\"hook_event_name\":\"" +
               (post ? "PostToolUse" : "PreToolUse") +
               "\",\"session_id\":\"c1\",\"cwd\":\"/workspaces/app\",\"tool_name\":\"Bash\",\"tool_use_id\":\"toolu_" +
               std::to_string(i / 2) + "\",\"tool_input\":{\"command\":\"go test ./...\"}}\n";
    }
    return out;
}

struct Corpus {
    ClaudePaths paths;
    std::vector<std::string> containerLogs;
    std::string bigLog;
    Corpus() {
        std::string folder = makeBenchmarkFolder("hooklog");
        paths.supportDir = folder + "/support";
        Files::makeDirectories(paths.hookDir());
        Files::writeAtomically(HookLog::file(paths, now - 86400), hostLines(5000, now.seconds - 86400));
        // 5,000 lines starting 6,000 seconds back end 1,001 seconds before now, so no record lies
        // in the future.
        Files::writeAtomically(HookLog::file(paths, now), hostLines(5000, now.seconds - 6000));
        for (int i = 0; i < 20; ++i) {
            std::string log = folder + "/project" + std::to_string(i) + "/.claude/tarrow/events.jsonl";
            Files::makeDirectories(Files::parent(log));
            Files::writeAtomically(log, containerLines(1000, now.seconds - 3000));
            containerLogs.push_back(log);
        }
        bigLog = folder + "/big.jsonl";
        Files::writeAtomically(bigLog, hostLines(50000, now.seconds - 60000));
    }
};

const Corpus& corpus() {
    // Built on the first call, by whichever benchmark runs first. Each benchmark calls this ahead
    // of its loop, so writing the files is not timed.
    static Corpus shared;
    return shared;
}

void refreshWithNothingNew(benchmark::State& state) {
    const Corpus& c = corpus();
    HookLogReader host, containers;
    // Takes in the existing lines before timing starts. The same readers must go on into the loop:
    // with new ones, each pass would be a whole read.
    host.refresh(c.paths, now);
    containers.refresh(c.containerLogs, now);
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.refresh(c.paths, now));
        benchmark::DoNotOptimize(containers.refresh(c.containerLogs, now));
    }
}
BENCHMARK(refreshWithNothingNew)->Unit(benchmark::kMicrosecond);

void readWholeLog(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        HookLogReader reader;
        benchmark::DoNotOptimize(reader.refresh(std::vector<std::string>{c.bigLog}, now));
    }
    state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(readWholeLog)->Unit(benchmark::kMillisecond);

void readWholeContainerLog(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        HookLogReader reader;
        benchmark::DoNotOptimize(reader.refresh(c.containerLogs, now));
    }
    // 20 container logs of 1,000 lines each.
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(readWholeContainerLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

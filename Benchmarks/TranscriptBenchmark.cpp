// Transcript reading speed: the tool calls of a 3 MB transcript (a session's timeline), and
// the tail of a 100 MB transcript (the activity monitor reads the last 400,000 bytes of
// every live session's transcript on each refresh).

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Claude/Transcript.h"

#include "Platform/Files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

namespace {

const Instant start{1797234664};

const std::string& threeMegabytes() {
    static const std::string text = TranscriptCorpus::transcript(3'000'000, "session-3mb", start, 7);
    return text;
}

// A 100 MB transcript on disk, written once per run and removed at exit.
struct LargeTranscript {
    std::string folder = makeBenchmarkFolder("transcript");
    std::string path = folder + "/large.jsonl";
    LargeTranscript() {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot write " + path);
        size_t written = 0;
        for (uint64_t seed = 1; written < 100'000'000; ++seed) {
            std::string part = TranscriptCorpus::transcript(4'000'000, "session-100mb", start + 3600.0 * seed, seed);
            written += std::fwrite(part.data(), 1, part.size(), file);
        }
        std::fclose(file);
    }
    ~LargeTranscript() { Files::removeAll(folder); }
};

const LargeTranscript& largeTranscript() {
    static const LargeTranscript large;
    return large;
}

} // namespace

static void eventsOfThreeMegabytes(benchmark::State& state) {
    const std::string& text = threeMegabytes();
    const bool onlyCommands = state.range(0) != 0;
    size_t found = 0;
    for (auto _ : state) {
        auto events = Transcript::events(text, "session-3mb", onlyCommands);
        found = events.size();
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["events"] = static_cast<double>(found);
}
BENCHMARK(eventsOfThreeMegabytes)->ArgName("onlyCommands")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What one refresh costs per live session: the tail read and its latest event.
static void tailOfHundredMegabytes(benchmark::State& state) {
    const std::string& path = largeTranscript().path;
    size_t bytes = 0;
    for (auto _ : state) {
        auto tail = Transcript::tail(path, 400'000);
        if (!tail) {
            state.SkipWithError("no tail");
            break;
        }
        bytes = tail->size();
        if (state.range(0)) benchmark::DoNotOptimize(Transcript::events(*tail, std::nullopt, false));
        benchmark::DoNotOptimize(tail);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(tailOfHundredMegabytes)->ArgName("withEvents")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

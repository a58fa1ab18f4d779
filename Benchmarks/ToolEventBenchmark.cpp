// How long one tool summary takes: every hook event and transcript tool call makes one.

#include "Hooks/ToolEvent.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

static void summarizeCommand(benchmark::State& state) {
    nlohmann::json input = {{"command", std::string(static_cast<size_t>(state.range(0)), 'x') + "\nsecond line"},
                            {"description", "Run it"}};
    for (auto _ : state) benchmark::DoNotOptimize(ToolEvent::summarize("Bash", input));
}
BENCHMARK(summarizeCommand)->Arg(40)->Arg(4000);

BENCHMARK_MAIN();

// Writes a made-up Claude Code transcript tree for benchmarks and manual runs:
//
//   make-transcript-corpus <config folder> [--real-shape] [--projects N] [--sessions N]
//                          [--mean-bytes N] [--span-days D] [--subagents SHARE] [--seed S]
//                          [--totals FILE]
//
// The folder takes the place of ~/.claude (point CLAUDE_CONFIG_DIR at it): transcripts go to
// <folder>/projects/<project>/<session>.jsonl. Defaults: 200 projects x 10 sessions of
// 256 KiB on average, time stamps over the last 2.5 days, a sub-agent in 10% of sessions.
// --real-shape starts from the benchmark's tree of a real shape (about 1 GB, 1,400 files,
// 14 days) instead; the options after it change that.
// --totals writes the token use written, per UTC day and model, as JSON in the shape of
// `tarrow-probe usage`'s "days", to check a scan against.

#include "BenchmarkSupport/TranscriptCorpus.h"
#include "Usage/DayTotals.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: %s <config folder> [--real-shape] [--projects N] [--sessions N] [--mean-bytes N] "
                     "[--span-days D] [--subagents SHARE] [--seed S] [--totals FILE]\n",
                     argv[0]);
        return 2;
    }
    TranscriptCorpus::Options options;
    std::string totals;
    int first = 2;
    if (argc > 2 && std::string(argv[2]) == "--real-shape") {
        options = TranscriptCorpus::realTreeShape(Instant::now());
        first = 3;
    }
    for (int i = first; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--projects") options.projects = std::atoi(value);
        else if (flag == "--sessions") options.sessionsPerProject = std::atoi(value);
        else if (flag == "--mean-bytes") options.meanTranscriptBytes = std::strtoull(value, nullptr, 10);
        else if (flag == "--span-days") options.spanSeconds = std::atof(value) * 86400;
        else if (flag == "--subagents") options.subagentShare = std::atof(value);
        else if (flag == "--seed") options.seed = std::strtoull(value, nullptr, 10);
        else if (flag == "--totals") totals = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    try {
        auto stats = TranscriptCorpus::writeTree(argv[1], options);
        std::printf("%zu files, %.1f MB, %zu lines, %zu tool calls, %zu commands\n", stats.files,
                    static_cast<double>(stats.bytes) / 1e6, stats.lines, stats.toolCalls, stats.commands);
        if (!totals.empty())
            std::ofstream(totals) << nlohmann::json{{"days", DayTotalsJson::write(stats.tokens)}}.dump(2) << "\n";
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

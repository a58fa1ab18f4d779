#pragma once
// Made-up Codex rollouts for benchmarks, shaped like the recorded ones in
// Tests/Fixtures/codex-0.172.0: per turn a task start, the turn context, messages,
// reasoning and tool definitions (most of the bytes, in lines no reader marker matches),
// code-mode and plain tool calls with their outputs (some of them large), token usage
// records and token counts with rate limits, and the task end.
//
// Everything is drawn from a seeded generator: the same options give the same bytes.
//
//   CodexCorpus::Options options;
//   auto stats = CodexCorpus::writeTree(home, options);
//
// writes <home>/sessions/<yyyy>/<MM>/<dd>/rollout-<time>-<uuid>.jsonl, each file's
// modification time set to its last time stamp.

#include "Support/Instant.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace CodexCorpus {

struct Options {
    int sessions = 1000;
    // Mean size of a rollout; sizes vary between about a tenth and four times it.
    size_t meanRolloutBytes = 1024 * 1024;
    // The latest time stamp written; sessions are spread over `spanSeconds` before it.
    Instant end = Instant::now();
    double spanSeconds = 10 * 86400;
    uint64_t seed = 2026;
};

struct Stats {
    size_t files = 0;
    uint64_t bytes = 0;
    size_t lines = 0;
    size_t commands = 0; // shell commands, in both call shapes
    int64_t input = 0;   // uncached input tokens, as the reader counts them
    int64_t output = 0;
    int64_t cacheRead = 0;
    int64_t responses = 0; // token usage records
};

// One session's rollout of about `targetBytes` (whole lines, at least one turn), its time
// stamps starting at `start`.
std::string rollout(size_t targetBytes, const std::string& sessionId, Instant start, uint64_t seed,
                    Stats* stats = nullptr);

// The file name Codex gives a rollout started at `start`.
std::string rolloutName(const std::string& sessionId, Instant start);

// Writes the whole tree below `home` (created when missing). Throws std::runtime_error
// when a file cannot be written.
Stats writeTree(const std::string& home, const Options& options);

} // namespace CodexCorpus

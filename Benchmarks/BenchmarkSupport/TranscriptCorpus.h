#pragma once
// Made-up Claude Code transcripts for benchmarks, shaped like the recorded ones in
// Tests/Fixtures/claude-code-2.1.346: per turn a queued prompt, the user line, attachments,
// request records (routes, blobs, shapes of tens of kilobytes), assistant lines with the whole
// usage object, tool calls
// (Bash, Read, Edit, Grep, Write, Task) and their results, whose output is sometimes very
// large and repeated in "toolUseResult"; titles, last-prompt, mode and cost lines between.
// Most bytes are therefore in lines without any tool call, as in real transcripts.
//
// Everything is drawn from a seeded generator: the same options give the same bytes.
//
//   TranscriptCorpus::Options options;            // 200 projects x 10 sessions
//   auto stats = TranscriptCorpus::writeTree(folder + "/.claude", options);
//
// writes <configDir>/projects/<project>/<session id>.jsonl, and for some sessions
// <project>/<session id>/subagents/agent-<agent id>.jsonl, each file's modification time set to
// its last time stamp. Benchmarks/Tools/make-transcript-corpus.cpp does the same from the
// command line.

#include "BenchmarkSupport/BenchmarkSupport.h"
#include "Support/Instant.h"
#include "Usage/TokenBucket.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace TranscriptCorpus {

struct Options {
    int projects = 200;
    int sessionsPerProject = 10;
    // Mean size of a session transcript, and how sizes spread around it.
    size_t meanTranscriptBytes = 256 * 1024;
    SizeSpread sizes;
    // Share of sessions that ran sub-agents, each agent's transcript about a quarter as long as
    // the session's; such a session ran between one and `mostSubagents` of them.
    double subagentShare = 0.1;
    int mostSubagents = 1;
    // The latest time stamp written; sessions are spread over `spanSeconds` before it.
    Instant end = Instant::now();
    double spanSeconds = 2.5 * 86400;
    uint64_t seed = 2026;
};

struct Stats {
    size_t files = 0;
    uint64_t bytes = 0;
    size_t lines = 0;
    size_t toolCalls = 0;
    size_t commands = 0; // "Bash" calls
    // Token use of the assistant messages written, by UTC day ("yyyy-MM-dd") of the message and
    // model: each message once, with its final counts.
    std::map<std::pair<std::string, std::string>, TokenBucket> tokens;
};

// One session's transcript of about `targetBytes` (whole lines, at least one turn), its time
// stamps starting at `start`; `sessionId` goes into every line that carries one.
std::string transcript(size_t targetBytes, const std::string& sessionId, Instant start, uint64_t seed,
                       Stats* stats = nullptr);

// A tree of the shape one person's Claude Code leaves over two weeks: about 1 GB in about
// 1,400 transcripts of 30 projects, many small sessions beside a few of tens of megabytes, and
// sessions that ran several sub-agents.
Options realTreeShape(Instant end);

// Writes the whole tree below `configDir` (created when missing). Throws std::runtime_error
// when a file cannot be written.
Stats writeTree(const std::string& configDir, const Options& options);

} // namespace TranscriptCorpus

#pragma once
// The hot path of the usage scan: parses the transcript lines that can hold an assistant
// message's token use and counts each message once into 10-minute slots. A message that shows
// up again with larger counts adds only the increase, in the slot where it was first counted.
// The per-line work (byte tests, parse, count) stays inside this file's one translation unit.

#include "Usage/TokenBucket.h"
#include "Usage/UsageScanner.h"

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

class UsageLineCounter {
public:
    // The fields of one transcript line that the count needs. The views point into the parser's
    // buffers and the line, valid until the next line is parsed.
    struct Line {
        std::optional<std::string_view> type, requestId, uuid, timestamp, sessionId, cwd, entrypoint;
        bool hasMessage = false;
        std::optional<std::string_view> messageId, model;
        bool hasUsage = false;
        std::array<int64_t, 4> counts{}; // input, output, cache write, cache read; absent = 0
    };

    // Counts into `contributions` and `state` (the seen messages); lines without a session id
    // count for `fileName`. Working folders met go into `folders`.
    UsageLineCounter(simdjson::ondemand::parser& parser, UsageScanner::FileState& state, double cutoff,
                     std::string_view fileName, UsageScanner::Buckets& contributions, std::set<std::string>& folders)
        : parser_(parser),
          state_(state),
          cutoff_(cutoff),
          fileName_(fileName),
          contributions_(contributions),
          folders_(folders) {}

    // Counts the whole lines of `text`, which lies in a buffer with at least SIMDJSON_PADDING
    // readable bytes after it. Lines without both quoted words "usage" and "assistant" are
    // passed over at the speed of a memory scan: the text is searched for the rarer word and
    // only the lines holding it are looked at.
    void countLines(std::string_view text);

private:
    void add(const UsageKey& key, const TokenCounts& counts);
    void count(std::string_view text, size_t capacity);

    simdjson::ondemand::parser& parser_;
    UsageScanner::FileState& state_;
    double cutoff_;
    std::string_view fileName_;
    UsageScanner::Buckets& contributions_;
    std::set<std::string>& folders_;
    Line line_;
};

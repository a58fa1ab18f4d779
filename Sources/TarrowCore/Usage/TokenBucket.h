#pragma once
// Token use as every usage figure counts it: five counters per 10-minute slot of one
// session, working folder, model and entry point. Claude Code's usage scanner and the Codex
// reader fill the same types, and the index store keeps them in the same columns.

#include "Support/Instant.h"
#include "Support/StoredFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The five counts of one slot, in the order [input, output, cacheWrite, cacheRead, messages]
// (the order of the store's number columns).
using TokenCounts = std::array<int64_t, 5>;

// Adds without wrapping around: a sum beyond the 64-bit range stays at its limit. Inline, as
// the summaries add up every bucket with it.
inline int64_t addTokens(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

struct TokenBucket {
    int64_t input = 0;      // input tokens
    int64_t output = 0;     // output tokens
    int64_t cacheWrite = 0; // cache-creation input tokens
    int64_t cacheRead = 0;  // cache-read input tokens
    int64_t messages = 0;   // assistant messages counted

    // Every token counted; the message count is not a token count and never part of it.
    int64_t total() const;
    void add(const TokenCounts& counts) {
        input = addTokens(input, counts[0]);
        output = addTokens(output, counts[1]);
        cacheWrite = addTokens(cacheWrite, counts[2]);
        cacheRead = addTokens(cacheRead, counts[3]);
        messages = addTokens(messages, counts[4]);
    }
    TokenBucket operator+(const TokenBucket& other) const;
    bool operator==(const TokenBucket&) const = default;

    template <typename Field>
    static void fields(Field&& field) {
        using namespace StoredJson;
        field("input", &TokenBucket::input, required);
        field("output", &TokenBucket::output, required);
        field("cacheWrite", &TokenBucket::cacheWrite, required);
        field("cacheRead", &TokenBucket::cacheRead, required);
        field("messages", &TokenBucket::messages, required);
    }

    // {"input":…,"output":…,"cacheWrite":…,"cacheRead":…,"messages":…}
    std::string json() const;
    // None unless all five keys hold whole numbers (10, 10.0 and 1e3 are whole; 10.5 is not).
    static std::optional<TokenBucket> fromJsonText(std::string_view text);
};

// One slot: a 10-minute span of one session, folder, model and entry point.
struct UsageKey {
    int64_t t = 0;     // start of the slot, whole seconds since 1970, a multiple of 600
    std::string sid;   // session id
    std::string cwd;   // the session's working folder when the message was written; may be empty
    std::string model; // model id
    std::string entry; // how the assistant was started ("cli", "sdk-cli", …)

    static constexpr int64_t slotSeconds = 600;
    // The start of the slot holding `instant`.
    static int64_t slot(Instant instant);

    bool operator==(const UsageKey&) const = default;
    struct Hash {
        size_t operator()(const UsageKey& key) const;
    };
};

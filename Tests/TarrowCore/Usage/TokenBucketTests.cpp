/*
 * Pins down how the five counts of a TokenBucket add up, stop at their limit and survive a trip
 * through JSON, and how UsageKey rounds times and compares. Brace lists give input, output,
 * cacheWrite, cacheRead and messages, in that order. Each test builds its own values, so none
 * depends on another having run.
 */
#include "Usage/TokenBucket.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace {

TEST(TokenBucket, TotalLeavesOutTheMessageCount) {
    EXPECT_EQ(TokenBucket().total(), 0);
    EXPECT_EQ((TokenBucket{0, 0, 0, 0, 3}).total(), 0);

    TokenBucket bucket;
    bucket.add({1, 2, 3, 4, 1});
    EXPECT_EQ(bucket, (TokenBucket{1, 2, 3, 4, 1}));
    EXPECT_EQ(bucket.total(), 10);
}

TEST(TokenBucket, SumsFieldByFieldAndNeverWraps) {
    TokenBucket a{1, 2, 3, 4, 1};
    TokenBucket b{10, 20, 30, 40, 2};
    EXPECT_EQ(a + b, (TokenBucket{11, 22, 33, 44, 3}));
    EXPECT_EQ(a, (TokenBucket{1, 2, 3, 4, 1}));

    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    TokenBucket full{most, 0, 0, 0, most};
    // Input (max + 5) and messages (max + 1) each stay at the maximum. Cache reads now hold the
    // maximum too, so total() has to stop there as well when it sums the fields.
    full.add({5, 0, 0, most, 1});
    EXPECT_EQ(full.input, most);
    EXPECT_EQ(full.messages, most);
    EXPECT_EQ(full.total(), most);
}

TEST(TokenBucket, JsonFormReadsBackAndNeedsAllFiveWholeNumbers) {
    TokenBucket bucket{11, 22, 33, 44, 3};
    EXPECT_EQ(bucket.json(), R"({"input":11,"output":22,"cacheWrite":33,"cacheRead":44,"messages":3})");
    EXPECT_EQ(TokenBucket::fromJsonText(bucket.json()), bucket);
    // A whole number may be written with a fraction or exponent: 22.0 reads as 22 and 4.4e1 as 44.
    EXPECT_EQ(TokenBucket::fromJsonText(R"({"input":11,"output":22.0,"cacheWrite":33,"cacheRead":4.4e1,"messages":3})"),
              bucket);

    for (const char* text : {
             R"({"input":1,"output":2,"cacheWrite":3,"cacheRead":4})",
             R"({"input":1,"output":2,"cacheWrite":3,"cacheRead":4,"messages":"5"})",
             R"({"input":1,"output":2,"cacheWrite":3,"cacheRead":4,"messages":1.5})",
             R"({"input":1,"output":2,"cacheWrite":3,"cacheRead":4,"messages":true})",
             R"({"input":1,"output":2,"cacheWrite":3,"cacheRead":4,"messages":18446744073709551615})",
             R"([1,2,3,4,5])",
             "not json",
         })
        EXPECT_EQ(TokenBucket::fromJsonText(text), std::nullopt) << text;
}

TEST(UsageKey, SlotsAreTenMinutesFromTheEpoch) {
    // 1'699'999'800 is 2'833'333 × 600, so an instant 199 seconds later still rounds down to it.
    EXPECT_EQ(UsageKey::slot(Instant{1'699'999'999}), 1'699'999'800);
    EXPECT_EQ(UsageKey::slot(Instant{1'700'000'400}), 1'700'000'400);
    EXPECT_EQ(UsageKey::slot(Instant{1'700'000'399.9}), 1'699'999'800);
}

TEST(UsageKey, EveryFieldTellsKeysApart) {
    UsageKey key{600, "s", "/w", "m", "cli"};
    std::unordered_set<UsageKey, UsageKey::Hash> keys{key};
    // Each variant changes one field, so a comparison that skipped that field would fail here.
    for (UsageKey other : {UsageKey{1200, "s", "/w", "m", "cli"}, UsageKey{600, "t", "/w", "m", "cli"},
                           UsageKey{600, "s", "/v", "m", "cli"}, UsageKey{600, "s", "/w", "n", "cli"},
                           UsageKey{600, "s", "/w", "m", "sdk-cli"}}) {
        EXPECT_NE(other, key);
        EXPECT_FALSE(keys.contains(other));
    }
    EXPECT_TRUE(keys.contains(UsageKey{600, "s", "/w", "m", "cli"}));
}

} // namespace

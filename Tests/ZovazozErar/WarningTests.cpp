/*
 * Checks which warning a scan's numbers lead to: red for too little free space, amber for files
 * that reached their limit, otherwise ok. Warning::of takes the size limit first and the
 * free-space limit second, both in units of 2^30 bytes, and zero turns a check off.
 */
#include "ZovazozErar/Warning.h"

#include <limits>

#include <gtest/gtest.h>

using namespace ZovazozErar;

namespace {

constexpr int64_t gib = int64_t{1} << 30;

// `safe` is a part of `total`, so the two items add up to it.
Scan scanOf(int64_t total, std::optional<int64_t> free, int64_t safe = 0) {
    Scan scan;
    scan.items.push_back(Item::make({.id = "a", .level = Level::safe, .bytes = safe}));
    scan.items.push_back(Item::make({.id = "b", .level = Level::keep, .bytes = total - safe}));
    scan.totalBytes = total;
    scan.freeBytes = free;
    return scan;
}

} // namespace

TEST(StorageWarning, NoScanNoWarning) { EXPECT_EQ(Warning::of(std::nullopt, 20, 10, "Claude"), Warning{}); }

// Exactly 10 units free is still ok; one byte less is red, even though 30 units also pass the size
// limit of 20. Limits are binary but texts are decimal: 10,737,418,239 bytes read as 10.74 GB.
TEST(StorageWarning, FreeSpaceBelowThresholdIsRedAndWins) {
    EXPECT_EQ(Warning::of(scanOf(1, 10 * gib), 0, 10, "Claude", "en_US").level, Warning::Level::ok);
    Warning red = Warning::of(scanOf(30 * gib, 10 * gib - 1, 2'000'000'000), 20, 10, "Claude", "en_US");
    EXPECT_EQ(red.level, Warning::Level::red);
    EXPECT_EQ(red.signature, "free:10");
    EXPECT_EQ(red.title, "Only 10.74\u00a0GB free on this computer");
    EXPECT_EQ(red.detail, "Claude files use 32.21\u00a0GB; 2\u00a0GB is safe to clear.");
    EXPECT_EQ(Warning::of(scanOf(1, std::nullopt), 0, 1000, "Claude").level, Warning::Level::ok)
        << "unknown free space never warns";
}

// Reaching the limit is enough here, and one byte less is ok.
TEST(StorageWarning, SizeReachingTheLimitIsAmber) {
    Warning amber = Warning::of(scanOf(20 * gib, std::nullopt), 20, 10, "Your AI agents’", "en_US");
    EXPECT_EQ(amber.level, Warning::Level::amber);
    EXPECT_EQ(amber.title, "Your AI agents’ files passed 20 GB");
    EXPECT_EQ(amber.detail, "0\u00a0bytes is safe to clear.");
    EXPECT_EQ(amber.signature, "total:20");
    EXPECT_EQ(Warning::of(scanOf(20 * gib - 1, std::nullopt), 20, 10, "Claude").level, Warning::Level::ok);
    EXPECT_EQ(Warning::of(scanOf(100 * gib, 0), 0, 0, "Claude").level, Warning::Level::ok) << "both checks off";
}

TEST(StorageWarning, ThresholdsBeyondSixtyFourBitBytesNeverOverflow) {
    // 2^33 times 2^30 is 2^63, one more than int64_t can hold.
    constexpr int64_t huge = int64_t{1} << 33; // GB whose bytes do not fit in 64 bits
    const Scan full = scanOf(std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Warning::of(full, huge, 0, "Claude").level, Warning::Level::ok) << "no total reaches it";
    Warning red = Warning::of(full, 0, huge, "Claude");
    EXPECT_EQ(red.level, Warning::Level::red) << "no free space is that large";
    EXPECT_EQ(red.signature, "free:8589934592");
    EXPECT_EQ(
        Warning::of(full, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), "Claude").signature,
        "free:9223372036854775807");
}

/*
 * Pins the exact text that Format produces for sizes, counts, ages and dates, and how a size is
 * split again into number and unit. Most of it is tables of input and expected text, with the
 * input printed on failure. The locale is fixed in each formatting call because separators and
 * wording depend on it.
 */
#include "ZovazozErar/Format.h"

#include <gtest/gtest.h>

using namespace ZovazozErar;

namespace {
// The no-break space keeps number and unit on one line. It looks like a plain space in a failure
// message but does not compare equal to one.
const std::string nbsp = "\u00a0";
}

TEST(StorageFormat, BytesInDecimalFileStyle) {
    struct Case {
        int64_t bytes;
        std::string text;
    };
    // Kilobytes are whole, megabytes have up to one decimal and gigabytes up to two, without
    // trailing zeros. Sizes from 1 to 999 bytes show as 1 KB rather than 0, and 999,999 would
    // round to 1000 KB, so it moves up to 1 MB. Terabytes are the largest unit here, hence 2,345
    // TB.
    for (const auto& [bytes, text] : std::vector<Case>{{0, "0" + nbsp + "bytes"},
                                                       {1, "1" + nbsp + "KB"},
                                                       {999, "1" + nbsp + "KB"},
                                                       {1000, "1" + nbsp + "KB"},
                                                       {1500, "2" + nbsp + "KB"},
                                                       {999'499, "999" + nbsp + "KB"},
                                                       {999'999, "1" + nbsp + "MB"},
                                                       {1'500'000, "1.5" + nbsp + "MB"},
                                                       {2'000'000, "2" + nbsp + "MB"},
                                                       {123'456'789, "123.5" + nbsp + "MB"},
                                                       {1'234'567'890, "1.23" + nbsp + "GB"},
                                                       {5'000'000'000'000, "5" + nbsp + "TB"},
                                                       {2'345'000'000'000'000, "2,345" + nbsp + "TB"}})
        EXPECT_EQ(Format::bytes(bytes, "en_US"), text) << bytes;
    EXPECT_EQ(Format::bytes(1'500'000, "de_DE"), "1,5" + nbsp + "MB");
}

TEST(StorageFormat, CountsTakeThePluralExceptForOne) {
    EXPECT_EQ(Format::count(1, "file", std::nullopt, "en_US"), "1 file");
    EXPECT_EQ(Format::count(2, "file", std::nullopt, "en_US"), "2 files");
    EXPECT_EQ(Format::count(0, "file", std::nullopt, "en_US"), "0 files");
    // Only exactly 1 is singular, so -1 takes the plural.
    EXPECT_EQ(Format::count(-1, "file", std::nullopt, "en_US"), "-1 files");
    EXPECT_EQ(Format::count(3, "memory", "memories", "en_US"), "3 memories");
    EXPECT_EQ(Format::count(1234, "file", std::nullopt, "en_US"), "1,234 files");
}

TEST(StorageFormat, RelativeAges) {
    Instant now{2'000'000'000};
    struct Case {
        double ago;
        const char* text;
    };
    // The largest fitting unit is used and the rest dropped: 400 days make 1 year. A negative age
    // is a time in the future, as after a clock change, and reads "just now".
    for (auto [ago, text] : std::initializer_list<Case>{{59, "just now"},
                                                        {-30, "just now"},
                                                        {60, "1 minute ago"},
                                                        {7200, "2 hours ago"},
                                                        {3 * 86400, "3 days ago"},
                                                        {14 * 86400, "2 weeks ago"},
                                                        {400 * 86400, "1 year ago"}})
        EXPECT_EQ(Format::relative(now - ago, now, "en_US"), text) << ago;
}

TEST(StorageFormat, AbbreviatedDate) {
    // Noon UTC: the same calendar day in every time zone a test machine uses.
    EXPECT_EQ(Format::date(*Instant::fromIso8601("2026-12-14T12:00:00Z"), "en_US"), "Dec 14, 2026");
}

TEST(StorageFormat, SplitAtTheLastBlank) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(Format::split("1.5" + nbsp + "MB"), Pair("1.5", "MB"));
    EXPECT_EQ(Format::split("0" + nbsp + "bytes"), Pair("0", "bytes"));
    // Without a blank the whole text is the number part and the unit is empty.
    EXPECT_EQ(Format::split("whole"), Pair("whole", ""));
    // Runs of blanks shrink to one space and the ends are trimmed before the last word is taken
    // off.
    EXPECT_EQ(Format::split("  a  b   c "), Pair("a b", "c"));
}

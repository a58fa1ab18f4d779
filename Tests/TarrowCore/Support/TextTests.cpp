/*
 * Checks the text helpers: cutting and counting by visible character, repairing UTF-8, comparing
 * version-like text, splitting, trimming, strict number parsing and lowercasing. Several cases use
 * text of more than one byte per character or invalid bytes, where working byte by byte would give
 * another result.
 */
#include "Support/Text.h"

#include <gtest/gtest.h>

TEST(Text, PrefixCountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        size_t count;
        std::string expected;
    };
    // The count is in characters, not bytes or code points, and one larger than the text returns
    // all of it.
    const Case cases[] = {
        {"hello", 3, "hel"},
        {"hello", 10, "hello"},
        {"héllo", 2, "hé"},
        {"e\u0301x", 1, "e\u0301"},                       // e + combining acute is one character
        {"👍🏽ok", 1, "👍🏽"},                    // emoji with skin tone modifier
        {"👨‍👩‍👧x", 1, "👨‍👩‍👧"}, // family joined by ZWJ
        {"🇫🇷🇩🇪", 1, "🇫🇷"},                                // flags are pairs of regional indicators
        {"\xff\xfe"
         "ab",
         1, "\xff"}, // an invalid byte counts alone
        {"abc", 0, ""},
        {"", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(Text::prefix(c.text, c.count)), c.expected) << c.text;
}

TEST(Text, CountsAndRepairsText) {
    // Three characters: the accented e, the thumb with its skin tone, and the a.
    EXPECT_EQ(Text::characterCount("e\u0301👍🏽a"), 3u);
    EXPECT_EQ(Text::characterCount(""), 0u);
    EXPECT_EQ(Text::validUtf8("ok\xc3"), "ok\uFFFD");
    // Each of the three bytes is replaced separately, whereas the cut-off 0xC3 above is a single
    // byte and gives one mark.
    EXPECT_EQ(Text::validUtf8("\xed\xa0\xbd"), "\uFFFD\uFFFD\uFFFD"); // an encoded lone surrogate
}

TEST(Text, NumericCompareTakesDigitRunsByValue) {
    // Compared character by character, 1.10 would come first, since '1' sorts before '9'; as
    // numbers, 9 is below 10.
    EXPECT_LT(Text::numericCompare("1.9", "1.10"), 0);
    EXPECT_GT(Text::numericCompare("1.10", "1.9"), 0);
    // Leading zeros don't count, so texts that differ can compare equal.
    EXPECT_EQ(Text::numericCompare("1.02", "1.2"), 0);
    EXPECT_EQ(Text::numericCompare("", ""), 0);
    // When one text runs out first, the shorter one is the lower.
    EXPECT_LT(Text::numericCompare("1.2", "1.2.0"), 0);
    EXPECT_LT(Text::numericCompare("1.2a", "1.2b"), 0);
}

TEST(Text, SplitDropsEmptyPieces) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(Text::split("a,b", ','), (Pieces{"a", "b"}));
    EXPECT_EQ(Text::split(",,a,,b,", ','), (Pieces{"a", "b"}));
    EXPECT_EQ(Text::split("  one  two ", ' '), (Pieces{"one", "two"}));
    EXPECT_TRUE(Text::split("", ',').empty());
    EXPECT_TRUE(Text::split(",,,", ',').empty());
}

TEST(Text, TrimmedDropsBlanksAtBothEnds) {
    struct Case {
        // `blanks` is a set of characters to strip, not a sequence.
        std::string_view text, blanks, expected;
    };
    // With only space and tab in the set, " 4\r\n" keeps its line end. The no-break space isn't
    // among asciiBlanks and stays.
    const Case cases[] = {
        {"  42\n", Text::asciiBlanks, "42"},
        {"\t\r\n\v\f a b \f\v\n\r\t", Text::asciiBlanks, "a b"},
        {"middle  kept", Text::asciiBlanks, "middle  kept"},
        {" \t\n ", Text::asciiBlanks, ""},
        {"", Text::asciiBlanks, ""},
        {"\u00A0no-break\u00A0", Text::asciiBlanks, "\u00A0no-break\u00A0"},
        {" 4\r\n", " \t", "4\r\n"},
        {"//a/b//", "/", "a/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::trimmed(c.text, c.blanks), c.expected) << c.text;
    EXPECT_EQ(Text::trimmed(" default \n"), "default");
}

TEST(Text, TrimmedSpacesDropsTabsAndUnicodeSpaces) {
    // Unlike the trimming above, this one keeps a line feed. Spaces inside the text and invalid
    // bytes stay too.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {" Opus ", "Opus"},
        {"\u00A0Sonnet\t", "Sonnet"},
        {"\u2003\u3000wide\u202F", "wide"},
        {"line\n", "line\n"},
        {"\u00A0\t ", ""},
        {"a\u00A0b", "a\u00A0b"},
        {"\xff x", "\xff x"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Text::trimmedSpaces(text), expected) << text;
}

TEST(Text, ParseWholeTakesOnlyANumberAsAWhole) {
    EXPECT_EQ(Text::parseWhole<int>("42"), 42);
    EXPECT_EQ(Text::parseWhole<int>("+42"), 42);
    EXPECT_EQ(Text::parseWhole<int>("-7"), -7);
    EXPECT_EQ(Text::parseWhole<double>("12.5"), 12.5);
    EXPECT_EQ(Text::parseWhole<double>("+1e3"), 1000);
    // One plus sign is allowed, but not alone or before a minus; 2147483648 is one more than
    // int32_t holds.
    for (const char* text : {"", "+", "+-1", " 1", "1 ", "1x", "0x10", "2147483648", "1.5"})
        EXPECT_FALSE(Text::parseWhole<int32_t>(text)) << text;
    // A negative number is refused for an unsigned type instead of wrapping round.
    EXPECT_FALSE(Text::parseWhole<uint32_t>("-1"));
    EXPECT_FALSE(Text::parseWhole<double>("1,5"));
}

// Only A to Z change; the two UTF-8 bytes of Ä pass through as they are.
TEST(Text, AsciiLowerLeavesOtherBytes) { EXPECT_EQ(Text::asciiLower("RuNNing Ä 9"), "running Ä 9"); }

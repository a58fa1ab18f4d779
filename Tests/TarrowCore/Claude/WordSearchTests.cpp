#include "Claude/WordSearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every occurrence, found one after another from just past the last one.
std::vector<size_t> occurrences(std::string_view text, std::string_view word, bool withMemmem) {
    std::vector<size_t> out;
    for (size_t from = 0; from <= text.size();) {
        std::string_view rest = text.substr(from);
        const char* hit = withMemmem
                              ? static_cast<const char*>(::memmem(rest.data(), rest.size(), word.data(), word.size()))
                              : WordSearch::find(rest, word);
        if (hit == nullptr) break;
        out.push_back(static_cast<size_t>(hit - text.data()));
        from = out.back() + 1;
    }
    return out;
}

TEST(WordSearch, FindsWhatMemmemFinds) {
    // Texts of the word's own bytes, so that near misses (the second and last-but-one bytes
    // matching, the rest not) and matches across the 16- and 32-byte blocks and in the last
    // bytes are common.
    std::mt19937 random(54);
    const std::string alphabet = "\"usagexit";
    for (std::string_view word : {"\"usage\"", "\"assistant\"", "usa", "us", "u", "\"tool_"}) {
        for (size_t length = 0; length < 300; ++length) {
            std::string text;
            for (size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
            for (size_t at = random() % 40; at + word.size() <= text.size(); at += 17 + random() % 60)
                text.replace(at, word.size(), word);
            EXPECT_EQ(occurrences(text, word, false), occurrences(text, word, true)) << word << " in " << text;
        }
    }
}

TEST(WordSearch, FindsAWordThatEndsTheTextOrIsTheWholeOfIt) {
    const std::string filler(70, 'x');
    for (const std::string& text : {filler + "\"usage\"", std::string("\"usage\""), filler + "\"usage", std::string()})
        EXPECT_EQ(WordSearch::find(text, "\"usage\""),
                  static_cast<const char*>(::memmem(text.data(), text.size(), "\"usage\"", 7)))
            << text;
}

} // namespace

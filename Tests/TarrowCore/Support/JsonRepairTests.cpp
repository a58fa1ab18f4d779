#include "Support/JsonRepair.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(JsonRepair, ReplacesOnlyLoneSurrogateEscapes) {
    struct Case {
        const char* in;
        const char* out; // nullptr: nothing to repair
    };
    const Case cases[] = {
        {R"({"a":"cut \ud83d"})", R"({"a":"cut \ufffd"})"},
        {R"({"a":"\ud83d\ude00 ok"})", nullptr},                            // a proper pair
        {R"({"a":"\uDE00x\uD83D"})", R"({"a":"\ufffdx\ufffd"})"},           // low alone, high at the end
        {R"({"a":"\ud83d\ud83d\ude00"})", R"({"a":"\ufffd\ud83d\ude00"})"}, // high, then a pair
        {R"({"a":"\\ud83d"})", nullptr},                                    // an escaped backslash, not an escape
        {R"({"a":"\u00e9\n\"\ud83d"})", R"({"a":"\u00e9\n\"\ufffd"})"},
        {R"({"a":"plain"})", nullptr},
        {R"({"a":"\ud8"})", nullptr}, // malformed: left for the parser to refuse
    };
    for (const auto& c : cases) {
        auto repaired = JsonRepair::replaceLoneSurrogates(c.in);
        if (!c.out) {
            EXPECT_FALSE(repaired) << c.in;
            continue;
        }
        ASSERT_TRUE(repaired) << c.in;
        EXPECT_EQ(*repaired, c.out);
        EXPECT_FALSE(nlohmann::json::parse(*repaired, nullptr, false).is_discarded()) << *repaired;
    }
}

/*
 * Checks the stored text of a PlanReading: its exact keys, its round trip, and the refusal of text
 * with a missing or mistyped key.
 */
#include "Usage/PlanReading.h"

#include "Support/StoredJson.h"

#include <gtest/gtest.h>

TEST(PlanReading, StoredFormKeepsItsShortKeys) {
    PlanReading reading{Instant{978307300}, 41.5, Instant{978397200}, 0};
    const std::string text = StoredJson::encode(reading);
    // Times are stored relative to 978307200, so 978307300 becomes 100 and 978397200 becomes
    // 90000.
    EXPECT_EQ(text, R"({"t":100,"w":41.5,"wr":90000,"f":0})");
    EXPECT_EQ(StoredJson::decodeText<PlanReading>(text), reading);
    for (const char* partial : {R"({"t":100,"w":41.5,"wr":90000})", R"({"t":100,"w":"41","wr":90000,"f":0})"})
        EXPECT_FALSE(StoredJson::decodeText<PlanReading>(partial)) << partial;
}

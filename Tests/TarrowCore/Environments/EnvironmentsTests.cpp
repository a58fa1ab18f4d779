/*
 * Checks the helpers that turn the text printed by container tools into dates, byte counts and
 * resource kinds. Each test pairs input strings with exact results, including malformed input. The
 * helpers differ in how they report failure: the date parsers and the kind lookup return no value,
 * while bytes returns 0, which a caller cannot tell from a real zero.
 */
#include "Environments/Environments.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

constexpr double march5 = 1709633472.0; // 2024-03-05T10:11:12Z

} // namespace

TEST(Environments, Rfc3339) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // A zone is required, and an offset is subtracted to reach UTC: 10:11:12+01:00 is 09:11:12Z,
    // hence march5 - 3600. Fractions are cut to milliseconds, and a dot without digits counts as
    // no fraction.
    const Case cases[] = {
        {"2024-03-05T10:11:12Z", march5},
        {"2024-03-05T10:11:12.123456789Z", march5 + 0.123},
        {"2024-03-05T10:11:12.9999Z", march5 + 0.999}, // cut, not rounded
        {"2024-03-05T10:11:12.Z", march5},
        {"2024-03-05T10:11:12.5+01:00", march5 - 3600 + 0.5},
        {"2024-03-05T10:11:12.25-05:00", march5 + 5 * 3600 + 0.25},
        {"2024-03-05T10:11:12+01:00", march5 - 3600},
        {"2024-03-05T10:11:12.5", std::nullopt},
        {"2024-03-05T10:11:12", std::nullopt},
        {"2024-03-05 10:11:12Z", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = Environments::rfc3339(c.text);
        // Stops the test on a mismatch, so the expected value is read only when there is one.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
        if (parsed) {
            // Doubles of this size are about 2.4e-7 apart, so sums with a fraction need a
            // tolerance; 1e-6 still tells .999 from .9999.
            EXPECT_NEAR(parsed->seconds, *c.expected, 1e-6) << c.text;
        }
    }
}

TEST(Environments, DockerDate) {
    EXPECT_FALSE(Environments::dockerDate(std::nullopt));
    EXPECT_EQ(Environments::dockerDate("2024-03-05 10:11:12 +0100 CET"), Instant{march5 - 3600});
    // Runs of spaces count as one, and the zone name may be missing because only the numeric
    // offset is used: -0230 adds 9000 s.
    EXPECT_EQ(Environments::dockerDate("2024-03-05   10:11:12  -0230"), Instant{march5 + 2.5 * 3600});
    EXPECT_EQ(Environments::dockerDate("2024-03-05 10:11:12 +0000"), Instant{march5});
    EXPECT_FALSE(Environments::dockerDate("2024-03-05 10:11:12"));
    EXPECT_FALSE(Environments::dockerDate("2024-03-05 10:11:12 CET"));
    EXPECT_FALSE(Environments::dockerDate("2024-03-05 10:11:12.5 +0100"));
    EXPECT_FALSE(Environments::dockerDate(""));
}

TEST(Environments, Bytes) {
    struct Case {
        const char* text;
        int64_t expected;
    };
    // Units with an i are powers of 1024, the others powers of 1000. An unknown unit leaves the
    // plain number, and a value too large for int64_t is held at INT64_MAX.
    const Case cases[] = {
        {"1.5GiB", 1610612736},
        {"512MB", 512000000},
        {"0.5kB", 500},
        {"  12\t", 12},
        {"12 MB", 12}, // the unit then starts with a space and matches nothing
        {"2KiB", 2048},
        {"3MiB", 3145728},
        {"1.5GB", 1500000000},
        {"1TiB", 1099511627776},
        {"2TB", 2000000000000},
        {"100B", 100},
        {"abc", 0},
        {"", 0},
        {"-1GB", 0},
        {"1.2.3GB", 0},
        {".", 0},
        {"99999999999999999999GiB", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(Environments::bytes(c.text), c.expected) << c.text;
}

TEST(Environments, ResourceKinds) {
    EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>("vm"), Resource::Kind::vm);
    EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>("container"), Resource::Kind::container);
    EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>("process"), Resource::Kind::process);
    EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>("VM"), std::nullopt);
    EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>(""), std::nullopt);
    // The round trip fails if the two directions ever disagree on a name.
    for (auto kind : {Resource::Kind::vm, Resource::Kind::container, Resource::Kind::process})
        EXPECT_EQ(StoredJson::enumNamed<Resource::Kind>(StoredJson::nameOf(kind)), kind);
}

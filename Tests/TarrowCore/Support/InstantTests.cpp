/*
 * Checks how Instant turns stored time forms into Unix seconds and back: milliseconds, seconds
 * counted from 2001, ISO 8601 text and local dates. The local date test changes the process-wide
 * TZ variable and puts it back at its end.
 */
#include "Support/Instant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

TEST(Instant, ConvertsBetweenStoredForms) {
    Instant t = Instant::fromMilliseconds(1797234736504);
    EXPECT_DOUBLE_EQ(t.seconds, 1797234736.504);
    EXPECT_DOUBLE_EQ(t.milliseconds(), 1797234736504);
    EXPECT_DOUBLE_EQ(Instant::fromReferenceSeconds(0).seconds, 978307200);
    EXPECT_DOUBLE_EQ(Instant{978307201.5}.referenceSeconds(), 1.5);
}

TEST(Instant, ParsesIso8601Forms) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // An offset is taken off to reach UTC: 09:22:14+01:00 and 03:52:14-0430 both mean 08:22:14Z,
    // so they share one number of seconds.
    const Case cases[] = {
        {"2026-12-14T08:22:14Z", 1797236534},       {"2026-12-14T08:22:14.123Z", 1797236534.123},
        {"2026-12-14T08:22:14.5Z", 1797236534.5},   {"2026-12-14T09:22:14+01:00", 1797236534},
        {"2026-12-14T03:52:14-0430", 1797236534},   {"1970-01-01T00:00:00Z", 0},
        {"2000-02-29T12:00:00Z", 951825600},        {"2026-12-14T08:22:14", std::nullopt}, // no zone
        {"2026-12-14 08:22:14Z", std::nullopt},                                            // no "T"
        {"2026-13-14T08:22:14Z", std::nullopt},                                            // month 13
        {"2026-12-14T08:22:14.Z", std::nullopt},                                           // empty fraction
        {"2026-12-14T08:22:14Zjunk", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = Instant::fromIso8601(c.text);
        // Stops the test on a mismatch, so the dereference below never meets an empty result.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (c.seconds) {
            EXPECT_NEAR(parsed->seconds, *c.seconds, 1e-6) << c.text;
        }
    }
}

TEST(Instant, FormatsIso8601AndRoundTrips) {
    Instant t{1797236534.123};
    EXPECT_EQ(t.iso8601(), "2026-12-14T08:22:14Z");
    EXPECT_EQ(t.iso8601(true), "2026-12-14T08:22:14.123Z");
    EXPECT_NEAR(Instant::fromIso8601(t.iso8601(true))->seconds, t.seconds, 1e-6);
    // Rounding to milliseconds has to carry: .9996 becomes 1000 ms, so second 14 turns into
    // 15.000.
    EXPECT_EQ(Instant{1797236534.9996}.iso8601(true), "2026-12-14T08:22:15.000Z");
}

TEST(Instant, LocalDateFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `old` only tells
    // unset from empty.
    std::string saved = old ? old : "";
    ::setenv("TZ", "Pacific/Kiritimati", 1); // UTC+14
    ::tzset();
    Instant t = *Instant::fromIso8601("2026-12-14T20:00:00Z");
    // 20:00 UTC plus 14 hours is 10:00 on the next day.
    EXPECT_EQ(t.localDate(), "2026-12-15");
    EXPECT_EQ(t.localDateTimeStamp(), "2026-12-15-100000");
    if (old) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

/*
 * Checks the texts made from numbers and times: durations, processor load, core counts, clock
 * times, byte sizes and rates. The cases sit on both sides of each change of unit or precision,
 * and cover values with no sensible text, such as infinity, NaN and negatives. Time zone, locale
 * and the current time are passed in, so the results do not depend on the computer's settings.
 */
#include "Kit/Fmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Fmt, DurationWritesOneUnitCutTowardZero) {
    // Cutting keeps a unit from showing before it is full: 119 seconds is still 1 min. NaN and
    // negatives read as 0 s, while infinite or huge values get a dash.
    const std::pair<double, const char*> cases[] = {
        {-5, "0 s"},      {nan, "0 s"},        {59.9, "59 s"}, {60, "1 min"},   {119, "1 min"},
        {3599, "59 min"}, {3600, "1 h"},       {7199, "1 h"},  {86399, "23 h"}, {86400, "1 d"},
        {172799, "1 d"},  {34560000, "400 d"}, {inf, "—"},     {1e300, "—"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Fmt::duration(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(Fmt, CpuIsWholeFromTenAndHasOneDecimalBelow) {
    // The number of decimals is chosen before rounding, so 9.96 is still below ten and becomes
    // 10.0%, not 10%.
    const std::pair<double, const char*> cases[] = {
        {0, "0.0%"},   {9.94, "9.9%"},   {9.96, "10.0%"}, {10, "10%"}, {10.5, "11%"}, {12.49, "12%"},
        {250, "250%"}, {-3.25, "-3.2%"}, {inf, "—"},      {-inf, "—"}, {1e300, "—"},
    };
    for (const auto& [load, text] : cases) EXPECT_EQ(Fmt::cpu(load), QString::fromUtf8(text)) << load;
}

TEST(Fmt, CoresSaysCoreOnlyForExactlyOne) {
    // Load is in percent of one core, so 150 is 1.5 cores. The second argument is the limit; the
    // third stands in only when there is none, so a limit of 0 stays 0.
    EXPECT_EQ(Fmt::cores(150, 8, 4), "1.5 of 8 cores");
    EXPECT_EQ(Fmt::cores(30, 1, 4), "0.3 of 1 core");
    EXPECT_EQ(Fmt::cores(100, std::nullopt, 10), "1.0 of 10 cores");
    EXPECT_EQ(Fmt::cores(0, 0, 4), "0.0 of 0 cores");
}

TEST(Fmt, ClockTimesShowTheWeekdayOutsideToday) {
    const QTimeZone zone("Europe/Berlin");
    const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    const QDateTime now(QDate(2026, 12, 14), QTime(18, 0), zone);
    const QDateTime today(QDate(2026, 12, 14), QTime(14, 5, 9), zone);
    EXPECT_EQ(Fmt::clock(today, now, zone, locale), "14:05");
    EXPECT_EQ(Fmt::eventTime(today, now, zone, locale), "14:05:09");

    const QDateTime afterMidnight(QDate(2026, 12, 14), QTime(0, 0, 1), zone);
    EXPECT_EQ(Fmt::clock(afterMidnight, now, zone, locale), "00:00");
    const QDateTime beforeMidnight(QDate(2026, 12, 13), QTime(23, 59, 59), zone);
    // Seconds are cut, not rounded up to midnight. On another day the event time also drops its
    // seconds, as the next check shows.
    EXPECT_EQ(Fmt::clock(beforeMidnight, now, zone, locale), "Sun 23:59");
    EXPECT_EQ(Fmt::eventTime(beforeMidnight, now, zone, locale), "Sun 23:59");

    // A week apart, neither today: the same text.
    const QDateTime earlier(QDate(2026, 11, 30), QTime(9, 30), zone);
    EXPECT_EQ(Fmt::clock(earlier, now, zone, locale), Fmt::clock(earlier.addDays(7), now, zone, locale));

    // Today is judged in the zone given, not in UTC.
    const QDateTime utcYesterday(QDate(2026, 12, 13), QTime(23, 30), QTimeZone::utc());
    // Berlin is an hour ahead of UTC in December, so 23:30 on the 13th is 00:30 on the 14th, which
    // is today there.
    EXPECT_EQ(Fmt::clock(utcYesterday, now, zone, locale), "00:30");
    // The locale's own clock.
    EXPECT_EQ(Fmt::clock(today, now, zone, QLocale(QLocale::English, QLocale::UnitedStates)), "2:05 PM");
    // Qt's C locale (LANG=C) writes seconds in its short form: clocks still show minutes.
    EXPECT_EQ(Fmt::clock(today, now, zone, QLocale::c()), "14:05");
    EXPECT_EQ(Fmt::clock(beforeMidnight, now, zone, QLocale::c()), "Sun 23:59");
    EXPECT_EQ(Fmt::eventTime(today, now, zone, QLocale::c()), "14:05:09");
}

TEST(Fmt, BytesAndRatesInBinaryUnits) {
    EXPECT_EQ(Fmt::bytes(0), "0 bytes");
    EXPECT_EQ(Fmt::bytes(1), "1 byte");
    EXPECT_EQ(Fmt::bytes(1023), "1023 bytes");
    // 1536 is 1.5 KB, but KB are written whole; MB keep one decimal and GB up to two, without
    // trailing zeros.
    EXPECT_EQ(Fmt::bytes(1536), "2 KB");
    EXPECT_EQ(Fmt::bytes(1572864), "1.5 MB");
    EXPECT_EQ(Fmt::bytes(int64_t(2) << 30), "2 GB");
    EXPECT_EQ(Fmt::bytes(int64_t(2415919104)), "2.25 GB");
    EXPECT_EQ(Fmt::rate(1572864), "1.5 MB/s");
    EXPECT_EQ(Fmt::rate(-5), "0 bytes/s");
    EXPECT_EQ(Fmt::rate(inf), "—");
}

} // namespace

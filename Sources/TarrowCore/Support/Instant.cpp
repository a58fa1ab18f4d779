/*
 * Converts instants to and from text: ISO 8601 both ways, and local-time stamps one way. Parsing
 * eats the text from the front with `readDigits` and `expect`, which shorten the view only on
 * success, and then turns the date into a day count with plain arithmetic, so the process's time
 * zone plays no part. Writing goes through the C library's calendar functions.
 */
#include "Support/Instant.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years run from March here, which puts the leap day at the very end; January and February
    // count to the year before.
    year -= month <= 2;
    // Rounds down for negative years too: -1 becomes -400 / 400 = era -1, where plain division
    // would give 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Days since 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and the day of the era
    // 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

bool readDigits(std::string_view& text, size_t count, int& out) {
    if (text.size() < count) return false;
    int value = 0;
    for (size_t i = 0; i < count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    text.remove_prefix(count);
    return true;
}

bool expect(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

std::string formatLocal(double seconds, const char* format) {
    // Rounded down, not towards zero, so that -0.5 falls in second -1, before 1970.
    std::time_t whole = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts{};
    localtime_r(&whole, &parts);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, n);
}

} // namespace

Instant Instant::now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Instant{std::chrono::duration<double>(since).count()};
}

std::optional<Instant> Instant::fromIso8601(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 4, year) || !expect(text, '-') || !readDigits(text, 2, month) || !expect(text, '-') ||
        !readDigits(text, 2, day) || !expect(text, 'T') || !readDigits(text, 2, hour) || !expect(text, ':') ||
        !readDigits(text, 2, minute) || !expect(text, ':') || !readDigits(text, 2, second))
        return std::nullopt;
    // Second 60 is let in for leap seconds; 23:59:60 comes out as the next day's 00:00:00.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    double fraction = 0;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        double scale = 0.1;
        size_t digits = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            fraction += (text.front() - '0') * scale;
            scale /= 10;
            text.remove_prefix(1);
            ++digits;
        }
        if (digits == 0) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (expect(text, 'Z')) {
    } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        int sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
        int offsetHours, offsetMinutes;
        if (!readDigits(text, 2, offsetHours)) return std::nullopt;
        // The colon may be missing, so the result is ignored: "+01:00" and "+0100" read the same.
        expect(text, ':');
        if (!readDigits(text, 2, offsetMinutes)) return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        // A time without a zone names no definite instant, so it is refused.
        return std::nullopt;
    }
    if (!text.empty()) return std::nullopt;
    int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is taken off to reach UTC: 09:22:14+01:00 becomes 08:22:14.
    double seconds = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds);
    return Instant{seconds + fraction};
}

std::string Instant::iso8601(bool fractionalSeconds) const {
    double whole = std::floor(seconds);
    int milliseconds = static_cast<int>(std::lround((seconds - whole) * 1000));
    // Rounding can reach a full second: 5.9996 gives 1000 milliseconds and is carried to 6.000.
    // The carry also applies when no fraction is written.
    if (milliseconds == 1000) {
        whole += 1;
        milliseconds = 0;
    }
    std::time_t t = static_cast<std::time_t>(whole);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[48];
    if (fractionalSeconds) {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
    } else {
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                      parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    }
    return buffer;
}

std::string Instant::localDate() const { return formatLocal(seconds, "%Y-%m-%d"); }

std::string Instant::localDateTimeStamp() const { return formatLocal(seconds, "%Y-%m-%d-%H%M%S"); }

#pragma once
// One representation of instants throughout: seconds since 1970 as a double, with the
// conversions every stored form needs (milliseconds, ISO 8601, seconds since 2001).

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Instant {
    double seconds = 0; // since 1970-01-01 00:00:00 UTC

    // 2001-01-01 00:00:00 UTC in seconds since 1970: the zero of the stored JSON form.
    static constexpr double referenceDateOffset = 978307200.0;

    static Instant now();
    static constexpr Instant fromMilliseconds(double milliseconds) { return Instant{milliseconds / 1000.0}; }
    static constexpr Instant fromReferenceSeconds(double sinceReference) {
        return Instant{sinceReference + referenceDateOffset};
    }
    // "2026-12-14T08:22:14Z", "2026-12-14T08:22:14.123Z", "2026-12-14T09:22:14+01:00", "…+0100".
    static std::optional<Instant> fromIso8601(std::string_view text);

    constexpr double milliseconds() const { return seconds * 1000.0; }
    constexpr double referenceSeconds() const { return seconds - referenceDateOffset; }
    // UTC with "Z"; with three fractional digits when asked.
    std::string iso8601(bool fractionalSeconds = false) const;
    // The local calendar date as "yyyy-MM-dd" (the form of dated file names).
    std::string localDate() const;
    // The local date and time as "yyyy-MM-dd-HHmmss" (the form of dated backups).
    std::string localDateTimeStamp() const;

    constexpr Instant operator+(double delta) const { return Instant{seconds + delta}; }
    constexpr Instant operator-(double delta) const { return Instant{seconds - delta}; }
    constexpr double operator-(Instant other) const { return seconds - other.seconds; }
    constexpr auto operator<=>(const Instant&) const = default;
};

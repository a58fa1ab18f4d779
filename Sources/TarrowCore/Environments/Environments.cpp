/*
 * Turns the dates and sizes that tools print as text into instants and byte counts. Both date
 * parsers only reshape their input into ISO 8601 and leave the reading of the digits to
 * `Instant::fromIso8601`. An unreadable date gives none, while an unreadable size gives 0; no
 * function keeps state between calls.
 */
#include "Environments/Environments.h"

#include "Support/Text.h"

#include <cmath>
#include <limits>

namespace Environments {

std::optional<Instant> rfc3339(std::string_view text) {
    // The fraction is brought to exactly three digits (cut, or padded with zeros) before
    // parsing; a fraction with no zone after it is left for the parser to refuse.
    size_t dot = text.find('.');
    if (dot == std::string_view::npos) return Instant::fromIso8601(text);
    // Searching from the dot keeps the hyphens of the date itself from being taken for the zone's
    // sign.
    size_t zone = text.find_first_of("Z+-", dot);
    if (zone == std::string_view::npos) return Instant::fromIso8601(text);
    // ".123456789Z" becomes ".123Z", and ".5+01:00" becomes ".500+01:00".
    std::string fraction(text.substr(dot + 1, std::min<size_t>(zone - dot - 1, 3)));
    fraction.resize(3, '0');
    std::string normalized;
    normalized.reserve(text.size() + 3);
    normalized.append(text.substr(0, dot)).append(".").append(fraction).append(text.substr(zone));
    return Instant::fromIso8601(normalized);
}

std::optional<Instant> dockerDate(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view pieces[3];
    size_t count = 0;
    std::string_view rest(*text);
    while (count < 3) {
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t end = rest.find(' ');
        pieces[count++] = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    // The loop stops at three pieces, so a trailing zone name such as "CET" is never looked at.
    if (count < 3) return std::nullopt;
    // "2024-03-05", "10:11:12", "+0100": the shapes of "yyyy-MM-dd HH:mm:ss Z".
    const auto& [date, time, offset] = pieces;
    if (date.size() != 10 || time.size() != 8 || offset.size() != 5 || (offset[0] != '+' && offset[0] != '-'))
        return std::nullopt;
    for (char c : offset.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::string iso;
    iso.reserve(23);
    iso.append(date).append("T").append(time).append(offset);
    return Instant::fromIso8601(iso);
}

int64_t bytes(std::string_view text) {
    text = Text::trimmed(text, " \t");
    if (text.empty()) return 0;

    size_t numberEnd = 0;
    while (numberEnd < text.size() && ((text[numberEnd] >= '0' && text[numberEnd] <= '9') || text[numberEnd] == '.'))
        ++numberEnd;
    auto number = Text::parseWhole<double>(text.substr(0, numberEnd));
    if (!number) return 0;

    std::string unit = Text::asciiLower(text.substr(numberEnd));
    // A unit not listed here leaves the factor at 1, so the number counts as plain bytes. "1.5GiB"
    // splits into 1.5 and "gib" and gives 1610612736.
    double factor = 1;
    if (unit == "kib") factor = 1024.0;
    else if (unit == "kb") factor = 1e3;
    else if (unit == "mib") factor = 1024.0 * 1024;
    else if (unit == "mb") factor = 1e6;
    else if (unit == "gib") factor = 1024.0 * 1024 * 1024;
    else if (unit == "gb") factor = 1e9;
    else if (unit == "tib") factor = 1024.0 * 1024 * 1024 * 1024;
    else if (unit == "tb") factor = 1e12; // the decimal twin, as for the smaller units

    double product = std::trunc(*number * factor);
    // 2^63 is the first double past the largest signed 64-bit value.
    if (!std::isfinite(product) || product >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    // The cast comes after the range check because converting a double that int64_t cannot hold is
    // undefined; "9000000TiB" is capped at the maximum above.
    return static_cast<int64_t>(product);
}

} // namespace Environments

/*
 * Turns numbers and times into display text through ICU. bytes picks the unit and rounds by
 * itself, leaving only digits and separators to decimal; relative likewise chooses its unit and
 * amount before ICU words them. ICU reports failure through a status or a null pointer, and the
 * formatting functions then fall back to plainer text instead of failing. The cached formatters
 * are thread-local, so they need no lock. split goes the other way and cuts a finished text at its
 * last blank.
 */
#include "ZovazozErar/Format.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZovazozErar::Format {

namespace {

icu::Locale localeFor(std::string_view name) {
    if (name.empty()) return icu::Locale::getDefault();
    return icu::Locale(std::string(name).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Making a formatter looks the locale's data up, which costs far more than formatting with
// one: each thread keeps one per locale and precision.
const icu::number::LocalizedNumberFormatter& decimalFormatter(int maxFractionDigits, const icu::Locale& locale) {
    thread_local std::map<std::pair<std::string, int>, icu::number::LocalizedNumberFormatter> formatters;
    std::pair<std::string, int> key{locale.getName(), maxFractionDigits};
    auto found = formatters.find(key);
    if (found == formatters.end())
        found =
            formatters
                .emplace(std::move(key), icu::number::NumberFormatter::withLocale(locale)
                                             .precision(icu::number::Precision::minMaxFraction(0, maxFractionDigits))
                                             .roundingMode(UNUM_ROUND_HALFUP))
                .first;
    return found->second;
}

// The long-style relative date formatter of the locale, one per thread and locale for the same
// reason; none when the locale's data cannot make one.
const icu::RelativeDateTimeFormatter* relativeFormatter(const icu::Locale& locale) {
    thread_local std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> formatters;
    auto found = formatters.find(locale.getName());
    if (found == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RelativeDateTimeFormatter>(locale, nullptr, UDAT_STYLE_LONG,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
        // The null is stored too, so a locale that fails is not tried again on each call.
        if (U_FAILURE(status)) made.reset();
        found = formatters.emplace(locale.getName(), std::move(made)).first;
    }
    return found->second.get();
}

std::string decimal(double value, int maxFractionDigits, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = decimalFormatter(maxFractionDigits, locale).formatDouble(value, status);
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return std::to_string(static_cast<long long>(std::llround(value)));
    return utf8(text);
}

} // namespace

std::string bytes(int64_t count, std::string_view localeName) {
    if (count == 0) return "0\u00a0bytes"; // as the desktop's own size formatters write nothing
    struct Unit {
        const char* name;
        double size;
        int digits;
    };
    static constexpr std::array<Unit, 4> units{{{"KB", 1e3, 0}, {"MB", 1e6, 1}, {"GB", 1e9, 2}, {"TB", 1e12, 2}}};
    // Converted to double before the sign is dropped, as the lowest int64_t has no positive
    // counterpart.
    double magnitude = std::fabs(static_cast<double>(count));
    size_t unit = 0;
    while (unit + 1 < units.size() && magnitude >= units[unit + 1].size) ++unit;
    double value = magnitude / units[unit].size;
    double scale = std::pow(10.0, units[unit].digits);
    double rounded = std::round(value * scale) / scale;
    // 999,999 bytes round to 1,000 KB: that is 1 MB.
    if (rounded >= 1000 && unit + 1 < units.size()) {
        // Another case: 999,960,000 bytes are 999.96 MB, which rounds to 1,000; one unit up,
        // 0.99996 rounds to 1 GB. TB has no unit above it, so there the number just grows.
        ++unit;
        value = magnitude / units[unit].size;
        scale = std::pow(10.0, units[unit].digits);
        rounded = std::round(value * scale) / scale;
    }
    if (rounded == 0) rounded = 1; // a few bytes still take a kilobyte's line, never "0 KB"
    // The sign returns only after the rounding and the raise to 1, so -400 bytes go through 0.4, 0
    // and 1 and read as -1 KB.
    if (count < 0) rounded = -rounded;
    return decimal(rounded, units[unit].digits, localeFor(localeName)) + "\u00a0" + units[unit].name;
}

std::string count(int64_t n, std::string_view unit, std::optional<std::string_view> plural,
                  std::string_view localeName) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = icu::number::NumberFormatter::withLocale(localeFor(localeName)).formatInt(n, status);
    icu::UnicodeString text = formatted.toString(status);
    std::string number = U_FAILURE(status) ? std::to_string(n) : utf8(text);
    // Only the digits follow the locale; 0 and -1 take the plural word.
    std::string word = n == 1 ? std::string(unit) : plural ? std::string(*plural) : std::string(unit) + "s";
    return number + " " + word;
}

std::string relative(Instant when, Instant now, std::string_view localeName) {
    double seconds = now - when;
    if (seconds < 60) return "just now";
    double days = seconds / 86400;
    double amount;
    URelativeDateTimeUnit unit;
    // Amounts are floored, so the text does not claim more time than has passed: 13 days give 1
    // week, 29 days 4 weeks, 364 days 12 months. A month counts as 30 days and a year as 365.
    if (seconds < 3600) {
        amount = std::floor(seconds / 60);
        unit = UDAT_REL_UNIT_MINUTE;
    } else if (seconds < 86400) {
        amount = std::floor(seconds / 3600);
        unit = UDAT_REL_UNIT_HOUR;
    } else if (days < 7) {
        amount = std::floor(days);
        unit = UDAT_REL_UNIT_DAY;
    } else if (days < 30) {
        amount = std::floor(days / 7);
        unit = UDAT_REL_UNIT_WEEK;
    } else if (days < 365) {
        amount = std::floor(days / 30);
        unit = UDAT_REL_UNIT_MONTH;
    } else {
        amount = std::floor(days / 365);
        unit = UDAT_REL_UNIT_YEAR;
    }
    const icu::RelativeDateTimeFormatter* formatter = relativeFormatter(localeFor(localeName));
    if (!formatter) return "just now";
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    // A negative offset means the past. formatNumeric keeps the number, as in "1 day ago", where
    // format could say "yesterday".
    formatter->formatNumeric(-amount, unit, text, status);
    if (U_FAILURE(status)) return "just now";
    return utf8(text);
}

std::string date(Instant when, std::string_view localeName) {
    std::unique_ptr<icu::DateFormat> formatter(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, localeFor(localeName)));
    if (!formatter) return when.localDate();
    icu::UnicodeString text;
    formatter->format(static_cast<UDate>(when.seconds * 1000.0), text);
    return utf8(text);
}

std::pair<std::string, std::string> split(std::string_view text) {
    icu::UnicodeString whole =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::string> pieces;
    icu::UnicodeString piece;
    for (int32_t i = 0; i < whole.length();) {
        // Read by code point, so a character of two UTF-16 units stays whole and i moves past
        // both.
        UChar32 c = whole.char32At(i);
        // u_isWhitespace leaves out no-break spaces, yet bytes puts one before the unit, so they
        // must count as breaks here.
        if (u_isUWhiteSpace(c) || u_isWhitespace(c) || c == 0x00A0 || c == 0x202F) {
            if (!piece.isEmpty()) pieces.push_back(utf8(piece));
            piece.remove();
        } else {
            piece.append(c);
        }
        i += U16_LENGTH(c);
    }
    if (!piece.isEmpty()) pieces.push_back(utf8(piece));
    // With fewer than two pieces the text goes back as it came, blanks around it included.
    if (pieces.size() < 2) return {std::string(text), ""};
    std::string value;
    // The pieces are joined with plain blanks, so a no-break space used for grouping becomes an
    // ordinary one: "1 234,5 MB" gives "1 234,5" and "MB".
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (i) value += ' ';
        value += pieces[i];
    }
    return {value, pieces.back()};
}

} // namespace ZovazozErar::Format

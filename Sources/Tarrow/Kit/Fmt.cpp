/*
 * Turns numbers and times into short display texts. Byte counts and rates end in one scaling
 * helper, which steps by 1024 or by 1000 as the caller asks. Clock texts start from the locale's
 * own short time format, with seconds taken out or put in. Numbers are checked against the 64-bit
 * range before they are cast to an integer.
 */
#include "Kit/Fmt.h"

#include "Usage/UsageText.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace Fmt {

namespace {

const QString none = QStringLiteral("—");

// Whether a value's whole part fits a signed 64-bit integer.
bool fitsInteger(double value) { return std::isfinite(value) && value > -9.2e18 && value < 9.2e18; }

// `format` must take exactly one double; text beyond 63 characters is cut.
QString printf1(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

// Some locales have seconds in their short format; they go together with the colon or dot before
// them.
QString minutesFormat(const QLocale& locale) {
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

QString timeWithSeconds(const QTime& time, const QLocale& locale) {
    QString format = minutesFormat(locale);
    if (!format.contains(QLatin1Char('s'))) {
        // Putting the seconds right after the minutes keeps an AM/PM mark last: "h:mm AP" becomes
        // "h:mm:ss AP". A format without "mm" stays as it is.
        qsizetype minutes = format.lastIndexOf(QLatin1String("mm"));
        if (minutes >= 0) format.insert(minutes + 2, QLatin1String(":ss"));
    }
    return locale.toString(time, format);
}

QString clockText(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale,
                  bool seconds) {
    const QDateTime local = date.toTimeZone(zone);
    // Both instants are moved to `zone` first, so "today" is that zone's day and not the
    // computer's. On another day the weekday takes the place of the seconds, even when `seconds`
    // is set.
    if (local.date() == now.toTimeZone(zone).date())
        return seconds ? timeWithSeconds(local.time(), locale) : shortTime(local.time(), locale);
    return locale.dayName(local.date().dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
           shortTime(local.time(), locale);
}

// `value` in the first unit, stepped up by `base` while it reaches it: the first unit whole,
// the second with one decimal, the others with two; trailing zeros dropped.
QString scaled(double value, double base, const std::initializer_list<const char*>& units) {
    auto unit = units.begin();
    // Stops at the last unit, so larger values simply grow there. Comparing the absolute value
    // lets negative ones step up too.
    while (std::abs(value) >= base && unit + 1 != units.end()) {
        value /= base;
        ++unit;
    }
    const auto step = unit - units.begin();
    const int decimals = step == 0 ? 0 : step == 1 ? 1 : 2;
    QString number = QString::number(value, 'f', decimals);
    // Only decimals may lose zeros; without this test "100" would shrink to "1".
    if (decimals > 0) {
        while (number.endsWith(QLatin1Char('0'))) number.chop(1);
        if (number.endsWith(QLatin1Char('.'))) number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(*unit);
}

} // namespace

QString duration(double seconds) { return QString::fromStdString(PlanMath::duration(seconds)); }

QString cpu(double percent) {
    if (std::isinf(percent) || (std::isfinite(percent) && !fitsInteger(percent))) return none;
    if (percent >= 10) return QString::number(static_cast<int64_t>(std::round(percent))) + QLatin1Char('%');
    return printf1("%.1f%%", percent);
}

QString cores(double percentOfOneCore, std::optional<int> coreCount, int activeCores) {
    const int count = coreCount.value_or(activeCores);
    return printf1("%.1f", percentOfOneCore / 100) + QStringLiteral(" of ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" core") : QStringLiteral(" cores"));
}

QString shortTime(const QTime& time, const QLocale& locale) { return locale.toString(time, minutesFormat(locale)); }

QString clock(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    return clockText(date, now, zone, locale, false);
}

QString eventTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    return clockText(date, now, zone, locale, true);
}

// Counts within 1023 of zero are written exactly. 1,572,864 bytes are 1536 KB, which steps up once
// more to "1.5 MB".
QString bytes(int64_t count) {
    if (count < 1024 && count > -1024)
        return QString::number(count) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    return scaled(static_cast<double>(count) / 1024, 1024, {"KB", "MB", "GB", "TB", "PB", "EB"});
}

QString rate(double bytesPerSecond) {
    if (!fitsInteger(bytesPerSecond)) return none;
    // A negative rate is shown as "0 bytes/s", while not-a-number has already returned the dash.
    return bytes(static_cast<int64_t>(std::max(0.0, bytesPerSecond))) + QStringLiteral("/s");
}

// Zero and negative counts are shown like a missing reading.
QString memory(std::optional<int64_t> count) { return count && *count > 0 ? bytes(*count) : QStringLiteral("–"); }

QString decimalRate(double bytesPerSecond) {
    // Comes before the range check, so not-a-number gives "0 KB/s" here and not the dash that
    // `rate` gives.
    if (std::isnan(bytesPerSecond) || bytesPerSecond < 1) return QStringLiteral("0 KB/s");
    if (!fitsInteger(bytesPerSecond)) return none;
    // The cast drops the fraction of a byte. A rate of 1,234,567 becomes 1234.567 KB, then "1.2
    // MB/s".
    const auto whole = static_cast<double>(static_cast<int64_t>(bytesPerSecond));
    return scaled(whole / 1000, 1000, {"KB", "MB", "GB"}) + QStringLiteral("/s");
}

} // namespace Fmt

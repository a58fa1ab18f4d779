#pragma once
// The short texts every screen writes lengths of time, CPU loads, byte amounts and clock
// times with. Pure functions: the clock, the time zone and the locale are passed in.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace Fmt {

// A whole number and one unit, cut toward zero: "59 s", "1 min", "23 h", "400 d". Negative
// and not-a-number values count as 0; an infinite or out-of-range value reads "—".
QString duration(double seconds);
// A percentage: whole from 10 up ("250%"), one decimal below ("9.9%"); no locale, so the
// decimal mark is a point. An infinite or out-of-range value reads "—".
QString cpu(double percent);
// A load in percent of one core as busy cores out of all: "1.5 of 8 cores", "0.3 of 1 core".
// Without a core count, `activeCores` (the machine's) is used.
QString cores(double percentOfOneCore, std::optional<int> coreCount, int activeCores);
// A time of day in the locale's short form, without seconds: "14:05", "2:05 PM". Qt's C
// locale writes seconds even in its short form, which no clock in the app wants.
QString shortTime(const QTime& time, const QLocale& locale);
// A time of day when `date` lies within today (in `zone`), else weekday, hour and minute.
QString clock(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);
// As `clock`, with seconds for today.
QString eventTime(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);
// A memory or file size in binary units: "512 bytes", "12 KB", "1.5 MB", "2.25 GB".
QString bytes(int64_t count);
// A transfer rate: `bytes` of the amount per second, "1.5 MB/s".
QString rate(double bytesPerSecond);
// A memory amount as `bytes` writes it, or "–" when nothing above 0 was measured.
QString memory(std::optional<int64_t> count);
// A transfer rate in decimal units from kilobytes up (1 KB = 1,000 bytes): "0 KB/s" below one
// byte per second, else the whole bytes as "850 KB/s", "1.2 MB/s", "1.25 GB/s".
QString decimalRate(double bytesPerSecond);

} // namespace Fmt

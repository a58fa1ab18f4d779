#include "Usage/LocalCalendar.h"

#include <date/tz.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace {

using Milliseconds = std::chrono::milliseconds;
using SysTime = date::sys_time<Milliseconds>;
using LocalTime = date::local_time<Milliseconds>;

SysTime toSys(Instant instant) {
    return SysTime(Milliseconds(static_cast<int64_t>(std::llround(instant.milliseconds()))));
}
Instant toInstant(SysTime time) {
    return Instant::fromMilliseconds(static_cast<double>(time.time_since_epoch().count()));
}

// The local day that holds `instant`; in UTC without a zone.
date::local_days localDay(const date::time_zone* zone, Instant instant) {
    SysTime sys = toSys(instant);
    return zone == nullptr ? date::local_days(date::floor<date::days>(sys).time_since_epoch())
                           : date::floor<date::days>(zone->to_local(sys));
}

} // namespace

std::optional<std::string> LocalCalendar::zoneFromTZ(const char* tz) {
    if (tz == nullptr) return std::nullopt;
    std::string name = tz;
    if (name.starts_with(':')) name.erase(0, 1);
    if (const size_t database = name.rfind("zoneinfo/"); database != std::string::npos)
        name.erase(0, database + std::string("zoneinfo/").size());
    if (name.empty() || name == "/etc/localtime") return std::nullopt;
    return name;
}

LocalCalendar LocalCalendar::current() {
    // date::current_zone() reads /etc/localtime only, while the clock of the shown times
    // follows TZ.
    if (auto name = zoneFromTZ(std::getenv("TZ")))
        if (auto named = LocalCalendar::named(*name)) return *named;
    try {
        return LocalCalendar(date::current_zone());
    } catch (const std::exception&) {
        return utc();
    }
}

std::optional<LocalCalendar> LocalCalendar::named(const std::string& zone) {
    try {
        return LocalCalendar(date::locate_zone(zone));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

LocalCalendar LocalCalendar::utc() {
    try {
        return LocalCalendar(date::locate_zone("UTC"));
    } catch (const std::exception&) {
        return LocalCalendar(nullptr);
    }
}

// Without a zone database every operation works in UTC.

Instant LocalCalendar::startOfDay(Instant instant) const {
    SysTime sys = toSys(instant);
    if (zone_ == nullptr) return toInstant(date::floor<date::days>(sys));
    LocalTime midnight = date::floor<date::days>(zone_->to_local(sys));
    // A midnight that does not exist (a change at midnight) gives the instant of the change.
    return toInstant(zone_->to_sys(midnight, date::choose::earliest));
}

Instant LocalCalendar::startOfHour(Instant instant) const {
    SysTime sys = toSys(instant);
    if (zone_ == nullptr) return toInstant(date::floor<std::chrono::hours>(sys));
    LocalTime start = date::floor<std::chrono::hours>(zone_->to_local(sys));
    // In the hour that repeats when clocks go back, the later of the two starts is the one
    // at or before the instant.
    SysTime late = zone_->to_sys(start, date::choose::latest);
    if (late <= sys) return toInstant(late);
    return toInstant(zone_->to_sys(start, date::choose::earliest));
}

Instant LocalCalendar::addingDays(Instant instant, int days) const {
    SysTime sys = toSys(instant);
    if (zone_ == nullptr) return toInstant(sys + date::days(days));
    return toInstant(zone_->to_sys(zone_->to_local(sys) + date::days(days), date::choose::earliest));
}

int LocalCalendar::weekday(Instant instant) const {
    return static_cast<int>(date::weekday(localDay(zone_, instant)).c_encoding()) + 1;
}

std::string LocalCalendar::localDate(Instant instant) const { return date::format("%F", localDay(zone_, instant)); }

int LocalCalendar::hour(Instant instant) const {
    SysTime sys = toSys(instant);
    LocalTime local = zone_ == nullptr ? LocalTime(sys.time_since_epoch()) : zone_->to_local(sys);
    return static_cast<int>(date::floor<std::chrono::hours>(local - date::floor<date::days>(local)).count());
}

#pragma once
// Local days and hours of one time zone, with its daylight-saving changes, as the usage
// summary and the budget days need them. The zone is passed in (tests fix it); instants
// stay UTC throughout.

#include "Support/Instant.h"

#include <optional>
#include <string>

namespace date {
class time_zone;
}

class LocalCalendar {
public:
    // The zone the user set: the one TZ names ("Europe/Berlin", ":Europe/Berlin", or a path
    // into the zone database), as the toolkit's clock reads it, so that day boundaries and
    // shown times agree; without TZ, or when it names no known zone, this machine's
    // (/etc/localtime); UTC when neither can be read.
    static LocalCalendar current();
    // The zone name TZ gives, or none for "this machine's zone".
    static std::optional<std::string> zoneFromTZ(const char* tz);
    // A zone by its IANA name ("Europe/Berlin"); none when the name is unknown.
    static std::optional<LocalCalendar> named(const std::string& zone);
    static LocalCalendar utc();

    // The first instant of the local day that holds `instant`.
    Instant startOfDay(Instant instant) const;
    // The first instant of the local hour that holds `instant`.
    Instant startOfHour(Instant instant) const;
    // The same local time `days` calendar days later (earlier when negative); a time that
    // does not exist that day moves past the change.
    Instant addingDays(Instant instant, int days) const;
    // 1 = Sunday … 7 = Saturday.
    int weekday(Instant instant) const;
    // 0 … 23.
    int hour(Instant instant) const;
    // The local date, "yyyy-MM-dd".
    std::string localDate(Instant instant) const;

private:
    explicit LocalCalendar(const date::time_zone* zone) : zone_(zone) {}
    const date::time_zone* zone_;
};

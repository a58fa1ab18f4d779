/*
 * Sums scanned token buckets into totals for each day and model, and converts those totals to and
 * from a JSON array.
 */
#include "Usage/DayTotals.h"

namespace DayTotalsJson {

// The first 10 characters of the ISO time are the date, so buckets from 08:00 and 17:00 on one day
// add up under one key for each model.
DayTotals of(const UsageScanner::Buckets& buckets) {
    DayTotals days;
    for (const auto& [key, counts] : buckets)
        days[{Instant{static_cast<double>(key.t)}.iso8601().substr(0, 10), key.model}].add(counts);
    return days;
}

nlohmann::json write(const DayTotals& days) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [dayModel, bucket] : days)
        out.push_back({{"day", dayModel.first},
                       {"model", dayModel.second},
                       {"input", bucket.input},
                       {"output", bucket.output},
                       {"cacheWrite", bucket.cacheWrite},
                       {"cacheRead", bucket.cacheRead},
                       {"messages", bucket.messages}});
    return out;
}

// Items that are not objects are skipped, and a repeated day and model replaces the earlier entry
// instead of adding to it. Defaults apply only to absent keys; a value of the wrong type, such as
// text for a count, makes value() throw.
DayTotals read(const nlohmann::json& days) {
    DayTotals out;
    if (!days.is_array()) return out;
    for (const auto& day : days)
        if (day.is_object())
            out[{day.value("day", ""), day.value("model", "")}] = TokenBucket{
                day.value("input", int64_t{0}), day.value("output", int64_t{0}), day.value("cacheWrite", int64_t{0}),
                day.value("cacheRead", int64_t{0}), day.value("messages", int64_t{0})};
    return out;
}

} // namespace DayTotalsJson

#pragma once
// Cuts a long list of readings down to about a chart's worth of points by averaging the
// readings of equal time buckets.

#include "Support/Instant.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <vector>

namespace Readings {

// Readings in time order to at most `target` + 1 points: buckets (last − first) / target
// seconds wide (at least 1 s), each averaged by `average`, whose empty results are dropped.
// A list of `target` readings or fewer comes back unchanged.
template <typename Reading, typename TimeOf, typename Average>
std::vector<Reading> thin(const std::vector<Reading>& readings, size_t target, TimeOf timeOf, Average average) {
    if (readings.size() <= target) return readings;
    Instant start = timeOf(readings.front());
    Instant end = timeOf(readings.back());
    double step = std::max((end - start) / static_cast<double>(target), 1.0);
    std::map<long long, std::vector<Reading>> buckets;
    for (const auto& reading : readings)
        buckets[static_cast<long long>((timeOf(reading) - start) / step)].push_back(reading);
    std::vector<Reading> out;
    for (const auto& [number, bucket] : buckets) {
        std::optional<Reading> point = average(bucket);
        if (point) out.push_back(std::move(*point));
    }
    return out;
}

} // namespace Readings

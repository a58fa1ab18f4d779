/*
 * Turns values into lengths along a bar, without painting or keeping state. The horizontal bars
 * skip parts that aren't positive and record each segment's input index, so a caller can still
 * match segments to values. The upright stack keeps a span for each value instead, empty ones
 * included.
 */
#include "Kit/BarGeometry.h"

#include <algorithm>
#include <cmath>

namespace BarGeometry {

double sizeBarFill(double width, double fraction) {
    if (std::isnan(fraction) || fraction < 0) fraction = 0;
    return std::max(5.0, width * std::min(fraction, 1.0));
}

std::vector<Segment> stackedBar(double width, const std::vector<double>& values) {
    constexpr double gap = 2;
    double sum = 0;
    size_t drawn = 0;
    for (double value : values) {
        if (value > 0) {
            sum += value;
            ++drawn;
        }
    }
    // Values that add up to less than 1 are measured against 1, so 0.2 and 0.3 fill about half the
    // usable width.
    sum = std::max(sum, 1.0);
    // `drawn` is unsigned, so taking 1 from 0 would wrap to a huge count. For width 106 and values
    // 3, 0, 1, the gaps take 6, and segments of 75 and 25 start at 0 and 77.
    const double gaps = std::max(6.0, gap * (drawn > 0 ? static_cast<double>(drawn - 1) : 0.0));
    const double usable = std::max(0.0, width - gaps);
    std::vector<Segment> out;
    double x = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!(values[i] > 0)) continue;
        const double segment = std::max(2.0, values[i] * usable / sum);
        out.push_back({x, segment, i});
        x += segment + gap;
    }
    return out;
}

std::vector<Segment> levelGauge(double width, const std::vector<int64_t>& bytes, int64_t largest) {
    constexpr double gap = 1;
    // Rows given the same width and `largest` share one scale, so their lengths can be compared.
    const double scale = width / static_cast<double>(std::max<int64_t>(largest, 1));
    std::vector<Segment> out;
    double x = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] <= 0) continue;
        const double segment = std::max(3.0, static_cast<double>(bytes[i]) * scale);
        out.push_back({x, segment, i});
        x += segment + gap;
    }
    return out;
}

namespace {

// A share of the bar: 0 for a negative or not-a-number one, at most 1.
double held(double share) { return std::isnan(share) ? 0 : std::clamp(share, 0.0, 1.0); }

} // namespace

double verticalGaugeFill(double height, std::optional<double> pct) { return pct ? held(*pct / 100) * height : 0; }

std::vector<Span> verticalStack(double height, const std::vector<double>& values, double total) {
    std::vector<Span> out;
    double bottom = 0;
    for (double value : values) {
        const double part = total > 0 ? held(value / total) * height : 0;
        out.push_back({bottom, part});
        bottom += part;
    }
    return out;
}

} // namespace BarGeometry

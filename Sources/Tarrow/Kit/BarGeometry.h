#pragma once
// Where the bars of the kit put their segments, as pure functions of the bar's width and the
// values drawn, so the rules can be tested without painting.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace BarGeometry {

// One filled segment: its left edge and width, and which input it draws.
struct Segment {
    double x = 0;
    double width = 0;
    size_t part = 0; // index into the values given
    bool operator==(const Segment&) const = default;
};

constexpr double sizeBarHeight = 6;
constexpr double stackedBarHeight = 10;
constexpr double levelGaugeHeight = 8;

// A single-fraction bar's fill: width × fraction, full from 1 up, and never less than a 5 pt
// stub (a negative or not-a-number fraction gives the stub).
double sizeBarFill(double width, double fraction);

// Parts of their sum, 2 pt apart. A part of 0 or less gives no segment and no gap; the
// others are at least 2 pt wide. The gaps take at least 6 pt, more when there are more than
// four segments, so that the last one is not clipped.
std::vector<Segment> stackedBar(double width, const std::vector<double>& values);

// Byte counts against the largest row of a list (`largest` below 1 counts as 1), 1 pt
// apart, each segment at least 3 pt; parts of 0 bytes or less are dropped.
std::vector<Segment> levelGauge(double width, const std::vector<int64_t>& bytes, int64_t largest);

// Upright bars, filled from the bottom.
// A gauge's fill: `height` × pct ÷ 100, held to the bar; none, negative or not-a-number is empty.
double verticalGaugeFill(double height, std::optional<double> pct);

// One part of an upright stack: how far above the bar's bottom it starts, and how tall it is.
struct Span {
    double bottom = 0;
    double height = 0;
    bool operator==(const Span&) const = default;
};

// Parts of `total` stacked from the bottom with no gap, one span per value in order. Each
// part is value ÷ total of the height, held to the bar on its own; with a total of 0 or less
// (or not a number) every part is empty.
std::vector<Span> verticalStack(double height, const std::vector<double>& values, double total);

} // namespace BarGeometry

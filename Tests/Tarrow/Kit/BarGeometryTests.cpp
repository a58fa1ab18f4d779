/*
 * Checks the arithmetic that turns values into bar widths, on plain numbers without widgets. The
 * stacked bar and the gauge return segments of x, width and the index of the source part, so a
 * skipped part leaves a hole in the indices.
 */
#include "Kit/BarGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using BarGeometry::Segment;

TEST(BarGeometry, SizeBarFillHasAStubAndNeverOverflows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BarGeometry::sizeBarFill(100, 0), 5);
    EXPECT_EQ(BarGeometry::sizeBarFill(100, -1), 5);
    // NaN compares false with everything, so a plain clamp could pass it on; it has to end at the
    // stub of 5.
    EXPECT_EQ(BarGeometry::sizeBarFill(100, nan), 5);
    EXPECT_EQ(BarGeometry::sizeBarFill(100, 0.5), 50);
    EXPECT_EQ(BarGeometry::sizeBarFill(100, 1), 100);
    EXPECT_EQ(BarGeometry::sizeBarFill(100, 7), 100);
}

TEST(BarGeometry, StackedBarSplitsItsWidthBetweenPositiveParts) {
    // Of the 106, 6 are held back: a quarter of 100 is 25, and a gap of 2 starts the next part at
    // 27.
    EXPECT_EQ(BarGeometry::stackedBar(106, {1, 3}), (std::vector<Segment>{{0, 25, 0}, {27, 75, 1}}));
    EXPECT_TRUE(BarGeometry::stackedBar(106, {}).empty());
    EXPECT_TRUE(BarGeometry::stackedBar(106, {0, -2}).empty());
    EXPECT_EQ(BarGeometry::stackedBar(106, {5}), (std::vector<Segment>{{0, 100, 0}}));
    // A part of 0 gives no segment and no gap; a tiny part is still 2 pt wide.
    EXPECT_EQ(BarGeometry::stackedBar(106, {1, 0, 3}), (std::vector<Segment>{{0, 25, 0}, {27, 75, 2}}));
    auto tiny = BarGeometry::stackedBar(106, {0.001, 1000});
    EXPECT_EQ(tiny.front().width, 2);
    // A sum below 1 counts as 1: half a unit fills half the bar.
    EXPECT_EQ(BarGeometry::stackedBar(106, {0.5}).front().width, 50);
}

TEST(BarGeometry, StackedBarWithFiveOrMorePartsEndsInsideTheBar) {
    // From five parts on, the gaps outgrow those 6: shares of 194 plus four gaps of 2 would reach
    // 202.
    for (size_t count : {4u, 5u, 8u}) {
        std::vector<double> parts(count, 1);
        auto segments = BarGeometry::stackedBar(200, parts);
        ASSERT_EQ(segments.size(), count);
        EXPECT_LE(segments.back().x + segments.back().width, 200.0 + 1e-9) << count << " parts";
    }
}

TEST(BarGeometry, LevelGaugeScalesToTheLargestRow) {
    EXPECT_EQ(BarGeometry::levelGauge(100, {1}, 0), (std::vector<Segment>{{0, 100, 0}}));
    EXPECT_TRUE(BarGeometry::levelGauge(100, {0, 0}, 10).empty());
    EXPECT_EQ(BarGeometry::levelGauge(100, {1}, 1'000'000).front().width, 3);
    // The gap here is 1, so the third row starts at 51 and keeps index 2.
    EXPECT_EQ(BarGeometry::levelGauge(100, {50, 0, 25}, 100), (std::vector<Segment>{{0, 50, 0}, {51, 25, 2}}));
}

} // namespace

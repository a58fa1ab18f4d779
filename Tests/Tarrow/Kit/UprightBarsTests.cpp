// The narrow column's upright bars and count chips: where the fills go for every kind of
// value, and what the chips and bars say to a tooltip and to assistive technology.

#include "Kit/BarGeometry.h"
#include "Kit/Widgets/UprightBars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using BarGeometry::Span;

TEST(UprightBars, GaugeFillsFromTheBottomWithinTheBar) {
    struct Case {
        std::optional<double> pct;
        double fill;
    };
    // The bar is 100 high, so the fill reads as the percentage held between 0 and 100. A missing
    // value and NaN both leave the bar empty, while infinity fills it.
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {std::nullopt, 0}, {0, 0},  {45, 45}, {100, 100},
        {150, 100},        {-5, 0}, {nan, 0}, {std::numeric_limits<double>::infinity(), 100}};
    // The -1 only labels the case without a value in a failure message.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(BarGeometry::verticalGaugeFill(100, c.pct), c.fill) << (c.pct ? *c.pct : -1);
}

TEST(UprightBars, StackPartsSitOnEachOtherEachHeldToTheBar) {
    struct Case {
        const char* what;
        std::vector<double> values;
        double total;
        std::vector<Span> spans;
    };
    // Each span is an offset and a length on a bar of 100. With a total of 10, a 2 takes 20 from 0
    // and a 3 takes 30 from 20. The cap applies to each part and not to the sum: 15 is cut to 100,
    // 4 then starts at 100, and 20 starts at 140, so offsets can run past the bar.
    const std::vector<Case> cases = {
        {"a fifth, then three tenths", {2, 3}, 10, {{0, 20}, {20, 30}}},
        {"nothing of nothing", {2, 3}, 0, {{0, 0}, {0, 0}}},
        {"a negative total", {2, 3}, -4, {{0, 0}, {0, 0}}},
        {"a total that is not a number", {2}, std::nan(""), {{0, 0}}},
        {"each part capped on its own", {15, 4, 20}, 10, {{0, 100}, {100, 40}, {140, 100}}},
        {"a negative part takes no room", {-3, 5}, 10, {{0, 0}, {0, 50}}},
        {"no parts", {}, 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(BarGeometry::verticalStack(100, c.values, c.total), c.spans) << c.what;
}

TEST(UprightBars, ChipsAndBarsNameWhatTheyShow) {
    const CountChip waiting(3, Theme::Token::waiting, QStringLiteral("Waiting for you"));
    // The tooltip lowers the label's first letter because the count comes before it; the
    // accessible name keeps the label as given.
    EXPECT_EQ(waiting.toolTip(), "3 waiting for you");
    EXPECT_EQ(waiting.accessibleName(), "Waiting for you: 3");
    const CountChip none(0, Theme::Token::working, QStringLiteral("Working"));
    EXPECT_EQ(none.toolTip(), "0 working");
    EXPECT_EQ(CountChip(12345, Theme::Token::working, "Working").toolTip(), "12345 working") << "no grouping";
    EXPECT_EQ(none.size(), QSize(52, 20));

    EXPECT_EQ(VerticalGauge(45, Theme::Token::accent, "Week").accessibleName(), "Week: 45%");
    // A missing value reads as a dash, so it cannot be taken for 0%.
    EXPECT_EQ(VerticalGauge(std::nullopt, Theme::Token::accent, "Day").accessibleName(), QString::fromUtf8("Day: –"));
    // Neither the label "Mem" nor the value appears in this name.
    EXPECT_EQ(VerticalStack({{1, Theme::Token::process}}, 4, "Mem").accessibleName(), "Memory used by Claude");
}

TEST(UprightBars, BarLeavesRoomForItsLabelBelow) {
    VerticalGauge gauge(50, Theme::Token::accent, "Week");
    gauge.resize(14, 200);
    // A width of 10 centred in 14 runs from 2 to 12, which puts the centre at 7. The height left
    // over is 166.
    const QRectF bar = gauge.barRect();
    EXPECT_EQ(bar.width(), 10);
    EXPECT_EQ(bar.top(), 0);
    EXPECT_EQ(bar.height(), 200 - 30 - 4);
    EXPECT_EQ(bar.center().x(), 7);
}

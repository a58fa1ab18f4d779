#include "Shell/Desktop/WindowFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using WindowFit::Rect;
using WindowFit::Size;

namespace {

// One 1440 × 900 screen whose top 25 points are taken by a panel: y grows downwards.
const Rect mainArea{0, 25, 1440, 875};
const std::vector<Rect> oneScreen{mainArea};
const Size defaultSize{1200, 800};
const Size minSize{600, 400};

} // namespace

TEST(WindowFit, KeepsAUsableSavedFrameExactly) {
    const Rect saved{100.25, 60.5, 800.75, 600.125};
    EXPECT_EQ(WindowFit::frame(saved, oneScreen, mainArea, defaultSize, minSize), saved);
    // Exactly half the minimum size is still enough.
    const Rect half{100, 100, 300, 200};
    EXPECT_EQ(WindowFit::frame(half, oneScreen, mainArea, defaultSize, minSize), half);
    // A mirrored rectangle counts by its absolute size and comes back as it was given.
    const Rect mirrored{900, 700, -800, -600};
    EXPECT_EQ(WindowFit::frame(mirrored, oneScreen, mainArea, defaultSize, minSize), mirrored);
}

TEST(WindowFit, ReplacesASavedFrameThatIsTooSmallOrUnreachable) {
    const Rect centred{120, 63, 1200, 800};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect replaced[] = {
        {100, 100, 299.99, 600}, // just under half the minimum width, though on screen
        {100, 100, 800, 199.99}, // just under half the minimum height
        {2000, 100, 800, 600},   // on no screen
        {nan, 100, 800, 600},    // comparisons cannot be made
        {100, 100, nan, 600},
    };
    for (const Rect& saved : replaced)
        EXPECT_EQ(WindowFit::frame(saved, oneScreen, mainArea, defaultSize, minSize), centred)
            << saved.x << "," << saved.y << " " << saved.width << "x" << saved.height;
}

TEST(WindowFit, TitleStripMustLieOnOneScreen) {
    const std::vector<Rect> screen{{0, 0, 1440, 900}};
    struct Case {
        Rect frame;
        bool reachable;
        const char* why;
    };
    const Case cases[] = {
        {{1340, 100, 300, 400}, false, "only 100 of a 300-wide strip on the right edge"},
        {{-200, 100, 300, 400}, false, "only 100 of a 300-wide strip on the left edge"},
        {{1350, 100, 90, 400}, true, "a 90-wide window whose whole strip is on screen"},
        {{1320, 100, 300, 400}, true, "exactly 120 on screen"},
        {{100, 885, 400, 300}, false, "strip hangs below the bottom: 15 points on screen"},
        {{100, 880, 400, 300}, true, "strip hangs below the bottom: 20 points on screen"},
        {{100, -13, 400, 300}, false, "strip sticks out above the top: 15 points on screen"},
        {{100, -8, 400, 300}, true, "strip sticks out above the top: 20 points on screen"},
        // The strip is the top of the window, the smallest y: what lies below it does not count.
        {{100, 780, 400, 600}, true, "body below the screen, strip on it"},
        {{100, -500, 400, 600}, false, "body partly on screen, strip above it"},
        {{400, 100, -300, 400}, true, "mirrored width"},
        {{1440, 100, 300, 400}, false, "touching the right edge only"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowFit::isReachable(c.frame, screen), c.reachable) << c.why;
    EXPECT_FALSE(WindowFit::isReachable({100, 100, 400, 300}, {}));
}

TEST(WindowFit, PartsOnTwoScreensAreNotAddedUp) {
    const std::vector<Rect> sideBySide{{0, 0, 1440, 900}, {1440, 0, 1920, 1080}};
    EXPECT_TRUE(WindowFit::isReachable({1290, 100, 300, 400}, sideBySide));  // 150 on each
    EXPECT_FALSE(WindowFit::isReachable({1340, 100, 200, 400}, sideBySide)); // 100 on each
    // The second screen alone qualifies.
    EXPECT_TRUE(WindowFit::isReachable({2000, 1000, 400, 300}, sideBySide));
}

TEST(WindowFit, CentresTheDefaultSizeOnTheChosenArea) {
    struct Case {
        std::optional<Rect> main;
        std::vector<Rect> screens;
        Size size;
        Rect expected;
        const char* why;
    };
    const Case cases[] = {
        // Mid y 462.5 − 400 = 62.5, rounded to 63.
        {mainArea, oneScreen, defaultSize, {120, 63, 1200, 800}, "main screen"},
        {mainArea, oneScreen, {2000, 1000}, mainArea, "default larger than the area fills it"},
        {std::nullopt, {{1440, 0, 1920, 1080}, mainArea}, defaultSize, {1800, 140, 1200, 800}, "first screen"},
        {std::nullopt, {}, defaultSize, {0, 0, 1200, 800}, "no screens at all"},
        // Mid x −720.5 − 600 = −1320.5: halves are rounded away from zero.
        {Rect{-1441, -25, 1441, 875}, {}, defaultSize, {-1321, 13, 1200, 800}, "negative coordinates"},
        // The size is not rounded, only the origin.
        {mainArea, oneScreen, {1000.5, 600.5}, {220, 162, 1000.5, 600.5}, "fractional default size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFit::frame(std::nullopt, c.screens, c.main, c.size, minSize), c.expected) << c.why;
}

TEST(WindowFit, KeptFramesReadBackAsTheyWereWritten) {
    const Rect frame{-1440.5, 25, 1280, 820.25};
    EXPECT_EQ(WindowFit::toText(frame), "{{-1440.5, 25}, {1280, 820.25}}");
    EXPECT_EQ(WindowFit::fromText(WindowFit::toText(frame)), frame);
    EXPECT_EQ(WindowFit::fromText("{{10, 20}, {300, 400}}"), (Rect{10, 20, 300, 400}));
    // Empty rectangles and unreadable texts are no frame.
    for (const char* text : {"", "{{0, 0}, {0, 0}}", "{{10, 20}, {300, 0}}", "{{10, 20}}", "garbage",
                             "{{1, 2}, {nan, 4}}", "{{1, 2}, {1e400, 4}}"})
        EXPECT_EQ(WindowFit::fromText(text), std::nullopt) << text;
}

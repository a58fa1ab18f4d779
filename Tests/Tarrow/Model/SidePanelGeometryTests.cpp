// The side panel's geometry: its size in each mode, where it sits on a screen for its edge
// and height, which screen holds it, and where a drag drops it.

#include "Model/SidePanelGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A screen at `left` with a panel of 30 along its top.
ScreenArea screen(double left, double width, double height, std::optional<int64_t> number) {
    return ScreenArea{QRectF(left, 0, width, height), QRectF(left, 30, width, height - 30), number};
}

} // namespace

TEST(SidePanelGeometry, PanelHeights) {
    struct Case {
        SidePanelMode mode;
        double visible, panel, free;
    };
    const std::vector<Case> cases = {
        {SidePanelMode::hidden, 1000, 132, 868},
        {SidePanelMode::hidden, 133, 132, 1},
        {SidePanelMode::hidden, 100, 132, 1},
        {SidePanelMode::minimal, 1000, 470, 530},
        {SidePanelMode::minimal, 509, 469, 40},
        {SidePanelMode::minimal, 510, 470, 40},
        {SidePanelMode::expanded, 1000, 640, 360},
        {SidePanelMode::expanded, 600, 560, 40},
        // Almost no free height: the open panels keep a floor instead of going to 0 or below.
        {SidePanelMode::minimal, 100, 60, 40},
        {SidePanelMode::minimal, 84, 44, 40},
        {SidePanelMode::minimal, 60, 44, 16},
        {SidePanelMode::minimal, 40, 44, 1},
        {SidePanelMode::expanded, 30, 44, 1},
        {SidePanelMode::expanded, 0, 44, 1},
        {SidePanelMode::expanded, -20, 44, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SidePanelGeometry::panelHeight(c.mode, c.visible), c.panel)
            << StoredJson::nameOf(c.mode) << " " << c.visible;
        EXPECT_EQ(SidePanelGeometry::freeHeight(c.mode, c.visible), c.free)
            << StoredJson::nameOf(c.mode) << " " << c.visible;
    }
}

TEST(SidePanelGeometry, Drops) {
    // Two screens side by side: 1920×1080 numbered 7, then 1280×800 numbered 9; the first is main.
    const std::vector<ScreenArea> screens = {screen(0, 1920, 1080, 7), screen(1920, 1280, 800, 9)};
    struct Case {
        const char* what;
        QPointF point;
        SidePanelMode mode;
        std::optional<int64_t> screen;
        SidePanelEdge edge;
        double position;
    };
    // Minimal on the first screen: visible 1050 from y 30, panel 470, free 580.
    const std::vector<Case> cases = {
        {"top, left half", {100, 30 + 235}, SidePanelMode::minimal, 7, SidePanelEdge::left, 0},
        {"exactly the middle", {960, 30 + 235 + 290}, SidePanelMode::minimal, 7, SidePanelEdge::right, 0.5},
        {"bottom", {1900, 30 + 235 + 580}, SidePanelMode::minimal, 7, SidePanelEdge::right, 1},
        {"over the top panel", {500, 5}, SidePanelMode::minimal, 7, SidePanelEdge::left, 0},
        {"below the frame", {500, 1079}, SidePanelMode::minimal, 7, SidePanelEdge::left, 1},
        // Second screen: middle x 2560; visible 770, expanded panel 640, free 130.
        {"second screen, left half", {2559, 30 + 320 + 65}, SidePanelMode::expanded, 9, SidePanelEdge::left, 0.5},
        {"second screen, right edge", {3199, 30 + 320}, SidePanelMode::expanded, 9, SidePanelEdge::right, 0},
        // Under no screen: the main one decides.
        {"beside every screen", {5000, 30 + 66 + 459}, SidePanelMode::hidden, 7, SidePanelEdge::right, 0.5},
    };
    for (const Case& c : cases) {
        auto drop = SidePanelGeometry::drop(c.point, c.mode, screens, screens.front());
        ASSERT_TRUE(drop) << c.what;
        EXPECT_EQ(drop->screen, c.screen) << c.what;
        EXPECT_EQ(drop->edge, c.edge) << c.what;
        EXPECT_DOUBLE_EQ(drop->position, c.position) << c.what;
    }
    EXPECT_FALSE(SidePanelGeometry::drop({10, 10}, SidePanelMode::minimal, {}, std::nullopt));
    // A screen without a number, and a tiny one where the free height is 1.
    auto tiny =
        SidePanelGeometry::drop({10, 100}, SidePanelMode::hidden, {screen(0, 200, 130, std::nullopt)}, std::nullopt);
    ASSERT_TRUE(tiny);
    EXPECT_FALSE(tiny->screen);
    EXPECT_EQ(tiny->position, 1);
}

TEST(SidePanelGeometry, Frames) {
    // A visible frame of 1920 × 1050 from y 30.
    const QRectF visible(0, 30, 1920, 1050);
    struct Case {
        const char* what;
        SidePanelMode mode;
        SidePanelEdge edge;
        double position;
        QRectF frame;
    };
    const std::vector<Case> cases = {
        {"the model's default height",
         SidePanelMode::minimal,
         SidePanelEdge::right,
         0.3,
         {1836, 30 + 0.3 * 580, 84, 470}},
        {"top, left edge", SidePanelMode::expanded, SidePanelEdge::left, 0, {0, 30, 340, 640}},
        {"bottom, right edge", SidePanelMode::hidden, SidePanelEdge::right, 1, {1898, 1080 - 132, 22, 132}},
        {"above 1 is the bottom", SidePanelMode::minimal, SidePanelEdge::left, 7, {0, 30 + 580, 84, 470}},
        {"below 0 is the top", SidePanelMode::minimal, SidePanelEdge::left, -0.5, {0, 30, 84, 470}},
        {"not a number is the top", SidePanelMode::expanded, SidePanelEdge::right, std::nan(""), {1580, 30, 340, 640}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SidePanelGeometry::frame(c.mode, c.edge, c.position, visible), c.frame) << c.what;

    // Shorter than the tab: the tab sits at the top of the visible frame, overlapping below.
    EXPECT_EQ(SidePanelGeometry::frame(SidePanelMode::hidden, SidePanelEdge::right, 1, QRectF(0, 30, 800, 100)),
              QRectF(778, 30, 22, 132));
    // The open modes shrink with the screen and stay inside it, down to their floor.
    EXPECT_EQ(SidePanelGeometry::frame(SidePanelMode::minimal, SidePanelEdge::left, 1, QRectF(0, 30, 800, 150)),
              QRectF(0, 30 + 40, 84, 110));
    EXPECT_EQ(SidePanelGeometry::frame(SidePanelMode::expanded, SidePanelEdge::left, 1, QRectF(0, 30, 800, 20)),
              QRectF(0, 30, 340, SidePanelGeometry::minOpenHeight));
}

TEST(SidePanelGeometry, ScreenFromTheSavedNumber) {
    const std::vector<ScreenArea> screens = {screen(0, 1920, 1080, 7), screen(1920, 1280, 800, std::nullopt),
                                             screen(3200, 1280, 800, 9)};
    const ScreenArea& main = screens[1];
    EXPECT_EQ(SidePanelGeometry::screen(9, screens, main)->frame.left(), 3200);
    EXPECT_EQ(SidePanelGeometry::screen(std::nullopt, screens, main)->frame.left(), 1920) << "none saved: the main one";
    EXPECT_EQ(SidePanelGeometry::screen(12, screens, main)->frame.left(), 1920) << "gone: the main one";
    EXPECT_EQ(SidePanelGeometry::screen(12, screens, std::nullopt)->frame.left(), 0) << "no main: the first";
    EXPECT_FALSE(SidePanelGeometry::screen(7, {}, std::nullopt));
}

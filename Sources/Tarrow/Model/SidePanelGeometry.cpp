/*
 * Works out the side panel's size and place from the numbers it is given and keeps no state.
 * `frame` turns an edge and a position share into a rectangle, while `drop` goes the other way,
 * from the pointer to a screen, an edge and a share. Both take the height from `panelHeight`, so a
 * panel lands where it was let go as long as the two are given the same mode and visible area.
 */
#include "Model/SidePanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace SidePanelGeometry {

double panelWidth(SidePanelMode mode) {
    switch (mode) {
    case SidePanelMode::hidden: return 22;
    case SidePanelMode::minimal: return 84;
    case SidePanelMode::expanded: return 340;
    }
    return 22;
}

double panelHeight(SidePanelMode mode, double visibleHeight) {
    switch (mode) {
    case SidePanelMode::hidden: return 132;
    case SidePanelMode::minimal: return std::max(std::min(470.0, visibleHeight - 40), minOpenHeight);
    // A visible height of 600 gives 560, 900 gives 640, and 60 gives 44 because the floor is
    // applied last.
    case SidePanelMode::expanded: return std::max(std::min(640.0, visibleHeight - 40), minOpenHeight);
    }
    return 132;
}

double freeHeight(SidePanelMode mode, double visibleHeight) {
    // `drop` divides by this, so it must not reach zero.
    return std::max(visibleHeight - panelHeight(mode, visibleHeight), 1.0);
}

namespace {

// The right and bottom edges belong to the next screen.
bool holds(const QRectF& frame, QPointF point) {
    return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top() &&
           point.y() < frame.top() + frame.height();
}

} // namespace

QRectF frame(SidePanelMode mode, SidePanelEdge edge, double position, const QRectF& visible) {
    const double width = panelWidth(mode);
    const double height = panelHeight(mode, visible.height());
    // Floored at 0, not 1 as in `freeHeight`: a panel that fills the height stays at the top for
    // every position.
    const double free = std::max(visible.height() - height, 0.0);
    // `std::clamp` would let not-a-number through, hence the separate test.
    const double p = std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0);
    const double x = edge == SidePanelEdge::right ? visible.left() + visible.width() - width : visible.left();
    return QRectF(x, visible.top() + p * free, width, height);
}

std::optional<ScreenArea> screen(std::optional<int64_t> number, const std::vector<ScreenArea>& screens,
                                 const std::optional<ScreenArea>& mainScreen) {
    // A number that matches no screen, such as one since unplugged, falls through to the main
    // screen.
    if (number)
        for (const ScreenArea& area : screens)
            if (area.number == number) return area;
    if (mainScreen) return mainScreen;
    if (!screens.empty()) return screens.front();
    return std::nullopt;
}

std::optional<Drop> drop(QPointF point, SidePanelMode mode, const std::vector<ScreenArea>& screens,
                         const std::optional<ScreenArea>& mainScreen) {
    auto under = std::find_if(screens.begin(), screens.end(),
                              [&](const ScreenArea& screen) { return holds(screen.frame, point); });
    std::optional<ScreenArea> screen = under != screens.end() ? std::optional(*under) : mainScreen;
    if (!screen) return std::nullopt;
    const QRectF& visible = screen->visible;
    const double height = panelHeight(mode, visible.height());
    const double free = freeHeight(mode, visible.height());
    // With a visible top of 0 and height of 1000, an expanded panel is 640 high and leaves 360. A
    // pointer at 500 gives (500 - 320) / 360 = 0.5, which `frame` turns into a top of 180 and so a
    // middle of 500.
    double position = (point.y() - visible.top() - height / 2) / free;
    position = std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0);
    return Drop{screen->number, point.x() >= visible.center().x() ? SidePanelEdge::right : SidePanelEdge::left,
                position};
}

} // namespace SidePanelGeometry

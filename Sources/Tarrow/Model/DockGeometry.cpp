/*
 * Turns the point where a panel is dropped into a screen, an edge and a position from 0 to 1. The
 * position is a share of the height the panel leaves free, so it depends on the dock mode. The
 * screen is found by its full frame, but edge and position are measured in its visible area.
 */
#include "Model/DockGeometry.h"

#include <algorithm>
#include <cmath>

namespace DockGeometry {

double panelHeight(DockMode mode, double visibleHeight) {
    switch (mode) {
    case DockMode::hidden: return 132;
    case DockMode::minimal: return std::min(470.0, visibleHeight - 40);
    case DockMode::expanded: return std::min(640.0, visibleHeight - 40);
    }
    return 132;
}

double freeHeight(DockMode mode, double visibleHeight) {
    // At least 1, because drop divides by it.
    return std::max(visibleHeight - panelHeight(mode, visibleHeight), 1.0);
}

namespace {

// The right and bottom edges belong to the next screen.
bool holds(const QRectF& frame, QPointF point) {
    return point.x() >= frame.left() && point.x() < frame.left() + frame.width() && point.y() >= frame.top() &&
           point.y() < frame.top() + frame.height();
}

} // namespace

std::optional<Drop> drop(QPointF point, DockMode mode, const std::vector<ScreenArea>& screens,
                         const std::optional<ScreenArea>& mainScreen) {
    auto under = std::find_if(screens.begin(), screens.end(),
                              [&](const ScreenArea& screen) { return holds(screen.frame, point); });
    std::optional<ScreenArea> screen = under != screens.end() ? std::optional(*under) : mainScreen;
    if (!screen) return std::nullopt;
    const QRectF& visible = screen->visible;
    const double height = panelHeight(mode, visible.height());
    const double free = freeHeight(mode, visible.height());
    // The point counts as the panel's middle: expanded, with top 0 and 1000 visible, y 500 gives
    // (500 - 320) / 360 = 0.5.
    double position = (point.y() - visible.top() - height / 2) / free;
    // NaN would pass through clamp unchanged.
    position = std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0);
    return Drop{screen->number, point.x() >= visible.center().x() ? DockEdge::right : DockEdge::left, position};
}

} // namespace DockGeometry

#pragma once
// Where the side panel lands when a drag ends: the screen under the pointer, the edge of
// that screen's nearer half, and the panel's top as a share of the height it can move in.
// Lengths are in the screen's visible frame, y growing downwards.

#include "Model/ModelTypes.h"
#include "Model/WindowSystem.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace SidePanelGeometry {

// The panel's width in each mode: the tab, the narrow column, the full panel.
double panelWidth(SidePanelMode mode);
// 132 for the tab alone; the smaller of 470 (minimal) or 640 (expanded) and the visible
// height less 40, but never below `minOpenHeight`, so that on a screen with almost no free
// height an open panel still shows the controls that close or move it.
double panelHeight(SidePanelMode mode, double visibleHeight);
constexpr double minOpenHeight = 44;
// What is left of the visible height beside the panel, at least 1.
double freeHeight(SidePanelMode mode, double visibleHeight);

struct Drop {
    std::optional<int64_t> screen;
    SidePanelEdge edge = SidePanelEdge::right;
    double position = 0; // 0: the top of the free height, 1: its bottom

    bool operator==(const Drop&) const = default;
};

// The panel's frame on a screen whose visible part is `visible`: against the left or right
// side, `position` (held to 0…1, not-a-number as 0) of the height left beside it down from
// the top.
QRectF frame(SidePanelMode mode, SidePanelEdge edge, double position, const QRectF& visible);

// The screen that holds the panel: the one numbered `number`, else the main one, else the
// first; none without screens.
std::optional<ScreenArea> screen(std::optional<int64_t> number, const std::vector<ScreenArea>& screens,
                                 const std::optional<ScreenArea>& mainScreen);

// The pointer marks the panel's vertical middle. The screen is the first whose frame holds
// the point, else the main one; none when there is no screen at all.
std::optional<Drop> drop(QPointF point, SidePanelMode mode, const std::vector<ScreenArea>& screens,
                         const std::optional<ScreenArea>& mainScreen);

} // namespace SidePanelGeometry

#pragma once
// What every kit widget paints with: its appearance, resolved colours, tinted symbols and
// rounded shapes.

#include "Kit/Theme.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;
class QStyleOptionViewItem;
class QWidget;

namespace Painting {

// The appearance a widget is drawn in, from its palette (so a palette change repaints it).
Appearance appearanceOf(const QWidget* widget);
QColor resolve(const Theme::Paint& paint, const QWidget* widget);

// The fill of cards: one level above the window background.
QColor cardBackground(const QWidget* widget);
// The fill of the figure cards on a page: set off from the page in both appearances (the light
// page is white, on which a white card does not show).
QColor figureCardBackground(const QWidget* widget);
// The secondary level of the window's background: a faint box set off from what is around it.
QColor secondaryFill(const QWidget* widget);

// One of the project's symbols (Resources/icons, by file name without ".svg") in a colour,
// `size` pixels square at the widget's pixel ratio.
QPixmap symbol(const QString& name, const QColor& color, int size, const QWidget* widget);
// One of the project's pictures (the logo) in its own colours, `size` points square at `ratio`
// pixels a point.
QPixmap picture(const QString& name, int size, qreal ratio);

// A capsule: a rectangle whose short sides are half circles.
QPainterPath capsule(const QRectF& rect);
QPainterPath rounded(const QRectF& rect, double radius);
// The card of a selection bar along the bottom of a screen: rounded, outlined faintly.
void selectionBarCard(QPainter& painter, const QRect& rect, const QWidget* widget);

// The ring a control draws round itself, or round its current row, while it holds the
// keyboard's focus: a line in the accent just inside `edge`, rounded like the shape it rings.
// On a shape filled with the accent it is drawn in `ink`, the colour of what is written there.
void focusRing(QPainter& painter, const QRectF& edge, double radius, const QWidget* widget);
void focusRing(QPainter& painter, const QRectF& edge, double radius, const QColor& ink);
// The ring round a list's current row, drawn by the row's delegate while the list holds the
// focus (as `option` says).
void rowFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& edge, double radius = 4);

} // namespace Painting

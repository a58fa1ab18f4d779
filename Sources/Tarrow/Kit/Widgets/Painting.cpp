/*
 * Supplies the colours, pixmaps and paths that widgets and delegates draw with. Colours start from
 * the widget's palette, which decides between the light and dark appearance, so nothing is cached
 * here and each paint picks up the current one. Icons are rendered from SVG on each call, and
 * symbol() tints what picture() rendered.
 */
#include "Kit/Widgets/Painting.h"

#include <QPainter>
#include <QStyleOptionViewItem>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>

// The icons are compiled into this static library; its resource initialiser must be called
// by name, since the linker drops the unreferenced one.
static void loadIcons() {
    // The static local runs the initialiser once, on the first call. Q_INIT_RESOURCE must not be
    // used inside a namespace, so this function stays outside Painting.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    (void)loaded;
}

namespace Painting {

Appearance appearanceOf(const QWidget* widget) { return Theme::appearanceOf(widget->palette()); }

QColor resolve(const Theme::Paint& paint, const QWidget* widget) { return paint.resolve(appearanceOf(widget)); }

QColor cardBackground(const QWidget* widget) {
    return appearanceOf(widget) == Appearance::dark ? QColor(0x2A, 0x2D, 0x31) : QColor(Qt::white);
}

QColor figureCardBackground(const QWidget* widget) {
    return appearanceOf(widget) == Appearance::dark ? cardBackground(widget) : QColor(0xF0, 0xF1, 0xF4);
}

QColor secondaryFill(const QWidget* widget) {
    return appearanceOf(widget) == Appearance::dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 12);
}

QPixmap picture(const QString& name, int size, qreal ratio) {
    // Size is in points and the pixmap in pixels: 16 points at a ratio of 2 make 32 by 32 pixels.
    // With the ratio set on the pixmap, the painter below works in points again.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    loadIcons();
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

QPixmap symbol(const QString& name, const QColor& color, int size, const QWidget* widget) {
    QPixmap pixmap = picture(name, size, widget ? widget->devicePixelRatioF() : 1.0);
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already drawn and replaces its colour, so the icon's shape and
    // smooth edges survive while its own colours are lost.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

// Half the shorter side is the radius: a 40 by 20 rectangle gets corners of 10.
QPainterPath capsule(const QRectF& rect) { return rounded(rect, std::min(rect.width(), rect.height()) / 2); }

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void selectionBarCard(QPainter& painter, const QRect& rect, const QWidget* widget) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inward puts the middle of the 1-wide outline inside the rectangle, so the stroke
    // is not clipped at the edge.
    const QRectF bounds = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(rounded(bounds, 16), cardBackground(widget));
    painter.setPen(QPen(resolve(Theme::Paint(Theme::Token::gray, 0.3), widget), 1));
    painter.drawPath(rounded(bounds, 16));
}

void focusRing(QPainter& painter, const QRectF& edge, double radius, const QWidget* widget) {
    focusRing(painter, edge, radius, resolve(Theme::Token::accent, widget));
}

void focusRing(QPainter& painter, const QRectF& edge, double radius, const QColor& ink) {
    constexpr double width = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, width));
    painter.setBrush(Qt::NoBrush);
    const double inset = width / 2;
    // The pen straddles its path, so the path moves in by half the pen's width and its radius
    // shrinks alike: a radius of 4 becomes 3, and the ring's outer edge still curves at 4. The
    // lower bound keeps a radius under 1 from turning negative.
    painter.drawPath(rounded(edge.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset)));
    painter.restore();
}

void rowFocusRing(QPainter& painter, const QStyleOptionViewItem& option, const QRectF& edge, double radius) {
    if (option.state & QStyle::State_HasFocus) focusRing(painter, edge, radius, option.widget);
}

} // namespace Painting

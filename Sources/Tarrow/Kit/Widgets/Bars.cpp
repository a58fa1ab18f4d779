/*
 * Draws the horizontal bars: one fraction on a track, parts stacked side by side, and a level
 * gauge of byte counts measured against a largest value. The widgets hold only their values and
 * paints; BarGeometry works out the widths at each paint, so a resize needs no extra work. Setters
 * store new values and schedule a repaint. Colours are resolved while painting and so follow the
 * appearance.
 */
#include "Kit/Widgets/Bars.h"

#include "Kit/BarGeometry.h"
#include "Kit/Widgets/Painting.h"

#include <QPainter>

namespace {

// Takes the width the layout offers and keeps the height of the size hint.
void expandAcross(QWidget* widget) { widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

void paintTrack(QPainter& painter, const QWidget* widget, double height) {
    painter.fillPath(Painting::capsule(QRectF(0, 0, widget->width(), height)),
                     Painting::resolve(Theme::Paint(Theme::Token::secondary, 0.15), widget));
}

} // namespace

SizeBar::SizeBar(double fraction, Theme::Paint color, QWidget* parent)
    : QWidget(parent), fraction_(fraction), color_(color) {
    expandAcross(this);
}

void SizeBar::setFraction(double fraction) {
    fraction_ = fraction;
    update();
}

void SizeBar::setColor(Theme::Paint color) {
    // Setting the same paint again costs no repaint.
    if (color == color_) return;
    color_ = color;
    update();
}

QSize SizeBar::sizeHint() const { return {120, static_cast<int>(BarGeometry::sizeBarHeight)}; }

void SizeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSizeBar(painter, QRectF(0, 0, width(), BarGeometry::sizeBarHeight), fraction_, color_,
                 Painting::appearanceOf(this));
}

// Takes the appearance and bounds as arguments instead of a widget, so code that has only a
// painter can draw the same bar.
void paintSizeBar(QPainter& painter, const QRectF& bounds, double fraction, const Theme::Paint& color,
                  Appearance appearance) {
    // The painter belongs to the caller; save and restore keep the render hint from leaking into
    // its later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Painting::capsule(bounds), Theme::Paint(Theme::Token::secondary, 0.15).resolve(appearance));
    // Capped at the track's width, so the fill cannot run past the right end.
    const double fill = std::min<double>(bounds.width(), BarGeometry::sizeBarFill(bounds.width(), fraction));
    painter.fillPath(Painting::capsule(QRectF(bounds.topLeft(), QSizeF(fill, bounds.height()))),
                     color.resolve(appearance));
    painter.restore();
}

StackedBar::StackedBar(std::vector<Part> parts, QWidget* parent) : QWidget(parent), parts_(std::move(parts)) {
    expandAcross(this);
}

void StackedBar::setParts(std::vector<Part> parts) {
    parts_ = std::move(parts);
    update();
}

QSize StackedBar::sizeHint() const { return {120, static_cast<int>(BarGeometry::stackedBarHeight)}; }

void StackedBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double height = BarGeometry::stackedBarHeight;
    std::vector<double> values;
    for (const auto& part : parts_) values.push_back(part.first);
    // The segments are plain rectangles; the clip rounds the bar's outer ends while the joins
    // between parts stay straight.
    painter.setClipPath(Painting::capsule(QRectF(0, 0, width(), height)));
    // segment.part is an index into the values passed in, which have the same order as parts_, so
    // it finds the paint of that part.
    for (const auto& segment : BarGeometry::stackedBar(width(), values))
        painter.fillRect(QRectF(segment.x, 0, segment.width, height),
                         Painting::resolve(parts_[segment.part].second, this));
}

LevelGauge::LevelGauge(std::vector<Part> parts, int64_t largest, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), largest_(largest) {
    expandAcross(this);
}

void LevelGauge::setParts(std::vector<Part> parts, int64_t largest) {
    // Compares both the parts and the scale: the same parts against another largest value need a
    // repaint too.
    if (parts == parts_ && largest == largest_) return;
    parts_ = std::move(parts);
    largest_ = largest;
    update();
}

QSize LevelGauge::sizeHint() const { return {120, static_cast<int>(BarGeometry::levelGaugeHeight)}; }

void LevelGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double height = BarGeometry::levelGaugeHeight;
    // The track goes first, so it shows wherever the segments do not cover it. StackedBar draws no
    // track.
    paintTrack(painter, this, height);
    std::vector<int64_t> bytes;
    for (const auto& part : parts_) bytes.push_back(part.first);
    painter.setClipPath(Painting::capsule(QRectF(0, 0, width(), height)));
    // Dividing by the shared largest_ is left to levelGauge(); here its segments are only matched
    // to their paints by index.
    for (const auto& segment : BarGeometry::levelGauge(width(), bytes, largest_))
        painter.fillRect(QRectF(segment.x, 0, segment.width, height),
                         Painting::resolve(parts_[segment.part].second, this));
}

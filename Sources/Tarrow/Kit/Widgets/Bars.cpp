#include "Kit/Widgets/Bars.h"

#include "Kit/BarGeometry.h"
#include "Kit/Widgets/Painting.h"

#include <QPainter>

namespace {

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

QSize SizeBar::sizeHint() const { return {120, static_cast<int>(BarGeometry::sizeBarHeight)}; }

void SizeBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double height = BarGeometry::sizeBarHeight;
    paintTrack(painter, this, height);
    const double fill = std::min<double>(width(), BarGeometry::sizeBarFill(width(), fraction_));
    painter.fillPath(Painting::capsule(QRectF(0, 0, fill, height)), Painting::resolve(color_, this));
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
    painter.setClipPath(Painting::capsule(QRectF(0, 0, width(), height)));
    for (const auto& segment : BarGeometry::stackedBar(width(), values))
        painter.fillRect(QRectF(segment.x, 0, segment.width, height),
                         Painting::resolve(parts_[segment.part].second, this));
}

LevelGauge::LevelGauge(std::vector<Part> parts, int64_t largest, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)), largest_(largest) {
    expandAcross(this);
}

QSize LevelGauge::sizeHint() const { return {120, static_cast<int>(BarGeometry::levelGaugeHeight)}; }

void LevelGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr double height = BarGeometry::levelGaugeHeight;
    paintTrack(painter, this, height);
    std::vector<int64_t> bytes;
    for (const auto& part : parts_) bytes.push_back(part.first);
    painter.setClipPath(Painting::capsule(QRectF(0, 0, width(), height)));
    for (const auto& segment : BarGeometry::levelGauge(width(), bytes, largest_))
        painter.fillRect(QRectF(segment.x, 0, segment.width, height),
                         Painting::resolve(parts_[segment.part].second, this));
}

/*
 * Draws a three-quarter arc whose angle a timer advances; show and hide events start and stop that
 * timer.
 */
#include "Kit/Widgets/Spinner.h"

#include "Kit/Widgets/Painting.h"

#include <QPainter>

#include <algorithm>

Spinner::Spinner(int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees, 80 ms apart, make a turn in 960 ms.
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }

void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(2.0, width() / 8.0);
    painter.setPen(QPen(Painting::resolve(Theme::Token::secondary, this), pen, Qt::SolidLine, Qt::RoundCap));
    const double inset = pen;
    // Qt measures arcs in sixteenths of a degree, counter-clockwise, so the minus turns it
    // clockwise.
    painter.drawArc(QRectF(inset, inset, width() - 2 * inset, height() - 2 * inset), -angle_ * 16, 270 * 16);
}

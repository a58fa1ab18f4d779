/*
 * Paints segments of equal width and turns clicks and arrow keys into a chosen position. Both
 * kinds of input go through choose, which stores the position with setIndex and then emits chosen,
 * so index_ is already the new one when a slot runs.
 */
#include "Kit/Widgets/SegmentedPicker.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

SegmentedPicker::SegmentedPicker(QStringList titles, int width, QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    setFixedSize(width, 24);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SegmentedPicker::setIndex(int index) {
    if (index == index_ || index < -1 || index >= titles_.size()) return;
    index_ = index;
    update();
}

void SegmentedPicker::choose(int index) {
    // Checked here as well because setIndex gives no sign of a refusal, and the signal would go
    // out regardless. It also makes Left on the first segment and Right on the last do nothing.
    if (index < 0 || index >= titles_.size() || index == index_) return;
    setIndex(index);
    emit chosen(index);
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    // Divided as doubles: with three segments in 220, x = 219 gives 219 / 73.33 = 2.99, so
    // position 2. Whole numbers would give 219 / 73 = 3, which choose drops.
    choose(static_cast<int>(event->position().x() / (width() / static_cast<double>(titles_.size()))));
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) choose(index_ - 1);
    else if (event->key() == Qt::Key_Right) choose(index_ + 1);
    else QWidget::keyPressEvent(event);
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = Painting::appearanceOf(this);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!isEnabled()) painter.setOpacity(0.45);
    painter.fillPath(Painting::rounded(bounds, 6), Painting::cardBackground(this));
    const double segment = bounds.width() / static_cast<double>(titles_.size());
    // With index_ at -1 this lies off the left edge, so both uses of it check the index first.
    const QRectF chosen(bounds.left() + segment * index_ + 2, bounds.top() + 2, segment - 4, bounds.height() - 4);
    if (index_ >= 0)
        painter.fillPath(Painting::rounded(chosen, 4), Theme::Paint(Theme::Token::accent, 0.2).resolve(appearance));
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.drawPath(Painting::rounded(bounds, 6));
    for (int i = 0; i < titles_.size(); ++i) {
        const bool on = i == index_;
        painter.setFont(Typography::system(12, on ? QFont::DemiBold : QFont::Normal));
        painter.setPen(on ? Theme::color(Theme::Token::accent, appearance) : palette().color(QPalette::WindowText));
        painter.drawText(QRectF(bounds.left() + segment * i, bounds.top(), segment, bounds.height()), Qt::AlignCenter,
                         titles_[i]);
    }
    if (hasFocus() && index_ >= 0) Painting::focusRing(painter, chosen, 4, this);
}

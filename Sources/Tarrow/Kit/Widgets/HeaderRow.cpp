/*
 * Places two child widgets side by side or stacked, without a QLayout. One width test, besideAt(),
 * decides for both the height reported to the parent's layout and the geometry set in place(), so
 * the two agree on the arrangement. Placement runs again on a resize and on a child's layout
 * request.
 */
#include "Kit/Widgets/HeaderRow.h"

#include <QEvent>

#include <algorithm>

namespace {

constexpr int besideSpacing = 10;
constexpr int belowSpacing = 14;

} // namespace

HeaderRow::HeaderRow(QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent), leading_(leading), trailing_(trailing) {
    leading_->setParent(this);
    trailing_->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measures the block at its minimum but the control at its full hint: with 200 and 120 the control
// stands beside from 200 + 10 + 120 = 330 on, and below at 329. A hidden control needs no room.
bool HeaderRow::besideAt(int width) const {
    if (trailing_->isHidden()) return true;
    return leading_->minimumSizeHint().width() + besideSpacing + trailing_->sizeHint().width() <= width;
}

int HeaderRow::heightAt(const QWidget* widget, int width) {
    if (widget->isHidden()) return 0;
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

int HeaderRow::heightForWidth(int width) const {
    const int control = heightAt(trailing_, trailing_->sizeHint().width());
    if (besideAt(width))
        return std::max(heightAt(leading_, width - besideSpacing - trailing_->sizeHint().width()), control);
    return heightAt(leading_, width) + belowSpacing + control;
}

QSize HeaderRow::sizeHint() const {
    const int width = leading_->sizeHint().width() + besideSpacing + trailing_->sizeHint().width();
    return {width, heightForWidth(width)};
}

// The wider of the two, not their sum, since they can stack; the height is then the one for that
// narrow width.
QSize HeaderRow::minimumSizeHint() const {
    const int width = std::max(leading_->minimumSizeHint().width(), trailing_->sizeHint().width());
    return {width, heightForWidth(width)};
}

void HeaderRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool HeaderRow::event(QEvent* event) {
    // A child that changes its size or shows or hides moves the other one.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent's layout has to ask for the height again, and place() is called directly
        // because a child can change without this widget being resized.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void HeaderRow::place() {
    const QSize control = trailing_->sizeHint();
    if (besideAt(width())) {
        const int room = trailing_->isHidden() ? width() : width() - besideSpacing - control.width();
        leading_->setGeometry(0, 0, room, heightAt(leading_, room));
        trailing_->setGeometry(width() - control.width(), 0, control.width(), control.height());
    } else {
        const int top = heightAt(leading_, width());
        leading_->setGeometry(0, 0, width(), top);
        trailing_->setGeometry(0, top + belowSpacing, control.width(), control.height());
    }
}

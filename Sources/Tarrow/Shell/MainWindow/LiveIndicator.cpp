/*
 * Paints a dot, its ring and a caption from the view model last applied. The size hint and the
 * painting use the same spacing constants, so a change to one spacing moves both.
 */
#include "Shell/MainWindow/LiveIndicator.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Painting.h"

#include <QPainter>

namespace {

constexpr int dotSize = 8;
constexpr int gap = 6;
constexpr int inset = 6;

} // namespace

LiveIndicator::LiveIndicator(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LiveIndicator::apply(const LiveIndicatorViewModel& vm) {
    vm_ = vm;
    setAccessibleName(vm.text);
    // The size policy is fixed, so the layout must ask for the size hint again when the text
    // changes width.
    updateGeometry();
    update();
}

QSize LiveIndicator::sizeHint() const {
    const QFontMetrics metrics(Typography::caption());
    // A caption 60 pixels wide gives 6 + 8 + 6 + 60 + 6 = 86.
    return {inset + dotSize + gap + metrics.horizontalAdvance(vm_.text) + inset, std::max(metrics.height(), 16)};
}

void LiveIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(inset, height() / 2.0 - dotSize / 2.0, dotSize, dotSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Painting::resolve(vm_.dot, this));
    painter.drawEllipse(dot);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the dot's outline, so the ring reaches 1.5 pixels beyond it, well
    // within the inset of 6.
    painter.setPen(QPen(Painting::resolve(vm_.ring, this), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(dot);
    painter.setFont(Typography::caption());
    painter.setPen(Painting::resolve(Theme::Token::secondary, this));
    painter.drawText(QRect(inset + dotSize + gap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, vm_.text);
}

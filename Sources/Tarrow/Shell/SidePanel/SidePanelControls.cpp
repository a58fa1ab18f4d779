/*
 * Paints two small fixed-size buttons from the project's symbols, with colours resolved against
 * the widget at each paint. One keeps its symbol for life and dims while pressed; the other takes
 * symbol, colour and angle from the view model last given to apply(). Neither takes keyboard
 * focus.
 */
#include "Shell/SidePanel/SidePanelControls.h"

#include "Kit/Widgets/Painting.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString& symbol, int symbolSize, QSize frame, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize), frame_(frame) {
    setFixedSize(frame_);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize SymbolButton::sizeHint() const { return frame_; }

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = Painting::resolve(Theme::Token::secondary, this);
    const QPointF corner((width() - symbolSize_) / 2.0, (height() - symbolSize_) / 2.0);
    painter.setOpacity(isDown() ? 0.6 : 1);
    painter.drawPixmap(corner, Painting::symbol(symbol_, color, symbolSize_, this));
}

PinButton::PinButton(std::function<void()> toggle, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(24, 22);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [toggle = std::move(toggle)] {
        // Calling an empty std::function throws, so a button without an action does nothing.
        if (toggle) toggle();
    });
    // Sets the tooltip and accessible name from the default view model, before a caller applies
    // one.
    apply(vm_);
}

QSize PinButton::sizeHint() const { return {24, 22}; }

void PinButton::apply(const PinViewModel& vm) {
    vm_ = vm;
    setToolTip(vm_.tooltip);
    setAccessibleName(vm_.accessibleName);
    update();
}

void PinButton::paintEvent(QPaintEvent*) {
    constexpr int size = 13;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin moved to the centre, the 13 wide symbol is drawn from -6.5 and turns about
    // its own middle.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(vm_.rotation);
    painter.drawPixmap(QPointF(-size / 2.0, -size / 2.0),
                       Painting::symbol(vm_.symbol, Painting::resolve(vm_.color, this), size, this));
}

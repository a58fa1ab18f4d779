/*
 * Keeps a symbol's name, colour and size, and asks Painting for the pixmap at each paint instead
 * of holding one.
 */
#include "Kit/Widgets/SymbolView.h"

#include "Kit/Widgets/Painting.h"

#include <QPainter>

SymbolView::SymbolView(QString name, Theme::Paint color, int size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), color_(color), size_(size) {
    setFixedSize(size, size);
}

void SymbolView::setSymbol(const QString& name, Theme::Paint color) {
    // Setting the same symbol and colour again costs no repaint.
    if (name == name_ && color == color_) return;
    name_ = name;
    color_ = color;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, Painting::symbol(name_, Painting::resolve(color_, this), size_, this));
}

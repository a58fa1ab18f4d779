#pragma once
// One of the project's symbols in a colour of the palette, resolved when it paints, so it
// follows a change of appearance. An optional tooltip says what the symbol means.

#include "Kit/Theme.h"

#include <QWidget>

class SymbolView : public QWidget {
public:
    // `size`: the side of its square, in points.
    SymbolView(QString name, Theme::Paint color, int size, QWidget* parent = nullptr);
    void setSymbol(const QString& name, Theme::Paint color);
    const QString& symbol() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    Theme::Paint color_;
    int size_;
};

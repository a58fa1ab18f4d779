#pragma once
// One of the project's symbols, in a colour that follows the appearance, in a square.

#include "Kit/Theme.h"

#include <QWidget>

class SymbolView : public QWidget {
public:
    SymbolView(QString name, Theme::Paint color, int size, QWidget* parent = nullptr);
    void setSymbol(QString name, Theme::Paint color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    Theme::Paint color_;
    int size_;
};

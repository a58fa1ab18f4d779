#pragma once
// The application's logo, a rounded square, in the variant that suits the window: the dark
// mark on a light background, the light mark on a dark one.

#include "Kit/Theme.h"

#include <QPixmap>
#include <QWidget>

class AppLogo : public QWidget {
public:
    explicit AppLogo(int size, QWidget* parent = nullptr);

    // The variant for `appearance`, `size` points square at `ratio` pixels a point. Each
    // variant is drawn once per size and kept.
    static QPixmap variant(Appearance appearance, int size, qreal ratio);

protected:
    void paintEvent(QPaintEvent*) override;
};

#pragma once
// The kit's horizontal bars. Each takes all the width it is offered and a fixed height, and
// draws the segments BarGeometry places.

#include "Kit/Theme.h"

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QPainter;

// One fraction on a faint track, with a 5 pt stub when empty.
class SizeBar : public QWidget {
public:
    SizeBar(double fraction, Theme::Paint color, QWidget* parent = nullptr);
    void setFraction(double fraction);
    void setColor(Theme::Paint color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    Theme::Paint color_;
};

// A size bar's track and fill in `bounds`, for delegates that paint without a widget.
void paintSizeBar(QPainter& painter, const QRectF& bounds, double fraction, const Theme::Paint& color,
                  Appearance appearance);

// Several coloured parts of their sum, side by side, with no track.
class StackedBar : public QWidget {
public:
    using Part = std::pair<double, Theme::Paint>;
    explicit StackedBar(std::vector<Part> parts, QWidget* parent = nullptr);
    void setParts(std::vector<Part> parts);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Part> parts_;
};

// A row's bytes split by part, against the largest row of its list.
class LevelGauge : public QWidget {
public:
    using Part = std::pair<int64_t, Theme::Paint>;
    LevelGauge(std::vector<Part> parts, int64_t largest, QWidget* parent = nullptr);
    void setParts(std::vector<Part> parts, int64_t largest);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Part> parts_;
    int64_t largest_;
};

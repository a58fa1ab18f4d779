#pragma once
// The narrow column's figures: a count beside a coloured dot in a tinted capsule, and upright
// bars over a label that reads from bottom to top — one percentage (`VerticalGauge`) or
// several parts of one total stacked from the bottom (`VerticalStack`). Each paints the plain
// values it is given and has no action; `set` shows new values on the same widget.

#include "Kit/Theme.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

class CountChip : public QWidget {
public:
    CountChip(int64_t count, Theme::Paint color, const QString& help, QWidget* parent = nullptr);
    void set(int64_t count, Theme::Paint color, const QString& help);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int64_t count_;
    Theme::Paint color_;
};

// A 10 pt bar that takes the height it is offered, over its label in a 12 × 30 pt frame.
class UprightBar : public QWidget {
public:
    UprightBar(const QString& label, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the bar is drawn inside the widget.
    QRectF barRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void paintFills(QPainter& painter, const QRectF& bar) = 0;
    const QString& label() const { return label_; }

private:
    QString label_;
};

class VerticalGauge : public UprightBar {
public:
    VerticalGauge(std::optional<double> pct, Theme::Paint color, const QString& label, QWidget* parent = nullptr);
    void set(std::optional<double> pct, Theme::Paint color);

protected:
    void paintFills(QPainter& painter, const QRectF& bar) override;

private:
    std::optional<double> pct_;
    Theme::Paint color_;
};

class VerticalStack : public UprightBar {
public:
    using Part = std::pair<double, Theme::Paint>;
    VerticalStack(std::vector<Part> parts, double total, const QString& label, QWidget* parent = nullptr);
    void set(std::vector<Part> parts, double total);

protected:
    void paintFills(QPainter& painter, const QRectF& bar) override;

private:
    std::vector<Part> parts_;
    double total_;
};

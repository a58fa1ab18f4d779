#pragma once
// The token charts, painted: bars stacked by model with their legend (per hour, per day, or
// each day's mix), and the weekday-by-hour heat map.

#include "Screens/Usage/TokensTabViewModel.h"

#include <QWidget>

class LegendRow;
class QLabel;

// Bars only: the legend and caption are its host's.
class StackedBars : public QWidget {
public:
    explicit StackedBars(QWidget* parent = nullptr);
    void apply(const StackedBarsViewModel& vm);
    // The axis values the chart marks: 0 and up to four steps of a round size.
    static std::vector<double> ticks(double top);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StackedBarsViewModel vm_;
    std::vector<double> totals_; // each bar's stack
};

// The chart, its legend of models and its caption.
class StackedBarChart : public QWidget {
public:
    explicit StackedBarChart(int chartHeight, QWidget* parent = nullptr);
    void apply(const StackedBarsViewModel& vm);
    const StackedBarsViewModel& model() const { return vm_; }

private:
    StackedBars* bars_;
    LegendRow* legend_;
    QLabel* caption_;
    StackedBarsViewModel vm_;
};

class Heatmap : public QWidget {
public:
    explicit Heatmap(QWidget* parent = nullptr);
    void apply(const HeatmapViewModel& vm);
    QSize sizeHint() const override { return {600, 190}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    QRectF cellRect(int day, int hour) const;

    HeatmapViewModel vm_;
};

#pragma once
// The week charts drawn with Qt Charts: fixed 0–100 % and week scales, a mark per day and at
// the given percentages. Each chart keeps its series and replaces their points on `apply`.

#include "Kit/Theme.h"
#include "Screens/Usage/WeekChartsViewModel.h"

#include <QWidget>

class QAbstractSeries;
class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QDateTimeAxis;
class QValueAxis;
class QLabel;
class QStackedLayout;
class EmptyNote;

// The frame both charts share: the axes, their grid and the colours of the appearance.
class WeekChartFrame : public QWidget {
public:
    WeekChartFrame(const QString& accessibleName, int percentMarks, QWidget* parent = nullptr);
    // A dashed step or solid line; `dash` in points on and off, empty for a solid line.
    QLineSeries* addLine(Theme::Paint color, double width, QList<qreal> dash);
    // The area from 0 up to `upper`, edged by it.
    QAreaSeries* addArea(Theme::Paint color, double opacity);
    void setWeek(Instant start);
    QChart* chart() const { return chart_; }
    QChartView* view() const { return view_; }
    QSize sizeHint() const override { return {420, 150}; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Styled {
        QAbstractSeries* series;
        Theme::Paint color;
        double width;
        QList<qreal> dash;
        double fillOpacity; // areas only
    };
    void restyle();

    QChart* chart_;
    QChartView* view_;
    QDateTimeAxis* time_;
    QValueAxis* percent_;
    std::vector<Styled> styled_;
};

class WeekAllowanceChart : public QWidget {
public:
    explicit WeekAllowanceChart(QWidget* parent = nullptr);
    void apply(const WeekAllowanceChartViewModel& vm);
    const WeekAllowanceChartViewModel& model() const { return vm_; }
    WeekChartFrame* frame() const { return frame_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeLegend();

    WeekChartFrame* frame_;
    QLineSeries* allowance_;
    QLineSeries* used_;
    QLineSeries* now_;
    QWidget* legend_;
    WeekAllowanceChartViewModel vm_;
};

class WeeklyLimitChart : public QWidget {
public:
    explicit WeeklyLimitChart(QWidget* parent = nullptr);
    void apply(const WeeklyLimitChartViewModel& vm);
    const WeeklyLimitChartViewModel& model() const { return vm_; }
    WeekChartFrame* frame() const { return frame_; }

private:
    QStackedLayout* stack_;
    EmptyNote* empty_;
    WeekChartFrame* frame_;
    QLineSeries* pace_;
    QLineSeries* used_;
    QLabel* overlay_;
    WeeklyLimitChartViewModel vm_;
};

#pragma once
// The daily budget block: its header, and with today's figures a card holding the ring, the
// two figures and the week's allowance chart, above the table of the budget week.

#include "Screens/Usage/DailyBudgetViewModel.h"
#include "Screens/Usage/WeekChartsViewModel.h"

#include <QWidget>

#include <vector>

class EmptyNote;
class QLabel;
class SubHeader;
class WeekAllowanceChart;

// Today's share of its budget as a ring, with an outer arc for what goes beyond it.
class Donut : public QWidget {
public:
    explicit Donut(QWidget* parent = nullptr);
    void apply(const DonutViewModel& vm);
    QSize sizeHint() const override { return {120, 120}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DonutViewModel vm_;
};

class StatLine : public QWidget {
public:
    explicit StatLine(QWidget* parent = nullptr);
    void apply(const StatLineViewModel& vm);
    QString value() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void recolour();

    QLabel* label_;
    QLabel* value_;
    QLabel* note_;
    StatLineViewModel vm_;
};

class BudgetDays : public QWidget {
public:
    explicit BudgetDays(QWidget* parent = nullptr);
    void apply(const BudgetDaysViewModel& vm);

private:
    class Row;
    std::vector<Row*> rows_;
    Row* totals_;
};

class DailyBudgetSection : public QWidget {
public:
    explicit DailyBudgetSection(QWidget* parent = nullptr);
    void apply(const DailyBudgetViewModel& vm, const WeekAllowanceChartViewModel& chart);
    const DailyBudgetViewModel& model() const { return vm_; }
    // For tests and screenshots.
    bool showsEmptyNote() const { return empty_ != nullptr; }
    const BudgetDays* days() const { return days_; }
    const Donut* donut() const { return donut_; }

private:
    SubHeader* header_;
    EmptyNote* empty_ = nullptr;
    QWidget* card_;
    Donut* donut_;
    StatLine* usedToday_;
    StatLine* remaining_;
    WeekAllowanceChart* chart_;
    BudgetDays* days_;
    DailyBudgetViewModel vm_;
};

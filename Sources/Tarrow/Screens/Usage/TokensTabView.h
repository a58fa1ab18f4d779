#pragma once
// The Tokens tab: tokens per hour and per day by model, the week's token types, the weekly
// limit against the pace, and when you work.

#include "Screens/Usage/TokensTabViewModel.h"

#include <QWidget>

class Heatmap;
class QLabel;
class StackedBarChart;
class UsageLines;
class WeeklyLimitChart;

class TokensTabView : public QWidget {
public:
    explicit TokensTabView(QWidget* parent = nullptr);
    void apply(const TokensTabViewModel& vm);
    const TokensTabViewModel& model() const { return vm_; }

private:
    QWidget* reading_;
    QLabel* readingText_;
    QWidget* sections_;
    StackedBarChart* hourly_;
    UsageLines* types_;
    StackedBarChart* daily_;
    WeeklyLimitChart* weeklyLimit_;
    Heatmap* heatmap_;
    TokensTabViewModel vm_;
};

/*
 * Holds two panels in one column: a spinner with a line of text, and a stack of five titled
 * sections. The constructor builds both for the life of the tab, and apply shows one of them,
 * depending on whether the model has a reading text. When it has none, each part of the model goes
 * to its own chart.
 */
#include "Screens/Usage/TokensTabView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Usage/TokenChartsView.h"
#include "Screens/Usage/UsageLines.h"
#include "Screens/Usage/WeekChartsView.h"

#include <QBoxLayout>
#include <QLabel>

namespace {

// A sub-heading over its content.
QWidget* section(const QString& title, const QString& note, QWidget* content, int spacing, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(new SubHeader(title, note, box));
    // The content is made without a parent. The box takes ownership here and belongs to parent
    // itself, so Qt deletes the whole section with the tab.
    content->setParent(box);
    column->addWidget(content);
    return box;
}

} // namespace

TokensTabView::TokensTabView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("usageTokens"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    reading_ = new QWidget(this);
    auto* readingRow = new QHBoxLayout(reading_);
    readingRow->setContentsMargins(40, 40, 40, 40);
    // This stretch and the one after the text share the spare width, which centres the spinner and
    // its text.
    readingRow->addStretch();
    readingRow->addWidget(new Spinner(16, reading_));
    readingText_ = new SecondaryLabel(QString(), Typography::body(), reading_);
    readingRow->addWidget(readingText_);
    readingRow->addStretch();
    column->addWidget(reading_);

    sections_ = new QWidget(this);
    auto* list = new QVBoxLayout(sections_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(24);
    // These have no parent until section puts each of them in its box below, so each one made here
    // must also be added there.
    hourly_ = new StackedBarChart(180);
    types_ = new UsageLines;
    daily_ = new StackedBarChart(180);
    weeklyLimit_ = new WeeklyLimitChart;
    weeklyLimit_->setFixedHeight(170);
    heatmap_ = new Heatmap;
    list->addWidget(section(QStringLiteral("Tokens per hour"), QStringLiteral("Last 24 hours"), hourly_, 8, sections_));
    list->addWidget(section(QStringLiteral("Token types this week"), QStringLiteral("Since the weekly reset"), types_,
                            4, sections_));
    list->addWidget(
        section(QStringLiteral("Tokens per day"), QStringLiteral("Last 14 days, by model"), daily_, 8, sections_));
    list->addWidget(section(QStringLiteral("Weekly limit over time"),
                            QStringLiteral("Weekly limit used against your working-day pace"), weeklyLimit_, 8,
                            sections_));
    list->addWidget(section(QStringLiteral("When you work"), QStringLiteral("Tokens by weekday and hour, last 14 days"),
                            heatmap_, 8, sections_));
    column->addWidget(sections_);
}

void TokensTabView::apply(const TokensTabViewModel& vm) {
    vm_ = vm;
    // Both panels are switched before the early return, so that either can replace the other on
    // any call.
    reading_->setVisible(vm.reading.has_value());
    sections_->setVisible(!vm.reading);
    if (vm.reading) {
        readingText_->setText(*vm.reading);
        // The charts keep what they last showed, hidden; the model has nothing for them while the
        // history is being read.
        return;
    }
    hourly_->apply(vm.hourly);
    std::vector<UsageLine> lines;
    for (const TypeRowViewModel& row : vm.types) {
        UsageLine line;
        // The title doubles as the id, since the row carries no key of its own.
        line.id = row.title;
        line.title = row.title;
        line.detail = row.note;
        line.fraction = row.fraction;
        line.barColor = row.color;
        line.figures = {{row.value, 70, std::nullopt, false, false, false},
                        {row.share, 50, std::nullopt, true, false, false}};
        lines.push_back(std::move(line));
    }
    types_->setLines(std::move(lines));
    daily_->apply(vm.daily);
    weeklyLimit_->apply(vm.weeklyLimit);
    heatmap_->apply(vm.heatmap);
}

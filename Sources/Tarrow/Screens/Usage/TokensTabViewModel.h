#pragma once
// The Tokens tab: tokens per hour and per day stacked by model, the week's token types, the
// weekly-limit chart and a weekday-by-hour heat map. The stacked charts' data serve the
// Overview's hourly chart and the Models tab's model mix as well.

#include "Kit/Theme.h"
#include "Screens/Usage/WeekChartsViewModel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <array>
#include <optional>
#include <vector>

// One segment of a stacked bar: a model's tokens in one hour or day.
struct ModelBar {
    Instant t;
    QString model; // display name
    int64_t tokens = 0;

    QString id() const; // "<seconds since 1970>-<model>"
    bool operator==(const ModelBar&) const = default;
};

// Each bucket's models in the bucket's order, nothing merged or left out.
std::vector<ModelBar> modelBars(const std::vector<TimeBucket>& buckets);

// Bars stacked by model, one per hour or day; one series per model in the colour order.
struct StackedBarsViewModel {
    struct Series {
        QString model;
        Theme::Paint color = Theme::Token::accent;
        std::vector<int64_t> values; // one per bar
        bool operator==(const Series&) const = default;
    };
    std::vector<QString> labels; // one per bar; empty where no label is shown
    std::vector<Series> series;
    bool normalised = false; // each bar fills the height: the models' shares
    QString accessibleName;
    QString caption; // under the chart; empty for none

    // The hourly chart: a label every 3 hours and the peak hour under it.
    static StackedBarsViewModel hourly(const Aggregate& agg, Instant now, const QTimeZone& zone, const QLocale& locale);
    // The daily chart: a label every 2 days.
    static StackedBarsViewModel daily(const Aggregate& agg, bool normalised, const QTimeZone& zone,
                                      const QLocale& locale);
    bool operator==(const StackedBarsViewModel&) const = default;
};

struct TypeRowViewModel {
    QString title;
    QString note;
    double fraction = 0;
    Theme::Paint color = Theme::Token::accent;
    QString value;
    QString share;
    bool operator==(const TypeRowViewModel&) const = default;
};

struct HeatmapViewModel {
    static const QStringList days; // "Mon" … "Sun"
    struct Cell {
        Theme::Paint color = Theme::Token::secondary;
        QString help; // "Mon 9:00 · 12k tokens"
        bool operator==(const Cell&) const = default;
    };
    std::array<std::array<Cell, 24>, 7> cells;
    QString accessibleName;

    static HeatmapViewModel build(const std::array<std::array<int64_t, 24>, 7>& grid);
    bool operator==(const HeatmapViewModel&) const = default;
};

struct TokensTabViewModel {
    std::optional<QString> reading; // while there is no summary, instead of everything below
    StackedBarsViewModel hourly;
    std::vector<TypeRowViewModel> types;
    StackedBarsViewModel daily;
    WeeklyLimitChartViewModel weeklyLimit;
    HeatmapViewModel heatmap;

    static TokensTabViewModel build(const UsageSource& source, const UsageSettings& settings, Instant now,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                    const QLocale& locale = QLocale());
    bool operator==(const TokensTabViewModel&) const = default;
};

// "Reading your Claude Code history…"
QString readingHistory(Assistant assistant);

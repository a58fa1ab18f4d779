/*
 * Shapes an aggregate of token counts into models ready to draw: bars per hour and per day, a
 * coloured grid of weekdays and hours, and rows of token types. Both bar charts go through
 * stacked, which gives each model a list of values matched to the buckets by index; hourly and
 * daily then add the labels and names. Without an aggregate, the tab's build returns only a text
 * saying that the history is being read.
 */
#include "Screens/Usage/TokensTabViewModel.h"

#include "Kit/Fmt.h"
#include "Kit/ModelRanking.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QString count(int64_t tokens) { return QString::fromStdString(PlanMath::count(tokens)); }

QDateTime dateTime(Instant instant, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(instant.milliseconds()), zone);
}

// The bars' series: one per display name, in the colour order of the ranked models, then any
// model the ranking lacks in order of appearance. Two ids of one name share one series.
StackedBarsViewModel stacked(const std::vector<TimeBucket>& buckets, const Aggregate& agg) {
    const QStringList ranked = rankedModels(agg);
    StackedBarsViewModel chart;
    std::map<QString, size_t> seriesOf;
    // Finds the series of a display name or adds one, filled with a zero per bucket. The map
    // stores indexes, not pointers, because push_back may move the series. For the same reason the
    // returned reference holds only until the next call.
    auto seriesFor = [&](const QString& model) -> StackedBarsViewModel::Series& {
        auto [found, added] = seriesOf.try_emplace(model, chart.series.size());
        if (added)
            chart.series.push_back({model, Theme::model(model, ranked), std::vector<int64_t>(buckets.size(), 0)});
        return chart.series[found->second];
    };
    // Called only for its effect: it creates the ranked series first, in ranking order, before any
    // tokens are placed.
    for (const QString& model : ranked) seriesFor(model);
    std::vector<ModelBar> bars = modelBars(buckets);
    // The bar index runs on across the buckets, while n only counts the models of one. This works
    // because modelBars makes one bar per entry in the same order: after a first bucket with two
    // models, the second starts at bar 2.
    for (size_t bucket = 0, bar = 0; bucket < buckets.size(); ++bucket)
        for (size_t n = 0; n < buckets[bucket].byModel.size(); ++n, ++bar) {
            int64_t& value = seriesFor(bars[bar].model).values[bucket];
            // Another id with the same display name may have put tokens here already, so the value
            // is added to, not set.
            value = addTokens(value, bars[bar].tokens);
        }
    // Models without tokens in these buckets take no place in the legend.
    std::erase_if(chart.series, [](const StackedBarsViewModel::Series& series) {
        return std::all_of(series.values.begin(), series.values.end(), [](int64_t v) { return v == 0; });
    });
    // One blank label per bucket, so that the callers can fill in some of them by index.
    chart.labels.resize(buckets.size());
    return chart;
}

} // namespace

QString ModelBar::id() const { return QString::number(static_cast<int64_t>(t.seconds)) + QLatin1Char('-') + model; }

std::vector<ModelBar> modelBars(const std::vector<TimeBucket>& buckets) {
    std::vector<ModelBar> bars;
    for (const TimeBucket& bucket : buckets)
        for (const auto& [model, tokens] : bucket.byModel)
            bars.push_back({bucket.t, QString::fromStdString(PlanMath::prettyModel(model)), tokens});
    // Every entry has its bar, even one with zero tokens; stacked counts on that to keep its
    // place.
    return bars;
}

StackedBarsViewModel StackedBarsViewModel::hourly(const Aggregate& agg, Instant now, const QTimeZone& zone,
                                                  const QLocale& locale) {
    StackedBarsViewModel chart = stacked(agg.hourly, agg);
    chart.accessibleName = QStringLiteral("Tokens per hour for the last 24 hours");
    // The hour alone, with "AM"/"PM" where the locale's times carry them.
    const bool twelveHours = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
    const QString hourFormat = twelveHours ? QStringLiteral("h AP") : QStringLiteral("HH");
    for (size_t i = 0; i < agg.hourly.size(); ++i) {
        const QTime start = dateTime(agg.hourly[i].t, zone).time();
        // Goes by the hour on the zone's clock, not by the bar's place, so labels stay on 0, 3, 6
        // and so on as the window moves. A start of 15:00 reads "3 PM" or "15".
        if (start.hour() % 3 == 0) chart.labels[i] = locale.toString(start, hourFormat);
    }
    // The strict comparison keeps the earliest of equal peaks. If all the buckets are zero, the
    // first is the peak and its total selects the text for no activity; with no buckets the
    // caption stays empty, and the chart hides it.
    const TimeBucket* peak = nullptr;
    for (const TimeBucket& bucket : agg.hourly)
        if (!peak || bucket.tokens.total() > peak->tokens.total()) peak = &bucket;
    if (peak)
        chart.caption = peak->tokens.total() > 0
                            ? QStringLiteral("Peak ") + count(peak->tokens.total()) + QStringLiteral(" at ") +
                                  Fmt::clock(dateTime(peak->t, zone), dateTime(now, zone), zone, locale)
                            : QStringLiteral("No activity in the last 24 hours");
    return chart;
}

StackedBarsViewModel StackedBarsViewModel::daily(const Aggregate& agg, bool normalised, const QTimeZone& zone,
                                                 const QLocale& locale) {
    StackedBarsViewModel chart = stacked(agg.daily, agg);
    // Only a flag: the values remain token counts, and the painting turns them into percentages.
    chart.normalised = normalised;
    chart.accessibleName = QStringLiteral("Tokens per day by model");
    // Every second day, counted back from today so that today has its label.
    for (size_t i = 0; i < agg.daily.size(); ++i)
        if ((agg.daily.size() - 1 - i) % 2 == 0)
            chart.labels[i] = locale.toString(dateTime(agg.daily[i].t, zone).date(), QStringLiteral("d MMM"));
    return chart;
}

const QStringList HeatmapViewModel::days = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                            QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                            QStringLiteral("Sun")};

HeatmapViewModel HeatmapViewModel::build(const std::array<std::array<int64_t, 24>, 7>& grid) {
    // Starting at 1 keeps the divisor above zero for a grid without tokens.
    int64_t largest = 1;
    for (const auto& row : grid)
        for (int64_t value : row) largest = std::max(largest, value);
    HeatmapViewModel map;
    map.accessibleName = QStringLiteral("Tokens by weekday and hour");
    // The row number also picks the name from days, so row 0 of the grid has to be Monday.
    for (size_t d = 0; d < grid.size(); ++d)
        for (size_t h = 0; h < 24; ++h) {
            const int64_t value = grid[d][h];
            HeatmapViewModel::Cell& cell = map.cells[d][h];
            // Zero has a colour of its own, and any use starts from 0.15 so that a small value
            // still stands out from none. Half of the largest gives 0.15 + 0.425 = 0.575, and the
            // largest itself gives 1.
            cell.color = value == 0 ? Theme::Paint(Theme::Token::secondary, 0.08)
                                    : Theme::Paint(Theme::Token::accent, 0.15 + 0.85 * static_cast<double>(value) /
                                                                                    static_cast<double>(largest));
            cell.help = days[static_cast<qsizetype>(d)] + QLatin1Char(' ') + QString::number(h) +
                        QStringLiteral(":00 · ") + count(value) + QStringLiteral(" tokens");
        }
    return map;
}

QString readingHistory(Assistant assistant) {
    return QStringLiteral("Reading your ") +
           (assistant == Assistant::codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code")) +
           QStringLiteral(" history…");
}

TokensTabViewModel TokensTabViewModel::build(const UsageSource& source, const UsageSettings& settings, Instant now,
                                             const QTimeZone& zone, const QLocale& locale) {
    TokensTabViewModel vm;
    // The other fields keep their defaults here, and the view does not read them while a reading
    // text is set.
    if (!source.agg) {
        vm.reading = readingHistory(source.assistant);
        return vm;
    }
    const Aggregate& agg = *source.agg;
    vm.hourly = StackedBarsViewModel::hourly(agg, now, zone, locale);
    vm.daily = StackedBarsViewModel::daily(agg, false, zone, locale);
    vm.weeklyLimit = WeeklyLimitChartViewModel::build(source, settings);
    vm.heatmap = HeatmapViewModel::build(agg.heatmap);

    const TokenBucket& week = agg.week;
    const int64_t total = week.total();
    const auto& series = Theme::series();
    // The bar and the percentage use the same total: 250 of 1,000 tokens gives a fraction of 0.25
    // and a share of 25. With a total of zero the fraction is 0 and pct is asked for its text
    // without a value, so nothing is divided by zero.
    auto typeRow = [&](QString title, QString note, int64_t value, const QColor& color) {
        return TypeRowViewModel{
            std::move(title),
            std::move(note),
            total > 0 ? static_cast<double>(value) / static_cast<double>(total) : 0,
            Theme::Paint(color),
            count(value),
            total > 0
                ? QString::fromStdString(PlanMath::pct(100.0 * static_cast<double>(value) / static_cast<double>(total)))
                : QString::fromStdString(PlanMath::pct(std::nullopt))};
    };
    // The tab lists the rows in this order. The colours are taken by position, so the theme's
    // series must hold at least four.
    vm.types = {
        typeRow(QStringLiteral("Cache reads"), QStringLiteral("Context re-read from cache"), week.cacheRead, series[0]),
        typeRow(QStringLiteral("Cache writes"), QStringLiteral("New context cached"), week.cacheWrite, series[1]),
        typeRow(QStringLiteral("Output"),
                source.assistant == Assistant::codex ? QStringLiteral("Written by Codex, with its reasoning")
                                                     : QStringLiteral("Written by Claude"),
                week.output, series[2]),
        typeRow(QStringLiteral("Input"), QStringLiteral("Uncached input"), week.input, series[3])};
    return vm;
}

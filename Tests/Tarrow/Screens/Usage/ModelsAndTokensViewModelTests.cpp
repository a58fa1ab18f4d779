/*
 * Checks the models and tokens tabs: ranked lists, model limits, stacked bar charts, token types
 * and the heatmap. Small helpers build ranked rows and time buckets, which go into an Aggregate
 * that the view models read. A recurring rule is that a model's colour comes from its rank over 14
 * days, while lists and shares use this week's tokens. The tests also separate having no aggregate
 * at all from having one that is empty, as the two show different things.
 */
#include "Screens/Usage/ModelsTabViewModel.h"
#include "Screens/Usage/TokensTabViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;

const QTimeZone utc = QTimeZone::utc();
const QLocale british(QLocale::English, QLocale::UnitedKingdom);

// The week is split into a half of input, a quarter of output and a quarter of cache, so 600
// becomes 300, 150 and 150. Integer division loses tokens unless the number is a multiple of 4: 10
// becomes 5 + 2 + 2 = 9. Use multiples of 4 where exact shares matter.
RankedRow ranked(const std::string& name, int64_t week, int64_t fourteenDays) {
    RankedRow row;
    row.name = name;
    row.week = TokenBucket{week / 2, week / 4, week / 4, 0, 3};
    row.fourteenDays = TokenBucket{fourteenDays, 0, 0, 0, 0};
    return row;
}

// The sum over the models is stored as input, so the bucket's total agrees with its parts.
TimeBucket bucket(Instant t, std::map<std::string, int64_t> byModel) {
    TimeBucket b;
    b.t = t;
    for (const auto& [model, tokens] : byModel) b.tokens.input += tokens;
    // The move must come after the loop, which still reads the map.
    b.byModel = std::move(byModel);
    return b;
}

TEST(ModelsTab, SharesBarsAndColoursOfTheWeeksModels) {
    UsageSource source;
    source.agg = Aggregate{};
    // Listed by this week's tokens; "old" was used only last week and ranks first over 14 days.
    source.agg->models = {ranked("alpha", 600, 700), ranked("beta", 300, 300), ranked("gamma", 100, 100),
                          ranked("old", 0, 5000)};
    const auto vm = ModelsTabViewModel::build(source, {}, monday, utc, british);
    ASSERT_TRUE(vm.models);
    const RankListViewModel& list = *vm.models;
    ASSERT_EQ(list.rows.size(), 3u); // "old" has a colour but no line
    // Shares are parts of the week's sum, 600 + 300 + 100 = 1000. The bar fractions below are
    // measured against the top row instead, so 300 / 600 fills half.
    EXPECT_EQ(list.rows[0].share, QStringLiteral("60%"));
    EXPECT_EQ(list.rows[1].share, QStringLiteral("30%"));
    EXPECT_EQ(list.rows[2].share, QStringLiteral("10%"));
    EXPECT_DOUBLE_EQ(list.rows[0].fraction, 1);
    EXPECT_DOUBLE_EQ(list.rows[1].fraction, 0.5);
    EXPECT_DOUBLE_EQ(list.rows[2].fraction, 1.0 / 6);
    EXPECT_EQ(list.rows[0].detail, QStringLiteral("300 in · 150 out · 150 cache"));
    const auto& series = Theme::series();
    // With 5000 tokens over 14 days, "old" takes the first colour though it has no line, which
    // moves alpha to the second and beta to the third.
    EXPECT_EQ(list.rows[0].color, Theme::Paint(series[1])); // second over 14 days
    EXPECT_EQ(list.rows[1].color, Theme::Paint(series[2]));
    EXPECT_EQ(vm.entrypoints->title, QStringLiteral("Where Claude Code ran"));
    EXPECT_EQ(vm.entrypoints->emptyNote, QStringLiteral("Nothing this week yet."));
    EXPECT_TRUE(vm.mix->normalised);
}

TEST(ModelsTab, EntryPointsModelLimitsAndNoSummary) {
    UsageSource source;
    source.assistant = Assistant::codex;
    source.plan = plan(monday + day, 20);
    // A plan without a window for a single model gives no model limits, and without an aggregate
    // there is no models list at all, not even an empty one.
    EXPECT_TRUE(ModelsTabViewModel::build(source, {}, monday, utc, british).modelLimits.empty());
    EXPECT_FALSE(ModelsTabViewModel::build(source, {}, monday, utc, british).models);
    source.plan->windows.push_back(PlanWindow{"model:Opus", "Weekly · Opus", 85, std::nullopt});
    source.agg = Aggregate{};
    source.agg->entrypoints = {ranked("cli", 80, 80), ranked("exec-mystery", 20, 20)};
    const auto vm = ModelsTabViewModel::build(source, {}, monday, utc, british);
    ASSERT_EQ(vm.modelLimits.size(), 1u);
    EXPECT_EQ(vm.modelLimits[0].title, QStringLiteral("Opus"));
    EXPECT_EQ(vm.modelLimits[0].note, QString());
    EXPECT_EQ(vm.modelLimits[0].figureColor, Theme::Paint(Theme::Token::amber));
    EXPECT_EQ(vm.entrypoints->title, QStringLiteral("Where Codex ran"));
    ASSERT_EQ(vm.entrypoints->rows.size(), 2u);
    EXPECT_EQ(vm.entrypoints->rows[0].name, QStringLiteral("Terminal (CLI)"));
    // An entry point the app has no label for keeps its raw name and gets a neutral colour, so its
    // use still shows.
    EXPECT_EQ(vm.entrypoints->rows[1].name, QStringLiteral("exec-mystery"));
    EXPECT_EQ(vm.entrypoints->rows[1].color, Theme::Paint(Theme::Token::container));
    // The aggregate exists now but holds no models, so the list is there with a note.
    EXPECT_EQ(vm.models->emptyNote, QStringLiteral("Nothing this week yet."));
}

TEST(TokensTab, ModelBarsKeepEveryEntryInOrder) {
    const std::vector<TimeBucket> buckets = {bucket(monday, {{"claude-opus-4-5", 10}, {"zeta", 5}}),
                                             bucket(monday + 3600, {{"zeta", 7}})};
    // There is one bar for each model in each bucket, and nothing is merged: zeta appears twice,
    // with 5 and 7.
    const auto bars = modelBars(buckets);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].model, QStringLiteral("Opus 4.5"));
    // The id joins the bucket's time in seconds and the displayed name, which keeps bars of one
    // model in different hours apart.
    EXPECT_EQ(bars[0].id(), QStringLiteral("1797238800-Opus 4.5"));
    EXPECT_EQ(bars[2].tokens, 7);
}

TEST(TokensTab, ThePeakHourAndTheModelColoursOfTheCharts) {
    Aggregate agg;
    agg.models = {ranked("zeta", 10, 10), ranked("eta", 50, 50)};
    // The hours add up to 40, 30 + 10 = 40 and 0, so the first two tie for the peak.
    agg.hourly = {bucket(monday - 3600, {{"zeta", 40}}), bucket(monday, {{"eta", 30}, {"zeta", 10}}),
                  bucket(monday + 3600, {})};
    const auto hourly = StackedBarsViewModel::hourly(agg, monday + 3600, utc, british);
    EXPECT_EQ(hourly.caption, QStringLiteral("Peak 40 at 08:00")); // the earlier of two equal hours
    ASSERT_EQ(hourly.series.size(), 2u);
    // In these hours zeta has more tokens, 50 against 30, but eta leads over 14 days and so gets
    // the first colour.
    EXPECT_EQ(hourly.series[0].model, QStringLiteral("eta"));
    EXPECT_EQ(hourly.series[0].color, Theme::Paint(Theme::series()[0]));
    // Values line up with the buckets, so an hour in which the model wasn't used must hold 0 and
    // not be skipped.
    EXPECT_EQ(hourly.series[1].values, (std::vector<int64_t>{40, 10, 0}));
    EXPECT_EQ(hourly.accessibleName, QStringLiteral("Tokens per hour for the last 24 hours"));

    agg.hourly = {bucket(monday, {}), bucket(monday + 3600, {})};
    EXPECT_EQ(StackedBarsViewModel::hourly(agg, monday, utc, british).caption,
              QStringLiteral("No activity in the last 24 hours"));
    // No buckets at all leaves the caption empty, while buckets without tokens say there was no
    // activity.
    agg.hourly.clear();
    EXPECT_EQ(StackedBarsViewModel::hourly(agg, monday, utc, british).caption, QString());
    // Yesterday's peak names its day.
    agg.hourly = {bucket(monday - day, {{"eta", 3}})};
    EXPECT_EQ(StackedBarsViewModel::hourly(agg, monday, utc, british).caption, QStringLiteral("Peak 3 at Sun 09:00"));
}

TEST(TokensTab, TypeRowsAndTheReadingState) {
    UsageSource source;
    source.assistant = Assistant::codex;
    // Without an aggregate the tab reports that it is still reading; an empty aggregate ends that
    // state.
    EXPECT_EQ(TokensTabViewModel::build(source, {}, monday, utc, british).reading,
              QStringLiteral("Reading your Codex history…"));
    source.agg = Aggregate{};
    auto vm = TokensTabViewModel::build(source, {}, monday, utc, british);
    EXPECT_FALSE(vm.reading);
    ASSERT_EQ(vm.types.size(), 4u);
    for (const TypeRowViewModel& row : vm.types) {
        EXPECT_EQ(row.value, QStringLiteral("0"));
        // With a total of 0 a share can't be worked out, so a dash is shown and the fraction is 0.
        EXPECT_EQ(row.share, QStringLiteral("–"));
        EXPECT_EQ(row.fraction, 0);
    }
    EXPECT_EQ(vm.types[2].note, QStringLiteral("Written by Codex, with its reasoning"));
    source.assistant = Assistant::claude;
    // The first four numbers are tokens and add up to 1000; the fifth isn't counted. Cache reads
    // are the 500, hence exactly half.
    source.agg->week = TokenBucket{100, 300, 100, 500, 12};
    vm = TokensTabViewModel::build(source, {}, monday, utc, british);
    EXPECT_EQ(vm.types[0].title, QStringLiteral("Cache reads"));
    EXPECT_EQ(vm.types[0].share, QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(vm.types[0].fraction, 0.5);
    EXPECT_EQ(vm.types[2].note, QStringLiteral("Written by Claude"));
    EXPECT_EQ(vm.types[3].color, Theme::Paint(Theme::series()[3]));
}

TEST(TokensTab, TheHeatmapScalesToItsLargestCell) {
    std::array<std::array<int64_t, 24>, 7> grid{};
    auto zeros = HeatmapViewModel::build(grid);
    // An empty grid has no largest cell to divide by, so its cells get a faint neutral colour.
    EXPECT_EQ(zeros.cells[3][4].color, Theme::Paint(Theme::Token::secondary, 0.08));
    grid[0][9] = 1200;
    grid[6][23] = 300;
    const auto map = HeatmapViewModel::build(grid);
    EXPECT_EQ(map.cells[0][9].color, Theme::Paint(Theme::Token::accent, 1.0));
    // Opacity runs from 0.15 to 1 with the cell's part of the largest: 300 / 1200 = 0.25 gives
    // 0.3625. Small cells therefore stay visible.
    EXPECT_EQ(map.cells[6][23].color, Theme::Paint(Theme::Token::accent, 0.15 + 0.85 * 0.25));
    EXPECT_EQ(map.cells[0][9].help, QStringLiteral("Mon 9:00 · 1.2k tokens"));
    EXPECT_EQ(map.cells[6][23].help, QStringLiteral("Sun 23:00 · 300 tokens"));
}

TEST(TokensTab, TheNormalisedDailyChartLabelsEveryOtherDayEndingToday) {
    Aggregate agg;
    // Bucket 13 is the day of monday, 14 December, and bucket 0 is 1 December.
    for (int i = 0; i < 14; ++i) agg.daily.push_back(bucket(monday - (13 - i) * day, {{"eta", i}}));
    const auto chart = StackedBarsViewModel::daily(agg, true, utc, british);
    EXPECT_TRUE(chart.normalised);
    // Labels are counted back from the last day in steps of two, so 13 and 1 have one while 12 and
    // 0 are blank. Counting from the front would leave today without a label.
    EXPECT_EQ(chart.labels.back(), QStringLiteral("14 Dec"));
    EXPECT_EQ(chart.labels[12], QString());
    EXPECT_EQ(chart.labels[0], QString());
    EXPECT_EQ(chart.labels[1], QStringLiteral("2 Dec"));
    EXPECT_EQ(chart.accessibleName, QStringLiteral("Tokens per day by model"));
}

} // namespace

// The daily budget, the other-use split and the week charts as widgets: what they show for a
// week of recorded use and for missing readings. With TARROW_SCREENSHOT_DIR set, each is saved
// in light and dark at the widths of the smallest and the default window.

#include "Screens/Usage/DailyBudgetView.h"
#include "Screens/Usage/OtherUseView.h"
#include "Screens/Usage/WeekChartsView.h"

#include "Tarrow/Screens/Usage/RecordedWeek.h"
#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include "Kit/Theme.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QLineSeries>

#include <gtest/gtest.h>

#include <array>

namespace {

// The detail column's width, less its margins, at the window's smallest and default sizes.
constexpr std::array<std::pair<int, const char*>, 2> widths{{{764, "smallest"}, {1004, "default"}}};

// Keeps the order in which the chart holds its series. A QAreaSeries is not a QLineSeries, so the
// cast drops it, and an index into this list can differ from an index into the chart's own.
QList<QLineSeries*> lines(WeekChartFrame* frame) {
    QList<QLineSeries*> found;
    for (QAbstractSeries* series : frame->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(series)) found.append(line);
    return found;
}

// One chart object goes through a full reading, both palettes, an empty reading and the full one
// again. The series pointers taken at the start are used to the end, so the test needs the chart
// to update its series in place.
TEST(UsageSections, TheAllowanceChartDrawsItsThreeLayersWithTheirDashes) {
    TempDir home;
    const UsageSource source = RecordedWeek::claudeSource(home);
    WeekAllowanceChart chart;
    chart.resize(600, 150);
    chart.apply(WeekAllowanceChartViewModel::build(source, source.days, UsageSettings{}, RecordedWeek::now));
    ASSERT_TRUE(chart.model().weekStart);
    const QList<QLineSeries*> found = lines(chart.frame());
    ASSERT_EQ(found.size(), 2); // the allowance and the "Now" rule; the used line edges its area
    // One point at the week's start, then two for each of the seven days, where its step begins
    // and ends: 1 + 7 × 2 = 15.
    EXPECT_EQ(found[0]->count(), 15);
    EXPECT_EQ(found[0]->pen().dashPattern(), (QList<qreal>{2, 1.5})); // 4 on, 3 off at width 2
    EXPECT_EQ(found[1]->pen().dashPattern(), (QList<qreal>{2, 2}));
    // This index counts all the chart's series, areas included: the allowance line is 0, the used
    // area 1 and the "Now" rule 2. In the filtered list the rule is 1.
    auto* area = qobject_cast<QAreaSeries*>(chart.frame()->chart()->series()[1]);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->upperSeries()->count(), static_cast<int>(chart.model().used.size()));
    // Colour channels are stored as whole numbers, so a quarter opacity reads back only nearly
    // exact.
    EXPECT_NEAR(area->brush().color().alphaF(), 0.25, 0.01);
    EXPECT_EQ(chart.frame()->view()->accessibleName(),
              QStringLiteral("This week: allowance available so far against usage"));

    // The allowance line and the use stand apart in either appearance, and so do their dots.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // The pens are read straight after this, with no turn of the event loop, so the
        // recolouring has to be done by the time setPalette returns.
        chart.setPalette(Theme::palette(appearance));
        const QColor line = found[0]->pen().color(), use = area->pen().color();
        // Adds up the differences of the three channels, from 0 for the same colour to 765 for
        // black against white. A shift of 40 in every channel gives 120 and still fails.
        EXPECT_GT(std::abs(line.red() - use.red()) + std::abs(line.green() - use.green()) +
                      std::abs(line.blue() - use.blue()),
                  120)
            << (appearance == Appearance::dark ? "dark: " : "light: ") << line.name().toStdString() << " against "
            << use.name().toStdString();
    }

    // A new reading replaces the points; the series stay.
    QLineSeries* allowance = found[0];
    chart.apply(WeekAllowanceChartViewModel::build(UsageSource{}, {}, UsageSettings{}, RecordedWeek::now));
    // The chart is never shown here, so isVisible would be false in any case; isHidden tells
    // whether the frame itself was hidden.
    EXPECT_TRUE(chart.frame()->isHidden());
    chart.apply(WeekAllowanceChartViewModel::build(source, source.days, UsageSettings{}, RecordedWeek::now));
    // The same pointer shows that the series outlived the empty reading in between.
    EXPECT_EQ(lines(chart.frame())[0], allowance);
}

TEST(UsageSections, TheWeeklyLimitChartSaysWhatIsMissing) {
    WeeklyLimitChart chart;
    chart.apply(WeeklyLimitChartViewModel::build(UsageSource{}, UsageSettings{}));
    // Asks whether the frame would show if the chart did, which works though the chart has no
    // window on screen.
    EXPECT_FALSE(chart.frame()->isVisibleTo(&chart));
    UsageSource source;
    // A plan without any stored readings: the pace can be drawn from the reset time alone, while
    // the used line stays in the chart with no points.
    source.plan = RecordedWeek::weekPlan(20);
    chart.apply(WeeklyLimitChartViewModel::build(source, UsageSettings{}));
    EXPECT_TRUE(chart.frame()->isVisibleTo(&chart));
    EXPECT_EQ(lines(chart.frame())[0]->count(), 15);
    EXPECT_EQ(lines(chart.frame())[1]->count(), 0);
    EXPECT_EQ(chart.frame()->view()->accessibleName(), QStringLiteral("Weekly limit used over the current window"));
}

// The empty state is applied first and the full one to the same section, so the second call also
// has to undo what the first one hid or showed.
TEST(UsageSections, TheDailyBudgetShowsTheCardAndTableOnlyWithToday) {
    TempDir home;
    const UsageSource source = RecordedWeek::claudeSource(home);
    ASSERT_TRUE(source.today);
    ASSERT_EQ(source.days.size(), 4u);
    DailyBudgetSection section;
    section.apply(DailyBudgetViewModel::build({Assistant::claude, {}, std::nullopt, {}}, RecordedWeek::now),
                  WeekAllowanceChartViewModel{});
    EXPECT_TRUE(section.showsEmptyNote());
    EXPECT_TRUE(section.days()->isHidden());

    section.apply(DailyBudgetViewModel::build({Assistant::claude, source.days, source.today, {}}, RecordedWeek::now),
                  WeekAllowanceChartViewModel::build(source, source.days, {}, RecordedWeek::now));
    EXPECT_FALSE(section.showsEmptyNote());
    EXPECT_FALSE(section.days()->isHidden());
    // Only the start is compared, since the rest of the name follows the figures.
    EXPECT_TRUE(section.donut()->accessibleName().startsWith(QStringLiteral("Today’s budget: ")));
}

TEST(UsageSections, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    // GTEST_SKIP leaves the test body, so nothing below runs without a folder.
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    TempDir home;
    const UsageSource source = RecordedWeek::claudeSource(home);
    // Keeps the plan and drops only the stored readings, which gives the weekly limit chart its
    // pace line and its waiting note.
    UsageSource noReadings = source;
    noReadings.snapshots.clear();

    // The palette belongs to the whole application and would carry over into later tests, so it is
    // kept here and put back at the end.
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        for (const auto& [width, size] : widths) {
            // The full name becomes, for example, "daily-budget-smallest-light.png", so no width
            // or appearance overwrites another.
            const QString name = QStringLiteral("-%1-%2.png").arg(size, suffix);
            auto save = [&](QWidget& widget, const QString& what) {
                widget.setAutoFillBackground(true);
                // The picture's background takes the palette's base colour instead of its window
                // colour.
                widget.setBackgroundRole(QPalette::Base);
                // heightForWidth gives -1 for a widget whose height does not depend on its width;
                // the size hint's height is used then.
                widget.resize(width, widget.heightForWidth(width) > 0 ? widget.heightForWidth(width)
                                                                      : widget.sizeHint().height());
                widget.show();
                // Lets the pending layout and paint events run before the picture is taken.
                QApplication::processEvents();
                EXPECT_TRUE(widget.grab().save(folder + "/" + what + name));
            };
            DailyBudgetSection budget;
            budget.apply(
                DailyBudgetViewModel::build({Assistant::claude, source.days, source.today, {}}, RecordedWeek::now),
                WeekAllowanceChartViewModel::build(source, source.days, {}, RecordedWeek::now));
            save(budget, "daily-budget");
            DailyBudgetSection emptyBudget;
            emptyBudget.apply(DailyBudgetViewModel::build({Assistant::codex, {}, std::nullopt, {}}, RecordedWeek::now),
                              {});
            save(emptyBudget, "daily-budget-empty");
            OtherUseSection other;
            // The result is dereferenced at once, so the recorded week has to contain enough use
            // to give a model.
            other.apply(*OtherUseViewModel::build(source));
            save(other, "other-use");
            WeeklyLimitChart limit;
            // A fixed height bounds every later resize, so the chart stays 180 high whatever
            // height save asks for.
            limit.setFixedHeight(180);
            limit.apply(WeeklyLimitChartViewModel::build(source, UsageSettings{}));
            save(limit, "weekly-limit");
            WeeklyLimitChart waiting;
            waiting.setFixedHeight(180);
            waiting.apply(WeeklyLimitChartViewModel::build(noReadings, UsageSettings{}));
            save(waiting, "weekly-limit-no-readings");
        }
    }
    QApplication::setPalette(original);
}

} // namespace

/*
 * Checks the overview tab of the usage screen: the limit rows, the token cards or the banner that
 * replaces them, and which sections are left out. The local build function passes a UsageSource
 * with a fixed time, zone and locale to the view model, and the tests compare its texts. Many
 * tests change one source step by step and build again, so a later expectation relies on the edits
 * before it. Limit rows come from the plan, token cards from the summary, with the plan deciding
 * whether those can be shown.
 */
#include "Screens/Usage/UsageOverviewViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;

const QTimeZone utc = QTimeZone::utc();
const QLocale british(QLocale::English, QLocale::UnitedKingdom);
const Instant now = monday + 3600; // Monday 10:00

UsageOverviewViewModel build(const UsageSource& source, UsageSettings settings = {}, bool connectorInstalled = true) {
    return UsageOverviewViewModel::build({&source, settings, connectorInstalled}, now, utc, british);
}

// Lets a test compare which rows there are and their order in one expectation.
QStringList titles(const std::vector<LimitRowViewModel>& rows) {
    QStringList list;
    for (const LimitRowViewModel& row : rows) list << row.title;
    return list;
}

// The level is taken from the exact percentage and the figure from the rounded one: 79.9 reads
// "80% used" but stays plain, while 80 itself is amber and 90 itself is red. No reading differs
// from 0 in its text and its secondary style, though both have an empty bar. The fraction is not
// capped at this stage, so 130 gives 1.3.
TEST(LimitRow, LevelsFigureAndColours) {
    UsageSettings settings; // amber 80, red 90
    struct Case {
        std::optional<double> pct;
        QString figure;
        bool emphasised;
        std::optional<Theme::Paint> color;
        bool secondary;
        double fraction;
        Theme::Paint bar;
    };
    const Theme::Paint red = Theme::Token::red;
    const Theme::Paint amber = Theme::Token::amber;
    const std::vector<Case> cases = {
        {std::nullopt, "No reading", false, std::nullopt, true, 0, Theme::usage(UsageSettings::Level::ok)},
        {0, "0% used", false, std::nullopt, false, 0, Theme::usage(UsageSettings::Level::ok)},
        {79.9, "80% used", false, std::nullopt, false, 0.799, Theme::usage(UsageSettings::Level::ok)},
        {80, "80% used", true, amber, false, 0.8, Theme::usage(UsageSettings::Level::amber)},
        {90, "90% used", true, red, false, 0.9, Theme::usage(UsageSettings::Level::red)},
        {130, "130% used", true, red, false, 1.3, Theme::usage(UsageSettings::Level::red)},
    };
    for (const Case& c : cases) {
        const auto row = LimitRowViewModel::build("id", "Title", "note", c.pct, settings);
        EXPECT_EQ(row.figure, c.figure);
        EXPECT_EQ(row.emphasised, c.emphasised) << c.figure.toStdString();
        EXPECT_EQ(row.figureColor, c.color) << c.figure.toStdString();
        EXPECT_EQ(row.secondary, c.secondary) << c.figure.toStdString();
        EXPECT_DOUBLE_EQ(row.fraction, c.fraction) << c.figure.toStdString();
        EXPECT_EQ(row.barColor, c.bar) << c.figure.toStdString();
    }
    // Amber set above red: between the two is red, never amber.
    UsageSettings crossed;
    crossed.amber = 95;
    crossed.red = 85;
    // 90 is past red at 85 but short of amber at 95.
    EXPECT_EQ(LimitRowViewModel::build("id", "T", "n", 90, crossed).figureColor, red);
}

TEST(UsageOverview, TheLimitRowsOfClaudeAndCodex) {
    UsageSource source;
    // Monday plus four days is Friday 09:00, the weekly reset expected below. The fixture's
    // five-hour window ends an hour after Monday 09:00, and as that is the same day as now, its
    // note has no weekday.
    source.plan = plan(monday + 4 * day, 42);
    source.plan->windows.push_back(PlanWindow{"model:Opus", "Weekly · Opus", 20, monday + 2 * day});
    // A window without a reset time still gets its row, with an empty note.
    source.plan->windows.push_back(PlanWindow{"model:Sonnet", "Weekly · Sonnet", 5, std::nullopt});
    auto vm = build(source);
    EXPECT_EQ(vm.limitsNote, QStringLiteral("Across all your devices"));
    ASSERT_EQ(titles(vm.limits),
              (QStringList{"Current session", "Today", "This week", "Opus this week", "Sonnet this week"}));
    EXPECT_EQ(vm.limits[0].note, QStringLiteral("Resets 10:00"));
    // The source has no figures for today, so the row stays in place without a reading even though
    // the weekly window has one.
    EXPECT_EQ(vm.limits[1].note, QStringLiteral("Daily budget · needs a weekly reading"));
    EXPECT_EQ(vm.limits[1].figure, QStringLiteral("No reading"));
    EXPECT_EQ(vm.limits[2].note, QStringLiteral("Resets Fri 09:00"));
    EXPECT_EQ(vm.limits[2].figure, QStringLiteral("42% used"));
    EXPECT_EQ(vm.limits[3].note, QStringLiteral("Resets Wed 09:00"));
    EXPECT_EQ(vm.limits[4].note, QString());

    // Without a five-hour window: Claude keeps the row without a reading, Codex leaves it out.
    source.plan->windows.erase(source.plan->windows.begin());
    // The fixture puts the five-hour window first, so erasing the first entry removes exactly that
    // one.
    vm = build(source);
    EXPECT_EQ(vm.limits[0].title, QStringLiteral("Current session"));
    EXPECT_EQ(vm.limits[0].note, QStringLiteral("5-hour window"));
    EXPECT_EQ(vm.limits[0].figure, QStringLiteral("No reading"));
    source.assistant = Assistant::codex;
    vm = build(source);
    EXPECT_EQ(vm.limitsNote, QStringLiteral("Shared with Codex cloud tasks and ChatGPT Work"));
    EXPECT_EQ(vm.limits[0].title, QStringLiteral("Today"));
    // With no plan at all the model rows go as well, while the basic rows of the assistant remain.
    source.plan.reset();
    EXPECT_EQ(titles(build(source).limits), (QStringList{"Today", "This week"}));
    source.assistant = Assistant::claude;
    const auto none = build(source);
    EXPECT_EQ(titles(none.limits), (QStringList{"Current session", "Today", "This week"}));
    EXPECT_EQ(none.limits[2].note, QStringLiteral("Weekly · all models"));
}

// Day 3 of a week that began on Friday at 09:00 is Monday at 09:00, hence "Since 09:00". With no
// day marked as today the row falls back to now, 10:00. The 6 used of a budget of 20 matches the
// 30% in the text, and the * is the mark the footnote explains.
TEST(UsageOverview, TodaysRowStartsAtTheBudgetDayOrNow) {
    UsageSource source;
    source.plan = plan(monday + 4 * day, 42);
    source.today = PlanMath::Today{6, 30, true};
    source.days = {dayOf(0, monday - 3 * day, 10, 20, true, false), dayOf(3, monday - 3 * day, 6, 20, true, true)};
    EXPECT_EQ(build(source).limits[1].note, QStringLiteral("Since 09:00 · 30% of daily budget used *"));
    source.days.back().isToday = false;
    EXPECT_EQ(build(source).limits[1].note, QStringLiteral("Since 10:00 · 30% of daily budget used *"));
}

TEST(UsageOverview, ThisComputersCardsOrTheBanner) {
    UsageSource source;
    source.agg = Aggregate{};
    // Refers into source.agg, so it holds as long as that summary isn't replaced or reset.
    Aggregate& agg = *source.agg;
    agg.weekStart = monday - 3 * day; // Friday 09:00
    agg.todayStart = monday;
    agg.sessionStart = monday - 3600;
    // The first four fields add up to 43,300, shown as "43k". The fifth is no part of the sum, as
    // the last week's card shows: 1, 2, 3 and 4 make "10", without the 5.
    agg.today = TokenBucket{1000, 2000, 300, 40'000, 9};
    agg.week = TokenBucket{10'000, 20'000, 3'000, 400'000, 90};
    agg.lastWeek = TokenBucket{1, 2, 3, 4, 5};
    agg.session = TokenBucket{5, 5, 0, 0, 1};

    // No weekly reset: the banner of the assistant in place of the cards.
    auto section = *build(source, {}, false).thisComputer;
    ASSERT_TRUE(section.banner);
    EXPECT_EQ(section.banner->title, QStringLiteral("Totals need a reading of your plan"));
    EXPECT_EQ(section.banner->action, UsageBannerViewModel::Action::setUp);
    EXPECT_FALSE(section.banner->info);
    // The set-up action is offered while the connector is not installed; once it is, the banner
    // stays but has no action.
    EXPECT_EQ(build(source, {}, true).thisComputer->banner->action, UsageBannerViewModel::Action::none);
    source.assistant = Assistant::codex;
    section = *build(source).thisComputer;
    EXPECT_EQ(section.banner->title, QStringLiteral("Totals need a reading of your Codex plan"));
    EXPECT_TRUE(section.banner->info);
    EXPECT_EQ(section.note, QStringLiteral("Codex tokens on this computer"));

    // Codex with a weekly but no five-hour window: no session card.
    source.plan = plan(monday + 4 * day, 42);
    // Leaves the weekly window, whose reset is what brings the cards back in place of the banner.
    source.plan->windows.erase(source.plan->windows.begin());
    section = *build(source).thisComputer;
    EXPECT_FALSE(section.banner);
    ASSERT_EQ(section.cards.size(), 3u);
    EXPECT_EQ(section.cards[0].label, QStringLiteral("Today"));
    // Claude shows it with a dash.
    source.assistant = Assistant::claude;
    section = *build(source).thisComputer;
    ASSERT_EQ(section.cards.size(), 4u);
    // The summary does have a session start and session tokens, but without a five-hour window in
    // the plan they are not shown.
    EXPECT_EQ(section.cards[0], (TokenCardViewModel{"Current session", "–", "Needs a 5-hour reading", std::nullopt}));
    EXPECT_EQ(section.cards[1], (TokenCardViewModel{"Today", "43k", "Since 09:00", "1.0k in · 2.0k out · 40k cache"}));
    EXPECT_EQ(section.cards[2].value, QStringLiteral("433k"));
    EXPECT_EQ(section.cards[2].note, QStringLiteral("Since Fri 09:00"));
    EXPECT_EQ(section.cards[3].label, QStringLiteral("Last week"));
    EXPECT_EQ(section.cards[3].value, QStringLiteral("10"));
    // The week began on Friday 11 December, so the one before it runs from the 4th.
    EXPECT_EQ(section.cards[3].note, QStringLiteral("4 Dec to 11 Dec"));
    EXPECT_EQ(section.explanation,
              QStringLiteral("Days and weeks here run from your plan’s weekly reset, Friday 09:00, "
                             "not from midnight or Monday, so they line up with your limits above."));
    source.plan = plan(monday + 4 * day, 42);
    // This is the summary's session start, Monday 09:00 less an hour, and not the plan's reset at
    // 10:00 less five hours.
    EXPECT_EQ(build(source).thisComputer->cards[0].note, QStringLiteral("Since 08:00"));
}

// A plan alone gives neither this computer's section nor other use, and the budget shows its empty
// note. An empty summary is enough to bring other use in, without any readings, as long as the
// plan's weekly figure is above 0.
TEST(UsageOverview, SectionsThatNeedASummaryOrUse) {
    UsageSource source;
    source.plan = plan(monday + 4 * day, 42);
    auto vm = build(source);
    EXPECT_FALSE(vm.thisComputer);
    EXPECT_FALSE(vm.otherUse);
    EXPECT_TRUE(vm.budget.emptyNote);
    source.agg = Aggregate{};
    EXPECT_TRUE(build(source).otherUse);
    source.plan = plan(monday + 4 * day, 0);
    EXPECT_FALSE(build(source).otherUse) << "nothing used";
    EXPECT_EQ(UsageOverviewViewModel::footnote,
              QStringLiteral("* Estimated: the weekly limit is shared out by each day’s share of tokens until the app "
                             "has a reading from that day."));
}

} // namespace

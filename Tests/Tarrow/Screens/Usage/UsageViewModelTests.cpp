/*
 * Checks what the usage screen shows for hand-made inputs: the banners over the figures, the
 * subtitle under the title and the one tab that is built. Each test fills an Inputs value and
 * passes it with a fixed present time to UsageViewModel::build, or to a banner rule directly. The
 * banner tests run through tables of cases, where an empty title means that no banner is expected.
 * The tab test compares the result with what the tab's own builder gives for the same arguments,
 * so it covers the passing on of inputs and not the figures themselves.
 */
#include "Screens/Usage/UsageViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;
using Inputs = UsageViewModel::Inputs;

// A fixed present time: ages in the cases are counted back from it, so the results do not depend
// on the clock of the computer.
const Instant now = monday;

ConnectorState connectorAt(Instant at, std::string access = "unavailable") {
    ConnectorState state;
    state.at = at;
    state.appAccess = std::move(access);
    return state;
}

// A plan whose reading was taken the given number of seconds before now: readAgo(61 * 60) was read
// 61 minutes ago. With perModel it also has a window for a single model, which is what shows that
// per-model limits are arriving.
Plan readAgo(double seconds, bool perModel = false) {
    Plan p = plan(now + 3 * day, 40, now - seconds);
    if (perModel) p.windows.push_back(PlanWindow{"model:Opus", "Weekly · Opus", 20, now + day});
    return p;
}

// Turns a missing banner into an empty title, so a case can expect "no banner" with "" and be
// compared like the others.
QString titleOf(const std::optional<UsageBannerViewModel>& banner) { return banner ? banner->title : QString(); }

// Calls the rule directly, so the note about the desktop app cannot mix in. The pairs of cases sit
// on either side of a limit: a state file 10 or 16 minutes old, a reading 59 or 61 minutes old.
TEST(UsageBanners, TheConnectorWarningTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        Inputs in;
        QString title;
        UsageBannerViewModel::Action action = UsageBannerViewModel::Action::none;
        bool info = false;
    };
    // Starts each case from default inputs, so a case spells out only what differs and nothing
    // leaks from one to the next. The parameter is auto because every lambda has a type of its
    // own.
    auto with = [](auto change) {
        Inputs in;
        change(in);
        return in;
    };
    const std::vector<Case> cases = {
        {"nothing installed, no reading", with([](Inputs&) {}), "Plan limits need the companion plugin",
         UsageBannerViewModel::Action::setUp},
        {"a fresh state file without plans", with([](Inputs& in) {
             in.connectorInstalled = true;
             in.connector = connectorAt(now - 600);
         }),
         "No plan limits reported yet", UsageBannerViewModel::Action::none, true},
        {"a state file 16 minutes old", with([](Inputs& in) {
             in.connectorInstalled = true;
             // 960 seconds are 16 minutes: the file is too old for the note that no limits were
             // reported, and no other warning takes its place.
             in.connector = connectorAt(now - 960);
         }),
         ""},
        {"the desktop app needs access", with([](Inputs& in) {
             in.connectorInstalled = true;
             in.desktopAppPresent = true;
             // The state file is 50 minutes old, well past the age at which the case above falls
             // silent, yet its answer about access still counts.
             in.connector = connectorAt(now - 3000, "needs-access");
             in.plan = readAgo(60);
         }),
         "Per-model limits need one more step"},
        {"access given once a per-model window arrives", with([](Inputs& in) {
             in.connectorInstalled = true;
             in.desktopAppPresent = true;
             in.connector = connectorAt(now - 3000, "needs-access");
             // Differs from the case before only in the per-model window, so that window alone
             // takes the warning away, though the state file still says "needs-access".
             in.plan = readAgo(60, true);
         }),
         ""},
        {"not installed but a reading kept from before, 59 minutes old",
         with([](Inputs& in) { in.plan = readAgo(59 * 60); }), ""},
        {"a reading 61 minutes old", with([](Inputs& in) { in.plan = readAgo(61 * 60); }),
         "Plan limits last read 1 h ago"},
        {"a reading two days old", with([](Inputs& in) {
             in.connectorInstalled = true;
             // The 100 seconds over two days do not show in the title, which gives whole days. The
             // plugin is installed here and not in the case above: the age warning comes either
             // way.
             in.plan = readAgo(2 * day + 100);
         }),
         "Plan limits last read 2 d ago"},
    };
    for (const Case& c : cases) {
        const auto banner = UsageBanners::connectorWarning(c.in, now);
        EXPECT_EQ(titleOf(banner), c.title) << c.what;
        // The title check above has already failed if a banner was due; from here on the banner is
        // dereferenced.
        if (!banner) continue;
        EXPECT_EQ(banner->action, c.action) << c.what;
        EXPECT_EQ(banner->info, c.info) << c.what;
    }
}

// The note needs three things at once: the plugin installed, no desktop app and the note not
// hidden by the user.
TEST(UsageBanners, TheDesktopOnlyNoteNeedsThePluginAndNoDesktopAppAndGoesForGood) {
    Inputs in;
    in.connectorInstalled = true;
    const auto note = UsageBanners::desktopOnlyNote(in);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->title, QStringLiteral("Per-model limits and sidebar groups aren’t available on Linux"));
    EXPECT_EQ(note->action, UsageBannerViewModel::Action::hide);
    EXPECT_TRUE(note->info);
    // Under a reading warning.
    in.connector = connectorAt(now - 60);
    const auto vm = UsageViewModel::build(in, now);
    ASSERT_EQ(vm.banners.size(), 2u);
    EXPECT_EQ(vm.banners[0].title, QStringLiteral("No plan limits reported yet"));
    EXPECT_EQ(vm.banners[1].title, note->title);

    in.hideDesktopOnlyNote = true;
    EXPECT_FALSE(UsageBanners::desktopOnlyNote(in));
    // Each condition is put back before the next is changed, so every check below fails for one
    // reason only.
    in.hideDesktopOnlyNote = false;
    in.desktopAppPresent = true;
    EXPECT_FALSE(UsageBanners::desktopOnlyNote(in));
    in.desktopAppPresent = false;
    in.connectorInstalled = false;
    EXPECT_FALSE(UsageBanners::desktopOnlyNote(in)) << "nothing installed";
}

// Goes through the full build, not the rule alone, so a banner from Claude's rules would show up
// as a wrong title or a second banner.
TEST(UsageBanners, CodexTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* what;
        bool recognised;
        std::optional<Plan> plan;
        QString title;
        // Filled by default, so only the cases about reading the files set it; nullopt stands for
        // no figures at all.
        std::optional<Aggregate> agg = Aggregate{}; // Codex's files read to their ends
    };
    Aggregate reading;
    reading.isScanning = true;
    const std::vector<Case> cases = {
        {"not recognised, whatever the plan", false, readAgo(10), "This version of Codex isn’t recognised yet"},
        {"no plan in the files read", true, std::nullopt, "No Codex plan limits read yet"},
        // The subtitle says the history is being read: a reading may still come from the files.
        {"no plan while the files are being read", true, std::nullopt, "", reading},
        {"no plan before any figures", true, std::nullopt, "", std::nullopt},
        {"read an hour and a bit ago", true, readAgo(3601), "Codex plan limits last read 1 h ago"},
        {"read just now", true, readAgo(10), ""},
    };
    for (const Case& c : cases) {
        Inputs in;
        in.assistant = Assistant::codex;
        in.source.agg = c.agg;
        in.codexRecognised = c.recognised;
        in.codexPlan = c.plan;
        in.connectorInstalled = false; // Claude's rules never apply to Codex
        const auto vm = UsageViewModel::build(in, now);
        EXPECT_EQ(vm.banners.empty() ? QString() : vm.banners.front().title, c.title) << c.what;
        EXPECT_LE(vm.banners.size(), 1u) << c.what;
    }
}

// One Inputs value is changed step by step, so each expected subtitle also rests on what the steps
// before it set.
TEST(UsageViewModel, TheSubtitleSaysWhereTheFiguresComeFrom) {
    Inputs in;
    UsageSource& source = in.source;
    in.planSourceNote = "From the Claude app · 5 min ago";
    in.codexPlanNote = "From Codex’s last reply · just now";
    // Without an aggregate the subtitle speaks only of reading the history, though both source
    // notes are already set.
    EXPECT_EQ(UsageViewModel::build(in, now).subtitle, QStringLiteral("Reading your Claude Code history…"));
    in.assistant = Assistant::codex;
    EXPECT_EQ(UsageViewModel::build(in, now).subtitle, QStringLiteral("Reading your Codex history…"));

    source.agg = Aggregate{};
    in.assistant = Assistant::claude;
    // The note's first letter is lowered because it now follows "Plan limits:".
    EXPECT_EQ(UsageViewModel::build(in, now).subtitle,
              QStringLiteral("Plan limits: from the Claude app · 5 min ago · Tokens from this computer"));
    source.plan = readAgo(60);
    // Given in lower case and shown as "Max 20x plan"; without a plan name that part is left out,
    // as the last check shows.
    source.plan->plan = "max 20x";
    source.agg->isScanning = true;
    EXPECT_EQ(UsageViewModel::build(in, now).subtitle,
              QStringLiteral("Max 20x plan · Plan limits: from the Claude app · 5 min ago · Tokens from this "
                             "computer, still reading history"));
    in.assistant = Assistant::codex;
    source.plan->plan.reset();
    source.agg->isScanning = false;
    const auto codex = UsageViewModel::build(in, now);
    EXPECT_EQ(codex.subtitle,
              QStringLiteral("Plan limits: from Codex’s last reply · just now · Tokens from this computer"));
}

TEST(UsageViewModel, OneTabForBothAssistants) {
    // The tab is kept once and not per assistant. Its number is the place in tabTitles counted
    // from 0, so projects is 2.
    Inputs in;
    in.tab = UsageTab::projects;
    EXPECT_EQ(UsageViewModel::build(in, now).tab, 2);
    in.assistant = Assistant::codex;
    EXPECT_EQ(UsageViewModel::build(in, now).tab, 2);
    EXPECT_EQ(UsageViewModel::tabTitles, (QStringList{"Overview", "Tokens", "Projects", "Models"}));
}

TEST(UsageViewModel, BuildsOnlyTheTabInViewWithThePeriodAndCalendarItIsGiven) {
    Inputs in;
    in.source.agg = Aggregate{};
    // The overview case below dereferences the aggregate for its hourly bars, so it has to be set.
    in.source.agg->todayStart = now;
    PlanMath::SessionUsage row;
    row.key = "a";
    row.title = "Session a";
    row.week = TokenBucket{900, 0, 0, 0, 3};
    PlanMath::UsageGroup work;
    work.name = "Work";
    work.week = 900;
    work.rows = {row};
    in.source.groups = {work};
    in.settings.recentHours = 6;
    in.collapsedGroups = {"Idle"};
    in.period = ProjectsPeriod::Period::week;
    // A fixed zone and locale keep dates and numbers the same on every computer.
    in.zone = QTimeZone::utc();
    in.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    const UsageSource& source = in.source;
    for (UsageTab tab : {UsageTab::overview, UsageTab::tokens, UsageTab::projects, UsageTab::models}) {
        in.tab = tab;
        const UsageViewModel vm = UsageViewModel::build(in, now);
        // The alternatives of the variant have to stand in the order of UsageTab. If they do not,
        // std::get below throws and the test fails there.
        EXPECT_EQ(vm.shown.index(), static_cast<size_t>(tab));
        switch (tab) {
        case UsageTab::overview:
            EXPECT_EQ(std::get<UsageOverviewTabViewModel>(vm.shown),
                      (UsageOverviewTabViewModel{
                          UsageOverviewViewModel::build({&source, in.settings, false}, now, in.zone, in.locale),
                          StackedBarsViewModel::hourly(*source.agg, now, in.zone, in.locale)}));
            break;
        case UsageTab::tokens:
            EXPECT_EQ(std::get<TokensTabViewModel>(vm.shown),
                      TokensTabViewModel::build(source, in.settings, now, in.zone, in.locale));
            break;
        case UsageTab::projects: {
            // The period the view keeps, and the groups the user folded.
            const auto& projects = std::get<ProjectsTabViewModel>(vm.shown);
            // The period reaches the view as a position: week is 2.
            EXPECT_EQ(projects.period, 2);
            EXPECT_EQ(projects, ProjectsTabViewModel::build(
                                    {&source, ProjectsPeriod::Period::week, {"Idle"}, false, &in.connector}, now,
                                    in.zone, in.locale));
            break;
        }
        case UsageTab::models:
            EXPECT_EQ(std::get<ModelsTabViewModel>(vm.shown),
                      ModelsTabViewModel::build(source, in.settings, now, in.zone, in.locale));
            break;
        }
    }
}

} // namespace

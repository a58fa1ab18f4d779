// The Usage screen over the app model: the tab it shows, folding a group that outlives a
// restart, and, with TARROW_SCREENSHOT_DIR set, pictures of its four tabs for Claude and Codex
// in light and dark at the detail column's size in the smallest and the default window.

#include "Screens/Usage/ProjectsTabView.h"
#include "Screens/Usage/TokensTabView.h"
#include "Screens/Usage/UsageLines.h"
#include "Screens/Usage/UsageOverviewView.h"
#include "Screens/Usage/UsageScreen.h"
#include "Screens/Usage/UsageView.h"

#include "Tarrow/Model/UsageRig.h"
#include "Tarrow/Screens/Usage/RecordedWeek.h"

#include "Kit/Theme.h"
#include "Kit/Widgets/Pills.h"
#include "Kit/Widgets/SegmentedPicker.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A model that reads the recorded week: Claude's transcripts with plan readings from the
// companion plug-in, and Codex's rollouts with their own limits.
struct RecordedModel {
    TempDir transcripts;
    UsageRig u;

    RecordedModel() {
        const Aggregate claude = RecordedWeek::recordedAggregate(transcripts);
        const UsageSource codex = RecordedWeek::codexSource();
        u.rig.clock = RecordedWeek::now;
        u.rig.monitor->summary = [claude](Instant, std::optional<Instant>, std::optional<Instant>) { return claude; };
        u.rig.monitor->codexSummaryOf = [agg = *codex.agg](Instant, std::optional<Instant>, std::optional<Instant>) {
            return agg;
        };
        u.rig.monitor->codexLimits = codex.plan;
        u.rig.monitor->codexReadings = codex.snapshots;
        ConnectorState state;
        state.at = RecordedWeek::now - 120;
        state.appAccess = "ok";
        state.sessionPlan = RecordedWeek::weekPlan(RecordedWeek::madeUpReadings().back().weeklyPercent + 1);
        state.sessionPlan->at = state.at;
        state.history = RecordedWeek::madeUpReadings();
        u.state = state;
        start();
    }
    // A model as at a launch: it reads the settings file afresh.
    void start() {
        u.model.reset();
        u.rig.settings.reset();
        u.make();
        // Codex is read while the monitor has it on, whatever the beta setting says.
        u.rig.monitor->codexOn = true;
        u.refresh();
    }
    AppModel& model() { return *u.model; }
};

// Lets the screen's queued refresh run.
void settleScreen() {
    QApplication::processEvents();
    QApplication::processEvents();
}

int firstGroupHeader(const UsageLines& lines) {
    for (size_t i = 0; i < lines.lines().size(); ++i)
        if (lines.lines()[i].groupHeader) return static_cast<int>(i);
    return -1;
}

TEST(UsageScreenWidget, FoldingAGroupOutlivesARestart) {
    RecordedModel recorded;
    recorded.model().setUsageTab(UsageTab::projects);
    std::unique_ptr<UsageView> view(usageScreen(recorded.model(), Assistant::claude));
    view->resize(1000, 800);
    view->show();
    settleScreen();
    ASSERT_FALSE(view->projects()->isHidden());
    UsageLines* lines = view->projects()->lines();
    const int header = firstGroupHeader(*lines);
    ASSERT_GE(header, 0);
    const QString group = lines->lines()[static_cast<size_t>(header)].id;
    const size_t unfolded = lines->lines().size();
    ASSERT_GT(unfolded, static_cast<size_t>(header) + 1) << "the group shows its sessions";
    EXPECT_EQ(lines->lines()[static_cast<size_t>(header)].toggle, QStringLiteral("Hide"));

    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->toggleRect(header).center());
    settleScreen();
    EXPECT_EQ(recorded.model().collapsedGroups(), (std::set<std::string>{group.toStdString()}));
    EXPECT_LT(view->projects()->lines()->lines().size(), unfolded);

    // A new model over the same settings: the group is still folded on a new screen.
    view.reset();
    recorded.start();
    recorded.model().setUsageTab(UsageTab::projects);
    view.reset(usageScreen(recorded.model(), Assistant::claude));
    view->resize(1000, 800);
    view->show();
    settleScreen();
    lines = view->projects()->lines();
    const int again = firstGroupHeader(*lines);
    ASSERT_GE(again, 0);
    EXPECT_EQ(lines->lines()[static_cast<size_t>(again)].id, group);
    EXPECT_EQ(lines->lines()[static_cast<size_t>(again)].toggle, QStringLiteral("Show"));
    EXPECT_TRUE(static_cast<size_t>(again) + 1 == lines->lines().size() ||
                lines->lines()[static_cast<size_t>(again) + 1].groupHeader);
}

TEST(UsageScreenWidget, ThePeriodPickedIsBuiltAndKeptThroughRefreshes) {
    RecordedModel recorded;
    recorded.model().setUsageTab(UsageTab::projects);
    std::unique_ptr<UsageView> view(usageScreen(recorded.model(), Assistant::claude));
    settleScreen();
    EXPECT_EQ(view->projects()->model().period, 0);
    view->projects()->picker()->choose(2);
    settleScreen();
    EXPECT_EQ(view->period(), ProjectsPeriod::Period::week);
    EXPECT_EQ(view->projects()->model().period, 2);
    // Another tab and back: the period is the one picked.
    recorded.model().setUsageTab(UsageTab::tokens);
    settleScreen();
    recorded.model().setUsageTab(UsageTab::projects);
    settleScreen();
    EXPECT_EQ(view->projects()->model().period, 2);
    EXPECT_EQ(view->projects()->picker()->index(), 2);
}

TEST(UsageScreenWidget, TheTabIsOneForBothScreensAndTheDesktopNoteStaysHidden) {
    RecordedModel recorded;
    std::unique_ptr<UsageView> claude(usageScreen(recorded.model(), Assistant::claude));
    std::unique_ptr<UsageView> codex(usageScreen(recorded.model(), Assistant::codex));
    settleScreen();
    claude->tabPicker()->choose(1);
    settleScreen();
    EXPECT_EQ(recorded.model().usageTab(), UsageTab::tokens);
    EXPECT_FALSE(codex->tokens()->isHidden());
    EXPECT_TRUE(codex->overview()->isHidden());
    // The title's BETA tag: Codex's screen only. (The kit's tags carry no meta-object of their
    // own, so findChildren can't tell them.)
    const auto betaTags = [](const QWidget* screen) {
        const QList<QWidget*> all = screen->findChildren<QWidget*>();
        return std::count_if(all.begin(), all.end(), [](QWidget* w) { return dynamic_cast<BetaTag*>(w) != nullptr; });
    };
    EXPECT_EQ(betaTags(codex.get()), 1);
    EXPECT_EQ(betaTags(claude.get()), 0);

    recorded.model().setHideDesktopOnlyNote(true);
    settleScreen();
    for (const UsageBannerViewModel& banner : claude->model().banners)
        EXPECT_NE(banner.action, UsageBannerViewModel::Action::hide);
    EXPECT_TRUE(recorded.u.storedSettings().value("hideDesktopOnlyNote", false));
}

TEST(UsageScreenWidget, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    RecordedModel recorded;
    // The detail column (the window less its sidebar) of the smallest and the default window.
    const std::array<std::pair<QSize, const char*>, 2> sizes{{{{820, 610}, "smallest"}, {{1040, 770}, "default"}}};
    const std::array<const char*, 4> tabs{"overview", "tokens", "projects", "models"};
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        for (Assistant assistant : {Assistant::claude, Assistant::codex}) {
            std::unique_ptr<UsageView> view(usageScreen(recorded.model(), assistant));
            view->setAutoFillBackground(true);
            view->setBackgroundRole(QPalette::Base);
            for (const auto& [size, name] : sizes) {
                view->resize(size);
                view->show();
                for (size_t tab = 0; tab < tabs.size(); ++tab) {
                    recorded.model().setUsageTab(static_cast<UsageTab>(tab));
                    settleScreen();
                    const QString file = QStringLiteral("%1/usage-%2-%3-%4-%5")
                                             .arg(folder, assistant == Assistant::codex ? "codex" : "claude", tabs[tab],
                                                  name, appearance == Appearance::dark ? "dark" : "light");
                    EXPECT_TRUE(view->grab().save(file + ".png"));
                    QWidget* page = view->findChild<QScrollArea*>()->widget();
                    EXPECT_TRUE(page->grab().save(file + "-page.png"));
                }
            }
        }
    }
    QApplication::setPalette(original);
}

} // namespace

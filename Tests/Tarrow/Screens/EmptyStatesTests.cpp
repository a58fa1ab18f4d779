// Pages with nothing to list show the Kit's empty state, with its symbol and the page's own
// words, centred across the page (or the list it lies over) and in view without scrolling: no
// page reads as a blank band.
// With TARROW_SCREENSHOT_DIR set, a picture of each.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Environments/EnvironmentsScreen.h"
#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Environments/VolumesView.h"
#include "Screens/Sessions/CodexSessionsScreen.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionsScreen.h"
#include "Screens/Sessions/SessionsView.h"
#include "Screens/Usage/ProjectsTabView.h"
#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Screens/Activity/ScreenData.h"

#include "Kit/Widgets/EmptyState.h"
#include "Kit/Widgets/SymbolView.h"
#include "Model/AppModel.h"
#include "System/CommandRunner.h"

#include <QApplication>
#include <QDir>
#include <QAbstractScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ActivityFixtures;

// A page with nothing to list and the words it says so with.
struct Rig {
    ModelRig rig;
    // The volume browser asks for a scan when it shows; no `docker` is found here.
    const CommandRunner::SearchPathOverride noTools{{rig.dir / "no-tools"}};
    std::unique_ptr<AppModel> model = rig.model();
};

struct EmptyPage {
    QString title;
    std::function<QWidget*(Rig&)> make;
};

const std::vector<EmptyPage> emptyPages = {
    {"No Claude Code sessions are open.",
     [](Rig&) {
         auto* view = new ActivityView(readingCores<ActivityView>());
         ActivityViewModel::Inputs data = busyActivity(now);
         data.snapshot.sessions.clear();
         data.snapshot.codexSessions.clear();
         data.snapshot.resources.clear();
         present(*view, data);
         return view;
     }},
    {"Nothing left running. Everything Claude started belongs to a session that’s still open.",
     [](Rig& rig) {
         rig.model->setEnvFilter(EnvFilter::leftovers);
         return environmentsScreen(*rig.model);
     }},
    {"No volumes.",
     [](Rig&) {
         VolumesView::Actions actions;
         auto* view = new VolumesView(std::move(actions), std::chrono::hours(1));
         static const Volumes::Scan scan{{}, std::nullopt, now, true, true};
         view->scanArrived(&scan);
         VolumesViewModel::Inputs in;
         in.scan = &scan;
         in.state = view->state();
         view->apply(VolumesViewModel::build(in, now));
         return view;
     }},
    {"No usage yet today.",
     [](Rig&) {
         auto* view = new ProjectsTabView({});
         static const UsageSource none = [] {
             UsageSource source;
             source.agg = Aggregate{};
             return source;
         }();
         view->apply(ProjectsTabViewModel::build({&none, ProjectsPeriod::Period::today, {}, false, nullptr}, now));
         return view;
     }},
    {"No sessions", [](Rig& rig) { return sessionsScreen(*rig.model); }},
    {"No Codex sessions", [](Rig& rig) { return codexSessionsScreen(*rig.model); }},
};

void expectEmptyState(const EmptyPage& page, Rig& rig) {
    std::unique_ptr<QWidget> view(page.make(rig));
    view->resize(1040, 600); // the pane of a window of 1280 × 800
    view->show();
    QApplication::processEvents();
    if (const QString shots = qEnvironmentVariable("TARROW_SCREENSHOT_DIR"); !shots.isEmpty()) {
        QDir().mkpath(shots + "/empty");
        view->grab().save(shots + "/empty/" + page.title.left(20).replace(' ', '-') + ".png");
    }
    EmptyState* empty = nullptr;
    for (QWidget* child : view->findChildren<QWidget*>()) // EmptyState has no meta-object of its own
        if (auto* candidate = dynamic_cast<EmptyState*>(child); candidate && candidate->isVisibleTo(view.get()))
            empty = candidate;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), page.title);
    SymbolView* symbol = nullptr;
    for (QWidget* child : empty->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<SymbolView*>(child)) symbol = found;
    ASSERT_NE(symbol, nullptr);
    EXPECT_FALSE(empty->symbol().isEmpty());
    EXPECT_TRUE(symbol->isVisibleTo(view.get()));

    // What the user sees of the room the empty state is given: the view of the scroll area
    // (or list) it lies in, or the whole page.
    const QWidget* seen = view.get();
    for (QWidget* up = empty->parentWidget(); up && up != view->parentWidget(); up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            seen = area->viewport();
            break;
        }
    const QRect shown(seen->mapTo(view.get(), QPoint(0, 0)), seen->size());
    const QRect drawn(symbol->mapTo(view.get(), QPoint(0, 0)), symbol->size());
    EXPECT_TRUE(shown.contains(drawn)) << "the symbol is out of view";
    EXPECT_NEAR(drawn.center().x(), shown.center().x(), 20) << "the symbol is not centred across its room";
}

TEST(EmptyStates, EachEmptyPageShowsItsSymbolAndWordsCentredInView) {
    Rig rig;
    for (const EmptyPage& page : emptyPages) {
        SCOPED_TRACE(page.title.toStdString());
        expectEmptyState(page, rig);
    }
}

} // namespace

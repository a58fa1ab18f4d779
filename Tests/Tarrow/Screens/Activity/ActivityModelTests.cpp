// The two screens on the application's model: they follow a published refresh, send the
// tiles' and the range picker's choices to the model, and build what the user unfolded into
// every refresh.

#include "Screens/Activity/ActivityScreen.h"
#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/LiveTileView.h"
#include "Screens/Activity/SessionTableView.h"
#include "Screens/Activity/SystemScreen.h"
#include "Screens/Activity/SystemView.h"

#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Screens/Activity/BusyMachine.h"

#include "Kit/IdListModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;

TEST(ActivityModel, ScreensFollowThePublishedSnapshot) {
    ModelRig rig;
    auto model = rig.model();
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    std::unique_ptr<SystemView> system(systemScreen(*model));
    // Nothing has been published yet, so the table is waiting for a first reading rather than
    // reporting that there are no sessions.
    EXPECT_EQ(activity->viewModel().emptyNote, "Looking…");

    AppModel::ActivityPoll poll;
    poll.snapshot = busySnapshot(rig.clock);
    model->publishActivity(poll);
    // Lets the event loop deliver whatever the publish queued before the screens are read.
    QApplication::processEvents();
    // Nothing is unfolded, so the table's eight rows are eight of the 20 sessions and the button
    // offers the full count.
    EXPECT_EQ(activity->table()->lines()->rowCount(), 8);
    EXPECT_EQ(activity->viewModel().showAllButton, "Show all 20 sessions");
    EXPECT_EQ(system->viewModel().byCPU.rows.size(), 8u);
    EXPECT_EQ(system->viewModel().tiles[0].value, "39%");
}

// Pausing stops the timed passes, not the first reading: an app started paused shows the
// machine and its sessions at once, and then keeps still.
TEST(ActivityModel, AnAppStartedPausedShowsItsFirstReadings) {
    ModelRig rig;
    rig.settings = std::make_shared<Settings>(rig.settingsFile());
    // The setting is stored before the model is made, so the model finds itself paused from its
    // first moment.
    rig.settings->set("isPaused", true);
    // The reading holds metrics but no sessions. Its date is what moves the table from "Looking…"
    // to the note that no sessions are open.
    rig.monitor->snapshot = [](Instant now) {
        ActivitySnapshot s;
        s.date = now;
        s.metrics = MetricsSample{.t = now, .memory = 1 << 30, .machineCpu = 12, .gpu = 3, .gpuSystem = 41};
        return s;
    };
    auto model = rig.model();
    ASSERT_TRUE(model->isPaused());
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    ASSERT_EQ(activity->viewModel().emptyNote, "Looking…");
    model->start();
    // Both first passes have to finish, the environment scan as well as the activity reading,
    // before the later counts can mean anything.
    settle([&] { return model->environments().has_value() && rig.monitor->activityCalls == 1; });
    drain(*model);
    QApplication::processEvents();
    EXPECT_EQ(activity->viewModel().emptyNote, "No Claude Code sessions are open.");
    const std::vector<LiveTile>& tiles = activity->viewModel().live;
    ASSERT_EQ(tiles.size(), 5u);
    EXPECT_EQ(tiles[4].label, "GPU");
    // The note shows gpuSystem, 41, and not the 3 given as gpu.
    EXPECT_EQ(tiles[4].note, "Whole GPU 41%");
    EXPECT_TRUE(model->isPaused()) << "still paused";
    // The timers' passes still wait for the pause to end.
    model->refreshActivity(false);
    model->refreshEnvironments(false);
    drain(*model);
    // One call each, as before the two refreshes: the paused model ignored both of them.
    EXPECT_EQ(rig.monitor->activityCalls, 1);
    EXPECT_EQ(rig.monitor->scanCalls, 1);
}

TEST(ActivityModel, TilesAndRangeReachTheModel) {
    ModelRig rig;
    auto model = rig.model();
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    activity->resize(1100, 900);
    // The view needs a real size and layout, because the picker is clicked below at a point worked
    // out from its width.
    activity->show();
    AppModel::ActivityPoll poll;
    poll.snapshot = busySnapshot(rig.clock);
    model->publishActivity(poll);
    QApplication::processEvents();

    std::vector<QAbstractButton*> tiles;
    // The count tiles are told from the view's other buttons by the colon in their accessible
    // names. They are expected in the order sessions open, then Claude owned.
    for (QWidget* child : activity->findChildren<QWidget*>())
        if (auto* button = dynamic_cast<QAbstractButton*>(child); button && button->accessibleName().contains(':'))
            tiles.push_back(button);
    ASSERT_EQ(tiles.size(), 2u);
    tiles[1]->click(); // what Claude owns
    EXPECT_EQ(model->envFilter(), EnvFilter::claude);
    EXPECT_EQ(model->section(), AppSection::environments);
    tiles[0]->click();
    EXPECT_EQ(model->section(), AppSection::sessions);

    auto* picker = activity->findChild<ChartRangePicker*>();
    ASSERT_NE(picker, nullptr);
    // Five eighths of the width is the middle of the third of four equal parts: in a picker 400
    // wide it is x = 250, between 200 and 300. The third choice is the day.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() * 5 / 8, picker->height() / 2));
    EXPECT_EQ(model->chartRange(), ChartRange::day);
    QApplication::processEvents();
    // The tile's span is in seconds: 24 × 3600 = 86400.
    EXPECT_DOUBLE_EQ(activity->viewModel().live[0].span, 86400);
}

TEST(ActivityModel, RowActionsReachTheModel) {
    ModelRig rig;
    auto model = rig.model();
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    AppModel::ActivityPoll poll;
    poll.snapshot = busySnapshot(rig.clock);
    model->publishActivity(poll);
    QApplication::processEvents();
    // This is a reference and not a copy, so the test publishes nothing more while it uses the
    // session.
    const SessionInfo& first = model->activity().sessions.front();
    // The delegate's signals are emitted directly, which tests the path from a row's request to
    // the model without depending on where the buttons are drawn.
    SessionLineDelegate* rows = activity->table()->delegate();

    emit rows->showRequested(QString::fromStdString(first.id()));
    EXPECT_EQ(model->section(), AppSection::sessions);
    EXPECT_EQ(model->selectedSession(), first.id());

    // A notable child's stop is a request naming it, with the start the row showed.
    activity->toggle(first.id());
    const ProcessEntry& child = first.children.front();
    // A child row's id is the session's id, then "/p:" and the pid. The view has to take it apart
    // again to find the process to stop.
    emit rows->stopProcessRequested(QString::fromStdString(first.id()) + QStringLiteral("/p:") +
                                    QString::number(child.pid));
    ASSERT_TRUE(model->stopRequest());
    ASSERT_EQ(model->stopRequest()->targets.size(), 1u);
    EXPECT_EQ(model->stopRequest()->targets[0].resource.pid, child.pid);
    EXPECT_EQ(model->stopRequest()->title, "Stop \u201c" + model->stopRequest()->targets[0].resource.name + "\u201d?");
    EXPECT_EQ(model->stopRequest()->button, "Stop");
    // The starts are keyed by pid, and at() throws if the child has no entry, so a request without
    // its start fails here.
    EXPECT_EQ(model->stopRequest()->starts.at(child.pid), child.started);
}

// The range is the model's: a choice made elsewhere (the other screen's picker, a stored
// setting) shows on both pickers and spans every tile of both screens.
TEST(ActivityModel, TheChosenRangeReachesBothPickersAndEveryTile) {
    ModelRig rig;
    auto model = rig.model();
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    std::unique_ptr<SystemView> system(systemScreen(*model));
    AppModel::ActivityPoll poll;
    poll.snapshot = busySnapshot(rig.clock);
    model->publishActivity(poll);
    QApplication::processEvents();

    // Live follows week, so it too is checked as a change that has to arrive and not as a value
    // that was there from the start.
    for (const ChartRange range : {ChartRange::hour, ChartRange::week, ChartRange::live}) {
        SCOPED_TRACE(std::string(ChartRanges::title(range)));
        model->setChartRange(range);
        QApplication::processEvents();
        // The picker holds its choice as a plain integer, which has to match the enumerator's
        // value.
        EXPECT_EQ(activity->findChild<ChartRangePicker*>()->range(), static_cast<int>(range));
        EXPECT_EQ(system->findChild<ChartRangePicker*>()->range(), static_cast<int>(range));
        for (LiveTileRow* row : {activity->live(), system->tiles()}) {
            ASSERT_EQ(row->tiles().size(), 5u);
            for (const LiveTileView* tile : row->tiles())
                EXPECT_EQ(tile->tile().span, ChartRanges::span(range)) << tile->tile().label.toStdString();
        }
    }
}

// What the user unfolded and whether every session is listed are the view's; the screen
// builds them in when they change and on every refresh after.
TEST(ActivityModel, UnfoldedRowsAndTheLongTableOutliveRefreshes) {
    ModelRig rig;
    auto model = rig.model();
    std::unique_ptr<ActivityView> activity(activityScreen(*model));
    AppModel::ActivityPoll poll;
    poll.snapshot = busySnapshot(rig.clock);
    model->publishActivity(poll);
    QApplication::processEvents();
    // The pointer is kept across the refreshes below, so the view has to update this one list and
    // not replace it.
    IdListModel* lines = activity->table()->lines();
    // A copy, because the publishes below replace the model's snapshot while these ids are still
    // needed.
    const std::vector<SessionInfo> sessions = model->activity().sessions;
    const QString first = QString::fromStdString(sessions.front().id());
    const QString last = QString::fromStdString(sessions.back().id());
    // A negative row means the id is not listed: the last session lies beyond the eight that the
    // short table shows.
    ASSERT_LT(lines->rowOf(last), 0);

    activity->toggle(first.toStdString());
    // The "/small" line exists only beneath an unfolded session. It has to appear at once, with no
    // new snapshot published.
    EXPECT_GE(lines->rowOf(first + "/small"), 0);
    activity->setShowAll(true);
    EXPECT_GE(lines->rowOf(last), 0);

    // The second round shows that the view's choices are not used up by the first refresh.
    for (int refresh = 1; refresh <= 2; ++refresh) {
        poll.snapshot = busySnapshot(rig.clock + 2.0 * refresh);
        model->publishActivity(poll);
        QApplication::processEvents();
        EXPECT_GE(lines->rowOf(first + "/small"), 0) << "refresh " << refresh;
        EXPECT_GE(lines->rowOf(last), 0) << "refresh " << refresh;
        EXPECT_EQ(activity->viewModel().showAllButton, "Show fewer");
    }
    activity->toggle(first.toStdString());
    // Folding takes effect at once too, without waiting for the next refresh.
    EXPECT_LT(lines->rowOf(first + "/small"), 0);
}

} // namespace

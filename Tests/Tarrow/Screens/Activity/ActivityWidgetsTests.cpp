// The Activity and System screens' widgets on the offscreen platform: a refresh keeps what the
// user unfolded, selected and scrolled to; clicks reach the model's requests; and, with
// TARROW_SCREENSHOT_DIR set, screenshots of both screens in light and dark.

#include "Screens/Activity/ActivityView.h"
#include "Tarrow/Screens/Activity/ScreenData.h"
#include "Screens/Activity/SessionTableView.h"
#include "Screens/Activity/SystemView.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/ScreenRegistry.h"

#include "Kit/IdListModel.h"
#include "Kit/Theme.h"
#include "Kit/Widgets/CoreGrid.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace ActivityFixtures;

// Records what the view asks for, in order, in place of a model. The actions capture this object's
// address, so it has to outlive the view that uses them; the tests declare it before the view for
// that reason of lifetime.
struct Requests {
    std::vector<ActivityTarget> went;
    std::vector<std::string> shown;
    std::vector<std::string> stoppedSessions;
    std::vector<std::pair<std::vector<TrackedResource>, std::optional<QString>>> stops;

    ActivityView::Actions actions() {
        // The remaining actions keep what readingCores supplies, and only the four that the tests
        // inspect are replaced.
        ActivityView::Actions actions = readingCores<ActivityView>();
        actions.go = [this](ActivityTarget target) { went.push_back(target); };
        actions.showSession = [this](const std::string& id) { shown.push_back(id); };
        actions.stopSession = [this](const std::string& id) { stoppedSessions.push_back(id); };
        actions.stop = [this](const std::vector<TrackedResource>& items, const std::optional<QString>& title) {
            stops.emplace_back(items, title);
        };
        return actions;
    }
};

// Gives a line's rectangle in the viewport's coordinates, the same ones the simulated clicks use.
// An id that is not listed gives a null rectangle, so callers check isValid before they aim at it.
// The rectangle describes the present layout and has to be fetched again once rows come or go.
QRect lineRect(SessionTable* table, const QString& id) {
    const int row = table->lines()->rowOf(id);
    return row < 0 ? QRect() : table->visualRect(table->lines()->index(row));
}

TEST(ActivityWidgets, HeaderAndRowsShareTheColumns) {
    const auto columns = SessionColumns::of(QRect(0, 0, 1000, 40));
    std::vector<int> widths, lefts;
    for (const QRect& column : columns) {
        widths.push_back(column.width());
        lefts.push_back(column.left());
    }
    // The second column takes what the others leave. The fixed widths 24 + 260 + 92 + 180 + 132
    // make 688, and five gaps of 12 add 60, so 748 is taken and 252 remains.
    EXPECT_EQ(widths, (std::vector<int>{24, 1000 - 748, 260, 92, 180, 132}));
    // The first column's 24 plus one gap of 12.
    EXPECT_EQ(lefts[1], 36);
    EXPECT_EQ(columns[5].right(), 999);
}

// In the main window at its smallest size the table keeps its state column whole and inside
// the list: "Doing now" and the other columns give way first.
TEST(ActivityWidgets, SmallestWindowKeepsTheStatusColumn) {
    Requests requests;
    ScreenRegistry screens;
    // Stays null until the registry's factory runs, which is why it is checked after the screen
    // has been shown.
    ActivityView* view = nullptr;
    screens.add(Navigation::Screen::activity, [&] {
        view = new ActivityView(requests.actions());
        present(*view, busyActivity(now));
        return view;
    });
    MainWindow window(screens);
    window.resize(MainWindow::minimumWindowSize);
    window.show();
    window.showScreen(Navigation::Screen::activity);
    QApplication::processEvents();
    ASSERT_NE(view, nullptr);
    SessionTable* table = view->table();
    // The first line's id is read back from the list, so the check does not depend on which
    // session is on top.
    const QRect line = lineRect(table, table->lines()->data(table->lines()->index(0), IdListModel::idRole).toString());
    ASSERT_TRUE(line.isValid());
    const auto columns = SessionColumns::of(line);
    EXPECT_EQ(columns[5].width(), SessionColumns::widths[5]);
    EXPECT_LE(columns[5].right(), table->viewport()->width() - 1);
    // …and the page holding the table is no wider than the window shows.
    EXPECT_LE(view->widget()->width(), view->viewport()->width());
    EXPECT_LT(columns[2].width(), SessionColumns::widths[2]); // "Doing now" gave way
    // Shrinking must not push the columns over one another: each has to end before the next
    // begins.
    for (size_t i = 0; i + 1 < columns.size(); ++i) EXPECT_LT(columns[i].right(), columns[i + 1].left());

    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        window.grab().save(folder + "/activity-smallest-window.png");
    }
}

TEST(ActivityWidgets, RefreshKeepsUnfoldedRowsSelectionAndScroll) {
    Requests requests;
    ActivityView view(requests.actions());
    view.resize(1100, 700);
    view.show();
    present(view, busyActivity(now));
    // With the whole list shown and one row unfolded, the refreshes below have both of the view's
    // own choices to preserve.
    view.setShowAll(true);
    const std::string unfolded = view.viewModel().lines.at(0).id.toStdString();
    view.toggle(unfolded);
    SessionTable* table = view.table();
    const QString selected = QString::fromStdString(busySnapshot().sessions[6].id());
    table->setCurrentIndex(table->lines()->index(table->lines()->rowOf(selected)));
    // A scroll bar clamps its value to its present range, so the layout has to settle before 400
    // can be set.
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(400);
    // Taken after unfolding, so that a refresh which folded the row or shortened the table would
    // change it.
    const int lineCount = table->lines()->rowCount();

    for (int refresh = 1; refresh <= 3; ++refresh) {
        // The snapshot's time and the time it is built for move on together by two seconds a
        // round, as real passes would.
        present(view, busyActivity(now + 2.0 * refresh), now + 2.0 * refresh);
        QApplication::processEvents();
    }
    EXPECT_EQ(view.verticalScrollBar()->value(), 400);
    // The selection is compared by session id and not by row number, so it has to stay with the
    // session.
    EXPECT_EQ(table->currentIndex().data(IdListModel::idRole).toString(), selected);
    EXPECT_TRUE(table->selectionModel()->isSelected(table->currentIndex()));
    EXPECT_TRUE(view.expanded().contains(unfolded));
    EXPECT_EQ(table->lines()->rowCount(), lineCount);
    EXPECT_GE(table->lines()->rowOf(QString::fromStdString(unfolded) + "/small"), 0);
}

TEST(ActivityWidgets, ClicksBecomeRequests) {
    Requests requests;
    ActivityView view(requests.actions());
    view.resize(1200, 900);
    view.show();
    present(view, busyActivity(now, 3));
    SessionTable* table = view.table();
    // The expected ids come from a fresh busySnapshot, so the test relies on that function giving
    // the same sessions at each call.
    const QString first = QString::fromStdString(busySnapshot().sessions[0].id());

    // The toggle unfolds the row; the title asks for the session's timeline.
    QRect line = lineRect(table, first);
    // The toggle column is 24 wide, so 12 is its middle. The click at 80 further down lands in the
    // title column, which starts at 36.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(line.left() + 12, line.center().y()));
    EXPECT_TRUE(view.expanded().contains(first.toStdString()));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(line.left() + 80, line.center().y()));
    // Exactly one entry: the click on the toggle has not asked for the timeline as well.
    EXPECT_EQ(requests.shown, std::vector<std::string>{first.toStdString()});

    // A container's stop button asks to stop that one item, with the model's own title.
    const QRect container = lineRect(table, first + "/r:docker:pg");
    ASSERT_TRUE(container.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      SessionLineDelegate::buttonRect(container, QStringLiteral("Stop")).center());
    ASSERT_EQ(requests.stops.size(), 1u);
    EXPECT_EQ(requests.stops[0].first.at(0).id(), "docker:pg");
    EXPECT_FALSE(requests.stops[0].second);

    // A child process's stop button asks to stop that process by its pid.
    const int32_t child = busySnapshot().sessions[0].children[1].pid;
    const QRect process = lineRect(table, first + "/p:" + QString::number(child));
    ASSERT_TRUE(process.isValid());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      SessionLineDelegate::buttonRect(process, QStringLiteral("Stop")).center());
    ASSERT_EQ(requests.stops.size(), 2u);
    // A child has no tracked resource of its own in the list, so the request carries one named
    // "pid:" and the number.
    EXPECT_EQ(requests.stops[1].first.at(0).id(), "pid:" + std::to_string(child));

    // Toggling twice leaves the row folded.
    line = lineRect(table, first);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(line.left() + 12, line.center().y()));
    EXPECT_FALSE(view.expanded().contains(first.toStdString()));
    EXPECT_LT(table->lines()->rowOf(first + "/r:docker:pg"), 0);
}

TEST(ActivityWidgets, SystemScreenFillsItsListsAndCores) {
    SystemView view(readingCores<SystemView>());
    view.resize(1100, 800);
    view.show();
    view.apply(busySystem());
    EXPECT_EQ(view.viewModel().byCPU.rows.size(), 8u);
    CoreGrid* cores = nullptr;
    for (QWidget* child : view.findChildren<QWidget*>())
        if (auto* grid = dynamic_cast<CoreGrid*>(child)) cores = grid;
    ASSERT_NE(cores, nullptr);
    EXPECT_EQ(cores->cores().size(), 8u);
    EXPECT_TRUE(cores->isVisible());
    // Empty inputs stand for a machine that has not been read. The same grid object has to survive
    // this and merely hide.
    view.apply(SystemViewModel::build({}, now));
    EXPECT_FALSE(cores->isVisible());
    EXPECT_EQ(view.viewModel().byCPU.emptyNote, "Reading…");
}

// Screenshots to look at, in light and dark: set TARROW_SCREENSHOT_DIR to a folder.
TEST(ActivityWidgets, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow. The checks inside the loop are EXPECTs, which carry on after a failure and so
    // still reach that line.
    const QPalette original = QApplication::palette();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QApplication::setPalette(Theme::palette(appearance));
        const QString suffix = appearance == Appearance::dark ? "dark" : "light";
        Requests requests;
        ActivityView activity(requests.actions());
        activity.resize(1060, 1500);
        activity.show();
        const ActivityViewModel::Inputs data = busyActivity(now);
        present(activity, data);
        activity.toggle(data.snapshot.sessions[0].id());
        activity.toggle(data.snapshot.sessions[1].id());
        QApplication::processEvents();
        // Grabs the page inside the scroll area and not the view, so the picture is not cut off at
        // what is scrolled into sight.
        EXPECT_TRUE(activity.widget()->grab().save(folder + "/activity-" + suffix + ".png"));

        SystemView system(readingCores<SystemView>());
        system.resize(1060, 900);
        system.show();
        SystemViewModel::Inputs systemData = busySystemInputs();
        // Both screens draw the same snapshot, so the two pictures show one machine. The Claude
        // figure is the chart's newest sample, which needs the chart to hold at least one.
        systemData.snapshot = data.snapshot;
        systemData.claudeCPU = data.chart.back().machineCpu;
        system.apply(SystemViewModel::build(systemData, now));
        QApplication::processEvents();
        EXPECT_TRUE(system.widget()->grab().save(folder + "/system-" + suffix + ".png"));
    }
    QApplication::setPalette(original);
}

} // namespace

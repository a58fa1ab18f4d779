// The per-core popovers of the Activity and System screens: resting the pointer on a CPU
// figure of the session table or the top-process list, or on a CPU tile, opens the popover
// after the wait; leaving, or moving to another figure, closes it at once, and its reading
// ends with it. With TARROW_SCREENSHOT_DIR set, both screens are saved with a popover open.
// On a real X server the real pointer rests on the figures of the demo's main window too.

#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/LiveTileView.h"
#include "Screens/Activity/SessionTableView.h"
#include "Screens/Activity/SystemView.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/Tour/WindowCapture.h"
#include "Tarrow/Demo/DemoApp.h"
#include "Tarrow/Kit/FakeOneShotTimers.h"
#include "Tarrow/Screens/Activity/ScreenData.h"

#include "Kit/IdListModel.h"
#include "Kit/Widgets/CoresPopover.h"
#include "Kit/Widgets/CoreGrid.h"
#include "Kit/Widgets/Texts.h"
#include "TestSupport/Patience.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ActivityFixtures;
using namespace std::chrono_literals;

// A screen on the test's hover clock, shown at a size the offscreen screen holds and laid
// out, as screens are long before a pointer rests on them.
template <class Screen>
std::unique_ptr<Screen> shown(std::unique_ptr<Screen> screen) {
    screen->resize(1200, 760);
    screen->show();
    QApplication::processEvents();
    return screen;
}

std::unique_ptr<ActivityView> activityScreen(FakeClock& clock) {
    auto view = shown(std::make_unique<ActivityView>(readingCores<ActivityView>(), nullptr, clock.timers()));
    present(*view, busyActivity(now, 4));
    QApplication::processEvents();
    return view;
}

std::unique_ptr<SystemView> systemScreen(FakeClock& clock) {
    auto view = shown(std::make_unique<SystemView>(readingCores<SystemView>(), nullptr, clock.timers()));
    view->apply(busySystem());
    QApplication::processEvents();
    return view;
}

void moveTo(QWidget* widget, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, widget->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void enter(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent event(at, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// The help a list shows at a point of its rows; empty: none.
QString helpAt(QListView* list, QPoint point) {
    QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText(); // the tip fades out: the next look starts with none
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, Patience::milliseconds));
    return text;
}

CoresPopover* popoverOf(const HoverPopover* hover) {
    return hover->popup() ? hover->popup()->findChild<CoresPopover*>() : nullptr;
}

// The popover's first line: its headline with a figure, else its subtitle.
QString firstLine(const CoresPopover* popover) {
    const auto labels = popover->findChildren<QLabel*>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

// The window with the popover drawn where it opened, to look at. The windows fit the
// offscreen screen, so that the popover sits where a user would see it.
void saveWithPopover(QWidget* window, const HoverPopover* hover, const QString& name) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    CoresPopover* popover = popoverOf(hover);
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->showing() != "waiting"; }, Patience::milliseconds));
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(hover->popup()->pos() - window->mapToGlobal(QPoint(0, 0)), hover->popup()->grab());
    painter.end();
    picture.save(folder + "/" + name);
}

QRect cpuCell(SessionTable* table, const QString& id) {
    const int row = table->lines()->rowOf(id);
    return row < 0 ? QRect() : SessionColumns::of(table->visualRect(table->lines()->index(row)))[3];
}

TEST(CoresHover, SessionTableFiguresOpenTheirOwnPopover) {
    FakeClock clock;
    auto view = activityScreen(clock);
    const SessionInfo first = busySnapshot(now, 4).sessions[0];
    view->toggle(first.id());
    SessionTable* table = view->table();
    HoverPopover* hover = table->hover();
    const QString id = QString::fromStdString(first.id());

    struct Case {
        QString line;
        QString headline; // how the popover's header starts
    };
    for (const Case& c : std::vector<Case>{
             {id, "This session: "},
             {id + "/r:docker:pg", "This container: "},
             {id + "/p:" + QString::number(first.children[0].pid), "This process: "},
         }) {
        const QRect cell = cpuCell(table, c.line);
        ASSERT_TRUE(cell.isValid()) << c.line.toStdString();
        moveTo(table->viewport(), cell.center());
        EXPECT_EQ(hover->spot(), c.line);
        clock.advance(349ms);
        EXPECT_EQ(hover->popup(), nullptr) << "opened before the wait was over";
        clock.advance(1ms);
        CoresPopover* popover = popoverOf(hover);
        ASSERT_NE(popover, nullptr) << c.line.toStdString();
        EXPECT_TRUE(firstLine(popover).startsWith(c.headline)) << firstLine(popover).toStdString();

        // Off the figure, onto the row's title: closed at once, and its reading ends with it.
        QPointer<CoresPopover> gone(popover);
        moveTo(table->viewport(), QPoint(60, cell.center().y()));
        EXPECT_EQ(hover->spot(), std::nullopt);
        EXPECT_EQ(hover->popup(), nullptr);
        EXPECT_TRUE(gone.isNull());
        clock.advance(1s);
        EXPECT_EQ(hover->popup(), nullptr);
    }
}

TEST(CoresHover, MovingBetweenFiguresWaitsAnewAndARefreshKeepsThePopover) {
    FakeClock clock;
    auto view = activityScreen(clock);
    SessionTable* table = view->table();
    HoverPopover* hover = table->hover();
    const auto sessions = busySnapshot(now, 4).sessions;
    const QString a = QString::fromStdString(sessions[0].id()), b = QString::fromStdString(sessions[1].id());

    moveTo(table->viewport(), cpuCell(table, a).center());
    clock.advance(350ms);
    ASSERT_NE(hover->popup(), nullptr);
    // A refresh every 2 s leaves the open popover as it is.
    QWidget* open = hover->popup();
    present(*view, busyActivity(now + 2.0, 4), now + 2.0);
    moveTo(table->viewport(), cpuCell(table, a).center() + QPoint(1, 0));
    EXPECT_EQ(hover->popup(), open);

    // The next row's figure: the first popover closes at once and the next one waits.
    moveTo(table->viewport(), cpuCell(table, b).center());
    EXPECT_EQ(hover->popup(), nullptr);
    clock.advance(200ms);
    EXPECT_EQ(hover->popup(), nullptr);
    clock.advance(150ms);
    ASSERT_NE(hover->popup(), nullptr);
    leave(table->viewport());
    EXPECT_EQ(hover->popup(), nullptr);
}

TEST(CoresHover, OnlyTheCpuTilesOpenThePopover) {
    FakeClock clock;
    auto activity = activityScreen(clock);
    auto system = systemScreen(clock);

    struct Case {
        const char* screen;
        LiveTileView* tile;
        std::optional<QString> firstLine; // none: opens nothing
    };
    const auto& live = activity->live()->tiles();
    const auto& machine = system->tiles()->tiles();
    // The popover counts the cores the screen was given, the model's.
    const int cores = MachineFacts::current().processorCount;
    for (const Case& c : std::vector<Case>{
             {"Activity, Memory", live[0], std::nullopt},
             {"Activity, CPU", live[1], "Claude: "},
             {"Activity, GPU", live[4], std::nullopt},
             {"System, CPU", machine[0], QString::fromUtf8("Each of this computer’s %1 cores").arg(cores)},
             {"System, Memory", machine[1], std::nullopt},
         }) {
        enter(c.tile);
        clock.advance(350ms);
        HoverPopover* hover = c.tile->hover();
        if (!c.firstLine) {
            EXPECT_EQ(hover->popup(), nullptr) << c.screen;
            leave(c.tile);
            continue;
        }
        CoresPopover* popover = popoverOf(hover);
        ASSERT_NE(popover, nullptr) << c.screen;
        EXPECT_TRUE(firstLine(popover).startsWith(*c.firstLine))
            << c.screen << ": " << firstLine(popover).toStdString();
        if (c.tile == live[1]) saveWithPopover(activity.get(), hover, "activity-cores-popover.png");
        if (c.tile == machine[0]) saveWithPopover(system.get(), hover, "system-cores-popover.png");
        QPointer<CoresPopover> gone(popover);
        leave(c.tile);
        EXPECT_EQ(hover->popup(), nullptr) << c.screen;
        EXPECT_TRUE(gone.isNull()) << c.screen;
    }
}

// On a sixteen-core computer the CPU tile's popover shows every core's bar, and it stays inside
// the window at the window's smallest and default sizes where the window has room for it beside
// the tile (else beside the tile on the screen), once the bars have arrived too and after each
// reading that follows.
TEST(CoresHover, TheTilesPopoverShowsEveryCoreInsideTheWindow) {
    for (const QSize size : {QSize(1040, 660), QSize(1280, 820)}) {
        SCOPED_TRACE(QStringLiteral("%1×%2").arg(size.width()).arg(size.height()).toStdString());
        FakeClock clock;
        ActivityView::Actions actions;
        auto readings = std::make_shared<std::atomic<int>>(0);
        // The first reading waits until the popover has been looked at without its bars.
        auto release = std::make_shared<std::atomic<bool>>(false);
        actions.coreLoads = [readings, release](std::optional<int32_t>, int cores) {
            return CoreLoadReader([cores, readings, release] {
                while (!*release) QThread::msleep(1);
                ++*readings;
                return std::optional(std::vector<double>(static_cast<size_t>(cores), 35));
            });
        };
        auto view = std::make_unique<ActivityView>(std::move(actions), nullptr, clock.timers());
        view->resize(size);
        view->show();
        ActivityViewModel::Inputs data = busyActivity(now, 4);
        data.activeCores = 16;
        present(*view, data);
        // The page is hovered once it is laid out whole, its scroll bar shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->verticalScrollBar()->isVisible(); }, Patience::milliseconds));
        QApplication::processEvents();
        LiveTileView* tile = view->live()->tiles()[1];
        enter(tile);
        clock.advance(350ms);
        CoresPopover* popover = popoverOf(tile->hover());
        ASSERT_NE(popover, nullptr);
        const CoreGrid* grid = nullptr;
        for (const QWidget* child : popover->findChildren<QWidget*>())
            if (const auto* found = dynamic_cast<const CoreGrid*>(child)) grid = found;
        ASSERT_NE(grid, nullptr);
        // Opened before any reading, at the size it keeps: grown once the bars came, it would
        // reach over its figure and the pointer. (Its place follows the window, which a window
        // manager may still be moving.)
        const std::string before = popover->showing().toStdString();
        const QSize opened = tile->hover()->popup()->frameGeometry().size();
        *release = true;
        ASSERT_EQ(before, "waiting");
        // The first reading, then the next: the popover keeps its size while its bars change.
        for (int reading : {1, 2}) {
            SCOPED_TRACE(reading == 1 ? "first reading" : "second reading");
            // The reading after this one has begun: this one's bars are in.
            ASSERT_TRUE(QTest::qWaitFor([&] { return *readings > reading && popover->showing() == "bars"; },
                                        Patience::milliseconds));
            QApplication::processEvents();
            EXPECT_EQ(popover->bars().size(), 16u);
            EXPECT_GE(grid->height(), grid->heightForWidth(grid->width())) << "the last rows of bars are cut";
            const QSize now = tile->hover()->popup()->frameGeometry().size();
            EXPECT_TRUE(now == opened) << "opened " << opened.width() << "×" << opened.height() << ", now "
                                       << now.width() << "×" << now.height();
            // Inside the window where it has room above or below the tile, else beside the tile
            // on the screen: never over it.
            const QRect window(view->mapToGlobal(QPoint(0, 0)), view->size());
            const QRect figure(tile->mapToGlobal(QPoint(0, 0)), tile->size());
            const QRect at = tile->hover()->popup()->frameGeometry();
            EXPECT_FALSE(at.intersects(figure)) << "over its tile";
            const bool room =
                at.height() + 4 <= std::max(figure.top() - window.top(), window.bottom() - figure.bottom());
            EXPECT_TRUE(room ? window.contains(at) : view->screen()->availableGeometry().contains(at))
                << "popover at " << at.y() << "+" << at.height() << ", window to " << window.bottom();
        }
        if (size == QSize(1280, 820)) saveWithPopover(view.get(), tile->hover(), "activity-cores-popover-16.png");
        leave(tile);
    }
}

// Where the CPU tile goes on the screen for a window standing past one of its edges: near
// that edge, the tile itself in sight. `tile` is where the tile lies in the window.
struct PastAnEdge {
    const char* edge;
    std::function<QPoint(const QRect& screen, const QRect& tile)> windowAt;
};

std::vector<PastAnEdge> pastEachEdge() {
    return {
        {"left",
         [](const QRect& screen, const QRect& tile) {
             return QPoint(screen.left() + 60 - tile.center().x(), screen.center().y() - tile.center().y());
         }},
        {"right",
         [](const QRect& screen, const QRect& tile) {
             return QPoint(screen.right() - 60 - tile.center().x(), screen.center().y() - tile.center().y());
         }},
        {"top",
         [](const QRect& screen, const QRect& tile) {
             return QPoint(screen.center().x() - tile.center().x(), screen.top() + 10 - tile.top());
         }},
        {"bottom",
         [](const QRect& screen, const QRect& tile) {
             return QPoint(screen.center().x() - tile.center().x(), screen.bottom() - 40 - tile.bottom());
         }},
    };
}

// The window standing past a screen's edge, the pointer on its CPU tile: the popover opens on
// the screen, whole, beside the tile.
TEST(CoresHover, ThePopoverStaysOnTheScreenOfAWindowStandingPastItsEdge) {
    for (const PastAnEdge& c : pastEachEdge()) {
        SCOPED_TRACE(c.edge);
        FakeClock clock;
        auto view = activityScreen(clock);
        LiveTileView* tile = view->live()->tiles()[1];
        const QRect screen = view->screen()->availableGeometry();
        view->move(c.windowAt(screen, QRect(tile->mapTo(view.get(), QPoint(0, 0)), tile->size())));
        QApplication::processEvents();
        const QRect figure(tile->mapToGlobal(QPoint(0, 0)), tile->size());
        ASSERT_TRUE(screen.contains(figure.center())) << "the tile is out of sight";
        QCursor::setPos(figure.center());
        enter(tile);
        clock.advance(350ms);
        const QWidget* popup = tile->hover()->popup();
        ASSERT_NE(popup, nullptr);
        const QRect at = popup->frameGeometry();
        EXPECT_TRUE(screen.contains(at)) << "popover at " << at.x() << "," << at.y() << " " << at.width() << "×"
                                         << at.height() << ", screen " << screen.width() << "×" << screen.height();
        EXPECT_FALSE(at.intersects(figure)) << "the popover covers its tile";
        leave(tile);
    }
}

// Where the popover goes for its place: below it, else above it, inside the window's part of
// the screen where that holds it, else anywhere on the screen, else beside it; never over the
// place the pointer rests on.
TEST(CoresHover, ThePopoverGoesBesideItsPlaceNeverOverIt) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(330, 300);
    struct Case {
        const char* what;
        QRect anchor, window;
        QPoint expected;
    };
    for (const Case& c : std::vector<Case>{
             {"below, in the window", {400, 100, 200, 80}, {0, 0, 1040, 660}, {334, 184}},
             {"above, in the window", {400, 500, 200, 80}, {0, 0, 1040, 660}, {334, 196}},
             {"the window against the screen's right edge: pulled in",
              {900, 100, 100, 80},
              {0, 0, 1040, 660},
              {710, 184}},
             // The window past the top edge, its tile near the screen's top and its visible part
             // too short for the popover above or below: below the tile, past the window's end.
             {"past the top edge", {400, 10, 200, 80}, {0, -500, 1040, 660}, {334, 94}},
             // Past the bottom edge, a session row's figure near the screen's end: above it.
             {"past the bottom edge", {700, 1000, 60, 20}, {0, 960, 1040, 660}, {564, 696}},
             // A screen too short for above or below: to its right, else to its left.
             {"beside, to the right", {400, 300, 200, 400}, {0, 0, 1040, 660}, {604, 349}},
             {"beside, to the left", {1600, 300, 300, 400}, {1000, 0, 920, 1080}, {1266, 349}},
         }) {
        SCOPED_TRACE(c.what);
        const QRect shortScreen = QString::fromLatin1(c.what).startsWith("beside") ? QRect(0, 0, 1920, 1000) : screen;
        const QPoint at = HoverPopover::placeBeside(size, c.anchor, c.window, shortScreen, c.anchor.center());
        EXPECT_EQ(at, c.expected) << at.x() << "," << at.y();
        EXPECT_FALSE(QRect(at, size).intersects(c.anchor)) << "over its place";
        EXPECT_TRUE(shortScreen.contains(QRect(at, size)));
    }
    // Larger than the room round its place: at the end of the screen away from the pointer.
    const QRect small(0, 0, 800, 400);
    const QRect anchor(100, 40, 700, 320);
    for (const QPoint pointer : {QPoint(400, 60), QPoint(400, 340)}) {
        const QPoint at = HoverPopover::placeBeside(size, anchor, small, small, pointer);
        EXPECT_FALSE(QRect(at, size).contains(pointer)) << at.x() << "," << at.y();
    }
}

// The CPU tile's note offers itself as help only while it is cut: beside the popover, help that
// says again what the tile shows whole only covers the screen.
TEST(CoresHover, TheTilesNoteIsHelpOnlyWhileItIsCut) {
    FakeClock clock;
    auto view = activityScreen(clock);
    LiveTileView* tile = view->live()->tiles()[1];
    auto* note = const_cast<ClampedText*>(tile->note());
    ASSERT_FALSE(note->text().isEmpty());
    const auto help = [note] {
        const QPoint at(note->width() / 2, note->height() / 2);
        QHelpEvent event(QEvent::ToolTip, at, note->mapToGlobal(at));
        QApplication::sendEvent(note, &event);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, Patience::milliseconds));
        return text;
    };
    ASSERT_FALSE(note->isCut()) << note->text().toStdString();
    EXPECT_EQ(help(), QString());
    // At a width that holds a few words a line the note needs more than its four lines.
    note->setFixedWidth(40);
    QApplication::processEvents();
    ASSERT_TRUE(note->isCut());
    EXPECT_EQ(help(), note->text());
}

TEST(CoresHover, BusiestProcessesOpenAPopoverTitledWithTheirName) {
    FakeClock clock;
    auto view = systemScreen(clock);
    QListView* list = view->busiest()->list();
    HoverPopover* hover = view->busiest()->hover();
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QString name = view->viewModel().byCPU.rows.at(0).name;

    // The name shows the full command as help and opens nothing.
    const QPoint onName(row.left() + 10, row.center().y()), onFigure(row.right() - 10, row.center().y());
    moveTo(list->viewport(), onName);
    clock.advance(1s);
    EXPECT_EQ(hover->popup(), nullptr);
    EXPECT_EQ(helpAt(list, onName), view->viewModel().byCPU.rows.at(0).command);
    // The figure has no help of its own to cover its popover.
    EXPECT_EQ(helpAt(list, onFigure), QString());
    moveTo(list->viewport(), onFigure);
    clock.advance(350ms);
    CoresPopover* popover = popoverOf(hover);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(firstLine(popover).startsWith(name + ": ")) << firstLine(popover).toStdString();
    saveWithPopover(view.get(), hover, "system-process-popover.png");
    leave(list->viewport());
    EXPECT_EQ(hover->popup(), nullptr);
}

// The demo's main window on a real X server, the real pointer resting on a CPU figure: the popover
// opens beside the figure, above it where the window has no room below, and stays up, the same
// popover, while its bars arrive and after the readings that follow. A popover that covered its
// figure for a moment, or took the pointer, would have the window see the pointer leave it: the
// view would close the popover, the pointer would be over the figure again, and so on while it
// rests.
class CoresHoverOnDisplay : public ::testing::Test {
protected:
    // A figure that opens a popover: the view it is drawn in, and where in that view.
    struct Figure {
        HoverPopover* hover = nullptr;
        QWidget* view = nullptr;
        QRect rect;
        QRect global() const { return {view->mapToGlobal(rect.topLeft()), rect.size()}; }
    };

    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs a real X server's pointer, not " << QGuiApplication::platformName().toStdString();
        ::chmod(runtime.path().c_str(), 0700);
        app = std::make_unique<DemoApp>(QString::fromStdString(runtime.path()));
        window = app->shell->window();
        ASSERT_NE(window, nullptr);
        WindowCapture::parkPointer(window);
    }
    void TearDown() override {
        if (window) WindowCapture::parkPointer(window);
    }

    // The window at `size` on `section`, laid out, with its page at its top or scrolled to its end.
    void show(AppSection section, QSize size, bool toEnd) {
        app->model->setSection(section);
        window->resize(size);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->isVisible() && window->size() == size; }, Patience::milliseconds));
        settle();
        if (auto* page = qobject_cast<QScrollArea*>(window->screenWidget()); page && toEnd) {
            page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            settle();
        }
    }

    // Lets the window follow the model and the window manager: until nothing in it has moved for
    // a few turns of the event loop.
    void settle() {
        auto geometries = [this] {
            std::vector<QRect> out;
            for (const QWidget* widget : window->findChildren<QWidget*>())
                if (widget->isVisible()) out.push_back(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
            return out;
        };
        auto before = geometries();
        int still = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QTest::qWait(50);
                auto now = geometries();
                still = now == before ? still + 1 : 0;
                before = std::move(now);
                return still >= 4;
            },
            Patience::milliseconds));
    }

    template <typename Screen>
    Screen* screen() const {
        auto* found = dynamic_cast<Screen*>(window->screenWidget());
        EXPECT_NE(found, nullptr);
        return found;
    }

    // Rests the pointer on `figure` until its popover opens: that popover.
    QPointer<QWidget> rest(const Figure& figure) {
        QCursor::setPos(figure.global().center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return figure.hover->popup() && figure.hover->popup()->isVisible(); },
                                    Patience::milliseconds))
            << "no popover opened";
        return figure.hover->popup();
    }

    // Watches the popover opened on `figure` for `span`, or until `done`: the same popover is up
    // the whole time, beside the figure. False once it was not.
    static bool staysUp(const Figure& figure, const QPointer<QWidget>& popup, std::chrono::milliseconds span,
                        const std::function<bool()>& done = {}) {
        QElapsedTimer watch;
        watch.start();
        while (watch.elapsed() < span.count()) {
            QTest::qWait(10);
            if (!popup || figure.hover->popup() != popup || !popup->isVisible()) {
                ADD_FAILURE() << "the popover went after " << watch.elapsed() << " ms"
                              << (figure.hover->popup() && figure.hover->popup() != popup ? ", another opened" : "");
                return false;
            }
            if (popup->frameGeometry().intersects(figure.global())) {
                ADD_FAILURE() << "the popover covers its figure after " << watch.elapsed() << " ms";
                return false;
            }
            if (done && done()) return true;
        }
        return !done;
    }

    // The open popover lies whole on the screen's `area`. With TARROW_SCREENSHOT_DIR set, the
    // screen with the window and the popover is saved as `name`, to look at.
    void expectOnTheScreen(const QWidget* popup, const QRect& area, const QString& name) const {
        const QRect at = popup->frameGeometry();
        EXPECT_TRUE(area.contains(at)) << "popover at " << at.x() << "," << at.y() << " " << at.width() << "×"
                                       << at.height();
        if (const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
            !folder.isEmpty() && QDir().mkpath(folder))
            window->windowHandle()->screen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    TempDir runtime;
    std::unique_ptr<DemoApp> app;
    MainWindow* window = nullptr;
};

// Where the popover sits against its figure: 4 points above or below it, centred on it.
void expectBeside(const QRect& popup, const QRect& figure) {
    EXPECT_TRUE(popup.top() - (figure.bottom() + 1) == 4 || figure.top() - (popup.bottom() + 1) == 4)
        << "popover " << popup.top() << "–" << popup.bottom() << ", figure " << figure.top() << "–" << figure.bottom();
    EXPECT_LE(std::abs(popup.center().x() - figure.center().x()), 1)
        << "popover centred at " << popup.center().x() << ", figure at " << figure.center().x();
}

TEST_F(CoresHoverOnDisplay, ThePopoverStaysUpWhileThePointerRests) {
    const auto cpuTile = [this] {
        LiveTileView* tile = screen<ActivityView>()->live()->tiles()[1];
        return Figure{tile->hover(), tile, tile->rect()};
    };
    const auto lastSession = [this] {
        SessionTable* table = screen<ActivityView>()->table();
        const QModelIndex last = table->model()->index(table->model()->rowCount() - 1, 0);
        return Figure{table->hover(), table->viewport(), SessionColumns::of(table->visualRect(last))[3]};
    };
    const auto busiestByCPU = [this] {
        QListView* list = screen<SystemView>()->busiest()->list();
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        const QRect row = list->visualRect(last);
        // The figure takes the row's last 110 points.
        return Figure{screen<SystemView>()->busiest()->hover(), list->viewport(),
                      QRect(row.right() + 1 - 110, row.top(), 110, row.height())};
    };
    struct Case {
        const char* what;
        AppSection section;
        QSize size;
        bool toEnd; // the page scrolled to its end, the figure low in the window
        std::function<Figure()> figure;
        const char* picture; // saved with the popover over it, to look at; none: not saved
    };
    for (
        const Case& c : std::vector<Case>{
            {"the CPU tile at 1040×660", AppSection::activity, {1040, 660}, false, cpuTile, "cores-popover-on-display"},
            {"the CPU tile at 1280×700", AppSection::activity, {1280, 700}, false, cpuTile, nullptr},
            {"the session table's last row at 1040×660", AppSection::activity, {1040, 660}, true, lastSession, nullptr},
            {"the session table's last row at 1280×820", AppSection::activity, {1280, 820}, true, lastSession, nullptr},
            {"System's busiest by CPU, last row, 1040×660",
             AppSection::system,
             {1040, 660},
             true,
             busiestByCPU,
             nullptr},
        }) {
        SCOPED_TRACE(c.what);
        show(c.section, c.size, c.toEnd);
        const Figure figure = c.figure();
        ASSERT_TRUE(figure.view);
        ASSERT_TRUE(figure.rect.isValid());
        ASSERT_TRUE(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).contains(figure.global().center()))
            << "the figure is out of sight";
        const QPointer<QWidget> popup = rest(figure);
        ASSERT_TRUE(popup);
        CoresPopover* popover = popup->findChild<CoresPopover*>();
        ASSERT_NE(popover, nullptr);
        // The bars arrive, then a reading follows each second (the demo's come at once).
        EXPECT_TRUE(staysUp(figure, popup, std::chrono::milliseconds(Patience::milliseconds), [&] {
            return popover->showing() == "bars";
        })) << "no bars came";
        if (popup) expectBeside(popup->frameGeometry(), figure.global());
        EXPECT_TRUE(staysUp(figure, popup, 2500ms)) << "after the next readings";
        if (c.picture && popup) {
            if (const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
                !folder.isEmpty() && QDir().mkpath(folder)) {
                const QRect area = window->frameGeometry().united(popup->frameGeometry());
                window->windowHandle()
                    ->screen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .save(folder + "/" + c.picture + ".png");
            }
        }
        WindowCapture::parkPointer(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, Patience::milliseconds))
            << "still open once the pointer left";
    }
}

// The window standing past each edge of the screen, the real pointer resting on its CPU tile:
// the popover opens on that screen, whole, beside the tile, and stays up.
TEST_F(CoresHoverOnDisplay, ThePopoverStaysOnTheScreenOfAWindowStandingPastItsEdge) {
    show(AppSection::activity, {1040, 660}, false);
    for (const PastAnEdge& c : pastEachEdge()) {
        SCOPED_TRACE(c.edge);
        LiveTileView* tile = screen<ActivityView>()->live()->tiles()[1];
        const QRect area = window->windowHandle()->screen()->availableGeometry();
        // The window's inside where the tile lands so, whatever frame the window manager gives it;
        // moved again by what the window manager changed.
        const QPoint wanted = c.windowAt(area, QRect(tile->mapTo(window, QPoint(0, 0)), tile->size()));
        for (int tries = 0; tries < 2 && window->mapToGlobal(QPoint(0, 0)) != wanted; ++tries) {
            window->move(window->pos() + wanted - window->mapToGlobal(QPoint(0, 0)));
            settle();
        }
        const Figure figure{tile->hover(), tile, tile->rect()};
        ASSERT_TRUE(area.contains(figure.global().center()))
            << "the tile is out of sight at " << figure.global().x() << "," << figure.global().y();
        ASSERT_FALSE(area.contains(window->frameGeometry())) << "the window stands past no edge";
        const QPointer<QWidget> popup = rest(figure);
        ASSERT_TRUE(popup);
        EXPECT_TRUE(staysUp(figure, popup, 1500ms));
        if (popup)
            expectOnTheScreen(popup, area, QStringLiteral("cores-popover-past-the-%1-edge").arg(QLatin1String(c.edge)));
        WindowCapture::parkPointer(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, Patience::milliseconds))
            << "still open once the pointer left";
    }
}

// The window past the screen's top edge with a figure just under that edge, and past its bottom
// edge with a figure just above it, the window's part on the screen too short to hold the
// popover above or below the figure: the real pointer rests on the figure, and the popover opens
// once, beside it on the screen, never under the pointer, and stays. One placed over the figure
// would blink: the window sees the pointer leave, closes it, sees the pointer back, opens it
// again.
TEST_F(CoresHoverOnDisplay, ThePopoverOfAWindowPastTheTopOrBottomEdgeOpensOnceAndStays) {
    show(AppSection::activity, {1040, 660}, false);
    auto* page = screen<ActivityView>();
    SessionTable* table = page->table();
    // The figures, the CPU tile's first: the tile can stand near the window's top, a session
    // row's near its end.
    std::vector<std::function<Figure()>> figures{[page] {
        LiveTileView* tile = page->live()->tiles()[1];
        return Figure{tile->hover(), tile, tile->rect()};
    }};
    for (int row = 0; row < table->model()->rowCount(); ++row)
        figures.push_back([table, row] {
            const QModelIndex index = table->model()->index(row, 0);
            return Figure{table->hover(), table->viewport(), SessionColumns::of(table->visualRect(index))[3]};
        });
    // Scrolls the page until a figure stands `wanted` points from the window's top: the first
    // that can.
    const auto figureAt = [&](int wanted) -> std::optional<Figure> {
        QScrollBar* bar = page->verticalScrollBar();
        for (const auto& figure : figures) {
            const int at = figure().view->mapTo(window, figure().rect.topLeft()).y();
            const int value = bar->value() + at - wanted;
            if (value < bar->minimum() || value > bar->maximum()) continue;
            bar->setValue(value);
            settle();
            return figure();
        }
        return std::nullopt;
    };
    struct Case {
        const char* edge;
        bool top;
    };
    for (const Case& c : {Case{"top", true}, Case{"bottom", false}}) {
        SCOPED_TRACE(c.edge);
        const QRect area = window->windowHandle()->screen()->availableGeometry();
        // The popover's height for the figure, from an opening with the window in the screen's middle.
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        settle();
        std::optional<Figure> found = figureAt(c.top ? window->height() - 150 : 150);
        ASSERT_TRUE(found) << "no figure can stand there";
        int height = 0;
        {
            ASSERT_TRUE(area.contains(found->global().center()))
                << "out of sight at " << found->global().x() << "," << found->global().y() << " window "
                << window->geometry().x() << "," << window->geometry().y();
            const QPointer<QWidget> popup = rest(*found);
            ASSERT_TRUE(popup);
            height = popup->height();
            WindowCapture::parkPointer(window);
            ASSERT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, Patience::milliseconds));
        }
        // Half the popover's height on the screen above the figure and half below it, inside the
        // window: the window's part on the screen is taller than the popover, yet holds it
        // neither above nor below the figure.
        // Past the top: the figure near the window's end, the window's top above the screen.
        // Past the bottom: the figure near the window's top, the window's end below the screen.
        const int half = height / 2, figureHeight = found->rect.height();
        found = figureAt(c.top ? window->height() - half - figureHeight : half);
        ASSERT_TRUE(found) << "no figure can stand there";
        const Figure figure = *found;
        const QPoint inWindow = figure.view->mapTo(window, figure.rect.topLeft());
        const QPoint wanted =
            c.top ? QPoint(area.center().x() - inWindow.x(), area.top() + half - inWindow.y())
                  : QPoint(area.center().x() - inWindow.x(), area.bottom() + 1 - half - figureHeight - inWindow.y());
        for (int tries = 0; tries < 2 && window->mapToGlobal(QPoint(0, 0)) != wanted; ++tries) {
            window->move(window->pos() + wanted - window->mapToGlobal(QPoint(0, 0)));
            settle();
        }
        ASSERT_TRUE(area.contains(figure.global().center()))
            << "the figure is out of sight at " << figure.global().x() << "," << figure.global().y();
        ASSERT_FALSE(area.contains(window->frameGeometry())) << "the window stands past no edge";
        const QPointer<QWidget> popup = rest(figure);
        ASSERT_TRUE(popup);
        const QRect seen = QRect(window->mapToGlobal(QPoint(0, 0)), window->size()).intersected(area);
        EXPECT_GE(seen.height(), popup->height()) << "the window's part on the screen is shorter than the popover";
        EXPECT_GT(popup->height() + 4,
                  std::max(figure.global().top() - seen.top(), seen.bottom() - figure.global().bottom()))
            << "the window's part on the screen holds the popover above or below the figure";
        EXPECT_TRUE(staysUp(figure, popup, 3s)) << "it did not stay";
        if (popup) {
            EXPECT_FALSE(popup->frameGeometry().contains(QCursor::pos())) << "under the pointer";
            expectOnTheScreen(popup, area,
                              QStringLiteral("cores-popover-window-past-the-%1-edge").arg(QLatin1String(c.edge)));
        }
        WindowCapture::parkPointer(window);
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup.isNull(); }, Patience::milliseconds))
            << "still open once the pointer left";
    }
}

// The window resized, then moved, under an open popover, the pointer still on its figure: the
// popover moves with the figure.
TEST_F(CoresHoverOnDisplay, AWindowResizedOrMovedUnderItsPopoverPlacesItAgain) {
    show(AppSection::activity, {1040, 660}, false);
    LiveTileView* tile = screen<ActivityView>()->live()->tiles()[1];
    const Figure figure{tile->hover(), tile, tile->rect()};
    const QPointer<QWidget> popup = rest(figure);
    ASSERT_TRUE(popup);
    const QPointer<CoresPopover> popover = popup->findChild<CoresPopover*>();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popover || popover->showing() == "bars"; }, Patience::milliseconds));
    ASSERT_TRUE(popover) << "the popover went";
    const QRect before = popup->frameGeometry();

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    for (const Step& step : std::vector<Step>{
             {"resized", [&] { window->resize(1100, 700); }},
             {"moved", [&] { window->move(window->pos() + QPoint(40, 30)); }},
         }) {
        SCOPED_TRACE(step.what);
        const QRect at = window->geometry();
        step.change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->geometry() != at; }, Patience::milliseconds));
        settle();
        ASSERT_TRUE(tile->rect().contains(tile->mapFromGlobal(QCursor::pos()))) << "the pointer left the tile";
        ASSERT_TRUE(popup && figure.hover->popup() == popup) << "the popover went";
        expectBeside(popup->frameGeometry(), QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()));
    }
    EXPECT_NE(popup->frameGeometry().topLeft(), before.topLeft());
}

} // namespace

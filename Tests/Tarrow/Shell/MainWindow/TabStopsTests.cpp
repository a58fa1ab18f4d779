// The main window with the keyboard alone: on each screen, in the settings sheet on each tab
// and in the setup sheet, every Tab stop shows that it holds the focus. The app runs on the
// demo's picture, so every screen has its rows, tiles and tables; each stop's picture with the
// focus is compared with its picture once Tab has moved on.

#include "Tarrow/Demo/DemoApp.h"
#include "Tarrow/KeyboardFocus.h"

#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "TestSupport/Patience.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

struct Screen {
    const char* name;
    AppSection section;
    std::optional<StorageSection> storage;
};

const Screen screens[] = {
    {"Activity", AppSection::activity, std::nullopt},
    {"System", AppSection::system, std::nullopt},
    {"Sessions", AppSection::sessions, std::nullopt},
    {"Environments", AppSection::environments, std::nullopt},
    {"Usage", AppSection::usage, std::nullopt},
    {"Codex Sessions", AppSection::codexSessions, std::nullopt},
    {"Codex Usage", AppSection::codexUsage, std::nullopt},
    {"Storage overview", AppSection::storage, StorageSection::overview},
    {"Storage projects", AppSection::storage, StorageSection::projects},
    {"Storage files", AppSection::storage, StorageSection::files},
    {"Storage locations", AppSection::storage, StorageSection::storage},
    {"Storage history", AppSection::storage, StorageSection::history},
};

const char* const settingsTabs[] = {"general", "monitoring", "usage", "storage", "about"};

// The stops that show nothing, one a line; empty when all of them show the focus.
std::string silentStops(const std::vector<KeyboardFocus::TabStop>& stops) {
    std::string silent;
    for (const KeyboardFocus::TabStop& stop : stops)
        if (!stop.drawsFocus) silent += "\n  " + stop.name;
    return silent;
}

struct DemoWindow {
    TempDir runtime;
    std::unique_ptr<DemoApp> app;
    MainWindow* window = nullptr;

    DemoWindow() {
        ::chmod(runtime.path().c_str(), 0700);
        app = std::make_unique<DemoApp>(QString::fromStdString(runtime.path()));
        window = app->shell->window();
        window->resize(MainWindow::defaultWindowSize);
        // The pointer off the window, where no row is lit under it.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCursor::setPos(screen.bottomRight());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->storage->isScanning(); }, Patience::milliseconds));
    }
    // Activates `widget`'s window and walks its Tab stops from the first.
    static std::vector<KeyboardFocus::TabStop> walk(QWidget* widget) {
        widget->activateWindow();
        EXPECT_TRUE(waitForKeyboard(widget));
        QTest::qWait(150); // the window follows the model once per turn of the event loop
        return KeyboardFocus::walkTabStops(widget->window());
    }
};

TEST(TabStops, EveryStopOfEachScreenShowsTheFocus) {
    DemoWindow demo;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        if (screen.storage) demo.app->storage->setSection(*screen.storage);
        demo.app->model->setSection(screen.section);
        const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(demo.window);
        EXPECT_GT(stops.size(), 3u);
        EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
    }
}

TEST(TabStops, EveryStopOfTheSettingsShowsTheFocus) {
    DemoWindow demo;
    for (const char* tab : settingsTabs) {
        SCOPED_TRACE(tab);
        demo.app->model->setSettingsTab(tab);
        demo.app->model->setShowSettings(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() != nullptr; }, Patience::milliseconds));
        QDialog* sheet = demo.app->shell->sheets()->dialog();
        const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(sheet);
        EXPECT_GT(stops.size(), 1u);
        EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
        demo.app->model->setShowSettings(false);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() == nullptr; }, Patience::milliseconds));
    }
}

TEST(TabStops, EveryStopOfTheSetupSheetShowsTheFocus) {
    DemoWindow demo;
    demo.app->model->setShowSetup(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() != nullptr; }, Patience::milliseconds));
    QDialog* sheet = demo.app->shell->sheets()->dialog();
    const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(sheet);
    EXPECT_GT(stops.size(), 1u);
    EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
}

// A stop Tab can bring the focus to now.
bool takesTab(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

// The first or the last stop of a page, in the order Tab walks them.
QWidget* endStop(const QScrollArea* area, bool last) {
    QWidget* found = nullptr;
    for (QWidget* widget = area->nextInFocusChain(); widget != area; widget = widget->nextInFocusChain())
        if (area->widget()->isAncestorOf(widget) && takesTab(widget)) {
            found = widget;
            if (!last) break;
        }
    return found;
}

// The stop next to the page outside it: the one Tab leaves just before the page, or the one
// Shift+Tab leaves just after it.
QWidget* stopBeside(const QScrollArea* area, bool before) {
    QWidget* widget = before ? endStop(area, false) : endStop(area, true);
    for (int steps = 0; widget && steps < 10'000; ++steps) {
        widget = before ? widget->previousInFocusChain() : widget->nextInFocusChain();
        if (takesTab(widget) && widget != area && !area->isAncestorOf(widget) && widget->window() == area->window())
            return widget;
    }
    return nullptr;
}

// How much of `widget` the page's view shows: its whole when it is smaller than the view.
bool inView(const QScrollArea* area, const QWidget* widget) {
    const QWidget* view = area->viewport();
    const QRect at(widget->mapTo(view, QPoint(0, 0)), widget->size());
    const QRect seen = at.intersected(view->rect());
    return seen.height() >= std::min(at.height(), view->height()) &&
           seen.width() >= std::min(at.width(), view->width());
}

// Tab from the stop before a page scrolled to its end, and Shift+Tab from the stop after a
// page scrolled to its top: the focus lands on the page's first (last) control, and the page
// scrolls to show it with its ring.
void expectTabIntoThePageShowsTheControl(QScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page does not scroll";
    struct Way {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        bool fromBefore;
        int scrolledTo;
    };
    for (const Way& way :
         {Way{"Tab", Qt::NoModifier, true, bar->maximum()}, Way{"Shift+Tab", Qt::ShiftModifier, false, 0}}) {
        SCOPED_TRACE(way.what);
        QWidget* outside = stopBeside(area, way.fromBefore);
        QWidget* expected = endStop(area, !way.fromBefore);
        ASSERT_NE(outside, nullptr);
        ASSERT_NE(expected, nullptr);
        outside->setFocus(way.fromBefore ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return outside->hasFocus(); }, Patience::milliseconds));
        bar->setValue(way.scrolledTo);
        QApplication::processEvents();
        ASSERT_FALSE(inView(area, expected)) << "the control is in view before the focus comes";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, way.modifiers);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, expected) << KeyboardFocus::nameOf(focused) << " took the focus";
        EXPECT_TRUE(inView(area, focused)) << KeyboardFocus::nameOf(focused) << " is out of view";
        // The ring is drawn where it is seen: the view's picture differs where the control shows.
        const QRect at = QRect(focused->mapTo(area->viewport(), QPoint(0, 0)), focused->size()).adjusted(-4, -4, 4, 4);
        const QImage after = area->viewport()->grab().toImage();
        outside->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        const QImage unfocused = area->viewport()->grab().toImage();
        EXPECT_TRUE(KeyboardFocus::differ(after.copy(at), unfocused.copy(at))) << "no ring seen";
    }
}

// The first scrolling page inside `widget` that shows and has something to scroll.
QScrollArea* scrollingPageIn(QWidget* widget) {
    if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->verticalScrollBar()->maximum() > 0) return area;
    for (QScrollArea* area : widget->findChildren<QScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0) return area;
    return nullptr;
}

// The stops of the page in `area` in the order Tab takes them, one a line with where each lies,
// from the first that lies wholly above the one before it; empty when none does.
std::string stopsOutOfReadingOrder(const QScrollArea* area) {
    const QWidget* page = area->widget();
    std::vector<QWidget*> stops;
    for (QWidget* widget = area->nextInFocusChain(); widget != area; widget = widget->nextInFocusChain())
        if (page->isAncestorOf(widget) && takesTab(widget)) stops.push_back(widget);
    const auto placeOf = [page](const QWidget* widget) {
        return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
    };
    for (size_t i = 1; i < stops.size(); ++i)
        if (placeOf(stops[i]).bottom() < placeOf(stops[i - 1]).top()) {
            std::string out;
            for (size_t j = i - 1; j < stops.size() && j < i + 4; ++j)
                out += "\n  " + KeyboardFocus::nameOf(stops[j]) + " at " + std::to_string(placeOf(stops[j]).y());
            return out;
        }
    return {};
}

// Tab goes down each page as it reads: a banner and count tiles, made as the readings come,
// come before the table under them, not after it.
TEST(TabStops, EachPageIsWalkedInReadingOrder) {
    DemoWindow demo;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        if (screen.storage) demo.app->storage->setSection(*screen.storage);
        demo.app->model->setSection(screen.section);
        QTest::qWait(150); // the window follows the model once per turn of the event loop
        QList<QScrollArea*> pages = demo.window->screenWidget()->findChildren<QScrollArea*>();
        if (auto* area = qobject_cast<QScrollArea*>(demo.window->screenWidget())) pages.prepend(area);
        for (QScrollArea* area : pages) {
            if (!area->isVisible() || !area->widget()) continue;
            EXPECT_EQ(stopsOutOfReadingOrder(area), "");
        }
    }
}

TEST(TabStops, TabAndShiftTabIntoAScrolledPageRingAControlInView) {
    DemoWindow demo;
    demo.window->resize(MainWindow::minimumWindowSize);
    for (const Screen& screen : {screens[0], screens[3]}) {
        SCOPED_TRACE(screen.name);
        demo.app->model->setSection(screen.section);
        demo.window->activateWindow();
        ASSERT_TRUE(waitForKeyboard(demo.window));
        QTest::qWait(150);
        QScrollArea* area = scrollingPageIn(demo.window->screenWidget());
        ASSERT_NE(area, nullptr);
        expectTabIntoThePageShowsTheControl(area);
    }
    for (const char* tab : {"general", "monitoring"}) {
        SCOPED_TRACE(tab);
        demo.app->model->setSettingsTab(tab);
        demo.app->model->setShowSettings(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() != nullptr; }, Patience::milliseconds));
        QDialog* sheet = demo.app->shell->sheets()->dialog();
        sheet->activateWindow();
        ASSERT_TRUE(waitForKeyboard(sheet));
        QTest::qWait(150);
        QScrollArea* area = scrollingPageIn(sheet);
        ASSERT_NE(area, nullptr);
        expectTabIntoThePageShowsTheControl(area);
        demo.app->model->setShowSettings(false);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() == nullptr; }, Patience::milliseconds));
    }
}

} // namespace

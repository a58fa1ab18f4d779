// The main window on the offscreen platform: its size and placement, the sidebar and the
// routing, the toast, the sheets one at a time and the confirmations.

#include "Kit/Theme.h"
#include "Kit/Widgets/MessageWidth.h"
#include "Kit/Widgets/Toast.h"
#include "Shell/MainWindow/CodexPromptView.h"
#include "Shell/MainWindow/Confirmations.h"
#include "Shell/MainWindow/DetailToolbar.h"
#include "Shell/MainWindow/LiveIndicator.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/ScreenRegistry.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Shell/Desktop/WindowPlacement.h"

#include "TestSupport/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>

namespace {

using Navigation::Screen;

// A frame store in memory.
struct Kept {
    std::optional<std::string> text;
    int saves = 0;
    WindowPlacement::Store store() {
        // Both lambdas hold a pointer to this Kept, so it must stay where it is and outlive each
        // WindowPlacement given its store. The tests declare it before the placement, which is
        // therefore destroyed first.
        return {[this] { return text; },
                [this](const std::string& value) {
                    text = value;
                    ++saves;
                }};
    }
};

// Where a window with nothing usable kept opens on the screens of this run: the default
// placement, never smaller than the window's minimum size.
QRect defaultPlacement() {
    // The sizes are written out rather than taken from MainWindow, so a change to the window's
    // constants shows up as a failing test. The screens come from the running platform, because
    // the size of the test screen is not fixed here.
    const WindowFit::Rect frame = WindowFit::frame(std::nullopt, WindowPlacement::screenAreas(),
                                                   WindowPlacement::mainScreenArea(), {1280, 820}, {1040, 660});
    // WindowFit shrinks the default to an area smaller than it, but a widget never goes below its
    // minimum size, hence the two std::max calls. On an area 800 wide the frame is 800 wide and
    // the window still 1040.
    return QRect(static_cast<int>(frame.x), static_cast<int>(frame.y), std::max(1040, static_cast<int>(frame.width)),
                 std::max(660, static_cast<int>(frame.height)));
}

TEST(MainWindow, OpensAtItsDefaultSizeCentredWhenNothingIsKept) {
    ScreenRegistry screens;
    MainWindow window(screens);
    Kept kept;
    WindowPlacement placement(kept.store(), MainWindow::defaultWindowSize);
    // Attaching places the window at once: the checks below read its position and size without it
    // ever being shown.
    placement.attach(&window);
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Tarrow?");
    EXPECT_EQ(window.minimumSize(), QSize(1040, 660));
    EXPECT_EQ(QRect(window.pos(), window.size()), defaultPlacement());
    // The sidebar starts at its ideal width, within its limits.
    EXPECT_EQ(window.sidebar()->minimumWidth(), 220);
    EXPECT_EQ(window.sidebar()->maximumWidth(), 290);
}

TEST(MainWindow, RestoresAKeptFrameAndKeepsEveryChange) {
    ScreenRegistry screens;
    Kept kept;
    // The form is the one WindowFit::toText writes: origin first, then size. 1100 × 700 lies above
    // the window's minimum of 1040 × 660, so the restored size is not raised by that limit.
    kept.text = "{{40, 30}, {1100, 700}}";
    {
        // The inner scope destroys the first placement and window before the second pair is made,
        // so only the kept text links the two runs.
        MainWindow window(screens);
        WindowPlacement placement(kept.store(), MainWindow::defaultWindowSize);
        placement.attach(&window);
        EXPECT_EQ(window.pos(), QPoint(40, 30));
        EXPECT_EQ(window.size(), QSize(1100, 700));
        // Nothing is kept while the window is not visible.
        window.resize(1200, 700);
        EXPECT_EQ(kept.saves, 0);
        window.show();
        // Frames are kept from here on, since the window is now visible. The resize to 1200 above
        // must leave no trace: the next text holds 1150, and its origin is still the restored one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(1150, 720);
        // The resize and move events, and whatever the placement does in answer to them, get a
        // turn of the event loop before the kept text is read.
        QApplication::processEvents();
        EXPECT_EQ(kept.text, "{{40, 30}, {1150, 720}}");
        window.move(60, 50);
        QApplication::processEvents();
        EXPECT_EQ(kept.text, "{{60, 50}, {1150, 720}}");
        window.close();
    }
    // Reopening restores what was kept last.
    MainWindow again(screens);
    WindowPlacement placement(kept.store(), MainWindow::defaultWindowSize);
    placement.attach(&again);
    // 60, 50 and 1150 × 720 are the values after the last move, not the 40, 30 and 1100 × 700 the
    // test began with, so this fails if closing the window or destroying the placement overwrites
    // the text.
    EXPECT_EQ(again.pos(), QPoint(60, 50));
    EXPECT_EQ(again.size(), QSize(1150, 720));
}

TEST(MainWindow, RefusesAFrameOnNoScreenOrFarTooSmall) {
    ScreenRegistry screens;
    // The three texts fail for different reasons. The first lies on no screen. The second is 500
    // wide, under half the minimum width (1040 / 2 = 520), though its height would do. The third
    // is an empty rectangle, which WindowFit::fromText reads as no frame at all.
    for (const char* text : {"{{90000, 90000}, {1100, 700}}", "{{40, 30}, {500, 700}}", "{{40, 30}, {0, 0}}"}) {
        Kept kept;
        kept.text = text;
        MainWindow window(screens);
        WindowPlacement placement(kept.store(), MainWindow::defaultWindowSize);
        placement.attach(&window);
        // The text names the failing case, as all three expect the same placement.
        EXPECT_EQ(QRect(window.pos(), window.size()), defaultPlacement()) << text;
    }
}

TEST(MainWindow, RoutesScreensAndKeepsTheShownOne) {
    ScreenRegistry screens;
    int made = 0;
    // The factory counts its calls, which tells a page that was kept from one that was made again
    // with the same object name. It captures `made` by reference, so the counter is declared
    // before the window.
    screens.add(Screen::activity, [&] {
        ++made;
        auto* page = new QLabel("activity page");
        page->setObjectName("activityPage");
        return page;
    });
    // A second route is needed to leave the first one; without it the return to the activity page
    // below could not be tested.
    screens.add(Screen::claudeUsage, [] {
        auto* page = new QLabel("usage page");
        page->setObjectName("usagePage");
        return page;
    });
    MainWindow window(screens);
    window.showScreen(Screen::activity);
    EXPECT_EQ(window.screenWidget()->objectName(), "activityPage");
    window.showScreen(Screen::activity);
    EXPECT_EQ(made, 1); // the same route keeps its screen

    window.showScreen(Screen::claudeUsage);
    EXPECT_EQ(window.screenWidget()->objectName(), "usagePage");
    // Coming back starts the screen afresh.
    window.showScreen(Screen::activity);
    EXPECT_EQ(made, 2);
}

TEST(MainWindow, MenusCarryTheirShortcutsAndFollowTheSettings) {
    ScreenRegistry screens;
    MainWindow window(screens);
    window.applyMenus(MenuViewModel::build({false, false}));
    EXPECT_EQ(window.action(MenuCommand::Id::pause)->text(), "Pause Live Updates");
    // Both flags flip at once, so the same actions must take new texts in place: the pause action
    // is looked up again by its id and now offers to resume.
    window.applyMenus(MenuViewModel::build({true, true}));
    EXPECT_EQ(window.action(MenuCommand::Id::pause)->text(), "Resume Live Updates");
    EXPECT_EQ(window.action(MenuCommand::Id::sidePanel)->text(), "Hide Side Panel");
    EXPECT_EQ(window.action(MenuCommand::Id::refresh)->shortcut(), QKeySequence("Ctrl+R"));

    QSignalSpy commands(&window, &MainWindow::command);
    // trigger() runs the action as a click on the menu would, without depending on the window
    // having the focus that a key press needs.
    window.action(MenuCommand::Id::refresh)->trigger();
    ASSERT_EQ(commands.size(), 1);
    // The signal's argument is stored as a QVariant, so the id has to be read back with value()
    // before it can be compared.
    EXPECT_EQ(commands[0][0].value<MenuCommand::Id>(), MenuCommand::Id::refresh);
}

TEST(MainWindow, ToolbarShowsTheStateAndReportsClicks) {
    ScreenRegistry screens;
    MainWindow window(screens);
    DetailToolbar* toolbar = window.toolbar();
    // Paused together with a count of 2: the pause wins, and the indicator reads "Paused" whatever
    // number is passed with it.
    toolbar->apply(LiveIndicatorViewModel::build(true, 2), ToolbarButtonViewModel::pause(true),
                   ToolbarButtonViewModel::refresh(true));
    EXPECT_EQ(toolbar->liveIndicator()->text(), "Paused");
    EXPECT_EQ(toolbar->pauseButton()->text(), "Resume");
    EXPECT_TRUE(toolbar->refreshButton()->text().isEmpty());
    EXPECT_TRUE(toolbar->refreshButton()->isEnabled()); // still pressable while storage is rescanned

    QSignalSpy refresh(toolbar, &DetailToolbar::refreshClicked);
    QSignalSpy pause(toolbar, &DetailToolbar::pauseClicked);
    // Each spy is expected to hold exactly one entry, so a click wired to the wrong signal, or
    // reported twice, fails.
    toolbar->refreshButton()->click();
    toolbar->pauseButton()->click();
    EXPECT_EQ(refresh.size(), 1);
    EXPECT_EQ(pause.size(), 1);
}

// Every refresh applies the toolbar: its symbols are drawn again only when one changed, and
// the refresh symbol comes back after the spinner.
TEST(MainWindow, ToolbarDrawsItsSymbolsAgainOnlyWhenTheyChanged) {
    ScreenRegistry screens;
    MainWindow window(screens);
    DetailToolbar* toolbar = window.toolbar();
    auto apply = [&](bool paused, bool scanning) {
        toolbar->apply(LiveIndicatorViewModel::build(paused, 2), ToolbarButtonViewModel::pause(paused),
                       ToolbarButtonViewModel::refresh(scanning));
    };
    apply(false, false);
    // QIcon::cacheKey() changes when an icon is replaced by a newly drawn one, even if both look
    // alike. An equal key therefore shows that the button kept its icon, which comparing pictures
    // could not.
    const qint64 pauseIcon = toolbar->pauseButton()->icon().cacheKey();
    const qint64 refreshIcon = toolbar->refreshButton()->icon().cacheKey();
    // The same state a second time is the ordinary refresh: nothing changed, so both keys must
    // stay as they were.
    apply(false, false);
    EXPECT_EQ(toolbar->pauseButton()->icon().cacheKey(), pauseIcon);
    EXPECT_EQ(toolbar->refreshButton()->icon().cacheKey(), refreshIcon);

    // Both states change together: the pause button gets another symbol, while the refresh button
    // gives up its icon altogether.
    apply(true, true);
    EXPECT_NE(toolbar->pauseButton()->icon().cacheKey(), pauseIcon);
    EXPECT_TRUE(toolbar->refreshButton()->icon().isNull()); // the spinner in its place
    apply(false, false);
    EXPECT_FALSE(toolbar->refreshButton()->icon().isNull());
}

TEST(MainWindow, ClosingTheWindowEndsTheAppWithNoTray) {
    ScreenRegistry screens;
    // The window is on the heap because WA_DeleteOnClose makes Qt delete it after closing; on the
    // stack it would be destroyed twice. The pointer must not be used once exec() has run.
    auto* window = new MainWindow(screens);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy closed(window, &MainWindow::closed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // A timer of zero fires on the first turn of the loop, so the close happens inside exec() and
    // can end it. Closing beforehand would leave exec() waiting for a window that is already gone.
    QTimer::singleShot(0, window, &QWidget::close);
    QTimer::singleShot(5000, qApp, [] { QApplication::exit(1); }); // still running: a failure
    // Qt leaves the loop with 0 when the last visible window closes, while the time limit leaves
    // it with 1, so the exit code tells the two endings apart.
    EXPECT_EQ(QApplication::exec(), 0);
    // The spy keeps its record after the window is deleted, so it can still be read here.
    EXPECT_EQ(closed.size(), 1);
}

TEST(Sidebar, ShowsRowsBadgesAndTheModelsSelection) {
    Sidebar sidebar;
    NavigationViewModel::Inputs in;
    in.claudeSessions = 2;
    sidebar.apply(NavigationViewModel::build(in));
    // The keys come in display order, the Storage header among them with a leading "#". No Codex
    // row is listed, since the inputs leave codexEnabled at its default.
    EXPECT_EQ(sidebar.rowKeys(), QStringList({"app:activity", "app:system", "app:sessions", "app:environments",
                                              "app:usage", "#Storage", "storage:overview", "storage:projects",
                                              "storage:files", "storage:storage", "storage:history"}));
    EXPECT_EQ(sidebar.selectedKey(), "app:activity");
    EXPECT_EQ(sidebar.badge("app:sessions"), 2);

    // A click reports the row; the selection moves only with the models.
    QSignalSpy chosen(&sidebar, &Sidebar::chosen);
    sidebar.choose("storage:files");
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].value<NavItem>(), NavItem::of(StorageSection::files));
    // The test now plays the models' part: it moves the section itself and applies the result.
    // Only then may the selection follow the click.
    in.section = AppSection::storage;
    in.storageSection = StorageSection::files;
    in.codexEnabled = true;
    in.codexSessions = 4;
    sidebar.apply(NavigationViewModel::build(in));
    EXPECT_EQ(sidebar.selectedKey(), "storage:files");
    EXPECT_EQ(sidebar.badge("app:codexSessions"), 4);
    EXPECT_EQ(chosen.size(), 1); // applying the models' selection reports nothing
    // Headers are not rows to pick.
    sidebar.choose("#Codex");
    // Still the one entry from the click on the files row: the header's key was passed to choose()
    // and reported nothing.
    EXPECT_EQ(chosen.size(), 1);
}

// Switching the appearance while the window is up repaints the Settings row in the new colours:
// its words and symbol stay readable on the sidebar in dark as in light.
TEST(Sidebar, TheSettingsRowFollowsAnAppearanceChange) {
    // The palette belongs to the whole application, so the old one is kept here and put back at
    // the end; otherwise the tests that run later would start in dark.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Theme::palette(Appearance::light));
    Sidebar sidebar;
    sidebar.resize(240, 660);
    sidebar.show();
    QApplication::setPalette(Theme::palette(Appearance::dark));
    QApplication::processEvents();
    auto* settings = sidebar.findChild<QAbstractButton*>(QStringLiteral("settingsRow"));
    ASSERT_NE(settings, nullptr);
    // The row's words as the window shows them, over the sidebar's own background (the symbol
    // before them is left out: it is drawn apart from the words).
    const QRect words = settings->geometry().adjusted(settings->iconSize().width() + 12, 0, 0, 0);
    // The sidebar is grabbed rather than the button, so the picture includes the background that
    // the button itself may not paint.
    const QImage row = sidebar.grab(words).toImage();
    int lightest = 0;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) lightest = std::max(lightest, qGray(row.pixel(x, y)));
    // qGray runs from 0 (black) to 255 (white). The words are thin and smoothed at the edges, so
    // the lightest pixel is judged, not an average: words left in the light theme's dark colour
    // would have none above 160 on a dark ground.
    EXPECT_GT(lightest, 160) << "the Settings row is drawn dark on the dark sidebar";
    QApplication::setPalette(before);
}

// The pixels of `image` inside `area` drawn in about `color`.
int pixelsNear(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    // The area is cut to the image, since pixels outside it cannot be read. QRect's bottom() and
    // right() are the last row and column inside the rectangle, hence <= and the - 1 on the
    // image's own size.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up. With (200, 100, 50) sought, (210, 110,
            // 60) differs by 30 and counts, while (215, 115, 65) differs by 45 and does not. The
            // margin lets in slightly blended pixels.
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
                    std::abs(pixel.blue() - color.blue()) <
                40)
                ++count;
        }
    return count;
}

// A notice tells of something gone wrong or a file set aside: it carries the warning mark, not
// the check mark of a result, and rests over the detail column, whose screen keeps clear of it,
// so that the sidebar's cards and Settings row, and the screen's last row, stay in reach while
// it is up. A result keeps its check mark and its place over both columns.
TEST(MainWindow, ANoticeCarriesAWarningMarkAndCoversNeitherTheSidebarNorTheScreen) {
    ScreenRegistry screens;
    screens.add(Screen::activity, [] { return new QLabel("activity page"); });
    MainWindow window(screens);
    // At the smallest size the toast has the least room, so an overlap with the sidebar or the
    // screen would show here first.
    window.resize(MainWindow::minimumWindowSize);
    window.showScreen(Screen::activity);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char* text;
        bool notice;
    };
    // The notice comes first, so the result after it also shows that the same toast drops the
    // warning mark again.
    for (const Case& c : {
             Case{"Couldn’t put your status line back: the settings file can’t be written.", true},
             Case{"Stopped 2 processes.", false},
         }) {
        SCOPED_TRACE(c.text);
        window.showToast(QString::fromUtf8(c.text), c.notice);
        // The toast moves and fades while it arrives, so colours and position are read only once
        // motion() is null.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.toast()->motion(); }, 5000));
        QApplication::processEvents();
        Toast* toast = window.toast();
        const QImage picture = toast->grab().toImage();
        const Appearance appearance = Theme::appearanceOf(toast->palette());
        // The mark stands first, before the text.
        const QRect mark(0, 0, 40 * static_cast<int>(picture.devicePixelRatio()), picture.height());
        // Both marks are counted in each case, in the colours of the toast's own appearance. The
        // right one must be there and the other nearly absent; fewer than 3 pixels are let through
        // for stray blends.
        const int warning = pixelsNear(picture, mark, Theme::color(Theme::Token::amber, appearance));
        const int check = pixelsNear(picture, mark, Theme::color(Theme::Token::accent, appearance));
        if (c.notice) {
            EXPECT_GT(warning, 20) << "no warning mark";
            EXPECT_LT(check, 3) << "a check mark";
        } else {
            EXPECT_GT(check, 8) << "no check mark";
            EXPECT_LT(warning, 3) << "a warning mark";
        }
        const QWidget* central = window.centralWidget();
        // The sidebar and the screen may sit deeper than the toast, so their places are mapped to
        // the central widget before they are compared with the toast's geometry.
        const auto placeOf = [central](const QWidget* widget) {
            return QRect(widget->mapTo(central, QPoint(0, 0)), widget->size());
        };
        const QRect at = toast->geometry();
        // bottom() is the last row inside the toast. With a central widget 700 high it is 683,
        // which leaves rows 684 to 699, 16 in all, free below.
        EXPECT_EQ(at.bottom(), central->height() - 1 - 16) << "resting 16 points over the window's bottom";
        if (c.notice) {
            EXPECT_FALSE(at.intersects(placeOf(window.sidebar()))) << "over the sidebar";
            EXPECT_FALSE(at.intersects(placeOf(window.screenWidget()))) << "over the screen";
            // The window with the notice up, to look at.
            if (const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
                !folder.isEmpty() && QDir().mkpath(folder))
                window.grab().save(folder + QStringLiteral("/main-window-notice.png"));
        }
        // The toast is taken down within each round, so the next case begins with an empty window
        // and a fresh arrival.
        window.showToast(std::nullopt, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return toast->isHidden(); }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(placeOf(window.screenWidget()).bottom(), central->height() - 1) << "the screen takes its room back";
    }
}

TEST(Toast, ShowsTextAndAsksToBeDismissedWhenItsTimeEnds) {
    Toast toast;
    QSignalSpy dismissed(&toast, &Toast::dismissed);
    toast.showText("Stopped 2 processes");
    EXPECT_EQ(toast.text(), "Stopped 2 processes");
    // expire() stands for the end of the toast's time, so the test need not wait for it.
    toast.expire();
    EXPECT_EQ(dismissed.size(), 1);
    // An empty text hides this toast at once, as it has neither a host nor a resting place to
    // leave from. With both, it moves out first, as a later test shows.
    toast.showText(QString());
    EXPECT_TRUE(toast.text().isEmpty());
    EXPECT_TRUE(toast.isHidden());
}

TEST(Confirmation, ALongMessageWrapsAtAReadableWidthAShortOneKeepsItsOwn) {
    QWidget window;
    window.resize(1280, 820);
    window.show();
    const QString message =
        "This frees 1.2 GB. The data in it is deleted for good: it can’t be undone.\n\nThe stopped container "
        "still holding it will be removed too: app-postgres-1.";
    Confirmation remove(ConfirmationViewModel::stop("Delete the volume “pgdata”?", message, "Delete"), &window);
    remove.open();
    QApplication::processEvents();
    // This is the object name QMessageBox gives its own label for the informative text. It is
    // internal to Qt, so the assertion below stops the test if the label cannot be found.
    auto* text = remove.findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(text, nullptr);
    // Multiplying before dividing keeps the whole-number sum right: 9 / 10 on its own would be 0.
    // A tenth is allowed for the box's own layout.
    EXPECT_GE(text->width(), MessageWidth::measure * 9 / 10);
    // At that width the message takes a few lines, not one for every few words.
    EXPECT_LE(text->height(), 7 * text->fontMetrics().lineSpacing());

    Confirmation stop(ConfirmationViewModel::stop("Stop 2 processes?", "Memory contents are lost.", "Stop"), &window);
    stop.open();
    QApplication::processEvents();
    auto* shortText = stop.findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(shortText, nullptr);
    // The short message must not be stretched to the reading width, so its label may not carry
    // that minimum.
    EXPECT_LT(shortText->minimumWidth(), MessageWidth::measure);
    EXPECT_LE(shortText->height(), 2 * shortText->fontMetrics().lineSpacing());
}

TEST(Toast, ComesInFromBelowWithASpringAndLeavesTheSameWay) {
    QWidget host;
    host.resize(600, 400);
    host.show();
    Toast toast(&host);
    // The resting place ends at 340 + 44 = 384, 16 points above the host's bottom at 400. A start
    // 60 lower puts the toast's top at 400, just out of view.
    const QRect resting(100, 340, 400, 44);
    toast.showText("Moved 4 items to the Trash.");
    toast.setResting(resting, 60);
    ASSERT_NE(toast.motion(), nullptr);
    EXPECT_GT(toast.y(), resting.y() + 50) << "it starts at the bottom edge";
    double highest = 0;
    // The animation exists only once a resting place is set, so the connection comes after
    // setResting(). The highest value is recorded because the overshoot is over by the time the
    // motion ends.
    QObject::connect(toast.motion(), &QVariantAnimation::valueChanged, &toast,
                     [&](const QVariant& value) { highest = std::max(highest, value.toDouble()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast.motion(); }, 5000));
    // 1.0 stands for the resting place, so a value above it is the overshoot; the next check keeps
    // it below a tenth of the way.
    EXPECT_GT(highest, 1.0) << "a spring overshoots a little before it settles";
    EXPECT_LT(highest, 1.1);
    EXPECT_EQ(toast.geometry(), resting);
    EXPECT_EQ(toast.arrival(), 1.0);

    // A new text on show moves nothing.
    toast.showText("Stopped 2 processes.");
    EXPECT_EQ(toast.motion(), nullptr);
    EXPECT_EQ(toast.text(), "Stopped 2 processes.");

    toast.showText(QString());
    EXPECT_TRUE(toast.text().isEmpty());
    ASSERT_NE(toast.motion(), nullptr) << "it leaves, fading, rather than vanishing";
    // The text is cleared at once but the widget stays visible until its way out is done, so an
    // empty text() does not mean a hidden toast.
    EXPECT_FALSE(toast.isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return toast.isHidden(); }, 5000));
    EXPECT_GT(toast.y(), resting.y() + 50);

    // Shown again, it comes in again (placed by its host, as every time it shows).
    toast.showText("Put back 3 items.");
    toast.setResting(resting, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toast.motion(); }, 5000));
    EXPECT_EQ(toast.geometry(), resting);
}

// A notice that names where a file is kept, longer than the window is wide, wraps onto more
// lines rather than losing the path's end; a short result keeps its one line.
TEST(Toast, ALongTextWrapsWithinTheRoomItIsGiven) {
    QWidget host;
    host.resize(700, 400);
    host.show();
    Toast toast(&host);
    // Does what a host does: sets the text, asks for a size within 600 points and places the toast
    // at the bottom, with no distance to travel. The layout is then activated by hand, so that the
    // label has its final size without a turn of the event loop.
    const auto shown = [&](const QString& text) {
        toast.showText(text, Toast::Kind::notice);
        const QSize size = toast.sizeWithin(600);
        toast.setResting(QRect(QPoint(50, 400 - size.height()), size), 0);
        toast.layout()->activate();
        QLabel* label = nullptr;
        // The label is found by its text, so other labels in the toast do not matter; null comes
        // back if none shows the whole text.
        for (QLabel* each : toast.findChildren<QLabel*>())
            if (each->text() == text) label = each;
        return std::pair{size, label};
    };
    const QString longText = QStringLiteral(
        "Tarrow’s own edit of Claude Code’s settings was cut short; the older copy it had set aside is kept in "
        "/home/someone/.claude/settings.json.tarrow-48213.kept.json.");
    const auto [longSize, longLabel] = shown(longText);
    EXPECT_LE(longSize.width(), 600);
    ASSERT_NE(longLabel, nullptr);
    const int lines = longLabel->fontMetrics().lineSpacing();
    EXPECT_GE(longLabel->height(), 2 * lines) << "on two lines or more";
    // heightForWidth() gives the height the wrapped text needs at the width the label really got;
    // anything less would cut off the last line.
    EXPECT_GE(longLabel->height(), longLabel->heightForWidth(longLabel->width())) << "every line of it";
    const QString path = QStringLiteral("/home/someone/.claude/settings.json.tarrow-48213.kept.json.");
    EXPECT_LE(longLabel->fontMetrics().horizontalAdvance(path), longLabel->width()) << "the path on a line of its own";

    // The same toast is used again, so the long text's checks must come before this call, which
    // may resize or refill the label they look at.
    const auto [shortSize, shortLabel] = shown(QStringLiteral("Stopped 2 processes."));
    ASSERT_NE(shortLabel, nullptr);
    EXPECT_LT(shortLabel->height(), 2 * lines);
    EXPECT_LT(shortSize.width(), 600);
}

TEST(SheetPresenter, OneSheetAtATime) {
    QWidget window;
    window.show();
    SheetPresenter presenter(&window);
    // All three sheets are registered alike; only the setup sheet has a title of its own, enough
    // to tell that the right factory ran.
    for (Sheet sheet : {Sheet::setup, Sheet::settings, Sheet::cleanup})
        presenter.add(sheet, [sheet](QWidget* parent) {
            auto* dialog = new QDialog(parent);
            dialog->setWindowTitle(sheet == Sheet::setup ? "Set up monitoring" : "other");
            return dialog;
        });
    QSignalSpy closed(&presenter, &SheetPresenter::closed);
    presenter.present(Sheet::setup);
    ASSERT_EQ(presenter.shown(), Sheet::setup);
    QDialog* first = presenter.dialog();
    EXPECT_EQ(first->windowTitle(), "Set up monitoring");
    presenter.present(Sheet::setup);
    // Asking again for the sheet that is up keeps its dialog, so repeated updates from the models
    // do not throw away what the user is doing in it.
    EXPECT_EQ(presenter.dialog(), first);

    // The user closes it: reported once.
    first->reject();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].value<Sheet>(), Sheet::setup);
    EXPECT_EQ(presenter.shown(), std::nullopt);

    // The models withdraw a sheet: taken down without a report.
    presenter.present(Sheet::settings);
    presenter.present(std::nullopt);
    EXPECT_EQ(presenter.shown(), std::nullopt);
    // Still the one report from the user's own closing. A report here would tell the models of a
    // change they had made themselves.
    EXPECT_EQ(closed.size(), 1);

    // A new request of the same sheet is a new dialog.
    presenter.present(Sheet::cleanup, "a");
    QDialog* a = presenter.dialog();
    // Here the sheet is the same and only the second argument differs, which is enough to replace
    // the dialog, unlike the repeated request for the setup sheet above.
    presenter.present(Sheet::cleanup, "b");
    EXPECT_NE(presenter.dialog(), a);
}

TEST(CodexPromptView, ReturnTurnsOnEscapeDeclines) {
    const CodexPromptViewModel vm = CodexPromptViewModel::build("/home/ann/.codex", "/home/ann");
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        // The answers are collected in a list rather than one flag, so a key that answers twice,
        // or not at all, is caught by the size check.
        std::vector<bool> chose;
        CodexPromptView prompt(vm, {.choose = [&chose](bool turnOn) { chose.push_back(turnOn); }});
        prompt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
        QTest::keyClick(&prompt, key);
        ASSERT_EQ(chose.size(), 1);
        EXPECT_EQ(chose[0], expected);
        EXPECT_EQ(prompt.width(), 560);
    }
}

TEST(Confirmation, ConfirmFirstCancelSecondEscapeCancels) {
    QWidget window;
    Confirmation stop(ConfirmationViewModel::stop("Stop 2 processes?", "Memory contents are lost.", "Stop"), &window);
    QSignalSpy answered(&stop, &Confirmation::answered);
    EXPECT_EQ(stop.text(), "Stop 2 processes?");
    EXPECT_EQ(stop.confirmButton()->text(), "Stop");
    // The destructive role marks an answer that loses something; the container hook further down,
    // which adds something, has the accept role instead.
    EXPECT_EQ(stop.buttonRole(stop.confirmButton()), QMessageBox::DestructiveRole);
    // open() shows the box and returns at once, whereas exec() would block here and the key press
    // below would never be sent.
    stop.open();
    QTest::keyClick(&stop, Qt::Key_Escape);
    ASSERT_EQ(answered.size(), 1);
    EXPECT_FALSE(answered[0][0].toBool());

    Confirmation add(ConfirmationViewModel::containerHook("api", "/srv/api", "/home/me", false, "preview"), &window);
    QSignalSpy added(&add, &Confirmation::answered);
    EXPECT_EQ(add.buttonRole(add.confirmButton()), QMessageBox::AcceptRole);
    add.open();
    add.confirmButton()->click();
    ASSERT_EQ(added.size(), 1);
    EXPECT_TRUE(added[0][0].toBool());
}

// The window with made-up figures in light and dark, saved to TARROW_GALLERY_DIR when it is
// set, to look at.
TEST(MainWindowGallery, SavesTheWindowInLightAndDark) {
    TempDir scratch;
    // Without the variable the pictures go to the temporary folder, so drawing and saving are
    // still tested on every run.
    const QString folder = qEnvironmentVariableIsSet("TARROW_GALLERY_DIR") ? qEnvironmentVariable("TARROW_GALLERY_DIR")
                                                                           : QString::fromStdString(scratch.path());
    QDir().mkpath(folder);
    // The LL suffix makes the product 64 bits wide: 32 GB is 34,359,738,368, far beyond a 32-bit
    // int.
    constexpr int64_t GB = 1024LL * 1024 * 1024;
    MainWindowViewModel::Inputs state;
    state.navigation.claudeSessions = 4;
    state.navigation.startedResources = 6;
    state.navigation.codexSessions = 2;
    state.navigation.scannedFiles = 1834;
    state.hookInstalled = true;
    state.memory = {32 * GB, 3 * GB, 4 * GB, 2 * GB, 9 * GB};
    state.appMessage = Sheets::ToastMessage{QStringLiteral("Stopped 2 processes.")};
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        for (bool codex : {false, true}) {
            state.navigation.codexEnabled = codex;
            state.navigation.section = codex ? AppSection::codexSessions : AppSection::activity;
            // The window's own parts; the screens are pictured by their own tests.
            ScreenRegistry screens;
            // Only the two screens that the loop selects are registered, each as an empty widget.
            for (Screen screen : {Screen::activity, Screen::codexSessions})
                screens.add(screen, [] { return new QWidget; });
            MainWindow window(screens);
            // The palette is set on this window alone, not on the application, so there is nothing
            // to put back afterwards.
            window.setPalette(Theme::palette(appearance));
            window.apply(MainWindowViewModel::build(state));
            window.resize(MainWindow::defaultWindowSize);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            ASSERT_FALSE(image.isNull());
            // Two appearances with and without Codex give four files, from main-window-light.png
            // to main-window-dark-codex.png, so no picture overwrites another.
            const QString name = QStringLiteral("main-window-%1%2.png")
                                     .arg(appearance == Appearance::light ? "light" : "dark", codex ? "-codex" : "");
            EXPECT_TRUE(image.save(folder + "/" + name));
        }
    }
}

} // namespace

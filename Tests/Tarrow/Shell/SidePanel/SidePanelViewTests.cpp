// The side panel over a real app model on two offscreen screens: where it sits for each
// mode, edge, height and screen; where a drag drops it; which mode the tab reopens; clicks
// elsewhere with and without the pin; screens unplugged and plugged back; sliding only while
// shown. With TARROW_SCREENSHOT_DIR set, pictures of the three modes on both edges.

#include "Shell/SidePanel/SidePanelController.h"

#include "Kit/Widgets/MenuFigures.h"
#include "Kit/Widgets/UprightBars.h"
#include "Kit/Widgets/MenuRow.h"
#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Model/SidePanelGeometry.h"
#include "Shell/SidePanel/SidePanelControls.h"
#include "Shell/SidePanel/SidePanelModes.h"
#include "Shell/SidePanel/SidePanelView.h"
#include "Shell/Tray/MenuBarPanelView.h"
#include "Shell/Desktop/ScreenAreas.h"
#include "Tarrow/Shell/BusySnapshot.h"
#include "Tarrow/Shell/ShellRig.h"

#include <QCursor>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <qpa/qplatformnativeinterface.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The offscreen platform's screens, changed through its configuration and put back after.
class OffscreenScreens {
public:
    // The first screen 1920 × 1080 at the origin (the primary one), a second of 1280 × 800
    // to its right.
    OffscreenScreens() : saved_(configuration()) {
        const QJsonObject first = saved_["screens"].toArray().first().toObject();
        QJsonObject main = first;
        main["x"] = 0;
        main["y"] = 0;
        main["width"] = 1920;
        main["height"] = 1080;
        mainScreen_ = main;
        second_ = QJsonObject{{"name", "HDMI-1"},     {"x", 1920},     {"y", 0},
                              {"width", 1280},        {"height", 800}, {"logicalDpi", 96},
                              {"logicalBaseDpi", 96}, {"dpr", 1.0}};
        plugSecond();
    }
    ~OffscreenScreens() { apply(saved_); }

    void plugSecond() { screens({mainScreen_, second_}); }
    void unplugSecond() { screens({mainScreen_}); }

    static QScreen* named(const QString& name) {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->name() == name) return screen;
        return nullptr;
    }

private:
    using Set = void (*)(const QJsonObject&, QPlatformNativeInterface*);
    using Get = QJsonObject (*)(QPlatformNativeInterface*);

    static QPlatformNativeInterface* native() { return QGuiApplication::platformNativeInterface(); }
    static QJsonObject configuration() {
        auto get = reinterpret_cast<Get>(native()->nativeResourceForIntegration("configuration"));
        return get(native());
    }
    static void apply(const QJsonObject& configuration) {
        auto set = reinterpret_cast<Set>(native()->nativeResourceForIntegration("setConfiguration"));
        set(configuration, native());
        QCoreApplication::processEvents();
    }
    void screens(const QJsonArray& list) {
        QJsonObject next = saved_;
        next["screens"] = list;
        apply(next);
    }

    QJsonObject saved_, mainScreen_, second_;
};

// An updater that checks (it is never asked to here).
Updater::Services checkingUpdater(const ShellRig& shell) {
    Updater::Services services;
    services.settings = shell.rig.settings;
    services.feedURL = "https://127.0.0.1:9/updates.json";
    services.publicKey = "key";
    return services;
}

// The side panel as the app attaches it, with the shell as the model's desktop and the updater.
struct SidePanelRig {
    OffscreenScreens screens;
    ShellRig shell;
    AppModel* model = shell.model.get();
    SidePanelController& dock = *shell.shell.sidePanel();
    Updater updater{checkingUpdater(shell)};

    SidePanelRig() {
        shell.shell.attachUpdater(updater);
        shell.shell.attachSidePanel();
    }
    // The app's quit policy is process-wide: leave it as a shell without a panel has it.
    ~SidePanelRig() { model->setSidePanelEnabled(false); }

    // The panel's frame once any slide has run to its end.
    QRect frame() {
        QCoreApplication::processEvents();
        if (QPropertyAnimation* slide = dock.slide()) slide->setCurrentTime(slide->duration());
        return dock.panel()->geometry();
    }
    int64_t second() const { return ScreenAreas::number(*OffscreenScreens::named("HDMI-1")); }
};

// The panel's tests place it on two screens made through the offscreen platform, which a real
// X server's screens can't be.
class SidePanelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "offscreen")
            GTEST_SKIP() << "needs the offscreen platform's screens, not "
                         << QGuiApplication::platformName().toStdString();
    }
};

void mouse(QWidget* widget, QEvent::Type type, QPoint global) {
    QCursor::setPos(global);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Presses on `handle` at `from`, moves through `path` and lets go at its end.
void drag(QWidget* handle, QPoint from, const std::vector<QPoint>& path) {
    mouse(handle, QEvent::MouseButtonPress, from);
    for (QPoint point : path) mouse(handle, QEvent::MouseMove, point);
    mouse(handle, QEvent::MouseButtonRelease, path.empty() ? from : path.back());
}

// The widgets of a kind inside `within` (the kit's widgets carry no meta-object of their own).
template <typename Widget>
std::vector<Widget*> all(QWidget* within) {
    std::vector<Widget*> found;
    for (QWidget* w : within->findChildren<QWidget*>())
        if (auto* widget = dynamic_cast<Widget*>(w)) found.push_back(widget);
    return found;
}

template <typename Button>
Button* button(QWidget* within, const QString& tooltip) {
    for (Button* b : all<Button>(within))
        if (b->toolTip() == tooltip) return b;
    return nullptr;
}

QWidget* content(SidePanelRig& r) { return r.dock.panel()->content(); }

} // namespace

TEST_F(SidePanelWindow, IsAFramelessToolWindowAboveOthersThatTakesNoFocus) {
    SidePanelRig r;
    EXPECT_FALSE(r.dock.panel()) << "no window until the panel is enabled";
    r.model->setSidePanelEnabled(true);
    SidePanelView* panel = r.dock.panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    const Qt::WindowFlags flags = panel->windowFlags();
    for (Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QGuiApplication::focusWindow() == panel->windowHandle(), false);
    r.model->setSidePanelEnabled(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(r.dock.panel(), panel) << "kept for the next showing";
}

TEST_F(SidePanelWindow, SitsWhereTheModeEdgeHeightAndScreenSay) {
    SidePanelRig r;
    r.model->setSidePanelEnabled(true);
    struct Case {
        const char* what;
        std::optional<int64_t> screen; // 1: the second screen
        SidePanelMode mode;
        SidePanelEdge edge;
        double position;
        QRect frame;
    };
    // The first screen: 1920 × 1080; the second: 1280 × 800 from x 1920.
    const std::vector<Case> cases = {
        {"minimal, right, the default height",
         std::nullopt,
         SidePanelMode::minimal,
         SidePanelEdge::right,
         0.3,
         {1836, 183, 84, 470}},
        {"expanded, left, top", std::nullopt, SidePanelMode::expanded, SidePanelEdge::left, 0, {0, 0, 340, 640}},
        {"the tab, right, bottom", std::nullopt, SidePanelMode::hidden, SidePanelEdge::right, 1, {1898, 948, 22, 132}},
        {"beyond the bottom", std::nullopt, SidePanelMode::minimal, SidePanelEdge::left, 4, {0, 610, 84, 470}},
        {"second screen, expanded, right, middle",
         1,
         SidePanelMode::expanded,
         SidePanelEdge::right,
         0.5,
         {2860, 80, 340, 640}},
        {"second screen, minimal, left, top", 1, SidePanelMode::minimal, SidePanelEdge::left, 0, {1920, 0, 84, 470}},
        {"a screen that is not there: the main one",
         77,
         SidePanelMode::minimal,
         SidePanelEdge::right,
         0,
         {1836, 0, 84, 470}},
    };
    for (const Case& c : cases) {
        r.model->setSidePanelScreen(c.screen == 1 ? std::optional(r.second()) : c.screen);
        r.model->setSidePanelMode(c.mode);
        r.model->setSidePanelEdge(c.edge);
        r.model->setSidePanelPosition(c.position);
        EXPECT_EQ(r.frame(), c.frame) << c.what;
    }
}

TEST_F(SidePanelWindow, DragFollowsThePointerAndDropsAtTheNearerEdge) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::hidden);
    r.model->setSidePanelEnabled(true);
    struct Case {
        const char* what;
        QPoint release;
        bool second;
        SidePanelEdge edge;
        QRect frame;
    };
    // The tab: 132 tall, so 948 of free height on the first screen and 668 on the second.
    const std::vector<Case> cases = {
        {"left half, middle height", {300, 540}, false, SidePanelEdge::left, {0, 474, 22, 132}},
        {"right half, near the top", {1500, 100}, false, SidePanelEdge::right, {1898, 34, 22, 132}},
        {"exactly the middle is right", {960, 66}, false, SidePanelEdge::right, {1898, 0, 22, 132}},
        {"second screen, left half", {2000, 400}, true, SidePanelEdge::left, {1920, 334, 22, 132}},
        {"second screen, right half, below the free height",
         {3000, 790},
         true,
         SidePanelEdge::right,
         {3178, 668, 22, 132}},
    };
    for (const Case& c : cases) {
        QWidget* tab = content(r);
        const QPoint from = tab->mapToGlobal(tab->rect().center());
        // Half way, the panel is centred under the pointer, whichever screen that is over.
        const QPoint halfway = (from + c.release) / 2;
        mouse(tab, QEvent::MouseButtonPress, from);
        mouse(tab, QEvent::MouseMove, from + QPoint(10, 0));
        mouse(tab, QEvent::MouseMove, halfway);
        EXPECT_EQ(r.dock.panel()->geometry().center(), halfway - QPoint(1, 1)) << c.what;
        mouse(tab, QEvent::MouseMove, c.release);
        mouse(tab, QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::hidden) << c.what << ": a drag is not a click";
        EXPECT_EQ(r.model->sidePanelEdge(), c.edge) << c.what;
        EXPECT_EQ(r.model->sidePanelScreen(),
                  c.second ? r.second() : ScreenAreas::number(*QGuiApplication::primaryScreen()))
            << c.what;
        EXPECT_EQ(r.frame(), c.frame) << c.what;
    }
}

TEST_F(SidePanelWindow, ShortMovementsStayClicksThatReopenTheLastOpenMode) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::expanded);
    r.model->setSidePanelEnabled(true);
    const double position = r.model->sidePanelPosition();

    // Expanded, hidden by its cross, a click on the tab: expanded again.
    ASSERT_TRUE(button<SymbolButton>(content(r), "Hide to a tab"));
    button<SymbolButton>(content(r), "Hide to a tab")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::hidden);
    QWidget* tab = content(r);
    const QPoint from = tab->mapToGlobal(tab->rect().center());
    drag(tab, from, {from + QPoint(2, 2)}); // under 4 pt: a click
    static_cast<SidePanelTab*>(tab)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);
    EXPECT_EQ(r.model->sidePanelPosition(), position) << "nothing was dropped";

    // Show less, hide from the narrow column, the tab: the narrow column again.
    button<SymbolButton>(content(r), "Show less")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::minimal);
    button<SymbolButton>(content(r), "Hide to a tab")->click();
    QCoreApplication::processEvents();
    static_cast<SidePanelTab*>(content(r))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::minimal);

    // "Show more" and a double click on the column open the full panel.
    button<SymbolButton>(content(r), "Show more")->click();
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);
    r.model->setSidePanelMode(SidePanelMode::minimal);
    QCoreApplication::processEvents();
    QTest::mouseDClick(content(r), Qt::LeftButton, {}, QPoint(40, content(r)->height() - 30));
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);
}

TEST_F(SidePanelWindow, ClickElsewhereSlidesItToItsTabUnlessPinned) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::expanded);
    r.model->setSidePanelEnabled(true);
    QWidget other;
    other.setObjectName("mainWindow");
    other.setGeometry(600, 200, 300, 300);
    other.show();
    const auto clickOn = [](QWidget* widget, Qt::MouseButton button, QPoint at) {
        QTest::mouseClick(widget->windowHandle(), button, {}, at);
        QCoreApplication::processEvents();
    };

    // Inside the panel: it stays.
    clickOn(r.dock.panel(), Qt::LeftButton, {150, 300});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);

    // Pinned: a click elsewhere leaves it open, and pinning moved nothing.
    const QRect before = r.frame();
    button<PinButton>(content(r), "Pin open")->click();
    EXPECT_TRUE(r.model->sidePanelPinned());
    EXPECT_FALSE(r.dock.slide());
    EXPECT_EQ(r.frame(), before);
    ASSERT_TRUE(button<PinButton>(content(r), "Pinned open: click to let it slide closed when you click elsewhere"));
    clickOn(&other, Qt::LeftButton, {10, 10});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);

    // Unpinned: a click elsewhere closes it to the tab; so does a right-click.
    r.model->setSidePanelPinned(false);
    clickOn(&other, Qt::LeftButton, {10, 10});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::hidden);
    EXPECT_EQ(r.frame().size(), QSize(22, 132));
    r.model->setSidePanelMode(SidePanelMode::minimal);
    clickOn(&other, Qt::RightButton, {10, 10});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::hidden);
    EXPECT_EQ(r.model->lastOpenSidePanelMode(), SidePanelMode::minimal);

    // A tab stays a tab; a disabled panel is not touched.
    clickOn(&other, Qt::LeftButton, {10, 10});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::hidden);
    r.model->setSidePanelMode(SidePanelMode::expanded);
    r.model->setSidePanelEnabled(false);
    clickOn(&other, Qt::LeftButton, {10, 10});
    EXPECT_EQ(r.model->sidePanelMode(), SidePanelMode::expanded);
}

TEST_F(SidePanelWindow, FollowsItsScreenAwayAndBack) {
    SidePanelRig r;
    r.model->setSidePanelScreen(r.second());
    r.model->setSidePanelMode(SidePanelMode::minimal);
    r.model->setSidePanelEdge(SidePanelEdge::right);
    r.model->setSidePanelPosition(0);
    r.model->setSidePanelEnabled(true);
    const int64_t second = r.second();
    EXPECT_EQ(r.frame(), QRect(3116, 0, 84, 470));

    r.screens.unplugSecond();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.frame(), QRect(1836, 0, 84, 470)) << "on the main screen meanwhile";
    EXPECT_EQ(r.model->sidePanelScreen(), second) << "the saved screen is kept";

    r.screens.plugSecond();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.frame(), QRect(3116, 0, 84, 470));
}

TEST_F(SidePanelWindow, SlidesOnlyWhileShown) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::minimal);
    r.model->setSidePanelEnabled(true);
    EXPECT_FALSE(r.dock.slide()) << "the first showing jumps into place";
    EXPECT_EQ(r.dock.panel()->geometry(), QRect(1836, 183, 84, 470));

    r.model->setSidePanelMode(SidePanelMode::expanded);
    QPropertyAnimation* slide = r.dock.slide();
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    EXPECT_EQ(slide->duration(), 220);
    EXPECT_EQ(slide->endValue().toRect(), QRect(1580, 132, 340, 640));
    EXPECT_EQ(r.frame(), QRect(1580, 132, 340, 640));

    r.model->setSidePanelEnabled(false);
    r.model->setSidePanelMode(SidePanelMode::hidden);
    r.model->setSidePanelEnabled(true);
    EXPECT_FALSE(r.dock.slide()) << "shown again: no slide";
    EXPECT_EQ(r.dock.panel()->geometry(), QRect(1898, 284, 22, 132));
}

TEST_F(SidePanelWindow, TabAndColumnShowTheModelsNews) {
    SidePanelRig r;
    r.model->setActivity(busySnapshot());
    r.model->setSidePanelMode(SidePanelMode::hidden);
    r.model->setSidePanelEnabled(true);
    QCoreApplication::processEvents();
    auto* tab = dynamic_cast<SidePanelTab*>(content(r));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->shown().dots.size(), 3u);
    EXPECT_EQ(tab->toolTip(), "Click to show Tarrow?; drag to move it");
    EXPECT_EQ(tab->accessibleName(), "Show Tarrow? panel");

    r.model->setSidePanelMode(SidePanelMode::minimal);
    QCoreApplication::processEvents();
    std::vector<QString> chips;
    for (CountChip* chip : all<CountChip>(content(r))) chips.push_back(chip->toolTip());
    EXPECT_EQ(chips, (std::vector<QString>{"2 working", "1 waiting for you", "2 left running"}));
    EXPECT_EQ(all<VerticalGauge>(content(r)).size(), 2u);
    r.model->setActivity(ActivitySnapshot());
    QCoreApplication::processEvents();
    EXPECT_EQ(all<CountChip>(content(r)).size(), 2u) << "nothing left running: no third chip";
}

// A refresh shows new figures on the same chips and bars, so a tooltip or the pointer over one
// stays; a chip that comes or goes makes them again.
TEST_F(SidePanelWindow, ColumnShowsNewFiguresOnTheSameWidgets) {
    SidePanelRig r;
    r.model->setActivity(busySnapshot());
    r.model->setSidePanelMode(SidePanelMode::minimal);
    r.model->setSidePanelEnabled(true);
    QCoreApplication::processEvents();
    const std::vector<CountChip*> chips = all<CountChip>(content(r));
    ASSERT_EQ(chips.size(), 3u);
    // Guards, since a new widget may be made at a freed one's address.
    const QPointer<QWidget> chip = chips[0], bar = all<UprightBar>(content(r)).at(0);

    ActivitySnapshot busier = busySnapshot();
    busier.sessions[2].state = SessionInfo::State::working; // three working, none waiting
    r.model->setActivity(busier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chip && bar) << "made again";
    EXPECT_EQ(all<CountChip>(content(r)), chips);
    EXPECT_EQ(chips[0]->toolTip(), "3 working");
    EXPECT_EQ(chips[1]->toolTip(), "0 waiting for you");

    r.model->setActivity(ActivitySnapshot()); // nothing left running: the third chip goes
    QCoreApplication::processEvents();
    EXPECT_EQ(all<CountChip>(content(r)).size(), 2u);
}

// With little to show, the expanded panel keeps its rows at their own heights and leaves the
// rest of its height empty, rather than stretching the figure tiles down the screen.
TEST_F(SidePanelWindow, ExpandedKeepsItsRowsAtTheirOwnHeights) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::expanded);
    r.model->setSidePanelEnabled(true);
    r.frame();
    QCoreApplication::processEvents();
    const std::vector<MenuStat*> tiles = all<MenuStat>(content(r));
    ASSERT_FALSE(tiles.empty());
    for (MenuStat* tile : tiles) EXPECT_LE(tile->height(), tile->sizeHint().height());
}

// The expanded mode's status panel carries the update command, which brings up the update sheet.
TEST_F(SidePanelWindow, ExpandedOffersToCheckForUpdates) {
    SidePanelRig r;
    r.model->setSidePanelMode(SidePanelMode::expanded);
    r.model->setSidePanelEnabled(true);
    r.frame();
    auto* expanded = dynamic_cast<SidePanelExpanded*>(content(r));
    ASSERT_NE(expanded, nullptr);
    MenuRow* update = expanded->menuPanel()->commandRow(PanelCommand::Id::update);
    ASSERT_NE(update, nullptr) << "the status panel was given no updater";
    EXPECT_EQ(update->title(), QString::fromUtf8("Check for Updates…"));
    // With an offer known the command only brings up the sheet: no request leaves the test.
    UpdateFeed::Release offer;
    offer.version = "9.9";
    r.updater.setState(Updater::State::offering(Updater::State::Kind::available, offer));
    QSignalSpy shown(&r.dock, &SidePanelController::showUpdate);
    expanded->menuPanel()->run(PanelCommand::Id::update);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(SidePanelWindow, WaylandTurnsItOffAndSaysWhy) {
    EXPECT_FALSE(SidePanelController::unavailableReason("xcb"));
    EXPECT_FALSE(SidePanelController::unavailableReason("offscreen"));
    const std::optional<QString> reason = SidePanelController::unavailableReason("wayland");
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->contains("QT_QPA_PLATFORM=xcb"));
    EXPECT_TRUE(SidePanelController::unavailableReason("wayland-egl"));
}

TEST_F(SidePanelWindow, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    SidePanelRig r;
    ActivitySnapshot snapshot = busySnapshot();
    snapshot.machineMemory = 32'000'000'000;
    snapshot.appMemory = 700'000'000;
    r.model->setActivity(snapshot);
    r.model->setPlan(Plan{.windows = {PlanWindow{.kind = "seven_day", .percentUsed = 84}}});
    r.model->setSidePanelEnabled(true);
    const auto name = [](auto value) { return QString::fromStdString(std::string(StoredJson::nameOf(value))); };
    // Each picture: a strip of the desktop 420 wide at the panel's edge, the panel against it;
    // the left edge in the dark appearance.
    for (SidePanelEdge edge : {SidePanelEdge::left, SidePanelEdge::right})
        for (SidePanelMode mode : {SidePanelMode::hidden, SidePanelMode::minimal, SidePanelMode::expanded}) {
            r.dock.panel()->setPalette(
                Theme::palette(edge == SidePanelEdge::left ? Appearance::dark : Appearance::light));
            r.model->setSidePanelEdge(edge);
            r.model->setSidePanelMode(mode);
            r.model->setSidePanelPosition(0.5);
            const QRect frame = r.frame();
            QCoreApplication::processEvents();
            QImage desktop(420, 760, QImage::Format_ARGB32);
            desktop.fill(QColor(0x5B, 0x6E, 0x86));
            QPainter painter(&desktop);
            const int x = edge == SidePanelEdge::left ? 0 : desktop.width() - frame.width();
            painter.drawPixmap(x, (desktop.height() - frame.height()) / 2, r.dock.panel()->grab());
            painter.end();
            desktop.save(folder + QStringLiteral("/side-panel-%1-%2.png").arg(name(mode), name(edge)));
        }
}

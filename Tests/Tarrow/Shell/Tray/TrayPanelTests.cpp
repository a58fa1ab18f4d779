// The tray: the icon's pixels for counts and the warning in both appearances, its tooltip,
// where its popup goes, and the panel over a real app model — its commands reach the model
// and the shell, and with TARROW_SCREENSHOT_DIR set its pictures are saved to look at.

#include "Shell/Tray/MenuBarPanelScreen.h"
#include "Shell/Tray/MenuBarPanelView.h"
#include "Shell/Tray/TrayIcon.h"

#include "Kit/Fmt.h"
#include "Kit/Widgets/MenuRow.h"
#include "Kit/Widgets/Texts.h"
#include "Model/AppModel.h"
#include "Tarrow/Model/Drain.h"
#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Shell/BusySnapshot.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace {

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

// Opaque pixels of a colour, and the leftmost column holding one (the image's width: none).
struct Found {
    int count = 0;
    int left = 0;
};

Found find(const QImage& image, QColor color, QRect area) {
    Found found{0, image.width()};
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 230 && near(pixel, color)) {
                ++found.count;
                found.left = std::min(found.left, x);
            }
        }
    return found;
}

void save(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
}

TEST(TrayIcon, IconShowsTheCountAsABadgeAndTheWarningInBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor working = Theme::color(Theme::Token::working, appearance);
        const QColor leftover = Theme::color(Theme::Token::leftover, appearance);
        const QColor glyph = appearance == Appearance::dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1F, 0x1F, 0x1F);
        std::map<int, Found> badges;
        for (int count : {0, 3, 12})
            for (bool warn : {false, true}) {
                const QImage image = TrayIcon::render(count, warn, appearance, 2);
                ASSERT_EQ(image.size(), QSize(44, 44));
                const QRect whole = image.rect();
                const QRect bottomHalf(0, 22, 44, 22), topRight(24, 0, 20, 20);
                save(image.scaled(176, 176), QStringLiteral("tray-%1-%2%3")
                                                 .arg(appearance == Appearance::dark ? "dark" : "light")
                                                 .arg(count)
                                                 .arg(warn ? "-warn" : ""));
                EXPECT_GT(find(image, glyph, whole).count, 20) << count;
                const Found badge = find(image, working, bottomHalf);
                if (count == 0) EXPECT_EQ(find(image, working, whole).count, 0);
                else EXPECT_GT(badge.count, 40) << count;
                if (warn) EXPECT_GT(find(image, leftover, topRight).count, 20) << count;
                else EXPECT_EQ(find(image, leftover, whole).count, 0) << count;
                badges[count] = badge;
            }
        // Two digits make a wider badge that still ends at the icon's edge.
        EXPECT_LT(badges[12].left, badges[3].left);
    }
    // The mark follows the appearance: dark on a light tray, light on a dark one.
    const QImage light = TrayIcon::render(0, false, Appearance::light, 1);
    const QImage dark = TrayIcon::render(0, false, Appearance::dark, 1);
    EXPECT_EQ(find(light, QColor(0xF2, 0xF2, 0xF2), light.rect()).count, 0);
    EXPECT_EQ(find(dark, QColor(0x1F, 0x1F, 0x1F), dark.rect()).count, 0);
    // On a tray of the other colour the mark's ring still shows it.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage icon = TrayIcon::render(0, false, appearance, 2);
        const QColor background = appearance == Appearance::light ? Qt::black : Qt::white;
        QImage tray(icon.size(), QImage::Format_ARGB32);
        tray.fill(background);
        QPainter(&tray).drawImage(0, 0, icon);
        int standsOut = 0;
        for (int y = 0; y < tray.height(); ++y)
            for (int x = 0; x < tray.width(); ++x)
                if (std::abs(qGray(tray.pixel(x, y)) - qGray(background.rgb())) > 100) ++standsOut;
        EXPECT_GT(standsOut, 60) << (appearance == Appearance::light ? "the dark mark on a black tray"
                                                                     : "the light mark on a white tray");
    }
}

// The count's badge leaves most of the mark in sight, with one digit, two or "99+": the mark
// still says which app it is.
TEST(TrayIcon, TheCountsBadgeLeavesMostOfTheMarkInSight) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor glyph = appearance == Appearance::dark ? QColor(0xF2, 0xF2, 0xF2) : QColor(0x1F, 0x1F, 0x1F);
        const int whole = find(TrayIcon::render(0, false, appearance, 2), glyph, QRect(0, 0, 44, 44)).count;
        ASSERT_GT(whole, 40);
        for (int count : {3, 12, 100}) {
            const int seen = find(TrayIcon::render(count, false, appearance, 2), glyph, QRect(0, 0, 44, 44)).count;
            EXPECT_GE(seen * 100, whole * 70) << count << ": " << seen << " of " << whole << " pixels of the mark";
        }
    }
}

TEST(TrayIcon, TooltipCarriesTheFullText) {
    EXPECT_EQ(TrayIcon::tooltip(0, 0), "Tarrow?\nNo session working");
    EXPECT_EQ(TrayIcon::tooltip(1, 1), "Tarrow?\n1 session working\n1 item left running");
    EXPECT_EQ(TrayIcon::tooltip(12, 3), "Tarrow?\n12 sessions working\n3 items left running");
}

TEST(TrayIcon, PopupGoesBesideTheIconOrUnderThePointerWithinTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(340, 500);
    // A top bar's icon near the right edge: under it, pulled in from the edge.
    EXPECT_EQ(TrayIcon::popupPosition(QRect(1880, 0, 24, 24), {}, panel, QRect(0, 28, 1920, 1052)),
              QPoint(1920 - 340, 28));
    EXPECT_EQ(TrayIcon::popupPosition(QRect(900, 0, 24, 24), {}, panel, screen), QPoint(911 - 170, 28));
    // A bottom panel's icon: above it, and above the panel the free area ends at.
    EXPECT_EQ(TrayIcon::popupPosition(QRect(900, 1050, 24, 24), {}, panel, QRect(0, 0, 1920, 1040)),
              QPoint(911 - 170, 1040 - 500));
    EXPECT_EQ(TrayIcon::popupPosition(QRect(900, 900, 24, 24), {}, panel, screen), QPoint(911 - 170, 900 - 4 - 500));
    // No geometry from the tray: under the pointer.
    EXPECT_EQ(TrayIcon::popupPosition(QRect(), QPoint(500, 10), panel, screen), QPoint(500 - 170, 10 + 1 + 4));
}

struct PanelRig {
    ModelRig rig;
    std::unique_ptr<AppModel> model = rig.model();

    PanelRig() {
        model->setActivity(busySnapshot());
        Plan plan;
        plan.windows.push_back(PlanWindow{.kind = "seven_day", .percentUsed = 63});
        model->setPlan(plan);
    }
};

// The panel as the tray makes it, without an updater.
std::unique_ptr<MenuBarPanelView> panelOn(AppModel& model, bool inDock) {
    return std::unique_ptr<MenuBarPanelView>(menuBarPanelScreen(model, nullptr, inDock));
}

MenuRow* row(MenuBarPanelView& panel, const QString& title) {
    for (MenuRow* row : panel.findChildren<MenuRow*>())
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label->text() == title) return row;
    return nullptr;
}

TEST(MenuBarPanelView, CommandsReachTheModelAndTheShell) {
    PanelRig rig;
    const auto made = panelOn(*rig.model, false);
    MenuBarPanelView& panel = *made;
    panel.show();
    EXPECT_EQ(panel.width(), MenuBarPanelView::panelWidth);
    QSignalSpy opened(&panel, &MenuBarPanelView::openMainWindow);
    QSignalSpy stops(&panel, &MenuBarPanelView::stopLeftovers);
    QSignalSpy acted(&panel, &MenuBarPanelView::acted);

    ASSERT_NE(row(panel, "Pause live updates"), nullptr);
    row(panel, "Pause live updates")->click();
    EXPECT_TRUE(rig.model->isPaused());
    QCoreApplication::processEvents();
    ASSERT_NE(row(panel, "Resume live updates"), nullptr);

    // The stop names the leftovers the panel showed; the window opens on the environments.
    row(panel, QString::fromUtf8("Stop what’s left running…"))->click();
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0][0].toStringList(), QStringList({"lima:dev", "docker:redis"}));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(rig.model->section(), AppSection::environments);

    panel.openSession("s2");
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(rig.model->section(), AppSection::sessions);
    EXPECT_EQ(rig.model->selectedSession(), "s2");
    EXPECT_EQ(acted.size(), 3);

    // Inside the side panel there is no side-panel command and no fixed width.
    const auto docked = panelOn(*rig.model, true);
    EXPECT_EQ(row(*docked, "Show side panel"), nullptr);
    EXPECT_NE(row(*docked, "Open Tarrow?"), nullptr);
}

// The tray's menu carries the panel's commands and runs them; a click on the icon (or the
// File menu's "Show Status Panel" without a tray) opens the panel and a second one closes it.
TEST(TrayIcon, MenuCarriesThePanelsCommandsAndAClickTogglesThePanel) {
    PanelRig rig;
    TrayIcon tray(*rig.model);
    emit tray.menu()->aboutToShow();
    QStringList titles;
    for (QAction* action : tray.menu()->actions())
        if (!action->isSeparator()) titles << action->text();
    QStringList commands;
    for (const PanelCommand& command : tray.panel()->shown().commands) commands << command.title;
    EXPECT_EQ(titles, commands);
    ASSERT_TRUE(titles.contains("Pause live updates"));
    for (QAction* action : tray.menu()->actions())
        if (action->text() == "Pause live updates") action->trigger();
    EXPECT_TRUE(rig.model->isPaused());

    EXPECT_FALSE(tray.popup()->isVisible());
    tray.togglePanel();
    EXPECT_TRUE(tray.popup()->isVisible());
    tray.togglePanel();
    EXPECT_FALSE(tray.popup()->isVisible());
}

// The menu mostly opens without the panel ever having been opened: each opening says what its
// commands do with the model as it is then, and each command does what its entry says — the
// pause after pausing and resuming from the main window, the stop once things are left running.
TEST(TrayIcon, MenuFollowsTheModelWithThePanelNeverOpened) {
    ModelRig rig;
    const auto model = rig.model();
    TrayIcon tray(*model);
    QSignalSpy stops(&tray, &TrayIcon::stopLeftovers);
    QSignalSpy opened(&tray, &TrayIcon::openMainWindow);
    const auto entries = [&] {
        emit tray.menu()->aboutToShow();
        QStringList titles;
        for (QAction* action : tray.menu()->actions())
            if (!action->isSeparator()) titles << action->text();
        return titles;
    };
    const auto choose = [&](const QString& title) {
        for (QAction* action : tray.menu()->actions())
            if (action->text() == title) return action->trigger();
        ADD_FAILURE() << "no entry " << title.toStdString();
    };
    const QString pause = QStringLiteral("Pause live updates"), resume = QStringLiteral("Resume live updates");
    const QString stop = QString::fromUtf8("Stop what’s left running…");

    // As the main window's toolbar pauses and resumes.
    model->setIsPaused(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(entries().contains(resume));
    EXPECT_FALSE(entries().contains(pause));
    choose(resume);
    EXPECT_FALSE(model->isPaused()) << "the entry resumed";
    model->setIsPaused(true);
    model->setIsPaused(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(entries().contains(pause));
    choose(pause);
    EXPECT_TRUE(model->isPaused()) << "the entry paused";
    model->setIsPaused(false);

    // Two things left running, read while the panel was closed.
    EXPECT_FALSE(entries().contains(stop));
    model->setActivity(busySnapshot());
    QCoreApplication::processEvents();
    ASSERT_EQ(model->activity().leftovers().size(), 2u);
    ASSERT_TRUE(entries().contains(stop));
    choose(stop);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0][0].toStringList(), QStringList({"lima:dev", "docker:redis"}));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(model->section(), AppSection::environments);
    // Once they are gone the entry goes too.
    model->setActivity(ActivitySnapshot());
    QCoreApplication::processEvents();
    EXPECT_FALSE(entries().contains(stop));
    EXPECT_FALSE(tray.popup()->isVisible()) << "the panel was never opened";
}

// The popup's panel is drawn only while it is open: news that comes while it is closed waits,
// and the panel shows it as it opens.
TEST(TrayIcon, ThePanelCatchesUpWithTheNewsAsItOpens) {
    PanelRig rig;
    TrayIcon tray(*rig.model);
    const auto pause = [&] { return tray.panel()->commandRow(PanelCommand::Id::pause)->title(); };
    ASSERT_EQ(pause(), "Pause live updates");
    rig.model->setIsPaused(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(pause(), "Pause live updates") << "closed: not drawn";
    tray.openPanel(QRect(900, 0, 24, 24), {}, QRect(0, 0, 1920, 1080));
    EXPECT_EQ(pause(), "Resume live updates") << "drawn as it opens";
    rig.model->setIsPaused(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(pause(), "Pause live updates") << "open: drawn after each burst";
}

// The panel is a menu for the keyboard too: the first arrow key chooses a row, the arrows walk
// the rows (the sessions' and the commands'), and Return runs the one chosen.
TEST(TrayIcon, ArrowKeysWalkThePanelsRowsAndReturnRunsOne) {
    PanelRig rig;
    TrayIcon tray(*rig.model);
    tray.openPanel(QRect(900, 0, 24, 24), {}, QRect(0, 0, 1920, 1080));
    QCoreApplication::processEvents();
    const auto chosen = [&] { return qobject_cast<PressableRow*>(tray.popup()->focusWidget()); };
    ASSERT_EQ(chosen(), nullptr);
    QTest::keyClick(tray.popup(), Qt::Key_Down);
    ASSERT_NE(chosen(), nullptr);
    EXPECT_EQ(chosen(), tray.panel()->sessionRow(tray.panel()->shown().now.front().id)) << "the first row";

    QStringList walked;
    for (int step = 0; step < 20 && chosen() != row(*tray.panel(), "Pause live updates"); ++step) {
        PressableRow* before = chosen();
        QTest::keyClick(before, Qt::Key_Down);
        ASSERT_NE(chosen(), before) << "stuck after " << walked.join(", ").toStdString();
        if (auto* command = dynamic_cast<MenuRow*>(chosen())) walked << command->title();
    }
    ASSERT_EQ(chosen(), row(*tray.panel(), "Pause live updates")) << walked.join(", ").toStdString();
    QTest::keyClick(chosen(), Qt::Key_Up);
    QTest::keyClick(chosen(), Qt::Key_Down);
    QTest::keyClick(chosen(), Qt::Key_Return);
    EXPECT_TRUE(rig.model->isPaused());
}

// The icon follows the stored "show in the menu bar" setting, also where the desktop has a tray.
TEST(TrayIcon, FollowsTheShowInMenuBarSetting) {
    PanelRig rig;
    rig.model->setShowInMenuBar(false);
    TrayIcon tray(*rig.model, nullptr, [] { return true; });
    QSignalSpy changes(&tray, &TrayIcon::shownChanged);
    EXPECT_FALSE(tray.show());
    EXPECT_FALSE(tray.shown());
    rig.model->setShowInMenuBar(true);
    EXPECT_TRUE(tray.shown());
    rig.model->setShowInMenuBar(false);
    EXPECT_FALSE(tray.shown());
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), true);
    EXPECT_EQ(changes[1][0].toBool(), false);

    // Without a tray there is no icon whatever the setting.
    TrayIcon none(*rig.model, nullptr, [] { return false; });
    rig.model->setShowInMenuBar(true);
    EXPECT_FALSE(none.show());
}

// Every new icon goes to the desktop's tray over D-Bus and is drawn there again: a reading
// that changes nothing the icon or its tooltip shows hands over nothing.
TEST(TrayIcon, HandsTheTrayANewIconOnlyWhenWhatItShowsChanged) {
    PanelRig rig;
    TrayIcon tray(*rig.model, nullptr, [] { return true; });
    ASSERT_TRUE(tray.show());
    const QSystemTrayIcon& icon = *tray.trayIcon();
    const qint64 first = icon.icon().cacheKey();
    const QString firstTip = icon.toolTip();

    ActivitySnapshot same = busySnapshot();
    same.date = same.date + 2;
    same.sessions[0].lastEvent->summary = "ctest --output-on-failure";
    rig.model->setActivity(same);
    EXPECT_EQ(icon.icon().cacheKey(), first);

    ActivitySnapshot fewer = same;
    const size_t working = fewer.working().size();
    ASSERT_GT(working, 0u);
    for (auto& session : fewer.sessions)
        if (session.state == SessionInfo::State::working) {
            session.state = SessionInfo::State::idle;
            break;
        }
    rig.model->setActivity(fewer);
    EXPECT_NE(icon.icon().cacheKey(), first);
    EXPECT_EQ(icon.toolTip(), TrayIcon::tooltip(static_cast<int>(working) - 1, fewer.leftovers().size()));
    EXPECT_NE(icon.toolTip(), firstTip);
}

// The tooltip counts the working sessions as the panel's counts line does: Codex's too while
// Codex is on (the icon's badge counts Claude's).
TEST(TrayIcon, TooltipCountsCodexsWorkingSessionsWhileCodexIsOn) {
    PanelRig rig;
    TrayIcon tray(*rig.model, nullptr, [] { return true; });
    ASSERT_TRUE(tray.show());
    rig.model->setCodexAvailable(true);
    rig.model->setCodexBeta(true);
    drain(*rig.model); // the poll that turning Codex on asks for
    ActivitySnapshot snapshot = busySnapshot();
    SessionInfo codex;
    codex.live.sessionId = "codex-1";
    codex.assistant = Assistant::codex;
    codex.state = SessionInfo::State::working;
    snapshot.codexSessions = {codex};
    rig.model->setActivity(snapshot);
    const size_t claude = snapshot.working().size();
    ASSERT_EQ(rig.model->workingSessions().size(), claude + 1);
    EXPECT_EQ(tray.trayIcon()->toolTip(), TrayIcon::tooltip(static_cast<int>(claude) + 1, snapshot.leftovers().size()));

    rig.model->setCodexBeta(false);
    drain(*rig.model);
    rig.model->setActivity(snapshot);
    EXPECT_EQ(tray.trayIcon()->toolTip(), TrayIcon::tooltip(static_cast<int>(claude), snapshot.leftovers().size()));
}

// The panel opened from a tray on each edge of a 1280×1000 screen whose bar takes 28 pixels:
// it stays within the free area and off the icon, also when the first reading fills it after
// it opened.
TEST(TrayIcon, PanelStaysOnTheScreenBesideATrayOnEachEdge) {
    struct Edge {
        const char* name;
        QRect area;
        QRect icon;
    };
    const std::vector<Edge> edges = {
        {"top", QRect(0, 28, 1280, 972), QRect(1200, 2, 24, 24)},
        {"bottom", QRect(0, 0, 1280, 972), QRect(1200, 974, 24, 24)},
        {"left", QRect(28, 0, 1252, 1000), QRect(2, 900, 24, 24)},
        {"right", QRect(0, 0, 1252, 1000), QRect(1254, 900, 24, 24)},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        ModelRig bare;
        auto model = bare.model();
        TrayIcon tray(*model);
        tray.openPanel(edge.icon, {}, edge.area);
        const int before = tray.popup()->height();
        model->setActivity(busySnapshot());
        QCoreApplication::processEvents();
        const QRect frame = tray.popup()->geometry();
        EXPECT_GT(frame.height(), before);
        EXPECT_TRUE(edge.area.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
        EXPECT_FALSE(frame.intersects(edge.icon));

        // The screen at half size: the bar, the icon and the panel where it opened.
        QImage screen(1280, 1000, QImage::Format_RGB32);
        screen.fill(QColor(0x20, 0x20, 0x24));
        QPainter painter(&screen);
        painter.fillRect(edge.area, QColor(0x5A, 0x6B, 0x7C));
        painter.fillRect(edge.icon, QColor(0xF2, 0xA0, 0x30));
        painter.drawPixmap(frame.topLeft(), tray.popup()->grab());
        painter.end();
        save(screen.scaled(640, 500, Qt::KeepAspectRatio, Qt::SmoothTransformation),
             QStringLiteral("tray-panel-%1").arg(edge.name));
    }
}

// FittedText has no meta-object of its own, so the children are told apart by their type.
template <class Text>
bool showsText(QWidget* row, const QString& text) {
    for (QWidget* child : row->findChildren<QWidget*>())
        if (auto* shown = dynamic_cast<Text*>(child); shown && shown->text() == text) return true;
    return false;
}

TEST(MenuBarPanelView, ARefreshUpdatesTheRowsInPlace) {
    PanelRig rig;
    const auto made = panelOn(*rig.model, false);
    MenuBarPanelView& panel = *made;
    panel.show();
    QPointer<QWidget> session = panel.sessionRow("s1");
    QPointer<QWidget> vm = panel.resourceRow("lima:dev");
    QPointer<QWidget> jest = panel.resourceRow("pid:4420");
    QPointer<MenuRow> pause = panel.commandRow(PanelCommand::Id::pause);
    ASSERT_TRUE(session && vm && jest && pause);
    // The pointer rests on the first session's row.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), session->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(session, &enter);
    ASSERT_TRUE(static_cast<PressableRow*>(session.data())->hovered());

    // The next reading: the session moved on, the VM grew, jest ended and a queue started.
    ActivitySnapshot next = busySnapshot();
    next.sessions[0].lastEvent->summary = "ctest --output-on-failure";
    next.resources[1].resource.memory = 3'000'000'000;
    next.resources.pop_back();
    TrackedResource queue;
    queue.resource =
        Resource{.id = "docker:mq", .kind = Resource::Kind::container, .name = "rabbitmq", .memory = 700'000'000};
    queue.link = Attribution{.sessionId = "s1"};
    next.resources.push_back(queue);
    rig.model->setActivity(next);
    rig.model->setIsPaused(true);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(panel.sessionRow("s1"), session.data());
    EXPECT_TRUE(static_cast<PressableRow*>(session.data())->hovered());
    EXPECT_TRUE(showsText<FittedText>(session, "Bash · ctest --output-on-failure"));
    EXPECT_EQ(panel.resourceRow("lima:dev"), vm.data());
    EXPECT_TRUE(showsText<QLabel>(vm, Fmt::memory(3'000'000'000)));
    EXPECT_EQ(panel.resourceRow("pid:4420"), nullptr);
    EXPECT_TRUE(jest.isNull());
    ASSERT_NE(panel.resourceRow("docker:mq"), nullptr);
    // In the order of their memory: the new queue comes second.
    auto* owned = panel.resourceRow("docker:mq")->parentWidget()->layout();
    EXPECT_EQ(owned->indexOf(vm), 1);
    EXPECT_EQ(owned->indexOf(panel.resourceRow("docker:mq")), 2);
    EXPECT_EQ(panel.commandRow(PanelCommand::Id::pause), pause.data());
    EXPECT_EQ(pause->title(), "Resume live updates");
    pause->click();
    EXPECT_FALSE(rig.model->isPaused());
}

TEST(MenuBarPanelView, SharesTheCpuOverTheModelsCores) {
    ModelRig rig;
    ModelServices services = rig.services();
    services.machine.processorCount = 37; // no computer this runs on
    AppModel model(services);
    EXPECT_EQ(menuBarPanelInputs(model, true).activeCores, 37);
}

TEST(MenuBarPanelView, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    PanelRig rig;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const auto made = panelOn(*rig.model, false);
        MenuBarPanelView& panel = *made;
        panel.setPalette(Theme::palette(appearance));
        panel.setAutoFillBackground(true);
        panel.show();
        MenuBarPanelViewModel::Inputs in = menuBarPanelInputs(*rig.model, false);
        in.claudeToday = PlanMath::Today{.used = 9.4, .pctOfBudget = 82};
        in.activeCores = 8;
        panel.apply(MenuBarPanelViewModel::build(in));
        panel.grab().save(folder +
                          QStringLiteral("/panel-%1.png").arg(appearance == Appearance::dark ? "dark" : "light"));
    }
    // Before the first reading: only the header, the figures and the commands.
    ModelRig bare;
    auto model = bare.model();
    const auto empty = panelOn(*model, false);
    empty->setAutoFillBackground(true);
    empty->show();
    empty->grab().save(folder + "/panel-empty.png");
}

} // namespace

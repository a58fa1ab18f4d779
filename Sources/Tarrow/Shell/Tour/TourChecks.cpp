/*
 * Drives the running app through six window behaviours and describes each outcome as a line of
 * text. The checks run in a fixed order on the same live models and windows, so each leaves the
 * app in a state the next can start from: sheets are taken down again and a closed main window is
 * brought back. A check whose needs are not met returns without a line. The lines state what was
 * found, with no overall verdict, and the report is written separately from running the checks.
 */
#include "Shell/Tour/TourChecks.h"

#include "Shell/Tour/TourWindows.h"

#include "Model/AppModel.h"
#include "Model/Updater.h"
#include "Shell/AppController.h"

#include "Support/StoredFields.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <set>

namespace TourChecks {

namespace {

using TourWindows::pause;

// Lets the app bring up, or take down, the sheets the models ask for; one taken down is gone.
void sheetsInPlace(Context& c) {
    TourWindows::waitFor([&c] { return c.shell.sheetsInPlace(); }, QDeadlineTimer(TourWindows::waitBound()));
    TourWindows::handlePosted();
}

// A window must be wider than this to be clicked, which also puts the click's x of 200 well inside
// it.
constexpr int narrowestTarget = 400;
// The comparison is strict: 1.9 away still counts as docked, 2 does not.
constexpr double edgeTolerance = 2;

// The size is passed because a string view need not end in a null character.
QString rawName(SidePanelMode mode) {
    const std::string_view name = StoredJson::nameOf(mode);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A press and release at (200, 200) in the first wide window that is not the panel, queued as
// the window system would deliver them.
void clickOutsidePanel() {
    for (const QPointer<QWidget>& window : TourWindows::list()) {
        if (!window || window->windowType() == Qt::Tool || !window->isVisible() || window->width() <= narrowestTarget)
            continue;
        QWindow* handle = window->windowHandle();
        // A window without a native handle ends the search, and no click is sent.
        if (!handle) return;
        const QPointF local(200, 200);
        const QPointF global = handle->mapToGlobal(local);
        // The event queue takes ownership of a posted event, so nothing is deleted here. Delivery
        // waits for the event loop, which runs in the caller's next pause.
        QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
                                                            Qt::LeftButton, Qt::NoModifier));
        // The button state differs from the press: while pressing, the left button is held; at the
        // release none is.
        QCoreApplication::postEvent(handle, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        return;
    }
}

// Tries the click on an unpinned panel, which should hide, and then on a pinned one, which should
// stay.
void checkClickOutside(Context& c, std::vector<QString>& lines) {
    const bool pinnedBefore = c.model.sidePanelPinned();
    for (bool pinned : {false, true}) {
        c.model.setSidePanelPinned(pinned);
        // Set in each round, as the unpinned round is expected to have hidden the panel.
        c.model.setSidePanelMode(SidePanelMode::expanded);
        // Gives the panel time to open before the click; the pause after the click gives it time
        // to react before the mode is read.
        pause(0.8);
        clickOutsidePanel();
        pause(1);
        lines.push_back(clickLine(pinned, c.model.sidePanelMode()));
    }
    // Only the pin is put back here. The mode stays as the last click left it.
    c.model.setSidePanelPinned(pinnedBefore);
}

void checkClosedSessionStays(Context& c, std::vector<QString>& lines) {
    if (!c.model.isDemo()) return;
    // Sessions now live are gathered first, so that the record chosen below is certainly one that
    // has ended.
    std::set<std::string> live;
    for (const auto& session : c.model.activity().sessions) live.insert(session.live.sessionId);
    const auto& records = c.model.sessionRecords();
    const auto chosen = std::find_if(records.begin(), records.end(), [&](const SessionRecord& record) {
        return !record.isArchived && !live.contains(record.id);
    });
    // With every record archived or live there is nothing to choose, and no line is written.
    if (chosen == records.end()) return;
    // Copied, because the records belong to the model and may change while the pause below lets
    // the app work.
    const std::string id = chosen->id;
    c.model.setSection(AppSection::sessions);
    c.model.select(id);
    // Long enough for the three refreshes that the line speaks of.
    pause(6.5);
    const auto& selected = c.model.selectedSession();
    // An empty selection differs from any id, so losing the choice altogether reads "MOVED to
    // nothing".
    const QString outcome = selected == id ? QStringLiteral("still chosen")
                                           : QStringLiteral("MOVED to ") + (selected ? QString::fromStdString(*selected)
                                                                                     : QStringLiteral("nothing"));
    lines.push_back(QStringLiteral("closed session chosen, after three refreshes: ") + outcome);
}

// A Linux desktop offers no way to ask whether it lists the app; the check reads back the
// presence the app keeps, and its line says so.
void checkTaskbarPresence(Context& c, std::vector<QString>& lines) {
    QWidget* window = TourWindows::firstVisibleMain();
    // Only meaningful with the setting off and a window open to compare against.
    if (c.model.showInTaskbar() || !window) return;
    // Has to be read before the window closes, as it is the first half of the comparison.
    const bool inWhileOpen = c.shell.taskbarPresence() == WindowSystem::TaskbarPresence::regular;
    window->close();
    TourWindows::handlePosted();
    pause(1);
    const bool outAfter = c.shell.taskbarPresence() == WindowSystem::TaskbarPresence::accessory;
    lines.push_back(
        QStringLiteral("taskbar presence with \"Show in the taskbar\" off: %1 while the window is open, %2 after it "
                       "closes (the app's own record, read back; the desktop's taskbar is not asked)")
            .arg(inWhileOpen ? QStringLiteral("in") : QStringLiteral("NOT in"),
                 outAfter ? QStringLiteral("out") : QStringLiteral("STILL in")));
    // Asking for the settings brings the main window back, and taking the sheet down again leaves
    // just that window for the next check.
    c.model.openSettings(std::nullopt);
    sheetsInPlace(c);
    c.model.setShowSettings(false);
    sheetsInPlace(c);
}

QString sheetWord(const QDialog* sheet) { return sheet ? sheetPresent : QStringLiteral("missing"); }

// Closes the main window, asks for the settings, and reports whether a window and its sheet came
// up.
void checkSettingsWithoutWindow(Context& c, std::vector<QString>& lines) {
    // Guarded, since closing may also destroy the window; the test further down then reads null
    // and counts it as closed.
    QPointer<QWidget> window = TourWindows::firstMain();
    if (!window) return;
    QStringList names;
    // Collected before the close, so the list shows the windows that stood open at the start.
    for (const QPointer<QWidget>& each : TourWindows::list())
        if (each && !each->objectName().isEmpty()) names << each->objectName();
    window->close();
    TourWindows::handlePosted();
    pause(1);
    const bool stillOpen = window && window->isVisible();
    c.model.openSettings("general");
    // The result is not used: after the bound the line below reports whatever is there.
    TourWindows::waitFor(
        [&c] { return TourWindows::onScreen(TourWindows::firstVisibleMain()) && c.shell.sheetsInPlace(); },
        QDeadlineTimer(TourWindows::waitBound()));
    QWidget* shown = TourWindows::firstVisibleMain();
    // All values go in with one call, so a percent sign in a window's name is not taken for a
    // placeholder.
    lines.push_back(QStringLiteral("settings with the main window closed (%1): window %2, sheet %3 [windows: %4]")
                        .arg(stillOpen ? QStringLiteral("still open") : QStringLiteral("closed"),
                             shown ? QStringLiteral("shown") : QStringLiteral("not shown"),
                             sheetWord(TourWindows::sheetOf(shown)), names.join(QStringLiteral(", "))));
    c.model.setShowSettings(false);
    sheetsInPlace(c);
}

void checkUpdateOverSettings(Context& c, std::vector<QString>& lines) {
    if (!c.updater) return;
    c.model.openSettings("general");
    sheetsInPlace(c);
    // Raised only once the settings sheet is in place, so that it has a sheet to stand over.
    c.updater->setShowSheet(true);
    sheetsInPlace(c);
    TourWindows::settleAndDraw(QDeadlineTimer(TourWindows::waitBound()));
    QDialog* settings = TourWindows::sheetOf(TourWindows::firstVisibleMain());
    // Looked up as the sheet of the settings sheet, not of the main window: that is what "over it"
    // means in the line.
    QDialog* update = TourWindows::sheetOf(settings);
    lines.push_back(
        QStringLiteral("update window with Settings open: Settings %1, update window %2")
            .arg(sheetWord(settings), update ? QStringLiteral("shown over it") : QStringLiteral("not shown")));
    // When the sheet did not come up no picture is saved, and the tour then names the file as not
    // written.
    if (update) c.save(update, QStringLiteral("14-update-over-settings.png"));
    // Taken down in reverse order, the upper sheet before the one beneath it.
    c.updater->setShowSheet(false);
    sheetsInPlace(c);
    c.model.setShowSettings(false);
    sheetsInPlace(c);
}

void checkDrops(Context& c, std::vector<QString>& lines) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* panel = TourWindows::sidePanel();
    if (!screen || !panel) return;
    // The available area leaves out space the desktop reserves. For an area of 1920 by 1040 at the
    // origin, the two drops land at (80, 150) and (1840, 890).
    const QRectF area = screen->availableGeometry();
    // Qt's y grows downwards: near the top is just below the area's top.
    const std::vector<std::pair<QString, QPointF>> drops = {
        {QStringLiteral("left, near the top"), {area.left() + 80, area.top() + 150}},
        {QStringLiteral("right, near the bottom"), {area.right() - 80, area.bottom() - 150}},
    };
    for (const auto& [name, point] : drops) {
        c.model.dragSidePanel(point, false);
        c.model.dragSidePanel(point, true);
        pause(0.8);
        const QString docked = panel ? dockedEdge(panel->frameGeometry(), area) : QStringLiteral("neither");
        // The docked edge is measured from the window, while the edge and height come from the
        // model, so a line shows when the two disagree.
        lines.push_back(dropLine(name, docked, c.model.sidePanelEdge(), c.model.sidePanelPosition(),
                                 static_cast<int>(QGuiApplication::screens().size())));
    }
}

} // namespace

// Lines are gathered in order and returned only at the end, so an app asked to end midway yields
// no lines at all.
std::vector<QString> run(Context& context) {
    std::vector<QString> lines;
    checkClickOutside(context, lines);
    checkClosedSessionStays(context, lines);
    checkTaskbarPresence(context, lines);
    checkSettingsWithoutWindow(context, lines);
    checkUpdateOverSettings(context, lines);
    // The earlier checks leave the panel's mode open, so the drops begin from a fixed one, after a
    // pause for the change.
    context.model.setSidePanelMode(SidePanelMode::hidden);
    pause(0.6);
    checkDrops(context, lines);
    return lines;
}

// Works on a temporary file that replaces the old one at the commit. A write that failed earlier
// makes the commit fail too, and the old report then stays.
bool writeReport(const std::vector<QString>& lines, const QString& path) {
    QStringList all(lines.begin(), lines.end());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(all.join(QLatin1Char('\n')).toUtf8());
    return file.commit();
}

// The expected mode is part of the line, so the report can be read without knowing the rule.
QString clickLine(bool pinned, SidePanelMode mode) {
    return QStringLiteral("pinned=%1: after a click outside the panel it is %2 (expected %3)")
        .arg(pinned ? QStringLiteral("true") : QStringLiteral("false"), rawName(mode),
             pinned ? QStringLiteral("expanded") : QStringLiteral("hidden"));
}

// For an area from 0 to 1920, a panel at 1620 that is 299 wide ends at 1919, 1 away, and gives
// "right". The left side is tested first, so a panel as wide as the area gives "left".
QString dockedEdge(const QRectF& panel, const QRectF& area) {
    if (std::abs(panel.left() - area.left()) < edgeTolerance) return QStringLiteral("left");
    if (std::abs((panel.x() + panel.width()) - (area.x() + area.width())) < edgeTolerance)
        return QStringLiteral("right");
    return QStringLiteral("neither");
}

// The height is written with two decimals: 0.456 becomes "0.46".
QString dropLine(const QString& name, const QString& docked, SidePanelEdge saved, double position, int screens) {
    return QStringLiteral("dropped %1: docked %2 edge, %3 saved, height %4, screens: %5")
        .arg(name, docked, saved == SidePanelEdge::right ? QStringLiteral("right") : QStringLiteral("left"),
             QString::asprintf("%.2f", position), QString::number(screens));
}

} // namespace TourChecks

#include "Shell/Tour/TourWindows.h"

#include "Model/WorkInHand.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace TourWindows {

namespace {

// How a wait's own loop ends; the app's quit ends every loop with another code (0, or -1 for a
// loop begun once the quit had come).
constexpr int waited = 1;
constexpr int readyCode = 2;
constexpr int lookEvery = 20; // milliseconds
// Rounds of work leading to more: a refresh's result asks for a timeline, whose result is drawn.
constexpr int settleRounds = 4;

// Runs `loop` until one of the wait's own timers ends it: its code.
int exec(QEventLoop& loop) {
    const int code = loop.exec();
    if (code != waited && code != readyCode) throw AppEnding{};
    return code;
}

} // namespace

std::chrono::seconds waitBound() {
    static const std::chrono::seconds bound = [] {
        bool given = false;
        const int seconds = qEnvironmentVariableIntValue("TARROW_TOUR_WAIT_SECONDS", &given);
        return std::chrono::seconds(given && seconds >= 1 ? seconds : 60);
    }();
    return bound;
}

QList<QPointer<QWidget>> list() {
    QList<QPointer<QWidget>> windows;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        QWidget* owner = nullptr;
        for (QWidget* widget : widgets)
            if (widget->windowHandle() == window) owner = widget;
        windows << QPointer<QWidget>(owner);
    }
    return windows;
}

bool isMain(const QWidget* window) { return window && window->objectName().startsWith(QStringLiteral("main")); }

QWidget* firstMain() {
    for (const QPointer<QWidget>& window : list())
        if (isMain(window)) return window;
    return nullptr;
}

QWidget* firstVisibleMain() {
    for (const QPointer<QWidget>& window : list())
        if (isMain(window) && window->isVisible()) return window;
    return nullptr;
}

QWidget* sidePanel() {
    for (const QPointer<QWidget>& window : list())
        if (window && window->windowType() == Qt::Tool && window->isVisible()) return window;
    return nullptr;
}

QDialog* sheetOf(const QWidget* window) {
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->parentWidget() == window && dialog->isVisible() &&
            dialog->windowModality() == Qt::WindowModal)
            return dialog;
    }
    return nullptr;
}

bool onScreen(const QWidget* window) {
    return window && window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

void pause(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), Qt::PreciseTimer, &loop,
                       [&loop] { loop.exit(waited); });
    exec(loop);
}

bool waitFor(const std::function<bool()>& ready, QDeadlineTimer deadline) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (ready()) loop.exit(readyCode);
        else if (deadline.hasExpired()) loop.exit(waited);
    });
    look.start(lookEvery);
    // Looked at once first, through the loop: a quit already asked for is seen here too.
    QTimer::singleShot(0, &loop, [&] {
        if (ready()) loop.exit(readyCode);
    });
    return exec(loop) == readyCode;
}

void handlePosted() {
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool settleAndDraw(QDeadlineTimer deadline) {
    bool settled = true;
    for (int round = 0; round < settleRounds; ++round) {
        const uint64_t mark = WorkInHand::latest();
        settled = waitFor([mark] { return WorkInHand::doneUpTo(mark); }, deadline);
        handlePosted();
        // Drawn now, whatever the window system's own timing: the next picture is this drawing.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (onScreen(widget)) widget->repaint();
        // Nothing new begun: the drawing asked for no more (a thumbnail, a read).
        if (!settled || WorkInHand::latest() == mark) break;
    }
    return settled;
}

} // namespace TourWindows

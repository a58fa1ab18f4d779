#include "Shell/Tour/TourWindows.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace TourWindows {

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

void pause(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace TourWindows

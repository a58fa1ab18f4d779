#pragma once
// Waiting for a window that was just shown to take the keyboard, before a test presses keys in
// it. QTest::qWaitForWindowActive is not enough there: a window counts as active as soon as its
// transient parent has the focus, so on a real X server it returns before the window manager has
// moved the focus to the new window, and a key pressed then goes to the parent (the new window's
// shortcuts do not match).

#include <QApplication>
#include <QTest>
#include <QWidget>

// Waits until `widget`'s window is the application's active window, the one keys go to.
inline bool waitForKeyboard(const QWidget* widget, int timeout = 5000) {
    return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget->window(); }, timeout);
}

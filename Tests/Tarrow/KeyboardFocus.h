#pragma once
// The keyboard in tests that press keys in real windows.
//
// Waiting for a window that was just shown to take the keyboard, before a test presses keys in
// it. QTest::qWaitForWindowActive is not enough there: a window counts as active as soon as its
// transient parent has the focus, so on a real X server it returns before the window manager has
// moved the focus to the new window, and a key pressed then goes to the parent (the new window's
// shortcuts do not match).
//
// Walking a window's Tab stops as a user does with the keyboard alone, and telling for each
// whether it shows that it holds the focus.

#include "TestSupport/Patience.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <string>
#include <vector>

// Waits until `widget`'s window is the application's active window, the one keys go to.
inline bool waitForKeyboard(const QWidget* widget, int timeout = Patience::milliseconds) {
    return QTest::qWaitFor([widget] { return QApplication::activeWindow() == widget->window(); }, timeout);
}

namespace KeyboardFocus {

// One Tab stop: the widget that took the focus, a name to tell it by, and whether its picture
// with the focus differs from its picture once Tab has moved the focus on, outside the next
// stop when that lies within it (a page and its first control: the page's picture holds that
// control's ring, which is no sign of the page's own).
struct TabStop {
    QPointer<QWidget> widget;
    std::string name;
    bool drawsFocus = false;
};

// "QPushButton "Settings"", "QListWidget sidebar": the class and what tells the widget apart.
inline std::string nameOf(const QWidget* widget) {
    QString name = QString::fromLatin1(widget->metaObject()->className());
    QString what = widget->accessibleName();
    if (what.isEmpty()) what = widget->property("text").toString();
    if (what.isEmpty()) what = widget->objectName();
    if (what.isEmpty() && widget->parentWidget())
        what = QStringLiteral("in ") + QString::fromLatin1(widget->parentWidget()->metaObject()->className());
    return (name + QStringLiteral(" \"") + what + QStringLiteral("\"")).toStdString();
}

// Whether two pictures of one widget differ in at least `least` pixels outside `skip` (in the
// widget's points; the pictures may have more pixels a point).
inline bool differ(const QImage& a, const QImage& b, const QRect& skip = {}, int least = 6) {
    if (a.size() != b.size()) return true;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    const double ratio = a.devicePixelRatio();
    const QRect skipped = QRectF(QPointF(skip.topLeft()) * ratio, QSizeF(skip.size()) * ratio).toAlignedRect();
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            if (p[column] != q[column] && !skipped.contains(column, row) && ++count >= least) return true;
    }
    return false;
}

// Where `next` lies in `widget`, with the room a ring drawn round it may take; none when it is
// not inside `widget`.
inline QRect placeWithin(const QWidget* widget, const QWidget* next) {
    constexpr int ring = 4;
    if (!widget || !next || !widget->isAncestorOf(next)) return {};
    return QRect(next->mapTo(widget, QPoint(0, 0)), next->size()).adjusted(-ring, -ring, ring, ring);
}

inline QImage pictureOf(QWidget* widget) {
    QApplication::processEvents();
    return widget->grab().toImage();
}

// Presses Tab in `window` (active, with the keyboard) until the focus comes back to where it
// started, at most `limit` times, and returns every stop on the way in order. The first press
// starts the walk when nothing holds the focus yet. Each stop's picture is taken as it holds
// the focus and again once Tab has moved it on; a stop Tab cannot leave ends the walk.
inline std::vector<TabStop> walkTabStops(QWidget* window, int limit = 150) {
    std::vector<TabStop> stops;
    if (!QApplication::focusWidget()) QTest::keyClick(window, Qt::Key_Tab);
    QWidget* first = QApplication::focusWidget();
    QWidget* current = first;
    while (current && static_cast<int>(stops.size()) < limit) {
        const QImage focused = pictureOf(current);
        TabStop stop{current, nameOf(current), false};
        QPointer<QWidget> held = stop.widget;
        // A label's links take Tab in turn before it goes on.
        QWidget* next = current;
        for (int press = 0; press < 4 && held && next == held; ++press) {
            QTest::keyClick(held, Qt::Key_Tab);
            next = QApplication::focusWidget();
        }
        if (held && next != held) stop.drawsFocus = differ(focused, pictureOf(held), placeWithin(held, next));
        stops.push_back(stop);
        if (!held || next == held || next == first) break;
        current = next;
    }
    return stops;
}

} // namespace KeyboardFocus

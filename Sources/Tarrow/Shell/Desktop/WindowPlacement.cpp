/*
 * Carries a window's frame between a QWidget and the store's text, leaving to WindowFit what is
 * usable. Attaching restores the frame first and then installs this object as event filter,
 * through which later moves, resizes and closing lead to a save.
 */
#include "Shell/Desktop/WindowPlacement.h"

#include <QEvent>
#include <cmath>
#include <QGuiApplication>
#include <QScreen>

namespace {

WindowFit::Rect rectOf(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

} // namespace

WindowPlacement::WindowPlacement(Store store, QSize defaultSize, QObject* parent)
    : QObject(parent), store_(std::move(store)), defaultSize_(defaultSize) {}

std::vector<WindowFit::Rect> WindowPlacement::screenAreas() {
    std::vector<WindowFit::Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.push_back(rectOf(screen->availableGeometry()));
    return areas;
}

std::optional<WindowFit::Rect> WindowPlacement::mainScreenArea() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return rectOf(screen->availableGeometry());
    return std::nullopt;
}

void WindowPlacement::attach(QWidget* window) {
    // Attaching the same window again must not read the store and move it a second time.
    if (window_ == window) return;
    window_ = window;
    restore(window);
    window->installEventFilter(this);
}

void WindowPlacement::restore(QWidget* window) {
    std::optional<WindowFit::Rect> saved;
    // With no loader, no text or an unreadable one, `saved` stays empty and the default frame is
    // used.
    if (store_.load)
        if (std::optional<std::string> text = store_.load()) saved = WindowFit::fromText(*text);
    // The window's minimum size must be set before attaching, since it decides which saved frames
    // are too small: a minimum of 800 x 500 turns away less than 400 x 250.
    const QSize minimum = window->minimumSize();
    const WindowFit::Rect frame =
        WindowFit::frame(saved, screenAreas(), mainScreenArea(),
                         {static_cast<double>(defaultSize_.width()), static_cast<double>(defaultSize_.height())},
                         {static_cast<double>(minimum.width()), static_cast<double>(minimum.height())});
    // A mirrored rectangle counts by its absolute size.
    const double x = frame.width < 0 ? frame.x + frame.width : frame.x;
    const double y = frame.height < 0 ? frame.y + frame.height : frame.y;
    // A frame with x 900 and width -800 is placed at x 100, 800 wide.
    window->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    window->resize(static_cast<int>(std::lround(std::fabs(frame.width))),
                   static_cast<int>(std::lround(std::fabs(frame.height))));
}

void WindowPlacement::save(QWidget* window) {
    // A hidden, minimised or full-screen window would overwrite the frame worth restoring.
    if (!store_.save || !window->isVisible() || window->isMinimized() || window->isFullScreen()) return;
    // pos() counts the window's decoration and size() does not, just as move() and resize() in
    // restore, so the pairs match.
    store_.save(WindowFit::toText(rectOf(QRect(window->pos(), window->size()))));
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // The filter stays on a window attached earlier; this comparison leaves its events out.
    if (watched == window_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Close))
        save(window_);
    return QObject::eventFilter(watched, event);
}

#pragma once
// Capturing and saving the app's windows for the screenshot tour, and the screen it puts them
// on. A window is taken as the window system composed it (under X11 from the screen, under the
// offscreen platform from its backing store), in the screen's own pixels; when that gives
// nothing the window is drawn at twice its size instead.

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QScreen;
class QWidget;

namespace WindowCapture {

// A screen of device pixel ratio 2 or more: the one of highest ratio, the earlier of equals.
QScreen* sharpScreen();
// The number the side panel's screen setting stores for `screen`.
std::optional<int64_t> screenNumber(const QScreen* screen);
// Moves `window` to 20 points in from the sharp screen's usable area's top-left corner; without
// a sharp screen it stays where it is.
void placeOnSharpScreen(QWidget* window);
// Moves the pointer to the middle of the bottom edge of `window`'s screen, below the window
// and away from the side panel's edges, so that no hover popover or highlight shows in the
// pictures.
void parkPointer(const QWidget* window);
// The window as composed; a null image when the window system gives none.
QImage capture(QWidget* window);
// The window's widgets drawn at 2 pixels per point.
QImage drawn(QWidget* window);
// Writes `window` to `path` as PNG, replacing a file there in one step, so that a picture is
// whole or not there (a tour ended while it writes leaves no half of one): whether it did.
bool save(QWidget* window, const QString& path);

} // namespace WindowCapture

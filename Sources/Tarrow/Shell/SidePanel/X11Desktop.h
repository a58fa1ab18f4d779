#pragma once
// What the side panel asks of an X11 desktop beyond Qt: to be shown on every virtual desktop,
// to hear of presses in other applications' windows, and whether a compositor draws
// translucent windows. Under any other platform these do nothing (and report no compositor
// only where one is known to be missing).

#include <functional>

class QObject;
class QWindow;

namespace X11Desktop {

// Asks the window manager to keep a mapped window on every desktop (sticky).
void showOnAllDesktops(QWindow* window);

// Calls `pressed` for each left or right press that lands outside the app's own windows,
// for as long as `owner` lives. Presses inside the app's windows reach Qt as usual.
void watchClicks(QObject* owner, std::function<void()> pressed);

// False on an X11 display without a compositor, where translucent pixels show black.
bool drawsTranslucency();

} // namespace X11Desktop

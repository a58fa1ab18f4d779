#pragma once
// The desktop as the model's window policy sees it: whether the main window is up, the
// app's presence in the taskbar, the screens, and bringing the app and its main window to
// the front. The shell installs the real one; tests hand the model a fake.

#include "Model/ModelTypes.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

// One screen, in global coordinates (y grows downwards).
struct ScreenArea {
    QRectF frame;
    QRectF visible;                // the frame less the desktop's own panels
    std::optional<int64_t> number; // the screen's display number; none when it has none
};

class WindowSystem {
public:
    // `regular`: the app shows in the taskbar; `accessory`: it keeps running without.
    enum class TaskbarPresence { regular, accessory };

    virtual ~WindowSystem() = default;

    // A window whose name begins with "main" is visible.
    virtual bool mainWindowVisible() const = 0;
    virtual TaskbarPresence taskbarPresence() const = 0;
    virtual void setTaskbarPresence(TaskbarPresence presence) = 0;
    // Brings the app to the front.
    virtual void activate() = 0;
    // Brings the first main window, visible or not, to the front and gives it the focus.
    virtual void raiseMainWindow() = 0;
    virtual void setAppearance(AppAppearance appearance) = 0;
    // Every screen, in the system's order; and the main one, when there is one.
    virtual std::vector<ScreenArea> monitorAreas() const = 0;
    virtual std::optional<ScreenArea> mainScreen() const = 0;
};

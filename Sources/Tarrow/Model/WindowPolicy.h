#pragma once
// How the app presents itself: its taskbar presence, its appearance, where the side panel
// lands after a drag, opening the settings sheet from anywhere, bringing up the main window,
// and opening at login. Acts on the windows the shell installs in the model.

#include "Model/SerialExecutor.h"

#include <QPointF>

#include <functional>
#include <optional>
#include <string>

class AppModel;
struct ModelServices;

class WindowPolicy {
public:
    WindowPolicy(AppModel& model, const ModelServices& services);

    void applyTaskbarPresence();
    void applyAppearance();
    void dragSidePanel(QPointF point, bool ended);
    void openSettings(const std::optional<std::string>& tab, const std::function<void()>& openWindow);
    void showMainWindow();
    // Writes or removes the autostart entry and looks at it again; looks at it again. Both off
    // the GUI thread, one after another; what the look finds becomes the model's `openAtLogin`.
    void setOpenAtLogin(bool on);
    void checkOpenAtLogin();
    // Blocks until the autostart work posted so far has run. Call from another thread.
    void waitForPosted() { autostart_.waitForPosted(); }

    // The autostart entry that opens the app at login: the chosen one, else the standard one.
    static std::string autostartFile(const ModelServices& services);
    // Whether the app opens at login after the user asked for `wanted`: `set` it and `read` it
    // back; what was read back is handled as if the user had chosen it, and a second miss is
    // left as read.
    static bool settleOpenAtLogin(bool wanted, const std::function<void(bool)>& set, const std::function<bool()>& read);

private:
    AppModel& model_;
    const ModelServices& services_;
    SerialExecutor autostart_{"autostart"};
};

#pragma once
// How the app presents itself: its taskbar presence, its appearance, where the side panel
// lands after a drag, opening the settings sheet from anywhere, bringing up the main window,
// and opening at login. Acts on the windows the shell installs in the model.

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
    void setOpenAtLogin(bool on);
    bool openAtLogin() const;

    // The autostart entry that opens the app at login: the chosen one, else the standard one.
    static std::string autostartFile(const ModelServices& services);

private:
    AppModel& model_;
    const ModelServices& services_;
};

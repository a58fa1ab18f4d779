// How the app presents itself: its taskbar presence, its appearance, where the side panel
// lands after a drag, opening the settings sheet from anywhere, bringing up the main window,
// and opening at login.

#include "Model/AppModel.h"

#include "Setup/Autostart.h"
#include "Model/SidePanelGeometry.h"
#include "Model/WindowSystem.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

constexpr int settingsWaitStep = 100; // milliseconds between looks for the main window
constexpr int settingsWaitSteps = 20; // then the sheet is raised whether or not it came

// Looks for the main window until it is up or the wait is over, then brings it to the
// front and raises the settings sheet, which shows once the window is there.
void presentSettings(AppModel* model, int waited) {
    bool visible = model->windows && model->windows->mainWindowVisible();
    if (!visible && waited < settingsWaitSteps) {
        QTimer::singleShot(settingsWaitStep, model, [model, waited] { presentSettings(model, waited + 1); });
        return;
    }
    if (model->windows) model->windows->raiseMainWindow();
    model->setShowSettings(true);
}

} // namespace

void AppModel::applyDockPolicy() {
    if (!windows) return;
    bool visible = windows->mainWindowVisible();
    auto wanted = !showInDock_ && !visible ? WindowSystem::Presence::accessory : WindowSystem::Presence::regular;
    if (windows->presence() == wanted) return;
    windows->setPresence(wanted);
    if (visible) windows->activate();
}

void AppModel::applyAppearance() {
    if (windows) windows->setAppearance(appearance_);
}

void AppModel::dragDock(QPointF point, bool ended) {
    if (onDockDrag) onDockDrag(point, ended);
    if (!ended || !windows) return;
    auto drop = SidePanelGeometry::drop(point, dockMode_, windows->screens(), windows->mainScreen());
    if (!drop) return;
    // One re-placement for the three settings, not one each.
    std::function<void()> replace = std::move(onDockChange);
    onDockChange = nullptr;
    setDockScreen(drop->screen);
    setDockEdge(drop->edge);
    setDockPosition(drop->position);
    onDockChange = std::move(replace);
    if (onDockChange) onDockChange();
}

void AppModel::openSettings(const std::optional<std::string>& tab, const std::function<void()>& openWindow) {
    if (tab) setSettingsTab(*tab);
    if (!(windows && windows->mainWindowVisible())) {
        if (openWindow) openWindow();
        else showMainWindow();
    }
    if (windows) windows->activate();
    // A sheet already up goes, to come back on the chosen tab.
    if (showSettings_) setShowSettings(false);
    QTimer::singleShot(0, this, [this] { presentSettings(this, 0); });
}

void AppModel::showMainWindow() {
    // Every part of the app that can open the main window installs this; there is no menu
    // of windows to fall back on.
    if (openMainWindow) openMainWindow();
}

void AppModel::setOpenAtLogin(bool on) {
    const DesktopServices& desktop = services_.desktop;
    std::string executable =
        desktop.executable.empty() ? QCoreApplication::applicationFilePath().toStdString() : desktop.executable;
    Autostart::set(autostartFile(), on, executable);
}

bool AppModel::openAtLogin() const { return Autostart::isEnabled(autostartFile()); }

std::string AppModel::autostartFile() const {
    const std::string& chosen = services_.desktop.autostartFile;
    return chosen.empty() ? Autostart::standardFile(paths_.home) : chosen;
}

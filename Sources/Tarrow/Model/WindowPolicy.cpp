#include "Model/WindowPolicy.h"

#include "Model/AppModel.h"
#include "Model/DemoRefusal.h"
#include "Model/SidePanelGeometry.h"
#include "Model/WindowSystem.h"
#include "Setup/Autostart.h"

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

WindowPolicy::WindowPolicy(AppModel& model, const ModelServices& services) : model_(model), services_(services) {}

void WindowPolicy::applyTaskbarPresence() {
    WindowSystem* windows = model_.windows;
    if (!windows) return;
    bool visible = windows->mainWindowVisible();
    using Presence = WindowSystem::TaskbarPresence;
    auto wanted = !model_.showInTaskbar() && !visible ? Presence::accessory : Presence::regular;
    if (windows->taskbarPresence() == wanted) return;
    windows->setTaskbarPresence(wanted);
    if (visible) windows->activate();
}

void WindowPolicy::applyAppearance() {
    if (model_.windows) model_.windows->setAppearance(model_.appearance());
}

void WindowPolicy::dragSidePanel(QPointF point, bool ended) {
    if (model_.onSidePanelDrag) model_.onSidePanelDrag(point, ended);
    WindowSystem* windows = model_.windows;
    if (!ended || !windows) return;
    auto drop = SidePanelGeometry::drop(point, model_.sidePanelMode(), windows->monitorAreas(), windows->mainScreen());
    if (!drop) return;
    // One re-placement for the three settings, not one each.
    std::function<void()> replace = std::move(model_.onSidePanelChange);
    model_.onSidePanelChange = nullptr;
    model_.setSidePanelScreen(drop->screen);
    model_.setSidePanelEdge(drop->edge);
    model_.setSidePanelPosition(drop->position);
    model_.onSidePanelChange = std::move(replace);
    if (model_.onSidePanelChange) model_.onSidePanelChange();
}

void WindowPolicy::openSettings(const std::optional<std::string>& tab, const std::function<void()>& openWindow) {
    if (tab) model_.setSettingsTab(*tab);
    if (!(model_.windows && model_.windows->mainWindowVisible())) {
        if (openWindow) openWindow();
        else showMainWindow();
    }
    if (model_.windows) model_.windows->activate();
    // A sheet already up goes, to come back on the chosen tab.
    if (model_.showSettings()) model_.setShowSettings(false);
    AppModel* model = &model_;
    QTimer::singleShot(0, model, [model] { presentSettings(model, 0); });
}

void WindowPolicy::showMainWindow() {
    // Every part of the app that can open the main window installs this; there is no menu
    // of windows to fall back on.
    if (model_.openMainWindow) model_.openMainWindow();
}

void WindowPolicy::setOpenAtLogin(bool on) {
    if (model_.isDemo()) {
        model_.setLastMessage(DemoRefusal::sentence("Nothing was changed"), MessageKind::failure);
        // The toggle the user flipped shows the entry as it is again.
        emit model_.openAtLoginChanged();
        return;
    }
    const DesktopServices& desktop = services_.desktop;
    std::string executable =
        desktop.executable.empty() ? QCoreApplication::applicationFilePath().toStdString() : desktop.executable;
    // Shown as asked at once, and as it turned out once the entry is written.
    model_.setOpenAtLoginFound(on);
    autostart_.run(
        &model_,
        [file = autostartFile(services_), executable = std::move(executable), on] {
            return settleOpenAtLogin(
                on, [&](bool value) { Autostart::set(file, value, executable); },
                [&] { return Autostart::isEnabled(file); });
        },
        [](AppModel& model, bool found) { model.setOpenAtLoginFound(found); });
}

void WindowPolicy::checkOpenAtLogin() {
    autostart_.run(
        &model_, [file = autostartFile(services_)] { return Autostart::isEnabled(file); },
        [](AppModel& model, bool found) { model.setOpenAtLoginFound(found); });
}

bool WindowPolicy::settleOpenAtLogin(bool wanted, const std::function<void(bool)>& set,
                                     const std::function<bool()>& read) {
    set(wanted);
    const bool actual = read();
    if (actual == wanted) return actual;
    set(actual);
    return read();
}

std::string WindowPolicy::autostartFile(const ModelServices& services) {
    const std::string& chosen = services.desktop.autostartFile;
    return chosen.empty() ? Autostart::standardFile(services.paths.home) : chosen;
}

#pragma once
// The settings sheet: a fixed-size window-modal dialog over the main window with the tab
// strip, a separator and the selected tab's body. The selected tab is the app model's
// `settingsTab`; every control writes through the app model or the storage model, which save
// it at once. Done, Return and Escape close the sheet; the presenter then clears
// `showSettings`. The sheet keeps only what belongs to one showing: whether the app opens at
// login, read from the autostart entry when the sheet is made, and the Monitoring tab's
// outcome lines, busy state and uninstall report (SettingsMonitoringController).

#include "Screens/Settings/SettingsAboutViewModel.h"
#include "Screens/Settings/SettingsViewModel.h"

#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>

class AppModel;
class QVBoxLayout;
class SettingsMonitoringController;
class SettingsTabBar;
class StorageModel;
class Updater;

// What the sheet needs of the desktop, from the shell.
struct SettingsDesktop {
    // Why this desktop cannot show the side panel; none where it can.
    std::optional<QString> sidePanelUnavailable;
    QString codexHome; // Codex's folder, as the monitor reads it
    std::function<void(const QUrl&)> openUrl;
    // The folder chooser: the chosen folder's full path, none when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> chooseFolder;
    // The updater the About tab's update rows show and drive; none: the rows say update checks
    // are unavailable.
    Updater* updater = nullptr;
};

class SettingsView : public QDialog {
public:
    SettingsView(AppModel& model, StorageModel& storage, SettingsDesktop desktop, QWidget* parent = nullptr);

    SettingsTabBar* tabBar() const { return tabBar_; }
    // The body shown now.
    QWidget* body() const { return body_; }
    bool openAtLogin() const { return openAtLogin_; }
    SettingsMonitoringController* monitoring() const { return monitoring_; }

private:
    void render();
    // The body of a tab, and how it takes the models' values again.
    QWidget* makeBody(SettingsViewModel::Body kind);
    void chooseOpenAtLogin(bool on);
    std::optional<SettingsAboutViewModel::UpdateInputs> updateInputs() const;

    AppModel& model_;
    StorageModel& storage_;
    SettingsDesktop desktop_;
    bool openAtLogin_;
    SettingsMonitoringController* monitoring_;
    SettingsTabBar* tabBar_;
    QVBoxLayout* bodyHolder_;
    QWidget* body_ = nullptr;
    std::function<void()> applyBody_;
    std::optional<SettingsViewModel::Body> shown_;
};

#pragma once
// The settings sheet on the models: the tab strip follows the app model's `settingsTab`, each
// tab's body follows the values it shows, and every control writes through the app model, the
// storage model or the updater, which save it at once.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AppModel;
class QWidget;
class SettingsView;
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

SettingsView* settingsSheet(AppModel& model, StorageModel& storage, SettingsDesktop desktop, QWidget* parent = nullptr);

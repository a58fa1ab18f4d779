#pragma once
// The screenshot tour (`--snapshot <folder>`): drives the main window through every screen and
// saves each qualifying window as PNG, shoots the settings view in three variants and the side
// panel in its three modes, runs the window-behaviour checks and writes their report, shoots
// the sidebar, puts back the user's side-panel settings and window frame, and ends the app
// with status 0. It runs inside the normal app, on the main thread, changing screens through
// the models' own setters and waiting fixed times for the app's own work.

#include "Model/ModelTypes.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

class AppController;
class AppModel;
class StorageModel;
class Updater;

class ScreenshotTour {
public:
    struct Inputs {
        AppModel& model;
        StorageModel& storage;
        AppController& shell;
        Updater* updater = nullptr; // none: no update-window check
        QString folder;             // as given on the command line
    };

    // Tells the model to raise neither start-up prompt: made before the model starts.
    explicit ScreenshotTour(Inputs inputs);
    ~ScreenshotTour();

    // Runs the whole tour, then asks the app to end with status 0.
    void run();

    // The side-panel settings the tour changes and puts back at its end.
    struct SidePanelSettings {
        bool enabled;
        SidePanelMode mode;
        SidePanelEdge edge;
        double position;
        std::optional<int64_t> screen;
    };

private:
    void makeFolder();
    void bringUpMainWindow();
    void waitForData();
    void shootScenes();
    void shootSettings();
    void shootSidePanel();
    void restoreSidePanel();
    void shootSidebar();
    void restoreMainWindowFrame();
    QString path(const QString& fileName) const;

    Inputs in_;
    QPointer<QWidget> mainWindow_;               // the one found when the tour began
    std::optional<QRect> mainFrame_;             // its place before the tour moved it
    std::optional<SidePanelSettings> sidePanel_; // the user's, before the side-panel shots
    std::unique_ptr<QWidget> sidebarWindow_;     // left open until the app ends
};

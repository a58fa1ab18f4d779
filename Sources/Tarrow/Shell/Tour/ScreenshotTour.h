#pragma once
// The screenshot tour (`--snapshot <folder>`): drives the main window through every screen and
// saves each qualifying window as PNG, shoots the settings view in three variants and the side
// panel in its three modes, runs the window-behaviour checks and writes their report, shoots
// the sidebar, puts back the user's side-panel settings and window frame, and ends the app
// with status 0. It runs inside the normal app, on the main thread, changing screens through
// the models' own setters. Before each picture it waits for what the picture needs: its windows
// on screen, the sheet the scene asks for, the side panel at rest, the work the change set off
// done and drawn; a busy machine makes it slower, not its pictures emptier. A wait has a
// generous bound, after which the picture is taken as it is and standard error says so, as it
// says which of its files the tour could not write.
//
// The app asked to end while the tour runs (a signal, Quit) ends the tour where it is: it puts
// back the user's settings it changed and leaves the app to end; `finished` stays false, and
// `unfinished` names the pictures it did not take.

#include "Model/ModelTypes.h"
#include "Shell/Tour/TourScenes.h"

#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppController;
class AppModel;
class QDeadlineTimer;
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

    // Runs the whole tour, then asks the app to end with status 0; returns early when the app
    // is asked to end first.
    void run();
    // Whether the tour ran to its end.
    bool finished() const { return finished_; }
    // The line a tour that did not finish leaves on standard error: the files it did not write,
    // in the order it would have.
    QString unfinished() const;

    // The side-panel settings the tour changes and puts back at its end.
    struct SidePanelSettings {
        bool enabled;
        SidePanelMode mode;
        SidePanelEdge edge;
        double position;
        std::optional<int64_t> screen;
        bool pinned; // which the window-behaviour checks change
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
    // What the tour changed of the user's that it puts back, at its end or when cut short.
    void putBack();
    QString path(const QString& fileName) const;
    // Waits until `ready` holds and the app's work is done and drawn, at most until `deadline`;
    // a picture taken past it is named on standard error.
    void readyFor(const QString& picture, const std::function<bool()>& ready, QDeadlineTimer deadline);
    // Saves `window` as `fileName` in the folder, and counts it as written.
    void save(QWidget* window, const QString& fileName);
    // Every file the tour writes, in order; the scenes' windows other than the main one aside.
    QStringList planned() const;
    // Those of them not written (yet).
    QStringList notWritten() const;

    Inputs in_;
    std::vector<TourScene> scenes_; // built as the scenes begin
    QSet<QString> written_;         // the files of `planned` written so far
    bool finished_ = false;
    QPointer<QWidget> mainWindow_;               // the one found when the tour began
    std::optional<QRect> mainFrame_;             // its place before the tour moved it
    std::optional<std::string> settingsTab_;     // the user's, while the settings shots run
    std::optional<SidePanelSettings> sidePanel_; // the user's, before the side-panel shots
    std::unique_ptr<QWidget> sidebarWindow_;     // left open until the app ends
};

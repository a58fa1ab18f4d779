#pragma once
// The screenshot tour (`--snapshot <folder>`): drives the main window through every screen and
// saves each qualifying window as PNG, shoots the settings view in three variants and the side
// panel in its three modes, runs the window-behaviour checks and writes their report, shoots
// the sidebar, puts back the user's side-panel settings and window frame, and ends the app:
// with status 0 when it wrote every file it planned, else with status 1 once standard error
// has named each file it did not write. It runs inside the normal app, on the main thread, changing screens through
// the models' own setters. Before each picture it waits for what the picture needs: its windows
// on screen, the sheet the scene asks for, the side panel at rest, the work the change set off
// done and drawn; a busy machine makes it slower, not its pictures emptier. A wait has a
// generous bound, after which the picture is taken as it is and standard error says so.
//
// The app asked to end while the tour runs (a signal, Quit) ends the tour where it is: it puts
// back the user's settings it changed and leaves the app to end; `finished` stays false, and
// `unfinished` names the pictures it did not take.

#include "Model/ModelTypes.h"
#include "Model/Settings.h"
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

    // Runs the whole tour, then asks the app to end: with status 0 when every planned file was
    // written, else 1. Returns early when the app is asked to end first.
    void run();
    // Whether the tour ran to its end.
    bool finished() const { return finished_; }
    // The line a tour that did not finish leaves on standard error: the files it did not write,
    // in the order it would have.
    QString unfinished() const;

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
    // Every file the tour writes, in order. A scene shot plans the windows it tried to save;
    // one not shot yet plans its sheet's picture by a pattern, "<scene>-w*.png", as the
    // sheet's number is known only once it is up.
    QStringList planned() const;
    // Those of them not written (yet).
    QStringList notWritten() const;

    Inputs in_;
    std::vector<TourScene> scenes_; // built as the scenes begin
    // For each scene shot so far, the windows other than the main one it tried to save.
    std::vector<QStringList> otherWindows_;
    QSet<QString> written_; // the files of `planned` written so far
    bool finished_ = false;
    QPointer<QWidget> mainWindow_;              // the one found when the tour began
    std::optional<QRect> mainFrame_;            // its place before the tour moved it
    std::optional<Settings::Kept> storedFrame_; // and that place as the settings file held it
    std::optional<std::string> settingsTab_;    // the user's, while the settings shots run
    // The user's side-panel settings as the file held them before the side-panel shots, which
    // change them, as do the window-behaviour checks and the last open mode they record.
    std::optional<Settings::Kept> sidePanel_;
    std::unique_ptr<QWidget> sidebarWindow_; // left open until the app ends
};

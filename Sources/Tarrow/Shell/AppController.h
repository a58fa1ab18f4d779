#pragma once
// Connects the main window to the app model: reads what the window shows from the model
// after every change (once per turn of the event loop), hands the user's choices back to
// the model, presents the sheets and confirmations the model raises, and brings the main
// window up again after it was closed. It is also the desktop the model's window policy
// acts on.

#include "Kit/ModelFollower.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Shell/MainWindow/Confirmations.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/ScreenRegistry.h"
#include "Shell/MainWindow/Sections.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "Shell/MainWindow/SheetsViewModel.h"
#include "Shell/Tray/TrayIcon.h"

// Kept from moc, whose parser stops at constructs of the newer standard library.
#ifndef Q_MOC_RUN
#include "Model/Settings.h"
#include "Model/WindowSystem.h"
#endif

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>

class AppModel;
class AppearanceController;
class SidePanelController;
class StorageModel;
class Updater;
class WindowPlacement;

class AppController : public QObject, public WindowSystem {
    Q_OBJECT

public:
    AppController(AppModel& model, StorageModel& storage, Settings& settings, QObject* parent = nullptr);
    ~AppController() override;

    ScreenRegistry& pages() { return pages_; }
    // The light, dark or automatic appearance the settings ask for.
    void applyAppearance();
    // What the settings view needs of this desktop, with the updater its About tab drives.
    SettingsDesktop settingsDesktop(Updater* updater) const;
    // Opens the main window, or raises it when it is open.
    void showMainWindow();
    // The main window's place as the settings file holds it, and that put back exactly: the
    // window saves its place as it moves, and the screenshot tour moves it for a while.
    Settings::Kept keepWindowFrame() const;
    void putBackWindowFrame(const Settings::Kept& kept);
    MainWindow* window() const { return window_; }
    SheetPresenter* sheets() const { return sheets_; }
    TrayIcon* tray() const { return tray_; }
    SidePanelController* sidePanel() const { return sidePanel_; }
    // Puts the side panel in the model's hands (its changes re-place it) and shows it when it
    // is enabled. Once, after the model has started and the updater is attached (its expanded
    // mode's status panel offers the update command).
    void attachSidePanel();
    // Shows the tray icon when the desktop has a tray; without one the main window's menu
    // reaches the panel.
    void showTray();
    // The updater whose card, sheet and settings rows the window shows. Once, before the
    // window is first shown.
    void attachUpdater(Updater& updater);
    // Brings the update sheet up (the window opened first when it is not showing).
    void showUpdateSheet();
    // The tray panel's update command: the sheet with the offer, or a check when none is known.
    void showUpdateOrCheck();

    // What the window shows now, read from the models.
    MainWindowViewModel::Inputs inputs() const;
    // The stop or dev-container confirmation up now, if any.
    Confirmation* confirmation() const { return confirmation_; }
    // Whether the sheets up are those the models ask for, each on screen (none asked: none up).
    bool sheetsInPlace() const;

    // The desktop, for the model's window policy.
    bool mainWindowVisible() const override;
    TaskbarPresence taskbarPresence() const override { return taskbarPresence_; }
    void setTaskbarPresence(TaskbarPresence presence) override { taskbarPresence_ = presence; }
    void activate() override;
    void raiseMainWindow() override;
    void setAppearance(AppAppearance appearance) override;
    std::vector<ScreenArea> monitorAreas() const override;
    std::optional<ScreenArea> mainScreen() const override;

    // What keeps the app running without a window, as their owners report them: the tray
    // icon and the side panel. With neither, closing the main window quits the app, so no
    // invisible process is left behind.
    void setTrayShown(bool shown);
    void setSidePanelShown(bool shown);

private:
    void render();
    SheetInputs sheetInputs() const;
    void presentSheets();
    void presentConfirmation();
    void choose(const NavItem& item);
    void command(MenuCommand::Id id);
    void refreshNow();
    void openSettings(const std::optional<std::string>& tab);
    void sheetClosed(Sheet sheet);
    void applyQuitPolicy();
    // A stop asked from a panel names what it showed; only what is still left running in the
    // current reading is asked about.
    void stopLeftovers(const QStringList& ids);

    AppModel& model_;
    StorageModel& storage_;
    Settings& settings_;
    QPointer<Updater> updater_;
    ScreenRegistry pages_;
    QPointer<MainWindow> window_;
    QPointer<SheetPresenter> sheets_;
    std::unique_ptr<WindowPlacement> placement_;
    AppearanceController* appearance_;
    TrayIcon* tray_;
    SidePanelController* sidePanel_;
    RefreshAsk renderSoon_; // draws the window after this burst of changes
    bool trayShown_ = false;
    bool sidePanelShown_ = false;
    // Without a window a desktop shows no taskbar entry; the presence is kept for the policy.
    TaskbarPresence taskbarPresence_ = TaskbarPresence::regular;
    QPointer<Confirmation> confirmation_;
    QUuid confirming_; // the request the confirmation shows
};

/*
 * Builds the main window on demand and keeps it, its sheets and its confirmations in step with the
 * app, storage and updater models. User actions are mostly written to a model; the model's signals
 * then ask renderSoon_, and render() reads everything afresh through inputs() and sheetInputs().
 * Closing a sheet or answering a confirmation clears the request behind it, or it would be
 * presented again. The window is deleted when closed and built anew by showMainWindow(), while the
 * tray icon and side panel live as long as the controller. The updater has to be attached before
 * the window is built, since its sheet is registered only then.
 */
#include "Shell/AppController.h"

#include "Kit/ModelFollower.h"
#include "Kit/Widgets/AppearanceController.h"
#include "Kit/Widgets/Toast.h"
#include "Model/AppModel.h"
#include "Model/Settings.h"
#include "Model/Updater.h"
#include "Screens/Activity/ActivityScreen.h"
#include "Screens/Activity/ActivityView.h"
#include "Screens/Activity/SystemScreen.h"
#include "Screens/Activity/SystemView.h"
#include "Screens/Environments/EnvironmentsScreen.h"
#include "Screens/Environments/EnvironmentsView.h"
#include "Screens/Sessions/CodexSessionsScreen.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionsScreen.h"
#include "Screens/Sessions/SessionsView.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"
#include "Screens/Settings/SetupSheetScreen.h"
#include "Screens/Settings/SetupSheetView.h"
#include "Screens/Storage/Checks/CheckSheet.h"
#include "Screens/Storage/Cleanup/CleanupSheet.h"
#include "Screens/Storage/Cleanup/HistoryView.h"
#include "Screens/Storage/Files/FilesView.h"
#include "Screens/Storage/Overview/OverviewView.h"
#include "Screens/Storage/Projects/ProjectsView.h"
#include "Screens/Storage/Overview/ScanningView.h"
#include "Screens/Storage/Overview/StorageListView.h"
#include "Screens/Storage/StorageScreens.h"
#include "Screens/Usage/UsageScreen.h"
#include "Screens/Usage/UsageView.h"
#include "Screens/Update/UpdateSheetScreen.h"
#include "Screens/Update/UpdateSheetView.h"
#include "Shell/MainWindow/CodexPromptScreen.h"
#include "Shell/MainWindow/CodexPromptView.h"
#include "Shell/MainWindow/Confirmations.h"
#include "Shell/SidePanel/SidePanelController.h"
#include "Shell/Tray/MenuBarPanelViewModel.h"
#include "Shell/Desktop/ScreenAreas.h"
#include "Shell/MainWindow/DetailToolbar.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "Shell/MainWindow/ShowUpdate.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Shell/Desktop/WindowPlacement.h"
#include "Storage/StorageModel.h"

#include "Setup/ContainerHook.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QWindow>

namespace {

// The one settings key for the window's frame: WindowPlacement reads and writes it, and
// keepWindowFrame() keeps the same key.
constexpr std::string_view frameKey = "mainWindowFrame";

// No text gives no toast. The flag in the result is true for a failure alone; the other kinds are
// shown alike.
std::optional<Sheets::ToastMessage> toastMessage(const std::optional<std::string>& text, MessageKind kind) {
    if (!text) return std::nullopt;
    return Sheets::ToastMessage{QString::fromStdString(*text), kind == MessageKind::failure};
}

// Automatic leaves the switch and shares the last return, so a value outside the enum is treated
// as automatic too.
AppearanceSetting appearanceSetting(AppAppearance appearance) {
    switch (appearance) {
    case AppAppearance::light: return AppearanceSetting::light;
    case AppAppearance::dark: return AppearanceSetting::dark;
    case AppAppearance::automatic: break;
    }
    return AppearanceSetting::automatic;
}

} // namespace

// Registers the pages, wires the tray and side panel to the same handlers, and installs the
// controller as the model's window system. The model then holds callbacks and a pointer that reach
// into this object, which the destructor has to take back.
AppController::AppController(AppModel& model, StorageModel& storage, Settings& settings, QObject* parent)
    : QObject(parent),
      model_(model),
      storage_(storage),
      settings_(settings),
      appearance_(new AppearanceController(this)),
      tray_(new TrayIcon(model, this)),
      sidePanel_(new SidePanelController(model, this)) {
    pages_.add(Navigation::Screen::activity, [this] { return activityScreen(model_); });
    pages_.add(Navigation::Screen::system, [this] { return systemScreen(model_); });
    pages_.add(Navigation::Screen::sessions, [this] { return sessionsScreen(model_); });
    pages_.add(Navigation::Screen::codexSessions, [this] { return codexSessionsScreen(model_); });
    pages_.add(Navigation::Screen::environments, [this] { return environmentsScreen(model_); });
    pages_.add(Navigation::Screen::claudeUsage, [this] { return usageScreen(model_, Assistant::claude); });
    pages_.add(Navigation::Screen::codexUsage, [this] { return usageScreen(model_, Assistant::codex); });
    pages_.add(Navigation::Screen::storageScanning, [this] { return scanningScreen(storage_); });
    // A local, so the page functions capture it by copy: they outlive this constructor. Its own
    // two functions hold only the controller's pointer, so the copies stay valid as long as the
    // controller does.
    const StorageDesktop desktop{[this](const std::string& path) { model_.showFolder(path); },
                                 [this](const std::string& path) { model_.openFile(path); }};
    pages_.add(Navigation::Screen::storageOverview, [this] { return overviewScreen(storage_); });
    pages_.add(Navigation::Screen::storageLocations, [this, desktop] { return storageListScreen(storage_, desktop); });
    pages_.add(Navigation::Screen::storageProjects, [this, desktop] { return projectsScreen(storage_, desktop); });
    pages_.add(Navigation::Screen::storageHistory, [this] { return historyScreen(storage_); });
    pages_.add(Navigation::Screen::storageFiles, [this, desktop] { return filesScreen(storage_, desktop); });
    // Both shown flags are still false here, so closing the last window quits the app until the
    // tray icon or the side panel reports itself shown.
    applyQuitPolicy();
    model_.openMainWindow = [this] { showMainWindow(); };
    connect(tray_, &TrayIcon::openMainWindow, this, &AppController::showMainWindow);
    connect(tray_, &TrayIcon::openSettings, this, [this] { openSettings(std::nullopt); });
    connect(tray_, &TrayIcon::showUpdate, this, &AppController::showUpdateOrCheck);
    connect(tray_, &TrayIcon::stopLeftovers, this, &AppController::stopLeftovers);
    connect(tray_, &TrayIcon::shownChanged, this, &AppController::setTrayShown);
    connect(sidePanel_, &SidePanelController::openMainWindow, this, &AppController::showMainWindow);
    connect(sidePanel_, &SidePanelController::openSettings, this, [this] { openSettings(std::nullopt); });
    connect(sidePanel_, &SidePanelController::stopLeftovers, this, &AppController::stopLeftovers);
    connect(sidePanel_, &SidePanelController::showUpdate, this, &AppController::showUpdateOrCheck);
    connect(sidePanel_, &SidePanelController::shownChanged, this, &AppController::setSidePanelShown);
    model_.windows = this;
    // The window is drawn once per burst of changes, whichever model or the shell made them.
    renderSoon_ =
        follow(model_, this,
               {&AppModel::sectionChanged, &AppModel::activityChanged, &AppModel::codexEnabledChanged,
                &AppModel::hookInstalledChanged, &AppModel::isPausedChanged, &AppModel::refreshSecondsChanged,
                &AppModel::sidePanelEnabledChanged, &AppModel::lastMessageChanged, &AppModel::showSetupChanged,
                &AppModel::showCodexPromptChanged, &AppModel::showSettingsChanged, &AppModel::stopRequestChanged,
                &AppModel::containerHookRequestChanged, &AppModel::noticesChanged},
               [this] { render(); });
    // The storage signals ask the same renderSoon_ as the app model's, so a burst that touches
    // both models still ends in one render. attachUpdater() adds the updater's signals in the same
    // way.
    askOn(storage_,
          {&StorageModel::sectionChanged, &StorageModel::scanChanged, &StorageModel::isScanningChanged,
           &StorageModel::lastMessageChanged, &StorageModel::cleanupChanged, &StorageModel::checkingChanged},
          renderSoon_);
}

// The models are held by reference and outlive the controller, so the callbacks that capture it
// are cleared first. The window system is cleared only if it is still this object, so one
// installed later stays. The window has no parent and was given pages_, so it is deleted here,
// before the members go; if it was closed earlier, window_ is null and the delete does nothing.
AppController::~AppController() {
    model_.openMainWindow = nullptr;
    model_.onSidePanelChange = nullptr;
    if (model_.windows == this) model_.windows = nullptr;
    delete window_;
}

void AppController::attachSidePanel() {
    model_.onSidePanelChange = [this] { sidePanel_->update(); };
    sidePanel_->attach(updater_);
}

// The panel's ids may be older than the current activity. If nothing of them is still left over,
// no question is raised; otherwise the title is made from the number that remain, not from the
// number the panel sent.
void AppController::stopLeftovers(const QStringList& ids) {
    const std::vector<TrackedResource> still = PanelRules::stillLeftOver(ids, model_.activity());
    if (!still.empty()) model_.requestStop(still, PanelRules::stopTitle(still.size()).toStdString());
}

// The result of show() goes through setTrayShown(), so the quit policy and the window's menu also
// learn of a tray that could not be shown.
void AppController::showTray() { setTrayShown(tray_->show()); }

void AppController::attachUpdater(Updater& updater) {
    updater_ = &updater;
    askOn(updater, {&Updater::stateChanged, &Updater::showSheetChanged}, renderSoon_);
    tray_->setUpdater(&updater);
}

void AppController::showUpdateOrCheck() {
    if (!updater_) return;
    // The sheet comes up and shows the offer, or follows a check when none is known.
    showUpdateSheet();
    // A known offer is shown as it is, without a new check. The menu's command differs: it checks
    // each time.
    if (!updater_->available()) updater_->check(true);
}

void AppController::showUpdateSheet() {
    if (!updater_) return;
    showUpdate(*updater_, UpdateWindows{
                              .activate = [this] { activate(); },
                              .mainWindowVisible = [this] { return mainWindowVisible(); },
                              .openMainWindow = [this] { showMainWindow(); },
                              .bringForward = [this] { raiseMainWindow(); },
                          });
}

void AppController::applyAppearance() { setAppearance(model_.appearance()); }

SettingsDesktop AppController::settingsDesktop(Updater* updater) const {
    return SettingsDesktop{
        .sidePanelUnavailable = SidePanelController::unavailableReason(QGuiApplication::platformName()),
        .codexHome = QString::fromStdString(model_.machine().codexHome),
        .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .chooseFolder = [](QWidget* owner) -> std::optional<QString> {
            // A cancelled dialog returns an empty string. It becomes no value, so callers cannot
            // take a cancel for a chosen folder.
            const QString folder = QFileDialog::getExistingDirectory(owner);
            if (folder.isEmpty()) return std::nullopt;
            return folder;
        },
        .updater = updater,
    };
}

void AppController::setAppearance(AppAppearance appearance) { appearance_->apply(appearanceSetting(appearance)); }

// Goes by object name and not by window_, so a visible top-level widget whose name starts with
// "main" counts, whichever object owns it. The match is case-sensitive: "mainWindow" counts,
// "MainWindow" does not. Whoever renames the window has to keep the prefix, here and in
// raiseMainWindow().
bool AppController::mainWindowVisible() const {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith(QStringLiteral("main")) && widget->isVisible()) return true;
    return false;
}

// Gives focus to a window that is already visible. It neither builds one nor shows a hidden one;
// that is showMainWindow()'s part.
void AppController::activate() {
    if (window_ && window_->isVisible()) window_->activateWindow();
}

void AppController::raiseMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith(QStringLiteral("main"))) {
            widget->raise();
            widget->activateWindow();
            // Stops at the first match, so a second widget with the prefix is not raised over it.
            return;
        }
}

std::vector<ScreenArea> AppController::monitorAreas() const { return ScreenAreas::all(); }

std::optional<ScreenArea> AppController::mainScreen() const { return ScreenAreas::primary(); }

// Reads the models anew at each call and keeps nothing between calls, so render() need not know
// which signal asked for it.
MainWindowViewModel::Inputs AppController::inputs() const {
    const ActivitySnapshot& activity = model_.activity();
    MainWindowViewModel::Inputs in;
    in.navigation.codexEnabled = model_.codexEnabled();
    in.navigation.section = model_.section();
    in.navigation.storageSection = storage_.section();
    in.navigation.claudeSessions = static_cast<int>(activity.sessions.size());
    in.navigation.startedResources = static_cast<int>(activity.started().size());
    in.navigation.codexSessions = static_cast<int>(activity.codexSessions.size());
    // No scan and a scan without files both count 0 here; hasStorageScan tells them apart.
    in.navigation.scannedFiles = storage_.scan() ? static_cast<int>(storage_.scan()->files.size()) : 0;
    in.hasStorageScan = storage_.scan().has_value();
    in.storageScanning = storage_.isScanning();
    in.hookInstalled = model_.hookInstalled();
    // Without an updater the version and the check flag keep their defaults, so the window has no
    // offer to show.
    if (updater_) {
        if (auto offer = updater_->available()) in.updateVersion = QString::fromStdString(offer->version);
        in.checksForUpdates = updater_->checksForUpdates();
    }
    in.memory.machineMemory = activity.machineMemory;
    in.memory.claudeMemory = activity.sessionMemory() + activity.appMemory;
    // The parts count what the total counts, so parts and the rest of the computer never
    // add up to more than the machine's memory.
    in.memory.vmMemory = activity.startedMemoryOf(Resource::Kind::vm);
    // Started processes are counted with the containers: 2 GB in containers and 1 GB in processes
    // give 3 GB here.
    in.memory.containerMemory =
        activity.startedMemoryOf(Resource::Kind::container) + activity.startedMemoryOf(Resource::Kind::process);
    in.memory.totalMemory = activity.totalMemory();
    in.paused = model_.isPaused();
    in.refreshSeconds = model_.refreshSeconds();
    in.sidePanelShown = model_.sidePanelEnabled();
    // True until the tray icon is reported shown, so a window drawn before showTray() counts the
    // icon as missing.
    in.trayMissing = !trayShown_;
    in.demo = model_.isDemo();
    in.appMessage = toastMessage(model_.lastMessage(), model_.lastMessageKind());
    in.storageMessage = toastMessage(storage_.lastMessage(), storage_.lastMessageKind());
    // Only the front notice is passed on. The next one gets its turn after dismissNotice() has
    // changed the list and a new render has run.
    if (!model_.notices().empty()) in.notice = QString::fromStdString(model_.notices().front().text);
    return in;
}

// Reached from showTray() and from the tray's shownChanged signal, so a tray that appears or goes
// later is followed as well.
void AppController::setTrayShown(bool shown) {
    trayShown_ = shown;
    applyQuitPolicy();
    // Without the icon the File menu reaches the panel.
    renderSoon_();
}

// Asks for no redraw: inputs() takes the side panel's state from the model's setting, not from
// this flag.
void AppController::setSidePanelShown(bool shown) {
    sidePanelShown_ = shown;
    applyQuitPolicy();
}

// Either one is enough to keep the app alive. With the tray icon shown and no side panel the value
// is false and closing the window leaves the app running; with neither it is true and the app
// quits. Both setters must call this after changing their flag.
void AppController::applyQuitPolicy() { QApplication::setQuitOnLastWindowClosed(!trayShown_ && !sidePanelShown_); }

// Without a window there is nothing to draw, and requests simply wait in the models.
// showMainWindow() presents them once a window is up.
void AppController::render() {
    if (!window_) return;
    window_->apply(MainWindowViewModel::build(inputs()));
    presentSheets();
    presentConfirmation();
}

Settings::Kept AppController::keepWindowFrame() const { return settings_.keep({frameKey}); }

void AppController::putBackWindowFrame(const Settings::Kept& kept) { settings_.putBack(kept); }

void AppController::showMainWindow() {
    // showNormal() also brings back a minimised window, which raise() alone would not.
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
        return;
    }
    // The window has no parent and deletes itself on closing. window_ is a QPointer and turns null
    // then, which is what sends the next call down this path to build a new one.
    auto* window = new MainWindow(pages_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window_ = window;
    connect(window->sidebar(), &Sidebar::chosen, this, &AppController::choose);
    connect(window->sidebar(), &Sidebar::monitoringClicked, this, [this] { model_.setShowSetup(true); });
    connect(window->sidebar(), &Sidebar::settingsClicked, this, [this] { openSettings(std::nullopt); });
    connect(window->sidebar(), &Sidebar::updateClicked, this, [this] {
        if (updater_) updater_->setShowSheet(true);
    });
    connect(window->toolbar(), &DetailToolbar::pauseClicked, this, [this] { model_.setIsPaused(!model_.isPaused()); });
    connect(window->toolbar(), &DetailToolbar::refreshClicked, this, &AppController::refreshNow);
    // Dismissing takes away only the message on show (the app's before the storage's, both
    // before a notice), so the others still get their own time on screen.
    connect(window->toast(), &Toast::dismissed, this, [this] {
        if (model_.lastMessage()) model_.setLastMessage(std::nullopt);
        else if (storage_.lastMessage()) storage_.setLastMessage(std::nullopt);
        else if (!model_.notices().empty()) model_.dismissNotice();
    });
    connect(window, &MainWindow::command, this, &AppController::command);
    // Once the window has gone, the taskbar presence follows the setting alone: from the moment
    // it is hidden (queued, so the closing has finished), not only once its widgets are deleted,
    // which waits for the outermost event loop.
    connect(
        window, &MainWindow::closed, this, [this] { model_.applyTaskbarPresence(); }, Qt::QueuedConnection);
    connect(window, &QObject::destroyed, this, [this] { model_.applyTaskbarPresence(); });

    sheets_ = new SheetPresenter(window);
    sheets_->add(Sheet::check, [this](QWidget* parent) { return checkSheet(storage_, parent); });
    sheets_->add(Sheet::cleanup, [this](QWidget* parent) { return cleanupSheet(storage_, parent); });
    sheets_->add(Sheet::setup, [this](QWidget* parent) { return setupSheet(model_, parent); });
    sheets_->add(Sheet::codexPrompt, [this](QWidget* parent) { return codexPrompt(model_, parent); });
    // updater_ is read when the sheet is made, so the settings sheet gets the updater of that
    // moment.
    sheets_->add(Sheet::settings, [this](QWidget* parent) {
        return settingsSheet(model_, storage_, settingsDesktop(updater_), parent);
    });
    // Without an updater at this point the window has no update sheet, and attaching one later
    // does not add it to this window. The function keeps a plain pointer, so the updater has to
    // live as long as the window can open the sheet.
    if (Updater* updater = updater_)
        sheets_->add(Sheet::update, [updater](QWidget* parent) {
            return updateSheet(
                *updater, [](const QUrl& url) { QDesktopServices::openUrl(url); }, parent);
        });
    connect(sheets_, &SheetPresenter::closed, this, &AppController::sheetClosed);

    // The frame is loaded from and saved to the settings through these two functions. Assigning
    // here also destroys the placement that served the previous window.
    placement_ = std::make_unique<WindowPlacement>(
        WindowPlacement::Store{[this] { return settings_.text(frameKey); },
                               [this](const std::string& frame) { settings_.set(frameKey, frame); }},
        MainWindow::defaultWindowSize);
    // The contents are applied directly and not through render(), which would present the sheets
    // before their window is on screen. Contents, frame and appearance are set before show(), so
    // the window first appears complete and in its place.
    window->apply(MainWindowViewModel::build(inputs()));
    sheets_->setQuit(window->action(MenuCommand::Id::quit));
    placement_->attach(window);
    // Each showing of the window follows the appearance setting again and rescans storage when
    // the last scan is ten minutes old.
    applyAppearance();
    storage_.scanIfStale(600);
    window->show();
    model_.applyTaskbarPresence();
    // Sheets and confirmations requested while there was no window were passed over by render(),
    // so they are brought up now.
    presentSheets();
    presentConfirmation();
}

// A choice can change the app's section, the storage section, both or neither. The window is not
// touched here: the models' section signals lead to the render that shows the new page.
void AppController::choose(const NavItem& item) {
    const Navigation::Write write = Navigation::choose(item, model_.section(), storage_.section());
    if (write.app) model_.setSection(*write.app);
    if (write.storage) storage_.setSection(*write.storage);
}

void AppController::command(MenuCommand::Id id) {
    switch (id) {
    case MenuCommand::Id::open: showMainWindow(); break;
    case MenuCommand::Id::panel: tray_->togglePanel(); break;
    case MenuCommand::Id::refresh: refreshNow(); break;
    case MenuCommand::Id::pause: model_.setIsPaused(!model_.isPaused()); break;
    case MenuCommand::Id::sidePanel: model_.setSidePanelEnabled(!model_.sidePanelEnabled()); break;
    case MenuCommand::Id::settings: openSettings(std::nullopt); break;
    // Uninstalling starts nothing by itself; it leads to the settings tab where it is offered.
    case MenuCommand::Id::uninstall: openSettings("monitoring"); break;
    case MenuCommand::Id::about: openSettings("about"); break;
    case MenuCommand::Id::checkForUpdates:
        // The sheet comes up and follows the check.
        if (!updater_) break;
        showUpdateSheet();
        updater_->check(true);
        break;
    // Quits whatever the quit policy says about closing the last window, so it also ends an app
    // kept running by the tray icon or the side panel.
    case MenuCommand::Id::quit: QApplication::quit(); break;
    }
}

// Asks for all readings whether or not the app is paused, since isPaused() is not consulted here.
// The storage scan is started without the age limit that showMainWindow() sets.
void AppController::refreshNow() {
    model_.refreshActivity(true);
    model_.refreshEnvironments(true);
    model_.refreshUsage();
    storage_.scanNow();
}

void AppController::openSettings(const std::optional<std::string>& tab) { model_.openSettings(tab); }

// Makes the confirmation on screen match the request in the model. It runs at every render, so it
// must leave a matching one alone, close one that is out of date and open at most one.
void AppController::presentConfirmation() {
    if (!window_) return;
    const auto& stop = model_.stopRequest();
    const auto& hook = model_.containerHookRequest();
    // A stop goes before a dev-container request. With both pending, the stop is asked about first
    // and the other comes up in a later render, once the model no longer holds the stop.
    std::optional<QUuid> wanted = stop ? std::optional(stop->id) : hook ? std::optional(hook->id) : std::nullopt;
    // Compared by request id, so an unrelated change in the models does not close and reopen the
    // question the user is reading.
    if (confirmation_ && wanted == confirming_) return;
    if (confirmation_) {
        // The request was answered or replaced elsewhere: not the user's answer to this one.
        Confirmation* old = confirmation_;
        // Cleared and disconnected before close(). An answer sent by the closing dialog would
        // otherwise reach the handler below as a refusal and clear the request that has just
        // replaced the old one.
        confirmation_ = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // confirming_ keeps the old id here, which does no harm: it is compared only while a
    // confirmation is up.
    if (!wanted) return;
    confirming_ = *wanted;
    Confirmation* alert = nullptr;
    if (stop) {
        // A copy, because the model may clear or replace its request while the dialog is open. The
        // answer then acts on exactly what the user was shown.
        const StopRequest request = *stop;
        alert = new Confirmation(
            ConfirmationViewModel::stop(QString::fromStdString(request.title), QString::fromStdString(request.detail),
                                        QString::fromStdString(request.button)),
            window_);
        connect(alert, &Confirmation::answered, this, [this, request](bool confirmed) {
            // Cleared before the model is told, so a presentConfirmation() that follows does not
            // take the answered dialog for one still up. A refusal has to clear the request, or
            // the next render would ask again.
            confirmation_ = nullptr;
            if (confirmed) model_.perform(request);
            else model_.setStopRequest(std::nullopt);
        });
    } else {
        // Here a request is wanted and it is not a stop, so hook holds a value.
        const ContainerHookRequest request = *hook;
        // Removing the hook has nothing to preview, so the text stays empty.
        const QString preview =
            request.remove ? QString() : QString::fromStdString(ContainerHook::preview(request.folder));
        alert = new Confirmation(ConfirmationViewModel::containerHook(
                                     QString::fromStdString(request.name), QString::fromStdString(request.folder),
                                     QString::fromStdString(model_.machine().home), request.remove, preview),
                                 window_);
        connect(alert, &Confirmation::answered, this, [this, request](bool confirmed) {
            confirmation_ = nullptr;
            if (confirmed) model_.performContainerHook(request);
            else model_.setContainerHookRequest(std::nullopt);
        });
    }
    alert->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_ = alert;
    // open() returns at once and does not wait for the user; the answer comes through the signal
    // connected above.
    alert->open();
}

// Gathers what the models ask for, without deciding which sheet wins; Sheets::next() and
// Sheets::stacked() do that. presentSheets() and sheetsInPlace() both read it, so they judge by
// the same wishes.
SheetInputs AppController::sheetInputs() const {
    SheetInputs in;
    in.showSetup = model_.showSetup();
    in.showCodexPrompt = model_.showCodexPrompt();
    in.showSettings = model_.showSettings();
    in.showUpdate = updater_ && updater_->showSheet();
    in.cleanupRequested = storage_.cleanup().has_value();
    in.checkRequested = storage_.checking().has_value();
    return in;
}

bool AppController::sheetsInPlace() const {
    const SheetInputs in = sheetInputs();
    const std::optional<Sheet> next = Sheets::next(in), stacked = Sheets::stacked(in);
    // Without a presenter no sheet can be up, which is right only if none is wanted.
    if (!sheets_) return !next;
    // The wanted sheet must be the one up and, if there is one, its dialog must be exposed by the
    // window system. isVisible() is already true after show(), before anything need be on screen.
    // None wanted and none up counts as in place.
    auto inPlace = [](const std::optional<Sheet>& wanted, const std::optional<Sheet>& up, const QDialog* dialog) {
        if (wanted != up) return false;
        return !wanted ||
               (dialog && dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed());
    };
    return inPlace(next, sheets_->shown(), sheets_->dialog()) &&
           inPlace(stacked, sheets_->stacked(), sheets_->stackedDialog());
}

void AppController::presentSheets() {
    if (!sheets_) return;
    const SheetInputs in = sheetInputs();
    const std::optional<Sheet> next = Sheets::next(in);
    QString identity;
    // The id lets the presenter tell one cleanup or check from the next, as the kind of sheet is
    // the same for both. Other sheets pass an empty identity. Reading the value relies on
    // Sheets::next() naming these sheets only when their request is set.
    if (next == Sheet::cleanup) identity = QString::fromStdString(storage_.cleanup()->id);
    if (next == Sheet::check) identity = QString::fromStdString(storage_.checking()->id);
    sheets_->present(next, identity);
    sheets_->stack(Sheets::stacked(in));
}

// Takes back the wish that brought the sheet up; while it stands, the next render would present
// the sheet again.
void AppController::sheetClosed(Sheet sheet) {
    switch (sheet) {
    case Sheet::setup: model_.setShowSetup(false); break;
    case Sheet::codexPrompt: model_.setShowCodexPrompt(false); break;
    case Sheet::settings: model_.setShowSettings(false); break;
    case Sheet::cleanup: storage_.setCleanup(std::nullopt); break;
    case Sheet::check: storage_.setChecking(std::nullopt); break;
    case Sheet::update:
        if (updater_) updater_->setShowSheet(false);
        break;
    }
    // Asked for here in any case, so a sheet that was waiting behind this one comes up even if the
    // setter above changed nothing.
    renderSoon_();
}

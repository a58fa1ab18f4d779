// The main window over a real app model (on a fake monitor): what the user does reaches the
// model, and what the model raises reaches the window.

#include "Shell/AppController.h"

#include "Kit/Widgets/Toast.h"
#include "Screens/Sessions/CodexSessionsView.h"
#include "Screens/Sessions/SessionDetailView.h"
#include "Screens/Sessions/SessionListView.h"
#include "Screens/Sessions/SessionsView.h"
#include "Screens/Sessions/TimelineView.h"
#include "Screens/Settings/SetupSheetView.h"
#include "Screens/Storage/Overview/OverviewView.h"
#include "Screens/Storage/Overview/ScanningView.h"
#include "Screens/Storage/Overview/StorageListView.h"
#include "Shell/MainWindow/CodexPromptView.h"
#include "Shell/MainWindow/Confirmations.h"
#include "Shell/MainWindow/DetailToolbar.h"
#include "Shell/MainWindow/LiveIndicator.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Shell/Tray/TrayIcon.h"

#include "Setup/ContainerHook.h"
#include "Setup/Notices.h"
#include "Storage/StorageModel.h"
#include "Tarrow/Model/UpdateRig.h"
#include "Tarrow/Screens/Activity/ActivityFixtures.h"
#include "Tarrow/Shell/BusySnapshot.h"
#include "Tarrow/Shell/ShellRig.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Clicks the row of a session list as the user would.
void pick(SessionListView* list, const std::string& id) {
    auto* items = list->items();
    const int row = items->rowOf(QString::fromStdString(id));
    ASSERT_GE(row, 0) << id;
    list->view()->selectionModel()->select(items->index(row), QItemSelectionModel::ClearAndSelect);
}

// Counts the requests to quit the event loop and keeps them from ending it.
class QuitCounter : public QObject {
public:
    int quits = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        ++quits;
        return true;
    }
};

ToolEvent call(std::string id, Instant start) {
    ToolEvent event;
    event.id = std::move(id);
    event.tool = "Bash";
    event.summary = "npm test";
    event.start = start;
    event.end = start + 2;
    return event;
}

TEST(AppController, SidebarChoicesReachTheModelAndTheWindowFollows) {
    ShellRig shell;
    MainWindow& window = shell.window();
    EXPECT_EQ(window.screen(), Navigation::Screen::activity);
    window.sidebar()->choose("app:system");
    EXPECT_EQ(shell.model->section(), AppSection::system);
    shell.follow();
    EXPECT_EQ(window.screen(), Navigation::Screen::system);
    EXPECT_EQ(window.sidebar()->selectedKey(), "app:system");

    // A storage row sets both selections; before any scan the storage screens wait for it.
    window.sidebar()->choose("storage:files");
    EXPECT_EQ(shell.model->section(), AppSection::storage);
    EXPECT_EQ(shell.storage.section(), StorageSection::files);
    shell.follow();
    EXPECT_EQ(window.sidebar()->selectedKey(), "storage:files");
    // Showing the window started the first storage scan; once it is in, the screen follows.
    settle([&] { return shell.storage.scan().has_value(); });
    shell.follow();
    EXPECT_EQ(window.screen(), Navigation::Screen::storageFiles);

    // Another part of the app moves the section: the sidebar follows.
    shell.model->setSection(AppSection::usage);
    shell.follow();
    EXPECT_EQ(window.sidebar()->selectedKey(), "app:usage");
    EXPECT_EQ(window.screen(), Navigation::Screen::claudeUsage);
}

// The sidebar's memory card counts one set for its parts, its caption and the rest of the
// computer: what Claude's sessions started. A container of a Codex session is no part of it.
TEST(AppController, SidebarMemoryPartsAddUpToClaudesShare) {
    ShellRig shell;
    {
        std::lock_guard hold(shell.rig.monitor->lock);
        shell.rig.monitor->snapshot = [](Instant now) {
            ActivitySnapshot a = busySnapshot();
            a.date = now;
            a.machineMemory = 8'000'000'000;
            a.codexSessionIDs = {"codex-1"};
            TrackedResource codex;
            codex.resource = Resource{.id = "docker:codex", .kind = Resource::Kind::container, .memory = 5'000'000'000};
            codex.link = Attribution{.sessionId = "codex-1"};
            a.resources.push_back(codex);
            return a;
        };
    }
    shell.model->refreshActivity(true);
    settle([&] { return !shell.model->activity().resources.empty(); });
    const MemoryCardViewModel::Inputs memory = shell.shell.inputs().memory;
    EXPECT_EQ(memory.claudeMemory + memory.vmMemory + memory.containerMemory, memory.totalMemory);
    EXPECT_EQ(memory.containerMemory, 412'000'000 + 38'000'000 + 186'000'000 + 96'000'000);
    EXPECT_LE(memory.totalMemory, static_cast<int64_t>(memory.machineMemory));
}

TEST(AppController, PauseAndRefreshFromToolbarAndMenu) {
    ShellRig shell;
    MainWindow& window = shell.window();
    window.toolbar()->pauseButton()->click();
    EXPECT_TRUE(shell.model->isPaused());
    shell.follow();
    EXPECT_EQ(window.toolbar()->liveIndicator()->text(), "Paused");
    EXPECT_EQ(window.action(MenuCommand::Id::pause)->text(), "Resume Live Updates");
    window.action(MenuCommand::Id::pause)->trigger();
    EXPECT_FALSE(shell.model->isPaused());
    window.action(MenuCommand::Id::pause)->trigger();
    ASSERT_TRUE(shell.model->isPaused());

    // Refreshing while paused still polls activity and environments.
    const int polls = shell.rig.monitor->activityCalls;
    const int scans = shell.rig.monitor->scanCalls;
    window.toolbar()->refreshButton()->click();
    settle([&] { return shell.rig.monitor->activityCalls > polls && shell.rig.monitor->scanCalls > scans; });
    EXPECT_TRUE(shell.model->isPaused());
}

TEST(AppController, StorageScreensWaitForTheFirstScanThenShowTheOverviewAndTheList) {
    ShellRig shell;
    MainWindow& window = shell.window();
    window.sidebar()->choose("storage:overview");
    shell.follow();
    if (!shell.storage.scan()) {
        EXPECT_EQ(window.screen(), Navigation::Screen::storageScanning);
        EXPECT_NE(dynamic_cast<ScanningView*>(window.screenWidget()), nullptr);
    }
    settle([&] { return shell.storage.scan().has_value() && !shell.storage.isScanning(); });
    shell.follow();
    auto* overview = dynamic_cast<OverviewView*>(window.screenWidget());
    ASSERT_NE(overview, nullptr);
    // "Choose in Locations" switches to the list of items outside projects.
    for (QPushButton* button : overview->findChildren<QPushButton*>())
        if (button->text() == "Choose in Locations") button->click();
    EXPECT_EQ(shell.storage.section(), StorageSection::storage);
    shell.follow();
    EXPECT_EQ(window.screen(), Navigation::Screen::storageLocations);
    EXPECT_NE(dynamic_cast<StorageListView*>(window.screenWidget()), nullptr);
}

TEST(AppController, ToastShowsTheModelsMessageAndDismissingClearsOnlyTheShownOne) {
    ShellRig shell;
    MainWindow& window = shell.window();
    shell.storage.setLastMessage("Moved 3 items to the Trash.");
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "Moved 3 items to the Trash.");
    shell.model->setLastMessage("Stopped 2 processes.");
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "Stopped 2 processes.");
    window.toast()->expire();
    EXPECT_EQ(shell.model->lastMessage(), std::nullopt);
    EXPECT_EQ(shell.storage.lastMessage(), "Moved 3 items to the Trash.");
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "Moved 3 items to the Trash.");
    window.toast()->expire();
    EXPECT_EQ(shell.storage.lastMessage(), std::nullopt);
    shell.follow();
    EXPECT_TRUE(window.toast()->text().isEmpty());
}

// A notice (where a settings file taken aside is kept) waits behind the messages of what the
// user just did, then stays until the user closes it, which deletes it.
TEST(AppController, ANoticeShowsAfterTheMessagesUntilClosed) {
    ShellRig shell;
    MainWindow& window = shell.window();
    const ClaudePaths paths = shell.model->paths();
    ASSERT_TRUE(Notices::add(paths, "An older copy is kept in /x/settings.json.tarrow-1.kept.json."));
    shell.model->setNotices(Notices::read(paths));
    shell.model->setLastMessage("Stopped 2 processes.");
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "Stopped 2 processes.");
    window.toast()->expire();
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "An older copy is kept in /x/settings.json.tarrow-1.kept.json.");
    EXPECT_EQ(shell.model->notices().size(), 1u) << "no display time";
    window.toast()->findChild<QToolButton*>()->click();
    EXPECT_TRUE(shell.model->notices().empty());
    shell.follow();
    EXPECT_TRUE(window.toast()->text().isEmpty());
    drain(*shell.model);
    EXPECT_TRUE(Notices::read(paths).empty()) << "its file deleted";
}

// A failure either model tells shows as a notice, the warning mark over the detail column (the
// window's own tests show its mark and place), and stays until it is closed; a result after it
// is a result again.
TEST(AppController, AFailureMessageShowsAsANoticeUntilClosed) {
    ShellRig shell;
    MainWindow& window = shell.window();
    const std::string nothing = "Nothing was removed \u00b7 web: in use now";
    const std::string couldnt = "Couldn\u2019t show ~/gone: the folder no longer exists.";
    shell.storage.setLastMessage(nothing, MessageKind::failure);
    shell.model->setLastMessage(couldnt, MessageKind::failure);
    shell.follow();
    EXPECT_EQ(window.toast()->text(), QString::fromStdString(couldnt));
    EXPECT_EQ(window.toast()->kind(), Toast::Kind::notice);
    window.toast()->findChild<QToolButton*>()->click();
    EXPECT_EQ(shell.model->lastMessage(), std::nullopt);
    shell.follow();
    EXPECT_EQ(window.toast()->text(), QString::fromStdString(nothing));
    EXPECT_EQ(window.toast()->kind(), Toast::Kind::notice);
    window.toast()->findChild<QToolButton*>()->click();
    EXPECT_EQ(shell.storage.lastMessage(), std::nullopt);
    shell.model->setLastMessage("Stopped 2 items.");
    shell.follow();
    EXPECT_EQ(window.toast()->text(), "Stopped 2 items.");
    EXPECT_EQ(window.toast()->kind(), Toast::Kind::result);
}

TEST(AppController, SheetsFollowTheModelsFlagsOneAtATime) {
    ShellRig shell;
    shell.window();
    shell.model->setShowCodexPrompt(true);
    shell.model->setShowSetup(true);
    shell.follow();
    ASSERT_EQ(shell.shell.sheets()->shown(), Sheet::setup);
    // The monitoring card raises the setup sheet even when the hook is in.
    shell.shell.sheets()->dialog()->reject();
    EXPECT_FALSE(shell.model->showSetup());
    shell.follow();
    ASSERT_EQ(shell.shell.sheets()->shown(), Sheet::codexPrompt);

    // Turning Codex on answers the prompt, closes it and asks for the usage at once.
    auto* prompt = qobject_cast<CodexPromptView*>(shell.shell.sheets()->dialog());
    ASSERT_NE(prompt, nullptr);
    const int usage = shell.rig.monitor->usageCalls;
    prompt->accept();
    EXPECT_EQ(shell.model->codexBeta(), true);
    EXPECT_FALSE(shell.model->showCodexPrompt());
    settle([&] { return shell.rig.monitor->usageCalls > usage; });
    shell.follow();
    EXPECT_EQ(shell.shell.sheets()->shown(), std::nullopt);

    shell.window().sidebar()->monitoringClicked();
    EXPECT_TRUE(shell.model->showSetup());
}

// Every screen the navigation can route to and every sheet the models can raise has its
// factory: there is no stand-in page to fall back on.
TEST(AppController, EveryRoutedScreenAndEverySheetHasItsFactory) {
    ShellRig shell;
    UpdateRig updates;
    std::unique_ptr<Updater> updater = updates.make();
    shell.shell.attachUpdater(*updater);
    shell.window();
    for (const auto& [section, sectionName] : StoredJson::EnumNames<AppSection>::names)
        for (const auto& [storage, storageName] : StoredJson::EnumNames<StorageSection>::names)
            for (bool scanned : {false, true})
                EXPECT_TRUE(shell.shell.pages().has(Navigation::route(section, storage, scanned)))
                    << sectionName << " " << storageName << " " << scanned;
    for (int raised = 0; raised < 64; ++raised) {
        const SheetInputs inputs{(raised & 1) != 0, (raised & 2) != 0,  (raised & 4) != 0,
                                 (raised & 8) != 0, (raised & 16) != 0, (raised & 32) != 0};
        for (const std::optional<Sheet>& sheet : {Sheets::next(inputs), Sheets::stacked(inputs)})
            if (sheet) {
                EXPECT_TRUE(shell.shell.sheets()->has(*sheet)) << static_cast<int>(*sheet);
            }
    }
}

TEST(AppController, TheSetupSheetComesAtFirstStartAndFromTheMonitoringCard) {
    ShellRig shell;
    shell.window();
    shell.model->start(); // no hook, setup never dismissed
    drain(*shell.model);  // the sheet waits for what is installed to be read
    shell.follow();
    ASSERT_EQ(shell.shell.sheets()->shown(), Sheet::setup);
    EXPECT_NE(qobject_cast<SetupSheetView*>(shell.shell.sheets()->dialog()), nullptr);
    // Withdrawn by the model, as before a screenshot tour: not the user's leaving.
    shell.model->setShowSetup(false);
    shell.follow();
    EXPECT_EQ(shell.shell.sheets()->shown(), std::nullopt);
    EXPECT_FALSE(shell.model->setupDismissed());

    shell.window().sidebar()->monitoringClicked();
    shell.follow();
    auto* sheet = qobject_cast<SetupSheetView*>(shell.shell.sheets()->dialog());
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(shell.model->setupDismissed());
    EXPECT_FALSE(shell.model->showSetup());
}

TEST(AppController, SettingsOpenOnTheAskedTab) {
    ShellRig shell;
    MainWindow& window = shell.window();
    window.action(MenuCommand::Id::uninstall)->trigger();
    EXPECT_EQ(shell.model->settingsTab(), "monitoring");
    // The sheet comes once the model has seen the main window up.
    settle([&] { return shell.model->showSettings(); });
    shell.follow();
    EXPECT_EQ(shell.shell.sheets()->shown(), Sheet::settings);
    shell.shell.sheets()->dialog()->reject();
    EXPECT_FALSE(shell.model->showSettings());
    // The Settings row keeps the tab shown last.
    window.sidebar()->settingsClicked();
    EXPECT_EQ(shell.model->settingsTab(), "monitoring");
    settle([&] { return shell.model->showSettings(); });
}

TEST(AppController, StopConfirmationCarriesOutOrCancelsTheRequest) {
    ShellRig shell;
    shell.window();
    Resource web{.id = "docker:web",
                 .kind = Resource::Kind::container,
                 .name = "web",
                 .stop = std::vector<std::string>{"tarrow-tests-no-such-tool", "stop", "web"}};
    shell.model->requestStop({TrackedResource{web, std::nullopt, false}}, std::nullopt);
    shell.follow();
    Confirmation* alert = shell.shell.confirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Stop \u201cweb\u201d?"));
    EXPECT_TRUE(
        alert->informativeText().contains(QStringLiteral("can be started again and its data in volumes is kept")));
    EXPECT_EQ(alert->confirmButton()->text(), QStringLiteral("Stop"));
    alert->reject(); // Escape
    EXPECT_FALSE(shell.model->stopRequest());
    shell.follow();
    EXPECT_EQ(shell.shell.confirmation(), nullptr);

    shell.model->requestStop({TrackedResource{web, std::nullopt, false}}, std::nullopt);
    shell.follow();
    ASSERT_NE(shell.shell.confirmation(), nullptr);
    shell.shell.confirmation()->confirmButton()->click();
    EXPECT_FALSE(shell.model->stopRequest());
    settle([&] { return !shell.model->isBusy(); });
    EXPECT_EQ(shell.model->lastMessage(), "1 of 1 couldn\u2019t be stopped.");
    shell.follow();
    EXPECT_EQ(shell.shell.window()->toast()->kind(), Toast::Kind::notice) << "a failure";

    // What is left running, stopped from the panel: the confirmation names each item.
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    Resource mailhog{.id = "docker:mailhog", .kind = Resource::Kind::container, .name = "mailhog"};
    Resource node{.id = "pid:4420", .kind = Resource::Kind::process, .name = "node", .pid = 4420};
    shell.model->requestStop({TrackedResource{mailhog, std::nullopt, true}, TrackedResource{node, std::nullopt, true}},
                             "Stop 2 items left running?");
    shell.follow();
    ASSERT_NE(shell.shell.confirmation(), nullptr);
    QDir().mkpath(folder);
    shell.shell.confirmation()->grab().save(folder + "/stop-left-running.png");
    shell.model->requestStop({TrackedResource{node, std::nullopt, false}}, std::nullopt);
    shell.follow();
    shell.shell.confirmation()->grab().save(folder + "/stop-process.png");
}

TEST(AppController, SessionScreensButtonsRaiseStopRequests) {
    ShellRig shell;
    std::unique_ptr<QWidget> sessions(shell.shell.pages().make(Navigation::Screen::sessions));
    auto* view = qobject_cast<SessionsView*>(sessions.get());
    ASSERT_NE(view, nullptr);
    SessionInfo info;
    info.live.pid = 4242;
    info.live.sessionId = "s-1";
    info.title = "Fix the build";
    view->actions().stop(info);
    ASSERT_TRUE(shell.model->stopRequest());
    EXPECT_EQ(shell.model->stopRequest()->title, "Stop \u201cFix the build\u201d?");
    EXPECT_EQ(shell.model->stopRequest()->button, "Stop session");

    Resource web{.id = "docker:web", .kind = Resource::Kind::container, .name = "web"};
    const std::vector<TrackedResource> started{TrackedResource{web, std::nullopt, false}};
    view->actions().browser.stopResources(started,
                                          QStringLiteral("Stop everything \u201cFix the build\u201d started?"));
    EXPECT_EQ(shell.model->stopRequest()->title, "Stop everything \u201cFix the build\u201d started?");

    std::unique_ptr<QWidget> codex(shell.shell.pages().make(Navigation::Screen::codexSessions));
    auto* codexView = qobject_cast<CodexSessionsView*>(codex.get());
    ASSERT_NE(codexView, nullptr);
    codexView->actions().browser.stopResources(started, std::nullopt);
    EXPECT_EQ(shell.model->stopRequest()->title, "Stop \u201cweb\u201d?");
}

// A stop from the tray's or the side panel's panel names ids; the shell asks the model to stop
// only those that are still left over in the current reading.
TEST(AppController, PanelStopAsksForWhatIsStillLeftOverNow) {
    ShellRig shell;
    shell.model->setActivity(busySnapshot()); // left over: lima:dev and docker:redis
    emit shell.shell.tray()->stopLeftovers({"lima:dev", "docker:gone", "docker:pg"});
    ASSERT_TRUE(shell.model->stopRequest());
    const std::vector<TrackedResource>& targets = shell.model->stopRequest()->targets;
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].id(), "lima:dev");

    shell.model->setStopRequest(std::nullopt);
    emit shell.shell.tray()->stopLeftovers({"docker:gone"});
    EXPECT_FALSE(shell.model->stopRequest()) << "nothing still left over: nothing to confirm";
}

TEST(AppController, DevContainerConfirmationAddsTheHook) {
    ShellRig shell;
    shell.window();
    TempDir project;
    shell.model->setContainerHookRequest(ContainerHookRequest{QUuid::createUuid(), project.path(), "api", false});
    shell.follow();
    Confirmation* alert = shell.shell.confirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("Report Claude sessions in api?"));
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("which the dev container shares with this computer")));
    EXPECT_EQ(alert->confirmButton()->text(), QStringLiteral("Add"));
    alert->confirmButton()->click();
    EXPECT_FALSE(shell.model->containerHookRequest());
    // Made off the GUI thread; the outcome comes back.
    settle([&] { return shell.model->lastMessage().has_value(); });
    EXPECT_TRUE(ContainerHook::isInstalled(project.path()));
    EXPECT_EQ(shell.model->lastMessage(),
              "api reports Claude sessions that start from now. Restart any already running there to include them.");
}

TEST(AppController, ClosedWindowComesBackThroughTheModel) {
    ShellRig shell;
    shell.window().close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell.shell.window(), nullptr);
    ASSERT_TRUE(shell.model->openMainWindow);
    shell.model->openMainWindow();
    ASSERT_NE(shell.shell.window(), nullptr);
    EXPECT_TRUE(shell.shell.window()->isVisible());
}

TEST(AppController, SessionsScreenChoosesThroughTheModelAndFollowsItsTimeline) {
    ShellRig shell;
    const Instant now = shell.rig.clock; // the screens read the model's clock
    {
        std::lock_guard guard(shell.rig.monitor->lock);
        shell.rig.monitor->timelines["s2"] = {call("first", now - 90), call("second", now - 30)};
    }
    AppModel::ActivityPoll poll;
    poll.snapshot.sessions = {ActivityFixtures::session("s1", "Build the API"),
                              ActivityFixtures::session("s2", "Fix the tests", SessionInfo::State::waiting)};
    SessionRecord record;
    record.id = "r1";
    record.title = "Closed yesterday";
    record.cwd = "/home/dev/shop";
    record.lastActivity = now - 600;
    poll.records = {record};
    shell.model->publishActivity(poll);
    MainWindow& window = shell.window();
    window.sidebar()->choose("app:sessions");
    shell.follow();
    auto* screen = qobject_cast<SessionsView*>(window.screenWidget());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(window.sidebar()->badge("app:sessions"), 2);

    // A row picked in the list becomes the model's selection; the detail follows the model.
    pick(screen->list(), "r1");
    EXPECT_EQ(shell.model->selectedSession(), "r1");
    shell.follow();
    EXPECT_EQ(screen->detailArea()->currentWidget(), screen->closedDetail());
    pick(screen->list(), "s2");
    EXPECT_EQ(shell.model->selectedSession(), "s2");
    settle([&] { return shell.model->timeline().size() == 2; });
    shell.follow();
    ASSERT_EQ(screen->detailArea()->currentWidget(), screen->openDetail());
    EXPECT_EQ(screen->openDetail()->timeline()->rows()->rowCount(), 2);
    // The screen is built again for a filter, which holds through the model's next change.
    screen->chooseFilter(TimelineFilter::files);
    EXPECT_EQ(screen->openDetail()->timeline()->rows()->rowCount(), 0) << "commands only";
    shell.model->publishActivity(poll);
    shell.follow();
    EXPECT_EQ(screen->filter(), TimelineFilter::files);
    EXPECT_EQ(screen->openDetail()->timeline()->rows()->rowCount(), 0);
    screen->chooseFilter(TimelineFilter::all);
    EXPECT_EQ(screen->openDetail()->timeline()->rows()->rowCount(), 2);

    // Another part of the app selects: the list and the detail follow.
    shell.model->select("s1");
    shell.follow();
    const QModelIndexList shown = screen->list()->view()->selectionModel()->selectedIndexes();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().data(IdListModel::idRole).toString(), "s1");
    EXPECT_EQ(screen->openDetail()->timeline()->rows()->rowCount(), 0) << "s1 has no tool calls";
}

TEST(AppController, CodexSessionsScreenIsThereOnlyWhileCodexIsOn) {
    ShellRig shell;
    const Instant now = shell.rig.clock;
    CodexSession older, newer;
    older.id = "01a273a4-fe21-7743-963c-f768d0b42b80";
    older.cwd = "/home/dev/api";
    older.lastActivity = now - 3600;
    newer.id = "01a273a5-0513-7c00-9cba-35beb181431f";
    newer.cwd = "/home/dev/web";
    newer.lastActivity = now - 60;
    {
        std::lock_guard guard(shell.rig.monitor->lock);
        shell.rig.monitor->codexList = {older, newer};
    }
    MainWindow& window = shell.window();
    EXPECT_FALSE(window.sidebar()->rowKeys().contains("app:codexSessions"));

    drain(*shell.model); // the model's first read of what is installed, which finds no Codex
    shell.model->setCodexAvailable(true);
    shell.model->setCodexBeta(true);
    settle([&] { return shell.model->codexSessions().size() == 2; });
    shell.follow();
    ASSERT_TRUE(window.sidebar()->rowKeys().contains("app:codexSessions"));
    window.sidebar()->choose("app:codexSessions");
    shell.follow();
    auto* screen = qobject_cast<CodexSessionsView*>(window.screenWidget());
    ASSERT_NE(screen, nullptr);
    // With none open, the model chose the latest; picking a row writes the Codex selection.
    EXPECT_EQ(shell.model->selectedCodexSession(), newer.id);
    EXPECT_EQ(screen->detailArea()->currentWidget(), screen->detail());
    pick(screen->list(), older.id);
    EXPECT_EQ(shell.model->selectedCodexSession(), older.id);
    EXPECT_EQ(shell.model->selectedSession(), std::nullopt) << "the Claude selection is its own";

    // Switching Codex off leaves its screen for Activity and takes its rows away.
    shell.model->setCodexBeta(false);
    shell.follow();
    EXPECT_EQ(window.screen(), Navigation::Screen::activity);
    EXPECT_FALSE(window.sidebar()->rowKeys().contains("app:codexSessions"));
}

TEST(AppController, ClosingTheLastWindowQuitsUnlessTheTrayOrTheSidePanelStays) {
    enum class Stays { nothing, tray, sidePanel };
    for (Stays stays : {Stays::nothing, Stays::tray, Stays::sidePanel}) {
        ShellRig shell;
        shell.shell.setTrayShown(stays == Stays::tray);
        // The side panel reports itself shown once the model enables it.
        shell.shell.attachSidePanel();
        shell.model->setSidePanelEnabled(stays == Stays::sidePanel);
        QPointer<MainWindow> window = &shell.window();
        QuitCounter counter;
        qApp->installEventFilter(&counter);
        // The app quits from its event loop only: close the window from there, then leave.
        QTimer::singleShot(0, qApp, [window] {
            window->close();
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        qApp->removeEventFilter(&counter);
        EXPECT_EQ(counter.quits, stays == Stays::nothing ? 1 : 0) << static_cast<int>(stays);
        shell.shell.setTrayShown(false);
        shell.model->setSidePanelEnabled(false);
    }
}

} // namespace

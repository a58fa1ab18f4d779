// The main window over a real app model (on a fake monitor): what the user does reaches the
// model, and what the model raises reaches the window.

#include "Shell/AppController.h"

#include "Kit/Widgets/Toast.h"
#include "Shell/CodexBetaPrompt.h"
#include "Shell/DetailToolbar.h"
#include "Shell/LiveIndicator.h"
#include "Shell/SheetPresenter.h"
#include "Shell/Sidebar.h"

#include "Storage/StorageModel.h"
#include "Tarrow/Model/FakeMonitor.h"

#include <QAction>
#include <QDialog>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

StorageModel::Services storageServices(const ModelRig& rig) {
    StorageModel::Services services = StorageModel::Services::standard();
    services.supportDir = rig.paths().supportDir;
    return services;
}

struct ShellRig {
    ModelRig rig;
    std::unique_ptr<AppModel> model = rig.model();
    StorageModel storage{*rig.settings, storageServices(rig)};
    AppController shell{*model, storage, *rig.settings};

    MainWindow& window() {
        shell.showMainWindow();
        return *shell.window();
    }
    // The window follows the model once per turn of the event loop.
    void follow() { QCoreApplication::processEvents(); }
};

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

TEST(AppController, ToastShowsTheModelsMessageAndDismissingClearsBoth) {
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
    EXPECT_EQ(shell.storage.lastMessage(), std::nullopt);
    shell.follow();
    EXPECT_TRUE(window.toast()->text().isEmpty());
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
    auto* prompt = qobject_cast<CodexBetaPrompt*>(shell.shell.sheets()->dialog());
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

TEST(AppController, SettingsOpenOnTheAskedTab) {
    ShellRig shell;
    MainWindow& window = shell.window();
    window.action(MenuCommand::Id::uninstall)->trigger();
    EXPECT_EQ(shell.model->settingsTab(), "monitoring");
    EXPECT_TRUE(shell.model->showSettings());
    shell.follow();
    EXPECT_EQ(shell.shell.sheets()->shown(), Sheet::settings);
    shell.shell.sheets()->dialog()->reject();
    EXPECT_FALSE(shell.model->showSettings());
    // The Settings row keeps the tab shown last.
    window.sidebar()->settingsClicked();
    EXPECT_EQ(shell.model->settingsTab(), "monitoring");
    EXPECT_TRUE(shell.model->showSettings());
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

} // namespace

// The main window with the keyboard alone: on each screen, in the settings sheet on each tab
// and in the setup sheet, every Tab stop shows that it holds the focus. The app runs on the
// demo's picture, so every screen has its rows, tiles and tables; each stop's picture with the
// focus is compared with its picture once Tab has moved on.

#include "Tarrow/Demo/DemoApp.h"
#include "Tarrow/KeyboardFocus.h"

#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/SheetPresenter.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

struct Screen {
    const char* name;
    AppSection section;
    std::optional<StorageSection> storage;
};

const Screen screens[] = {
    {"Activity", AppSection::activity, std::nullopt},
    {"System", AppSection::system, std::nullopt},
    {"Sessions", AppSection::sessions, std::nullopt},
    {"Environments", AppSection::environments, std::nullopt},
    {"Usage", AppSection::usage, std::nullopt},
    {"Codex Sessions", AppSection::codexSessions, std::nullopt},
    {"Codex Usage", AppSection::codexUsage, std::nullopt},
    {"Storage overview", AppSection::storage, StorageSection::overview},
    {"Storage projects", AppSection::storage, StorageSection::projects},
    {"Storage files", AppSection::storage, StorageSection::files},
    {"Storage locations", AppSection::storage, StorageSection::storage},
    {"Storage history", AppSection::storage, StorageSection::history},
};

const char* const settingsTabs[] = {"general", "monitoring", "usage", "storage", "about"};

// The stops that show nothing, one a line; empty when all of them show the focus.
std::string silentStops(const std::vector<KeyboardFocus::TabStop>& stops) {
    std::string silent;
    for (const KeyboardFocus::TabStop& stop : stops)
        if (!stop.drawsFocus) silent += "\n  " + stop.name;
    return silent;
}

struct DemoWindow {
    TempDir runtime;
    std::unique_ptr<DemoApp> app;
    MainWindow* window = nullptr;

    DemoWindow() {
        ::chmod(runtime.path().c_str(), 0700);
        app = std::make_unique<DemoApp>(QString::fromStdString(runtime.path()));
        window = app->shell->window();
        window->resize(MainWindow::defaultWindowSize);
        // The pointer off the window, where no row is lit under it.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QCursor::setPos(screen.bottomRight());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->storage->isScanning(); }, 20'000));
    }
    // Activates `widget`'s window and walks its Tab stops from the first.
    static std::vector<KeyboardFocus::TabStop> walk(QWidget* widget) {
        widget->activateWindow();
        EXPECT_TRUE(waitForKeyboard(widget));
        QTest::qWait(150); // the window follows the model once per turn of the event loop
        return KeyboardFocus::walkTabStops(widget->window());
    }
};

TEST(TabStops, EveryStopOfEachScreenShowsTheFocus) {
    DemoWindow demo;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        if (screen.storage) demo.app->storage->setSection(*screen.storage);
        demo.app->model->setSection(screen.section);
        const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(demo.window);
        EXPECT_GT(stops.size(), 3u);
        EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
    }
}

TEST(TabStops, EveryStopOfTheSettingsShowsTheFocus) {
    DemoWindow demo;
    for (const char* tab : settingsTabs) {
        SCOPED_TRACE(tab);
        demo.app->model->setSettingsTab(tab);
        demo.app->model->setShowSettings(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() != nullptr; }, 5000));
        QDialog* sheet = demo.app->shell->sheets()->dialog();
        const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(sheet);
        EXPECT_GT(stops.size(), 1u);
        EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
        demo.app->model->setShowSettings(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() == nullptr; }, 5000));
    }
}

TEST(TabStops, EveryStopOfTheSetupSheetShowsTheFocus) {
    DemoWindow demo;
    demo.app->model->setShowSetup(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return demo.app->shell->sheets()->dialog() != nullptr; }, 5000));
    QDialog* sheet = demo.app->shell->sheets()->dialog();
    const std::vector<KeyboardFocus::TabStop> stops = DemoWindow::walk(sheet);
    EXPECT_GT(stops.size(), 1u);
    EXPECT_EQ(silentStops(stops), "") << "of " << stops.size() << " stops";
}

} // namespace

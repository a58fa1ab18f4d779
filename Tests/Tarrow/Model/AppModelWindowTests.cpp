// The window policy against a faked desktop: taskbar presence, appearance, where a dragged
// side panel lands, opening the settings sheet, and the autostart entry.

#include "FakeMonitor.h"
#include "Drain.h"
#include "FakeWindows.h"

#include "Model/WindowPolicy.h"
#include "Setup/Autostart.h"
#include "TestSupport/OwnerPermissions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A screen at `left` with a panel of 30 along its top.
ScreenArea screen(double left, double width, double height, std::optional<int64_t> number) {
    // The first rectangle is the whole screen and the second the part left free: a height of 800
    // gives a free area from y = 30 that is 770 high.
    return ScreenArea{QRectF(left, 0, width, height), QRectF(left, 30, width, height - 30), number};
}

} // namespace

TEST(AppModelWindow, TaskbarPresenceFollowsTheSettingAndTheMainWindow) {
    ModelRig rig;
    auto model = rig.model();
    FakeWindows windows;
    // Declared after the model and so destroyed before it. The model holds a bare pointer to it,
    // which is why these tests set `windows` back to null at their end.
    model->windows = &windows;

    windows.visible = true;
    model->setShowInTaskbar(false);
    EXPECT_EQ(windows.current, WindowSystem::TaskbarPresence::regular) << "kept while the main window is up";
    // The presence was regular already, so nothing was switched and the window was not brought
    // forward.
    EXPECT_EQ(windows.activations, 0);

    windows.visible = false;
    model->applyTaskbarPresence();
    EXPECT_EQ(windows.current, WindowSystem::TaskbarPresence::accessory);

    windows.visible = true;
    model->applyTaskbarPresence();
    EXPECT_EQ(windows.current, WindowSystem::TaskbarPresence::regular);
    // Only the step from accessory back to regular activates the window; the same call again finds
    // the presence right and leaves the count at 1.
    EXPECT_EQ(windows.activations, 1) << "the window comes to the front";
    model->applyTaskbarPresence();
    EXPECT_EQ(windows.activations, 1) << "nothing to change";

    model->setAppearance(AppAppearance::dark);
    model->setAppearance(AppAppearance::dark);
    // Unlike the presence, the appearance is handed on at each call, even when it is the value
    // already set.
    EXPECT_EQ(windows.appearances, (std::vector<AppAppearance>{AppAppearance::dark, AppAppearance::dark}));
    model->windows = nullptr;
}

TEST(AppModelWindow, DragMovesLiveAndStoresOnceAtTheEnd) {
    ModelRig rig;
    auto model = rig.model();
    FakeWindows windows;
    windows.all = {screen(0, 1920, 1080, 7), screen(1920, 1280, 800, 9)};
    windows.main = windows.all.front();
    model->windows = &windows;
    std::vector<std::pair<QPointF, bool>> moves;
    int placements = 0;
    model->onSidePanelDrag = [&](QPointF point, bool ended) { moves.emplace_back(point, ended); };
    model->onSidePanelChange = [&] { ++placements; };

    // With `false` the drag is still going on: the move reaches `onSidePanelDrag`, but the
    // position keeps its starting value of 0.3 and no placement is asked for.
    model->dragSidePanel({100, 100}, false);
    EXPECT_EQ(placements, 0);
    EXPECT_EQ(model->sidePanelPosition(), 0.3) << "nothing stored while the pointer moves";
    // x = 2000 is 80 into the second screen, which spans 1920 to 3200, so the left edge is the
    // nearer one. In y, 30 is the top panel and 235 half of the 470 high side panel, which puts
    // the side panel's top 65 below the free area's top.
    model->dragSidePanel({2000, 30 + 235 + 65}, true);
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_TRUE(moves.back().second);
    // Screen, edge and position all change in this one drop, yet the panel is placed once. The
    // callback must still be set afterwards, or later changes would no longer move the panel.
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(model->sidePanelScreen(), 9);
    EXPECT_EQ(model->sidePanelEdge(), SidePanelEdge::left);
    // The second screen's visible height 770 leaves 300 beside the minimal panel of 470.
    EXPECT_DOUBLE_EQ(model->sidePanelPosition(), 65.0 / 300);
    EXPECT_EQ(rig.settings->integer("dockScreen"), 9);
    EXPECT_EQ(rig.settings->text("dockEdge"), "left");
    EXPECT_TRUE(model->onSidePanelChange) << "put back";

    // No screen at all: the live move happened, nothing is stored.
    windows.all.clear();
    // The main screen goes as well as the list, so that no screen is left for the drop to land on.
    windows.main.reset();
    model->dragSidePanel({10, 10}, true);
    EXPECT_EQ(placements, 1);
    EXPECT_EQ(model->sidePanelScreen(), 9);
    model->windows = nullptr;
}

TEST(AppModelWindow, SettingsComeUpOnceTheMainWindowIs) {
    ModelRig rig;
    auto model = rig.model();
    FakeWindows windows;
    model->windows = &windows;
    int opened = 0;
    model->openMainWindow = [&] { ++opened; };

    model->setSettingsTab("usage");
    // No tab is given, so "usage" from the line above stays. The second argument opens the window
    // in place of `openMainWindow`, whose counter therefore remains 0.
    model->openSettings(std::nullopt, [&] { windows.visible = true; });
    EXPECT_EQ(opened, 0) << "the caller's way of opening the window is used";
    EXPECT_EQ(model->settingsTab(), "usage");
    settle([&] { return model->showSettings(); });
    EXPECT_EQ(windows.raises, 1);

    // Up already: it goes and comes back on the new tab.
    QSignalSpy shown(model.get(), &AppModel::showSettingsChanged);
    model->openSettings("about");
    // The sheet is taken down within the call and comes back later from the event loop, which
    // makes the two signals counted below: one for hiding, one for showing.
    EXPECT_FALSE(model->showSettings());
    EXPECT_EQ(model->settingsTab(), "about");
    EXPECT_EQ(opened, 0) << "the window is up";
    settle([&] { return model->showSettings(); });
    EXPECT_EQ(shown.count(), 2);

    // Without the window, the model's own way: the sheet waits for the window.
    windows.visible = false;
    // Closes the sheet first, so that a later `true` can only come from the new request.
    model->setShowSettings(false);
    model->openSettings("general");
    EXPECT_EQ(opened, 1);
    // The model looks for the window again and again meanwhile.
    const int looked = windows.looks;
    // Two more looks with the window still hidden show that the model really kept checking.
    // Without them, the sheet could be absent merely because no look had happened yet.
    settle([&] { return windows.looks >= looked + 2; });
    EXPECT_FALSE(model->showSettings());
    windows.visible = true;
    settle([&] { return model->showSettings(); });
    model->windows = nullptr;
}

TEST(AppModelWindow, ShowMainWindowUsesTheInstalledOpener) {
    ModelRig rig;
    auto model = rig.model();
    model->showMainWindow(); // nothing installed: nothing happens
    int opened = 0;
    model->openMainWindow = [&] { ++opened; };
    model->showMainWindow();
    EXPECT_EQ(opened, 1);
}

TEST(Autostart, EntryAndFile) {
    // A path without special characters stands in `Exec` unquoted.
    EXPECT_EQ(Autostart::entry("/usr/bin/tarrow"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Tarrow?\n"
              "Comment=Watch your AI coding assistants' sessions and "
              "everything they started\n"
              "Exec=/usr/bin/tarrow\n"
              "Icon=tarrow\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    struct Case {
        const char* path;
        const char* exec;
    };
    // A space calls for double quotes. A `$` needs a backslash inside the quotes, and that
    // backslash is doubled because the entry's string value is unescaped first; the C++ literal
    // doubles both again, so the file holds two. A `%` would start a field code, so it is written
    // `%%`, with no quotes needed.
    const std::vector<Case> cases = {
        {"/opt/My Apps/tarrow", "Exec=\"/opt/My Apps/tarrow\""},
        {"/opt/a$b/tarrow", "Exec=\"/opt/a\\\\$b/tarrow\""},
        {"/opt/100%/tarrow", "Exec=/opt/100%%/tarrow"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Autostart::entry(c.path).find(c.exec), std::string::npos) << Autostart::entry(c.path);

    TempDir home;
    {
        ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
        EXPECT_EQ(Autostart::standardFile(home.path()), home / "config/autostart/tarrow.desktop");
    }
    // A value that can't be used falls back to `.config` in the home folder. The XDG base
    // directory rules have relative paths ignored.
    for (const char* unusable : {"", "relative/config"}) {
        ScopedEnvironment config("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(Autostart::standardFile(home.path()), home / ".config/autostart/tarrow.desktop");
    }
}

TEST(AppModelWindow, OpenAtLoginWritesAndRemovesTheAutostartEntry) {
    ModelRig rig;
    // The services are built by hand because the entry's path and the executable have to be filled
    // in before the model takes them over.
    ModelServices services = rig.services();
    services.desktop.autostartFile = rig.dir / "config/autostart/tarrow.desktop";
    services.desktop.executable = "/usr/bin/tarrow";
    AppModel model(std::move(services));

    model.setOpenAtLogin(false); // never on: silent
    // The entry is written off the GUI thread, so each change needs a drain before the model's
    // answer or the file is looked at.
    drain(model);
    EXPECT_FALSE(model.openAtLogin());
    model.setOpenAtLogin(true);
    drain(model);
    EXPECT_TRUE(model.openAtLogin());
    EXPECT_EQ(Files::read(rig.dir / "config/autostart/tarrow.desktop"), Autostart::entry("/usr/bin/tarrow"));
    // Turning it on twice leaves the same entry, neither doubled nor removed.
    model.setOpenAtLogin(true);
    drain(model);
    EXPECT_EQ(Files::read(rig.dir / "config/autostart/tarrow.desktop"), Autostart::entry("/usr/bin/tarrow"));
    model.setOpenAtLogin(false);
    drain(model);
    EXPECT_FALSE(model.openAtLogin());
    EXPECT_FALSE(Files::exists(rig.dir / "config/autostart/tarrow.desktop"));
    // The entry file itself is the record of this choice. A copy in the settings could disagree
    // with it once the file is changed from outside.
    EXPECT_FALSE(rig.settings->has("openAtLogin")) << "not a setting";
}

// The entry is looked at and written off the GUI thread: here root's power to see past
// permissions is set aside on the GUI thread alone, and the entry's folder is closed to any other
// user, so only another thread can reach it.
TEST(AppModelWindowAsRoot, TheAutostartEntryIsReadAndWrittenOffTheGuiThread) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, whose power only one thread sets aside";
    ModelRig rig;
    ModelServices services = rig.services();
    const std::string folder = rig.dir / "config/autostart";
    const std::string entry = folder + "/tarrow.desktop";
    services.desktop.autostartFile = entry;
    services.desktop.executable = "/usr/bin/tarrow";
    AppModel model(std::move(services));
    // The entry has to be in place before the folder's mode drops to 0, after which only a thread
    // with root's power can reach it.
    ASSERT_TRUE(Autostart::set(entry, true, "/usr/bin/tarrow"));
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    {
        OwnerPermissions thisThreadOnly;
        // Checks the setup: if this thread could still read the entry, the expectations below
        // would hold on any thread and prove nothing.
        ASSERT_FALSE(Autostart::isEnabled(entry)) << "this thread still sees into the folder";
        model.checkOpenAtLogin();
        drain(model);
        EXPECT_TRUE(model.openAtLogin()) << "looked at on the GUI thread";
        model.setOpenAtLogin(false);
        drain(model);
        EXPECT_FALSE(model.openAtLogin());
    }
    ::chmod(folder.c_str(), 0700);
    // This is the check that counts for the removal. In the closed folder the entry reads as off
    // from the GUI thread whether or not it is there, so `openAtLogin()` being false is not
    // enough.
    EXPECT_FALSE(Files::exists(entry)) << "removed on the GUI thread";
}

TEST(AppModelWindow, OpenAtLoginSettlesOnWhatTheEntryReads) {
    struct Case {
        const char* name;
        bool wanted;
        std::function<bool(bool)> entryAfter; // what the entry reads after a set
        bool shown;
        std::vector<bool> sets;
    };
    // `sets` lists the writes in order. When the entry doesn't read as asked, the opposite is
    // written to undo the attempt: "on fails" sets true, reads false, sets false, and shows off.
    const std::vector<Case> cases = {
        {"on works", true, [](bool asked) { return asked; }, true, {true}},
        {"off works", false, [](bool asked) { return asked; }, false, {false}},
        {"on fails", true, [](bool) { return false; }, false, {true, false}},
        {"off fails", false, [](bool) { return true; }, true, {false, true}},
    };
    for (const Case& c : cases) {
        std::vector<bool> sets;
        // Starts opposite to what is wanted, so the result can only match after a set has taken
        // effect.
        bool entry = !c.wanted;
        const bool shown = WindowPolicy::settleOpenAtLogin(
            c.wanted,
            [&](bool on) {
                sets.push_back(on);
                entry = c.entryAfter(on);
            },
            [&] { return entry; });
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(sets, c.sets) << c.name;
    }
}

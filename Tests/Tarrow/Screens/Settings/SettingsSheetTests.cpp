// The settings sheet on the offscreen platform, over the shell and the real models in a test
// folder: its frame and tabs, every field written through the models and read back after a
// restart, a settings file with values of the wrong type, the autostart entry, the consent of
// the companion plug-in in a Claude Code settings.json, the stacked update sheet, and pictures
// of every tab with TARROW_SCREENSHOT_DIR set.

#include "Screens/Settings/SettingsAboutView.h"
#include "Screens/Settings/SettingsGeneralView.h"
#include "Screens/Settings/SettingsStorageView.h"
#include "Screens/Settings/SettingsTabBar.h"
#include "Screens/Settings/SettingsUsageView.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"
#include "Tarrow/Model/Drain.h"
#include "Tarrow/Shell/ShellRig.h"

#include "Kit/Theme.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Setup/Autostart.h"
#include "Setup/ConnectorInstaller.h"
#include "Shell/MainWindow/SheetPresenter.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/OwnerPermissions.h"
#include "TestSupport/Patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives the settings sheet as a user would: a test changes the model or clicks, follow() lets the
// shell catch up with the model, and the result is read from the sheet or the model. The sheet and
// its page are looked up anew on each call, because closing the sheet or changing the tab leaves
// earlier pointers out of date.
struct SheetRig : ShellRig {
    std::vector<QString> chosenFolders; // what the stand-in folder chooser answers, in turn
    std::vector<QUrl> opened;

    SheetRig() {
        // The shell's sheet, with a folder chooser and a browser of the test's own.
        window();
        // The factory runs each time the sheet is opened, not here. It keeps a pointer to this
        // rig, so the rig has to stay at its address as long as the shell can open the sheet.
        shell.sheets()->add(Sheet::settings, [this](QWidget* parent) {
            SettingsDesktop desktop{
                .codexHome = QString::fromStdString(rig.dir / ".codex"),
                .openUrl = [this](const QUrl& url) { opened.push_back(url); },
                .chooseFolder = [this](QWidget*) -> std::optional<QString> {
                    // An empty queue answers like a cancelled dialog. With two folders queued,
                    // three clicks on the add button give the first folder, the second one and
                    // then a cancel.
                    if (chosenFolders.empty()) return std::nullopt;
                    // Copied before the erase, which would leave a reference to the first element
                    // dangling.
                    QString folder = chosenFolders.front();
                    chosenFolders.erase(chosenFolders.begin());
                    return folder;
                },
            };
            return settingsSheet(*model, storage, std::move(desktop), parent);
        });
    }
    ~SheetRig() {
        // The app-wide palette back to light for the tests that follow.
        model->setAppearance(AppAppearance::light);
    }
    // The tab is set before the sheet is asked for, so that a new sheet comes up on it. With the
    // sheet already up the same call just changes the tab. The result is null if no settings sheet
    // is showing afterwards.
    SettingsView* open(const std::string& tab) {
        model->setSettingsTab(tab);
        model->setShowSettings(true);
        follow();
        return sheet();
    }
    // Null when no dialog is up as well as when the dialog is of another type, so tests also use
    // it to check that the sheet has closed.
    SettingsView* sheet() const { return dynamic_cast<SettingsView*>(shell.sheets()->dialog()); }
    QWidget* body() {
        follow();
        return sheet() ? sheet()->body() : nullptr;
    }
    // Sends a real mouse click, so focus moves as it does for a user. The index is the place in
    // the tab bar: 0 general, 1 monitoring, 2 usage, 3 storage, 4 about. Neither the sheet nor the
    // index is checked here, so the sheet must be up.
    void clickTab(int index) {
        QTest::mouseClick(sheet()->tabBar()->cells()[static_cast<size_t>(index)], Qt::LeftButton);
        follow();
    }
};

// Matches the visible text or the accessible name, so that buttons without a text can be found
// too, and takes the first match. A miss marks the test as failed but does not stop it; a caller
// that uses the result directly has to check for null.
QAbstractButton* button(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->text() == text || b->accessibleName() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

QComboBox* picker(QWidget* root, const QString& label) {
    for (auto* box : root->findChildren<QComboBox*>())
        if (box->accessibleName() == label) return box;
    ADD_FAILURE() << "no picker " << label.toStdString();
    return nullptr;
}

// The failed assertions leave only this helper, not the test that called it, so a wrong label or
// option can be followed by further failures.
void pick(QWidget* root, const QString& label, const QString& option) {
    QComboBox* box = picker(root, label);
    ASSERT_TRUE(box);
    const int index = box->findText(option);
    ASSERT_GE(index, 0) << option.toStdString();
    box->setCurrentIndex(index);
    // QComboBox sends activated only when the user picks an entry, not when the index is set in
    // code, so the signal is sent by hand to make this count as a user's choice.
    emit box->activated(index);
}

// The option is checked before it is turned into an index, since indexOf gives -1 for a title that
// is not there.
void choose(QWidget* root, const QString& label, const QString& option) {
    for (auto* picker : root->findChildren<SegmentedPicker*>())
        if (picker->accessibleName() == label) {
            ASSERT_TRUE(picker->titles().contains(option)) << option.toStdString();
            return picker->choose(static_cast<int>(picker->titles().indexOf(option)));
        }
    ADD_FAILURE() << "no segmented picker " << label.toStdString();
}

// Clicking a toggle flips it, so the outcome depends on its state before. Qt ignores click() on a
// disabled button, so a row that depends on another one must be enabled first.
void click(QWidget* root, const QString& text) {
    if (QAbstractButton* b = button(root, text)) b->click();
}

std::string connectorResource() { return sourceTreePath("Resources/connector"); }

} // namespace

TEST(SettingsSheet, OpensOverTheMainWindowOnTheChosenTabAndClosesKeepingIt) {
    SheetRig s;
    SettingsView* sheet = s.open("usage");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(600, 560));
    EXPECT_EQ(sheet->parentWidget(), s.shell.window());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.body()->objectName(), "settingsUsage");

    // The sheet opens on usage, which is left out here. Each entry differs from the tab before it,
    // so each click is a real change of tab.
    const std::vector<std::pair<int, QString>> visits = {
        {3, "settingsStorage"}, {4, "settingsAbout"}, {1, "settingsMonitoring"}, {0, "settingsGeneral"}};
    // In the order of the tab bar, so the index of the clicked cell also finds the id the model
    // should hold.
    const std::vector<std::string> ids = {"general", "monitoring", "usage", "storage", "about"};
    for (const auto& [index, body] : visits) {
        s.clickTab(index);
        EXPECT_EQ(s.model->settingsTab(), ids[static_cast<size_t>(index)]);
        EXPECT_EQ(s.body()->objectName(), body);
        EXPECT_EQ(s.sheet()->size(), QSize(600, 560)) << "whatever the tab";
        const auto& cells = s.sheet()->tabBar()->cells();
        for (size_t i = 0; i < cells.size(); ++i)
            EXPECT_EQ(cells[i]->isChecked(), static_cast<int>(i) == index) << "the selected trait of tab " << i;
    }
    EXPECT_EQ(s.sheet()->tabBar()->cells()[3]->accessibleName(), "Storage");
    // A checkable button can flip off when clicked again; the selected tab has to stay selected.
    s.clickTab(0); // the tab already shown
    EXPECT_TRUE(s.sheet()->tabBar()->cells()[0]->isChecked());

    // Done closes; the tab stays for the next opening.
    s.clickTab(2);
    QPushButton* done = s.sheet()->tabBar()->doneButton();
    EXPECT_TRUE(done->isDefault()) << "Return runs Done";
    done->click();
    s.follow();
    EXPECT_FALSE(s.model->showSettings());
    EXPECT_FALSE(s.sheet());
    EXPECT_EQ(s.model->settingsTab(), "usage");
    // The tab is asked for again only because open() needs one; that it was kept is checked just
    // before.
    ASSERT_TRUE(s.open("usage"));
    QTest::keyClick(s.sheet(), Qt::Key_Escape);
    s.follow();
    EXPECT_FALSE(s.model->showSettings()) << "Escape closes too";
    EXPECT_EQ(s.model->settingsTab(), "usage");
}

// Whether `widget` draws a ring in the accent along its edge.
bool ringed(QWidget* widget) {
    // Focus changes and repaints still waiting are handled first, so that the picture shows the
    // present state.
    QApplication::processEvents();
    const QImage picture = widget->grab().toImage();
    const QColor accent = Theme::color(Theme::Token::accent, Theme::appearanceOf(widget->palette()));
    // The picture is in device pixels, so the band of 3 is scaled: at a ratio of 2 it is 6 pixels
    // wide. A fractional ratio is cut, so 1.5 leaves it at 3.
    const int edge = 3 * static_cast<int>(picture.devicePixelRatio());
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool onEdge = x < edge || y < edge || x >= picture.width() - edge || y >= picture.height() - edge;
            const QColor pixel = picture.pixelColor(x, y);
            // The distance is the sum of the differences in red, green and blue. A pixel that is
            // off by 20, 20 and 19 gives 59 and counts; one off by 20 in each gives 60 and does
            // not. This leaves room for smoothed edges.
            if (onEdge && std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                  std::abs(pixel.blue() - accent.blue()) <
                              60)
                ++count;
        }
    // A few pixels near the accent do not make a ring: it takes at least 21 of them within the
    // band.
    return count > 20;
}

// A click on a tab takes the focus from the tab the keyboard was on, so that no ring stays on
// that one, and shows no ring of its own; Tab from there rings the next tab.
TEST(SettingsSheet, AClickedTabTakesTheFocusAndNoRingStaysBehind) {
    SheetRig s;
    SettingsView* sheet = s.open("general");
    ASSERT_TRUE(sheet);
    sheet->activateWindow();
    // A widget has the keyboard focus only in the active window, so the focus checks below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    const auto& cells = sheet->tabBar()->cells();
    // The reason is given as Tab because the ring is expected for focus from the keyboard and not
    // for focus from a click.
    cells[0]->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cells[0]->hasFocus(); }, Patience::milliseconds));
    EXPECT_TRUE(ringed(cells[0])) << "the tab the keyboard is on";
    s.clickTab(3);
    EXPECT_FALSE(cells[0]->hasFocus());
    EXPECT_FALSE(ringed(cells[0])) << "the ring stayed on General";
    EXPECT_TRUE(cells[3]->hasFocus());
    EXPECT_FALSE(ringed(cells[3])) << "a ring after a click";
    QTest::keyClick(cells[3], Qt::Key_Tab);
    EXPECT_TRUE(cells[4]->hasFocus());
    EXPECT_TRUE(ringed(cells[4]));
}

// With no folder added the folders' card holds only the button that adds one, no empty row
// above it; the folders added show in a row of their own, laid out for them (none cut), whether
// they were there when the tab opened or came while it was open.
TEST(SettingsSheet, TheFolderListShowsNoRowWhileItIsEmpty) {
    SheetRig s;
    // Climbs from the button to its row and from there to the card. It starts from the current
    // page each time, since the test leaves the tab and comes back to it.
    const auto card = [&s] {
        QAbstractButton* add = button(s.body(), QStringLiteral("Add Folder…"));
        return add ? add->parentWidget()->parentWidget() : nullptr;
    };
    const auto rowsShown = [&] {
        int rows = 0;
        // Only direct children count, so the widgets inside a row are not taken for rows. Each
        // visible one adds 1 and each hidden one 0.
        for (QWidget* row : card()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) rows += row->isVisible();
        return rows;
    };
    const auto expectFoldersWhole = [&s] {
        auto* storage = static_cast<SettingsStorageView*>(s.body());
        // Leaves only this lambda when it fails. The cast above is unchecked, so the storage tab
        // must be the one showing.
        ASSERT_EQ(storage->removeButtons().size(), 2u);
        for (QPushButton* remove : storage->removeButtons()) {
            const QWidget* folder = remove->parentWidget();
            // A row that got its height before the folders were in it would be lower than the
            // height its contents now ask for.
            EXPECT_GE(folder->height(), folder->sizeHint().height()) << "a folder's row is cut";
        }
    };
    ASSERT_TRUE(s.open("storage"));
    ASSERT_TRUE(card());
    EXPECT_EQ(rowsShown(), 1);
    s.storage.setExtraWorkspaces({"/w/a", "/w/b"});
    s.follow();
    // Two folders add one row, not two: they share a row of their own beside the one that holds
    // the button.
    EXPECT_EQ(rowsShown(), 2);
    expectFoldersWhole();
    // The tab made anew, on a sheet that is up, with the folders already there.
    ASSERT_TRUE(s.open("general"));
    ASSERT_TRUE(s.open("storage"));
    EXPECT_EQ(rowsShown(), 2);
    expectFoldersWhole();
    s.storage.setExtraWorkspaces({});
    s.follow();
    EXPECT_EQ(rowsShown(), 1);
}

TEST(SettingsSheet, AnUnknownTabShowsGeneralAndIsNotWrittenBack) {
    SheetRig s;
    // The ids are lower case, so the capital letter alone makes this one unknown.
    s.open("Usage");
    EXPECT_EQ(s.body()->objectName(), "settingsGeneral");
    EXPECT_TRUE(s.sheet()->tabBar()->cells()[0]->isChecked()) << "General shows as selected";
    EXPECT_EQ(s.model->settingsTab(), "Usage");
}

TEST(SettingsSheet, EveryVisitToMonitoringReadsTheSetupStatusAgain) {
    SheetRig s;
    // Opened on another tab, so that the first arrival at Monitoring is the click below and not
    // the opening itself.
    s.open("general");
    EXPECT_FALSE(s.model->codexAvailable());
    s.rig.monitor->installed = true; // Codex appears while the app runs
    s.clickTab(2);
    EXPECT_FALSE(s.model->codexAvailable()) << "only the Monitoring tab reads it again";
    s.clickTab(1);
    drain(*s.model); // the visit reads off the GUI thread
    EXPECT_TRUE(s.model->codexAvailable());
    s.rig.monitor->installed = false;
    // Monitoring has to be left before the next click can be a new arrival.
    s.clickTab(0);
    s.clickTab(1);
    drain(*s.model);
    EXPECT_FALSE(s.model->codexAvailable()) << "on every arrival, not only the first";
}

TEST(SettingsSheet, EveryFieldSurvivesARestart) {
    SheetRig s;
    // Codex counts as installed, and the refresh brings that into the model, before the page with
    // the Codex toggle is opened.
    s.rig.monitor->installed = true;
    s.model->refreshSetupStatus();
    s.open("general");
    QWidget* general = s.body();
    choose(general, "Appearance", "Dark");
    // The clicks flip the toggles, so the values expected after the restart are the opposites of
    // the starting ones: the tray and the taskbar end up off, the side panel on.
    click(general, "Show in the system tray");
    click(general, "Show in the taskbar");
    click(general, "Codex");
    click(general, "Show the side panel");
    s.follow(); // the side panel's rows come on
    pick(general, "Dock to the", "Left edge");
    pick(general, "Show", "Expanded");
    click(general, "Keep it open (pinned)");
    // The last step of the slider is the top of the range and has to come back as exactly 1.0.
    static_cast<SettingsGeneralView*>(general)->heightSlider()->setValue(SettingsGeneralView::sliderSteps);
    pick(general, "Sessions and processes", "Every 5 seconds");
    click(general, "Tell me when something is left running");

    s.clickTab(2);
    QWidget* usage = s.body();
    pick(usage, "Working days", "3 days");
    pick(usage, "Amber at", "60%");
    pick(usage, "Red at", "95%");
    click(usage, "Notify me at these levels");
    pick(usage, "Refresh usage every", "5 minutes");
    pick(usage, "Recent sessions", "72 h");

    s.clickTab(3);
    QWidget* storage = s.body();
    pick(storage, "Default action", "Permanently delete");
    pick(storage, "Warn when Claude files pass", "50 GB");
    pick(storage, "Warn when free disk space drops below", "Never");
    pick(storage, "Scan in the background", "Every hour");
    pick(storage, "Treat chat histories as old after", "7 days");
    s.chosenFolders = {"/work/a", "/work/b"};
    click(storage, "Add Folder\u2026");
    click(storage, "Add Folder\u2026");
    click(storage, "Add Folder\u2026"); // cancelled: nothing added

    // A new run on the same settings file, once this one has written it.
    s.rig.settings->flush();
    // Everything but the settings is shared with the first run. The new Settings object reads the
    // file itself, so the values compared below come from the disk and not from the first run's
    // memory.
    ModelServices services = s.rig.services();
    services.settings = std::make_shared<Settings>(s.rig.settingsFile());
    AppModel model(services);
    StorageModel store(*services.settings, storageServices(s.rig));
    EXPECT_EQ(model.appearance(), AppAppearance::dark);
    EXPECT_FALSE(model.showInMenuBar());
    EXPECT_FALSE(model.showInTaskbar());
    EXPECT_EQ(model.codexBeta(), true);
    EXPECT_TRUE(model.sidePanelEnabled());
    EXPECT_EQ(model.sidePanelEdge(), SidePanelEdge::left);
    EXPECT_EQ(model.sidePanelMode(), SidePanelMode::expanded);
    EXPECT_EQ(model.lastOpenSidePanelMode(), SidePanelMode::expanded);
    EXPECT_TRUE(model.sidePanelPinned());
    EXPECT_EQ(model.sidePanelPosition(), 1.0);
    EXPECT_EQ(model.refreshSeconds(), 5.0);
    EXPECT_FALSE(model.notifyLeftovers());
    // In order: 3 working days, amber at 60%, red at 95% and 72 hours of recent sessions.
    EXPECT_EQ(model.usageSettings(), (UsageSettings{3, 60.0, 95.0, 72}));
    EXPECT_FALSE(model.notifyLimits());
    // The picker offers minutes and the model keeps seconds: 5 minutes are 300.
    EXPECT_EQ(model.usageRefreshSeconds(), 300.0);
    EXPECT_EQ(store.defaultAction(), ZovazozErar::RemovalAction::permanent);
    EXPECT_EQ(store.limitGB(), 50);
    // The choice "Never" is kept as 0, not as a missing value.
    EXPECT_EQ(store.freeGB(), 0);
    EXPECT_EQ(store.scanHours(), 1);
    EXPECT_EQ(store.historyDays(), 7);
    EXPECT_EQ(store.extraWorkspaces(), (std::vector<std::string>{"/work/a", "/work/b"}));
}

TEST(SettingsSheet, SliderEndsStoreExactlyTopAndBottomAndAFolderRowRemovesEveryCopy) {
    SheetRig s;
    // The panel is switched on first because the slider is disabled while it is off.
    s.model->setSidePanelEnabled(true);
    s.open("general");
    // The pointer can be used again after the panel is switched off below, because the tab does
    // not change in between.
    QSlider* slider = static_cast<SettingsGeneralView*>(s.body())->heightSlider();
    EXPECT_TRUE(slider->isEnabled());
    slider->setValue(0);
    EXPECT_EQ(s.model->sidePanelPosition(), 0.0);
    slider->setValue(SettingsGeneralView::sliderSteps);
    EXPECT_EQ(s.model->sidePanelPosition(), 1.0);
    click(s.body(), "Show the side panel");
    s.follow();
    EXPECT_FALSE(s.model->sidePanelEnabled());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_FALSE(picker(s.body(), "Dock to the")->isEnabled());
    EXPECT_EQ(s.model->sidePanelPosition(), 1.0) << "disabled rows keep their values";

    // The first and the third entry are the same folder. Three rows show, and removing the third
    // takes both copies, which leaves only /w/b and one row.
    s.storage.setExtraWorkspaces({"/w/a", "/w/b", "/w/a"});
    s.clickTab(3);
    auto* storage = static_cast<SettingsStorageView*>(s.body());
    ASSERT_EQ(storage->removeButtons().size(), 3u);
    storage->removeButtons()[2]->click();
    s.follow();
    EXPECT_EQ(s.storage.extraWorkspaces(), std::vector<std::string>{"/w/b"});
    EXPECT_EQ(storage->removeButtons().size(), 1u);
}

TEST(SettingsSheet, AFileWithWrongTypesKeepsTheDefaultsOfThoseKeysOnly) {
    ModelRig rig;
    // Written before the models are made, since they take their values from this file. Right and
    // wrong types are mixed, so that one bad key can be seen not to spoil its neighbours.
    rig.dir.write(".config/Tarrow/settings.json", R"({
        "refreshSeconds": "fast", "showInDock": false, "appearance": 2, "notifyLimits": "no",
        "usageRefreshSeconds": 300, "dockPosition": [1], "notifyLeftovers": false,
        "limitGB": 2.5, "freeGB": 50, "scanHours": "1", "historyDays": 14, "defaultAction": true,
        "extraWorkspaces": ["/w/a", 3]})");
    auto model = rig.model();
    StorageModel storage(*rig.settings, storageServices(rig));
    EXPECT_EQ(model->refreshSeconds(), 2.0);
    // A proper boolean, so it is taken from the file; the key for the taskbar is showInDock.
    EXPECT_FALSE(model->showInTaskbar());
    EXPECT_EQ(model->appearance(), AppAppearance::automatic);
    EXPECT_TRUE(model->notifyLimits());
    EXPECT_EQ(model->usageRefreshSeconds(), 300.0);
    EXPECT_EQ(model->sidePanelPosition(), 0.3);
    EXPECT_FALSE(model->notifyLeftovers());
    // The file says 2.5 where a whole number is needed. It is not rounded to 2 or 3: the default
    // of 20 stands.
    EXPECT_EQ(storage.limitGB(), 20);
    EXPECT_EQ(storage.freeGB(), 50);
    // A number in quotes is a string, so "1" is not read as one hour and the default of 24 stays.
    EXPECT_EQ(storage.scanHours(), 24);
    EXPECT_EQ(storage.historyDays(), 14);
    EXPECT_EQ(storage.defaultAction(), ZovazozErar::RemovalAction::trash);
    // One entry that is not a string drops the whole list, the valid /w/a included.
    EXPECT_TRUE(storage.extraWorkspaces().empty());
}

TEST(SettingsSheet, OpenAtLoginAddsAndRemovesTheAutostartEntry) {
    SheetRig s;
    // Leads the autostart folder into the test's own folder, so the entry of whoever runs the
    // tests is left alone. It has to be set before the sheet opens and looks for the entry.
    ScopedEnvironment config("XDG_CONFIG_HOME", (s.rig.dir / "xdg").c_str());
    const std::string entry = s.rig.dir / "xdg/autostart/tarrow.desktop";
    s.open("general");
    // The entry is read in the background: drain() waits for that work, and follow() then brings
    // the result to the toggle. Checked any earlier, the toggle could still show its old state.
    drain(*s.model);
    s.follow();
    QAbstractButton* toggle = button(s.body(), "Open at login");
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    drain(*s.model);
    s.follow();
    EXPECT_TRUE(Files::exists(entry));
    EXPECT_TRUE(s.model->openAtLogin());
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    drain(*s.model);
    s.follow();
    EXPECT_FALSE(Files::exists(entry));
    EXPECT_FALSE(toggle->isChecked());

    // Reopened after the entry was added outside the app: read again.
    ASSERT_TRUE(Autostart::set(entry, true, "/usr/bin/tarrow"));
    s.model->setShowSettings(false);
    s.follow();
    s.open("general");
    drain(*s.model);
    s.follow();
    EXPECT_TRUE(button(s.body(), "Open at login")->isChecked());
    // Removed again so that the toggle starts off in the next part, where a click has to mean
    // switching on.
    Autostart::set(entry, false, "/usr/bin/tarrow");

    // An entry that cannot be written turns the toggle back off, and says nothing.
    std::filesystem::remove_all(s.rig.dir / "xdg/autostart");
    // A plain file in place of the folder makes the write fail for root too, which closed
    // permissions would not do.
    s.rig.dir.write("xdg/autostart", "a file where the folder should be");
    s.model->setShowSettings(false);
    s.follow();
    s.open("general");
    drain(*s.model);
    s.follow();
    // Fetched again, because the earlier button belonged to a sheet that has since been closed.
    toggle = button(s.body(), "Open at login");
    toggle->click();
    drain(*s.model);
    s.follow();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(s.model->openAtLogin());
    EXPECT_FALSE(s.model->lastMessage());
}

// The sheet looks at the autostart entry, and the toggle writes it, off the GUI thread: here
// root's power to see past permissions is set aside on the GUI thread alone, and the entry's
// folder is closed to any other user, so only another thread of the test's can reach it.
TEST(SettingsSheetAsRoot, OpenAtLoginReadsAndWritesTheEntryOffTheGuiThread) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, whose power only one thread sets aside";
    SheetRig s;
    ScopedEnvironment config("XDG_CONFIG_HOME", (s.rig.dir / "xdg").c_str());
    const std::string folder = s.rig.dir / "xdg/autostart";
    const std::string entry = folder + "/tarrow.desktop";
    // The entry has to exist before the folder is closed, so that there is something to see and to
    // remove.
    ASSERT_TRUE(Autostart::set(entry, true, "/usr/bin/tarrow"));
    ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
    {
        // Lasts to the end of this block. The chmod and the last check come after it, when this
        // thread can look into the folder again.
        OwnerPermissions thisThreadOnly;
        // Makes sure the set-up works: if this thread could still see the entry, the checks below
        // would pass whichever thread did the work.
        ASSERT_FALSE(Autostart::isEnabled(entry)) << "this thread still sees into the folder";
        s.open("general");
        drain(*s.model);
        s.follow();
        QAbstractButton* toggle = button(s.body(), "Open at login");
        ASSERT_TRUE(toggle);
        EXPECT_TRUE(toggle->isChecked()) << "the entry was looked at on the GUI thread";
        toggle->click();
        drain(*s.model);
        s.follow();
        EXPECT_FALSE(toggle->isChecked());
    }
    ::chmod(folder.c_str(), 0700);
    // A removal tried on the GUI thread would have failed at the closed folder and left the entry
    // in place.
    EXPECT_FALSE(Files::exists(entry)) << "the entry was removed on the GUI thread";
}

TEST(SettingsSheet, PlanLimitsConsentEditsClaudeCodesSettingsAsThePluginDoes) {
    SheetRig s;
    const ClaudePaths paths = s.model->paths();
    const std::string pluginRoot = ConnectorInstaller::marketplaceDir(paths) + "/plugins/quenby-tarrow-connector";
    // The hook runs as a child process and inherits these variables, so it works on the test's
    // folder and not on the real home.
    ScopedEnvironment home("HOME", paths.home.c_str()), config("CLAUDE_CONFIG_DIR", paths.configDir.c_str()),
        root("CLAUDE_PLUGIN_ROOT", pluginRoot.c_str());
    // A recursive copy creates the target folder itself but not the folders above it.
    Files::makeDirectories(Files::parent(ConnectorInstaller::marketplaceDir(paths)));
    std::filesystem::copy(connectorResource(), ConnectorInstaller::marketplaceDir(paths),
                          std::filesystem::copy_options::recursive);
    // Uneven spacing and a second key make any rewriting of the file show up in the comparisons
    // below.
    const std::string own =
        "{\n  \"statusLine\": {\"type\": \"command\", \"command\": \"~/bin/line\", \"padding\": 0},\n"
        "  \"theme\": \"dark\"\n}\n";
    s.rig.dir.write(".claude/settings.json", own);
    auto settingsText = [&] { return Files::read(paths.settingsFile()).value_or("<none>"); };
    // The plug-in's start hook, as Claude Code runs it when a session starts.
    auto startSession = [&] {
        const std::string input =
            s.rig.dir.write("start.json", R"({"session_id":"s1","cwd":"/w","hook_event_name":"SessionStart"})");
        // The arguments after the command text become $0, the script, and $1, the input file, so
        // paths with spaces need no escaping. With exec the script replaces the shell, and the
        // status checked below is the script's own.
        auto run = CommandRunner::run("/bin/sh",
                                      {"-c", "exec sh \"$0\" < \"$1\"", pluginRoot + "/scripts/session.sh", input}, 20);
        ASSERT_EQ(run.status, 0) << run.err;
    };

    s.open("usage");
    QAbstractButton* consent = button(s.body(), "Read plan limits through the status line");
    ASSERT_TRUE(consent);
    EXPECT_FALSE(consent->isChecked());
    consent->click();
    // The model learns of the change later, so the test waits for it before it looks at the files.
    settle([&] { return s.model->planLimits(); });
    EXPECT_TRUE(ConnectorInstaller::planLimits(paths));
    EXPECT_EQ(settingsText(), own) << "on takes effect when a session starts";
    startSession();
    // The hook has now put a command from the plug-in's folder into settings.json.
    EXPECT_NE(settingsText().find(pluginRoot), std::string::npos) << settingsText();

    consent->click();
    // No session starts in between: switching off restores the file itself, while switching on
    // waits for the hook.
    settle([&] { return !s.model->planLimits(); });
    s.follow();
    EXPECT_EQ(settingsText(), own) << "off puts the user's own status line back byte for byte";
    EXPECT_FALSE(consent->isChecked());
    EXPECT_FALSE(s.model->lastMessage());
}

TEST(SettingsSheet, RearmForgetsTheAlertsSentAndSaysSo) {
    SheetRig s;
    // One alert is entered as sent, so that there is something to forget.
    s.rig.settings->set("alertsSent", std::vector<std::string>{"five:amber:0"});
    s.open("usage");
    static_cast<SettingsUsageView*>(s.body())->rearmButton()->click();
    EXPECT_FALSE(s.rig.settings->has("alertsSent"));
    EXPECT_EQ(s.model->lastMessage(), "Alerts re-armed.");
    // Cleared so that the next check can pass only if the second click sets the message again.
    s.model->setLastMessage(std::nullopt);
    static_cast<SettingsUsageView*>(s.body())->rearmButton()->click(); // nothing sent: the same message
    EXPECT_EQ(s.model->lastMessage(), "Alerts re-armed.");
}

TEST(SettingsSheet, AboutShowsTheVersionOpensTheMakersSiteAndOffersNoCheckYet) {
    SheetRig s;
    s.open("about");
    auto* about = static_cast<SettingsAboutView*>(s.body());
    std::vector<QString> texts;
    for (auto* label : about->findChildren<QLabel*>()) texts.push_back(label->text());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Tarrow?")), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Version dev")), texts.end())
        << "the test build's model carries no version";
    // The link's own text is passed over: the address that is opened has to come from the view
    // model.
    emit about->makerLabel()->linkActivated(QStringLiteral("ignored"));
    ASSERT_EQ(s.opened.size(), 1u);
    EXPECT_EQ(s.opened[0], QUrl(SettingsAboutViewModel::makerAddress()));
    EXPECT_FALSE(about->checkButton()->isEnabled());
}

// The longest status the update rows show, an earlier update's leftover that couldn't be
// removed with its reason, wraps within the sheet: all of it shows, the reason included.
TEST(SettingsSheet, ALongUpdateStatusWrapsWithinTheSheet) {
    SheetRig s;
    s.open("about");
    auto* about = static_cast<SettingsAboutView*>(s.body());
    SettingsAboutViewModel::UpdateInputs update;
    update.state = Updater::State::failure(
        Updater::Refusal::leftBehind("/home/ann/.local/opt/.tarrow-update-4f2a9c", "Permission denied"));
    // The rows are filled directly from a built state, so no updater has to run into this failure.
    about->applyUpdateRows(SettingsAboutViewModel::build("1.4.0", SettingsAboutViewModel::makerAddress(), update));
    s.follow();
    QLabel* status = about->updateStatus();
    ASSERT_TRUE(status->text().endsWith("(Permission denied)."));
    // The label's place is turned into the sheet's coordinates, so that the two rectangles can be
    // compared.
    const QRect shown(status->mapTo(s.sheet(), QPoint()), status->size());
    EXPECT_TRUE(s.sheet()->rect().contains(shown))
        << "the status at " << shown.x() << "," << shown.y() << " " << shown.width() << "×" << shown.height()
        << " in a sheet of " << s.sheet()->width() << "×" << s.sheet()->height();
    EXPECT_GE(status->height(), status->heightForWidth(status->width())) << "every line of it";
    // Without at least two lines the text would not have wrapped, and the checks above would say
    // nothing about wrapping.
    EXPECT_GE(status->heightForWidth(status->width()), 2 * status->fontMetrics().lineSpacing()) << "wrapped";
}

TEST(SettingsSheet, TheUpdateSheetStacksOverTheSettingsAndLeavesThemAsTheyWere) {
    SheetRig s;
    s.open("about");
    // Kept to check later that the very same sheet is still up, not one made anew.
    QDialog* settings = s.sheet();
    SheetPresenter* sheets = s.shell.sheets();
    // This shell has no updater: a plain dialog stands for its sheet.
    sheets->add(Sheet::update, [](QWidget* parent) { return new QDialog(parent); });
    QSignalSpy closed(sheets, &SheetPresenter::closed);
    sheets->stack(Sheet::update);
    QDialog* update = sheets->stackedDialog();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->parentWidget(), settings) << "over the settings, not the main window";
    EXPECT_EQ(update->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(update->isVisible());
    EXPECT_EQ(sheets->stacked(), Sheet::update);
    // The rule by itself: an update stacks only when the settings show too. Alone it has nothing
    // to stack on, and with both flags set the settings are the sheet underneath.
    EXPECT_EQ(Sheets::stacked({.showSettings = true, .showUpdate = true}), Sheet::update);
    EXPECT_EQ(Sheets::stacked({.showUpdate = true}), std::nullopt);
    EXPECT_EQ(Sheets::next({.showSettings = true, .showUpdate = true}), Sheet::settings);

    update->reject();
    s.follow();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].value<Sheet>(), Sheet::update);
    EXPECT_EQ(sheets->stacked(), std::nullopt);
    EXPECT_EQ(s.sheet(), settings) << "the settings stay up";
    EXPECT_EQ(s.body()->objectName(), "settingsAbout");
    EXPECT_TRUE(s.model->showSettings());

    // A stacked sheet goes with the sheet under it.
    sheets->stack(Sheet::update);
    // QPointer turns null when the dialog is deleted, so it can be checked afterwards without
    // touching freed memory.
    QPointer<QDialog> second = sheets->stackedDialog();
    s.model->setShowSettings(false);
    s.follow();
    // Deletions asked for with deleteLater() can stay queued through ordinary event handling, so
    // they are carried out here before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    sheets->stack(Sheet::update);
    EXPECT_FALSE(sheets->stackedDialog()) << "nothing to stack on";
}

TEST(SettingsSheet, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    SheetRig s;
    s.rig.monitor->installed = true;
    s.model->refreshSetupStatus();
    // One short and one very long path, so that the pictures show how a folder's row copes with
    // both.
    s.storage.setExtraWorkspaces(
        {"/home/ann/work/tarrow", "/home/ann/clients/very-long-client-name/projects/2026/the-rewrite-of-everything"});
    const std::vector<std::pair<std::string, QString>> tabs = {{"general", "general"},
                                                               {"monitoring", "monitoring"},
                                                               {"usage", "usage"},
                                                               {"storage", "storage"},
                                                               {"about", "about"}};
    // The sheet stays up while the appearance changes; the rig's destructor puts the light one
    // back at the end.
    for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        s.model->setAppearance(appearance);
        for (const auto& [tab, name] : tabs) {
            SettingsView* sheet = s.open(tab);
            ASSERT_TRUE(sheet);
            s.follow();
            const QString suffix = appearance == AppAppearance::dark ? "dark" : "light";
            sheet->grab().save(folder + QStringLiteral("/settings-%1-%2.png").arg(name, suffix));
            // A page that scrolls gets a second picture from its lower end. If it fits without
            // scrolling, the maximum is 0 and both pictures show the same.
            if (auto* form = qobject_cast<QScrollArea*>(sheet->body())) {
                form->verticalScrollBar()->setValue(form->verticalScrollBar()->maximum());
                sheet->grab().save(folder + QStringLiteral("/settings-%1-%2-end.png").arg(name, suffix));
            }
        }
    }
}

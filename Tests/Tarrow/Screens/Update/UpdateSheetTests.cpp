// The update sheet, the sidebar's update card, the tray panel's update command and the
// settings' update rows over a real
// updater in the shell, on the offscreen platform; bringing the sheet up with the main window
// shown, opening late or never; and pictures of every state, the card and the rows with
// TARROW_SCREENSHOT_DIR set.

#include "Screens/Update/UpdateSheetView.h"

#include "Screens/Settings/SettingsAboutView.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"
#include "Shell/MainWindow/MainWindow.h"
#include "Shell/MainWindow/ShowUpdate.h"
#include "Shell/MainWindow/Sidebar.h"
#include "Shell/MainWindow/SidebarCardsView.h"
#include "Shell/Tray/MenuBarPanelView.h"
#include "Shell/Tray/TrayIcon.h"
#include "Tarrow/KeyboardFocus.h"
#include "Tarrow/Model/UpdateRig.h"
#include "Tarrow/Shell/ShellRig.h"
#include "TestSupport/Patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using Kind = Updater::State::Kind;

// Drives a real updater inside the shell and checks that the sheet, the sidebar card, the tray
// command and the settings rows all tell the same story. Most tests put the updater into a state
// by hand with the release built here; others run a check against a served feed. After a change,
// follow() lets the shell catch up, and OffGuiThread::settle() waits for the look at the install
// folder, which decides whether Install can be pressed. Two tests do without the shell: one feeds
// a sheet directly, the other times showUpdate() against a fake window.
UpdateFeed::Release release() {
    UpdateFeed::Release r;
    r.version = "1.3.0";
    r.notes =
        "**Faster storage scans** and a calmer activity screen.\n\n"
        "- The side panel remembers its edge\n- Codex sessions show their model\n\n"
        "Details on the [release page](https://releases.example/1.3.0/).";
    r.page = "https://releases.example/1.3.0/";
    return r;
}

// The threads a call was made on; called on any thread.
class ThreadWitness {
public:
    void saw() {
        std::lock_guard guard(lock_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::vector<std::thread::id> threads() const {
        // Copies the list under the lock, so the caller can go through it while other threads
        // still report.
        std::lock_guard guard(lock_);
        return threads_;
    }

private:
    // Mutable because threads() is const and still has to lock.
    mutable std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

// A shell with an updater attached, running as 1.2.0 and so older than the 1.3.0 on offer. updates
// is declared before updater and therefore outlives it.
struct UpdateShellRig : ShellRig {
    UpdateRig updates;
    std::unique_ptr<Updater> updater;
    std::vector<QUrl> opened;
    // The threads that looked whether the install folder can be written to.
    std::shared_ptr<ThreadWitness> folderLooks = std::make_shared<ThreadWitness>();

    explicit UpdateShellRig(bool canInstall = true) {
        // Without this the rig has no install folder made for it, which gives the sheet of a copy
        // that cannot replace itself.
        if (canInstall) {
            updates.services.installFolder = updates.dir / "opt/tarrow";
            updates.makeInstallFolder(updates.services.installFolder, "1.2.0", updates.dir / "started");
        }
        updates.services.currentVersion = "1.2.0";
        // The lambda holds its own share of the witness, so a look made on another thread has
        // somewhere to report however long the function lives. The answer is still the real one
        // from access().
        updates.services.writable = [looks = folderLooks](const std::string& folder) {
            looks->saw();
            return ::access(folder.c_str(), W_OK) == 0;
        };
        // The services are filled in before this call, so the updater is built with the folder,
        // the version and the witness in place.
        updater = updates.make();
        shell.attachUpdater(*updater);
        window();
    }
    // The screenshot test switches to dark; going back to light keeps that from reaching whatever
    // runs next.
    ~UpdateShellRig() { model->setAppearance(AppAppearance::light); }
    // Null when no dialog is up and also when the dialog is another sheet, so the tests use it to
    // ask whether the update sheet is the one showing.
    UpdateSheetView* sheet() const { return dynamic_cast<UpdateSheetView*>(shell.sheets()->dialog()); }
    // Sets the state and nothing more: with Kind::downloading the surfaces show a download
    // although none runs.
    void offer(Kind kind = Kind::available) { updater->setState(Updater::State::offering(kind, release())); }
    // Offers 1.3.0 and brings the sheet up, as the announcement does; and waits for its look
    // at the install folder.
    UpdateSheetView* showOffer() {
        offer();
        updater->setShowSheet(true);
        follow();
        OffGuiThread::settle();
        return sheet();
    }
};

TEST(UpdateSheet, FollowsTheUpdaterLiveAndLaterOnlyCloses) {
    UpdateShellRig s;
    // showOffer() has waited for the folder check, so Install is already enabled here. Right after
    // the sheet comes up it might not be.
    UpdateSheetView* sheet = s.showOffer();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->shown().title, "Tarrow? 1.3.0 is available");
    EXPECT_TRUE(sheet->installButton()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->installButton()->isEnabled());
    EXPECT_TRUE(sheet->installButton()->isDefault());
    EXPECT_TRUE(sheet->releasePageLink()->isVisibleTo(sheet));

    // A download started elsewhere shows here as it runs.
    s.offer(Kind::downloading);
    // Read without a follow(): an open sheet takes on a new state as soon as the updater has it.
    EXPECT_EQ(sheet->shown().status, QString::fromUtf8("Downloading and checking\u2026"));
    EXPECT_FALSE(sheet->installButton()->isEnabled());

    // From here on the test asks s.sheet() anew and leaves the old pointer alone, since the sheet
    // it names is being closed.
    sheet->laterButton()->click();
    s.follow();
    EXPECT_FALSE(s.updater->showSheet());
    EXPECT_EQ(s.updater->state().kind, Kind::downloading) << "the download goes on";
    EXPECT_FALSE(s.sheet());

    // The card still offers it and brings the sheet back as it was.
    UpdateCard* card = s.shell.window()->sidebar()->updateCard();
    s.follow();
    ASSERT_TRUE(card->isVisibleTo(s.shell.window()));
    EXPECT_EQ(card->accessibleName(), QString::fromUtf8("Update available, Version 1.3.0 \u00b7 Install\u2026"));
    card->click();
    s.follow();
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->shown().status, QString::fromUtf8("Downloading and checking\u2026"));

    // A check hides the card; a failure is shown in the sheet, with only Later.
    s.updater->setState(Updater::State::of(Kind::checking));
    s.follow();
    EXPECT_FALSE(card->isVisibleTo(s.shell.window()));
    s.updater->setState(Updater::State::failure("No releases are published yet."));
    // A failure carries no release, so the title names no version.
    EXPECT_EQ(s.sheet()->shown().title, "Software update");
    EXPECT_FALSE(s.sheet()->installButton()->isVisibleTo(s.sheet()));
    // With Install hidden, Later takes over as the default button, the one Enter presses.
    EXPECT_TRUE(s.sheet()->laterButton()->isDefault());
}

// Whether this copy can replace itself takes hashing its whole install folder: the sheet
// comes up at once with Install not yet pressable, and the answer comes from another thread.
TEST(UpdateSheet, LooksAtTheInstallFolderOffTheGuiThread) {
    UpdateShellRig s;
    s.offer();
    s.updater->setShowSheet(true);
    s.follow();
    ASSERT_TRUE(s.sheet());
    // The other thread may already have answered by now. The state in between is checked only
    // while it lasts, or the test would fail on a fast run.
    if (!s.updater->installChecked()) {
        EXPECT_TRUE(s.sheet()->installButton()->isVisibleTo(s.sheet()));
        EXPECT_FALSE(s.sheet()->installButton()->isEnabled());
    }
    OffGuiThread::settle();
    EXPECT_TRUE(s.updater->canInstall());
    EXPECT_TRUE(s.sheet()->installButton()->isEnabled());
    // A copy, so its size still stands for the first round when the count is compared at the end.
    const auto looks = s.folderLooks->threads();
    ASSERT_FALSE(looks.empty());
    // The test body runs on the GUI thread, so its own id is the one that must not turn up.
    for (const auto& look : looks) EXPECT_NE(look, std::this_thread::get_id()) << "looked on the GUI thread";

    // Once a run: the sheet brought up again asks nothing more.
    s.updater->setShowSheet(false);
    s.follow();
    s.updater->setShowSheet(true);
    s.follow();
    OffGuiThread::settle();
    // Compared with the earlier count and not with 1, because a single check may look at the
    // folder more than once.
    EXPECT_EQ(s.folderLooks->threads().size(), looks.size());
}

// The sheet is a window of its own: the main window's Quit shortcut reaches it too, and Escape
// closes it as Later does, wherever the focus is in it.
TEST(UpdateSheet, EscapeClosesItAndCtrlQQuits) {
    UpdateShellRig s;
    UpdateSheetView* sheet = s.showOffer();
    ASSERT_TRUE(sheet);
    // Without the keyboard focus the shortcuts below would have nowhere to arrive.
    ASSERT_TRUE(waitForKeyboard(sheet));
    int quits = 0;
    // Listens at the main window, so a count of one proves that a key pressed in the sheet gets
    // there, and gets there once.
    QObject::connect(s.shell.window(), &MainWindow::command, sheet, [&quits](MenuCommand::Id id) {
        if (id == MenuCommand::Id::quit) ++quits;
    });
    // Asks afresh for each key, as the first may have moved the focus. The sheet itself stands in
    // when no widget has it.
    auto focused = [sheet] { return QApplication::focusWidget() ? QApplication::focusWidget() : sheet; };
    QTest::keyClick(focused(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    QTest::keyClick(focused(), Qt::Key_Escape);
    s.follow();
    EXPECT_FALSE(s.updater->showSheet());
    EXPECT_FALSE(s.sheet());
}

TEST(UpdateSheet, TrayPanelChecksOrOpensTheOffer) {
    UpdateShellRig s;
    // One answer is served, for the one check this test means to run.
    s.updates.serve({{200, s.updates.feed("1.3.0")}});
    MenuBarPanelView* panel = s.shell.tray()->panel();
    s.shell.tray()->popup()->show();
    // Reads the panel's current commands on each call. If the update command is missing the title
    // comes back empty, and the comparison fails with a clear message.
    auto updateCommand = [&] {
        for (const PanelCommand& command : panel->shown().commands)
            if (command.id == PanelCommand::Id::update) return command.title;
        return QString();
    };
    EXPECT_EQ(updateCommand(), QString::fromUtf8("Check for Updates\u2026"));
    // None known: the sheet comes up and follows a check the user asked for.
    panel->run(PanelCommand::Id::update);
    // The state changes within the call, before any answer can arrive. The second half of the test
    // leans on this.
    EXPECT_EQ(s.updater->state().kind, Kind::checking);
    s.follow();
    ASSERT_TRUE(s.sheet());
    // The answer arrives through the event loop, which this macro keeps running while it looks
    // again and again.
    QTRY_COMPARE_WITH_TIMEOUT(s.updater->state().kind, Kind::available, Patience::milliseconds);
    s.sheet()->laterButton()->click();
    s.follow();
    ASSERT_FALSE(s.sheet());

    // An offer: the panel names it, and the command opens the sheet on it without a new check.
    s.shell.tray()->popup()->show();
    QTRY_COMPARE_WITH_TIMEOUT(updateCommand(), QString::fromUtf8("Install Update 1.3.0\u2026"), Patience::milliseconds);
    panel->run(PanelCommand::Id::update);
    // A new check would have made this Kind::checking at once, as it did above.
    EXPECT_EQ(s.updater->state().kind, Kind::available);
    s.follow();
    ASSERT_TRUE(s.sheet());
    EXPECT_EQ(s.sheet()->shown().title, "Tarrow? 1.3.0 is available");
}

TEST(UpdateSheet, InstallHandsOnTheReleaseOnOffer) {
    UpdateRig updates;
    updates.services.installFolder = updates.dir / "opt/tarrow";
    updates.makeInstallFolder(updates.services.installFolder, "1.2.0", updates.dir / "started");
    auto updater = updates.make();
    // Install stays disabled until the folder has been checked, and click() on a disabled button
    // does nothing, so the list below would stay empty.
    UpdateRig::checkInstallAndWait(*updater);
    ASSERT_TRUE(updater->canInstall());
    updater->setState(Updater::State::offering(Kind::available, release()));
    std::vector<std::string> installed;
    // The action only notes the version. Nothing is downloaded or replaced.
    UpdateSheetView sheet({.install = [&](const UpdateFeed::Release& r) { installed.push_back(r.version); }});
    // This sheet is not connected to the updater: it shows what the updater held at this moment.
    // The offer must therefore be set before this line.
    sheet.apply(UpdateSheetViewModel::build(
        {updater->state(), updater->installingVersion(), updater->currentVersion(), updater->cannotInstall()}));
    sheet.installButton()->click();
    EXPECT_EQ(installed, std::vector<std::string>{"1.3.0"});
}

TEST(UpdateSheet, ShowUpdateWaitsForTheMainWindow) {
    UpdateRig updates;
    auto updater = updates.make();
    // Stands for the main window and counts what showUpdate() asks of it. visibleAfterTries is the
    // number of looks that find it hidden.
    struct Fake {
        int visibleAfterTries = 0; // -1: never
        int tries = 0, opened = 0, broughtForward = 0, activated = 0;
    };
    // The callbacks keep a reference to the fake, so it has to live until the last timed look.
    // Each case below waits for its end before the test goes on.
    auto windowsOf = [](Fake& fake) {
        return UpdateWindows{
            .activate = [&fake] { ++fake.activated; },
            .mainWindowVisible =
                [&fake] {
                    ++fake.tries;
                    // The count goes up before the comparison: with 0 the first look says yes,
                    // with 4 the first four say no and the fifth yes. A negative value says no
                    // every time.
                    return fake.visibleAfterTries >= 0 && fake.tries > fake.visibleAfterTries;
                },
            .openMainWindow = [&fake] { ++fake.opened; },
            .bringForward = [&fake] { ++fake.broughtForward; },
            .tryWait = std::chrono::milliseconds(10),
        };
    };
    // Shown already: at once, nothing reordered.
    Fake shown;
    showUpdate(*updater, windowsOf(shown));
    // No waiting here: with the window already visible the flag is up when the call returns.
    EXPECT_TRUE(updater->showSheet());
    EXPECT_EQ(shown.opened, 0);
    EXPECT_EQ(shown.broughtForward, 0);
    EXPECT_EQ(shown.activated, 1);

    // Shows on the fourth look: opened, flag down until then, then brought forward.
    Fake late{.visibleAfterTries = 4};
    showUpdate(*updater, windowsOf(late));
    // The flag was still up from the case before, so finding it down shows that showUpdate()
    // lowered it itself.
    EXPECT_FALSE(updater->showSheet());
    EXPECT_EQ(late.opened, 1);
    // The looks are spaced by timers, which fire only while the event loop runs, as it does inside
    // this macro.
    QTRY_VERIFY_WITH_TIMEOUT(updater->showSheet(), Patience::milliseconds);
    EXPECT_EQ(late.broughtForward, 1);

    // Never: the sheet is asked for anyway after the twentieth wait.
    updater->setShowSheet(false);
    Fake never{.visibleAfterTries = -1};
    QElapsedTimer timer;
    timer.start();
    showUpdate(*updater, windowsOf(never));
    QTRY_VERIFY_WITH_TIMEOUT(updater->showSheet(), Patience::milliseconds);
    // Twenty waits of 10 ms make 200 ms; the 5 taken off allow for timers that fire a little
    // early, so 195 ms is enough.
    EXPECT_GE(timer.elapsed(), 20 * 10 - 5);
    // No window ever showed, so there was none to bring forward.
    EXPECT_EQ(never.broughtForward, 0);
}

TEST(UpdateSheet, SettingsRowsToggleCheckAndOpenTheOffer) {
    UpdateShellRig s;
    // The feed offers the version already running, so the check must end in "Up to date".
    s.updates.serve({{200, s.updates.feed("1.2.0")}});
    s.shell.sheets()->add(Sheet::settings, [&s](QWidget* parent) {
        // Addresses are noted in the rig's list and not handed to the desktop, so no browser opens
        // during a test.
        SettingsDesktop desktop{.openUrl = [&s](const QUrl& url) { s.opened.push_back(url); },
                                .updater = s.updater.get()};
        return settingsSheet(*s.model, s.storage, std::move(desktop), parent);
    });
    // Chosen before the settings are shown, so their body is the about tab from the start. The
    // unchecked cast below depends on it.
    s.model->setSettingsTab("about");
    s.model->setShowSettings(true);
    s.follow();
    auto* settings = dynamic_cast<SettingsView*>(s.shell.sheets()->dialog());
    ASSERT_TRUE(settings);
    auto* about = static_cast<SettingsAboutView*>(settings->body());
    EXPECT_TRUE(about->autoCheckBox()->isEnabled());
    EXPECT_TRUE(about->autoCheckBox()->isChecked());
    EXPECT_EQ(about->updateStatus()->text(), "") << "never checked";
    about->autoCheckBox()->click();
    EXPECT_FALSE(s.updater->autoCheck());
    // Reads the stored setting as well as the updater, to show that the choice was written down
    // and not just held in memory.
    EXPECT_EQ(s.updates.settings->boolean(Updater::autoCheckKey), false);

    // Set up before the click, so the signal cannot slip by unseen however fast the check ends.
    QSignalSpy finished(s.updater.get(), &Updater::checkFinished);
    about->checkButton()->click();
    s.follow();
    EXPECT_FALSE(about->checkButton()->isEnabled()) << "while checking";
    EXPECT_EQ(about->updateStatus()->text(), QString::fromUtf8("Checking\u2026"));
    ASSERT_TRUE(finished.wait(10'000));
    s.follow();
    EXPECT_EQ(about->updateStatus()->text(), "Up to date");
    EXPECT_TRUE(about->checkButton()->isEnabled());

    // An offer turns the button into the install button, which opens the sheet over the settings.
    s.offer();
    s.follow();
    EXPECT_EQ(about->checkButton()->text(), QString::fromUtf8("Install 1.3.0\u2026"));
    about->checkButton()->click();
    s.follow();
    EXPECT_TRUE(s.updater->showSheet());
    // The settings stay as the dialog and the update sheet lies on top as the stacked one.
    // s.sheet() looks at the dialog and would give null here.
    EXPECT_EQ(s.shell.sheets()->stacked(), Sheet::update);
    EXPECT_TRUE(dynamic_cast<UpdateSheetView*>(s.shell.sheets()->stackedDialog()));
    EXPECT_EQ(s.updater->state().kind, Kind::available) << "installing starts only from the sheet";
}

TEST(UpdateSheet, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    // Makes the folder if needed, so a first run has somewhere to save.
    QDir().mkpath(folder);
    for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
        const QString suffix = appearance == AppAppearance::dark ? "dark" : "light";
        // Each appearance gives ten pictures with an install folder (seven states, the card and
        // two of the rows) and one without, so a full run saves 22.
        for (bool canInstall : {true, false}) {
            UpdateShellRig s(canInstall);
            s.model->setAppearance(appearance);
            // Counted back from the rig's own clock, not from the real time.
            s.updater->setLastCheck(s.updates.clock - 75.0);
            std::vector<std::pair<QString, Updater::State>> states = {
                {"idle", Updater::State::of(Kind::idle)},
                {"checking", Updater::State::of(Kind::checking)},
                {"available", Updater::State::offering(Kind::available, release())},
                {"downloading", Updater::State::offering(Kind::downloading, release())},
                {"installing", Updater::State::of(Kind::installing)},
                {"uptodate", Updater::State::of(Kind::upToDate)},
                {"failed", Updater::State::failure("The update information isn\u2019t signed by Quenby, so it was "
                                                   "ignored.")},
            };
            // Picks "available" by its place, third in the list above. Adding a state before it
            // would change which one is pictured.
            if (!canInstall) states = {states[2]};
            s.updater->setShowSheet(true);
            s.follow();
            // Once the folder check is done, Install appears in its final state in each picture
            // and not greyed out while waiting.
            OffGuiThread::settle();
            for (const auto& [name, state] : states) {
                // Kind::installing carries no release, so the sheet has to get the version from
                // here. It is set first, so that the state never shows without it.
                if (name == "installing") s.updater->setInstallingVersion("1.3.0");
                s.updater->setState(state);
                s.follow();
                ASSERT_TRUE(s.sheet());
                // The text differs in length from state to state, so the sheet is fitted to each
                // one and laid out again before the picture.
                s.sheet()->adjustSize();
                s.follow();
                // The second name leaves out the state, which works because that run has a single
                // one; more would overwrite each other.
                const QString file = canInstall ? QStringLiteral("/update-sheet-%1-%2.png").arg(name, suffix)
                                                : QStringLiteral("/update-sheet-elsewhere-%1.png").arg(suffix);
                s.sheet()->grab().save(folder + file);
            }
            // The card and the rows are pictured once for each appearance, in the round that can
            // install.
            if (!canInstall) continue;
            // The sheet is put away and the offer restored, since the loop ended on a failure and
            // the card has something to show only with a release on offer.
            s.updater->setShowSheet(false);
            s.updater->setState(Updater::State::offering(Kind::available, release()));
            s.follow();
            s.shell.window()->sidebar()->grab().save(folder + QStringLiteral("/update-card-%1.png").arg(suffix));

            s.shell.sheets()->add(Sheet::settings, [&s](QWidget* parent) {
                return settingsSheet(*s.model, s.storage, SettingsDesktop{.updater = s.updater.get()}, parent);
            });
            s.model->setSettingsTab("about");
            s.model->setShowSettings(true);
            s.follow();
            auto* settings = s.shell.sheets()->dialog();
            settings->grab().save(folder + QStringLiteral("/update-rows-offer-%1.png").arg(suffix));
            s.updater->setState(Updater::State::of(Kind::idle));
            s.follow();
            s.follow();
            settings->grab().save(folder + QStringLiteral("/update-rows-idle-%1.png").arg(suffix));
            // The settings are closed again before the rig and its updater are taken down.
            s.model->setShowSettings(false);
            s.follow();
        }
    }
}

} // namespace

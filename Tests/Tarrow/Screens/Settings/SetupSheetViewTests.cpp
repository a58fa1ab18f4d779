// The setup sheet on the app model with stand-in installers: the preview is the installer's
// own text, the backup choice reaches the installer, a refused settings file is left as it
// was with the installer's sentence shown, the plug-in installs in the background with its
// busy state and Claude Code's own words on failure, and leaving records that setup was dealt
// with. With TARROW_SCREENSHOT_DIR set, pictures of each step and outcome in light and dark.

#include "Tarrow/KeyboardFocus.h"
#include "Tarrow/Screens/Settings/SetupSheetRig.h"

#include "Kit/Theme.h"
#include "Setup/HookInstaller.h"
#include "TestSupport/Patience.h"

#include <QDir>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

namespace {

// Compared with the model's last message, which must hold this sentence after a successful add and
// nothing after a refusal.
const QString hookAdded = QStringLiteral("Hook added. New sessions are linked straight away.");

// Shows the sheet and waits for its window to be exposed, so that the clicks, keys and pictures
// that follow act on a window that is really on screen.
void show(SetupSheetView& sheet) {
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
}

TEST(SetupSheetView, ShowsTheInstallersPreviewAndAddsTheHookWithOrWithoutABackup) {
    // Each round has its own rig and therefore its own folder, so a backup made in the first can't
    // be counted in the second.
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with a backup" : "without");
        SetupSheetRig s;
        FakeClaude claude(s.rig.dir);
        // Written before the sheet is made, so its first reading of the file already finds this
        // content.
        s.writeSettings(R"({"model": "opus"})");
        // The test owns the sheet. It is declared after the rig, so it is destroyed before the
        // model it shows.
        const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
        SetupSheetView& sheet = *made;
        show(sheet);
        // The model reads the file off the GUI thread, so the sheet's state is checked only once
        // that reading has arrived.
        s.settle(sheet);
        EXPECT_EQ(sheet.size(), QSize(680, 720));
        // The expected text is built from the same paths the model uses, so the sheet can't show
        // one thing while the installer writes another.
        EXPECT_EQ(sheet.shown().preview, QString::fromStdString(HookInstaller::preview(s.rig.paths())));
        EXPECT_TRUE(sheet.shown().preview.contains(QString::fromStdString(s.rig.paths().supportDir + "/hook/")))
            << "the user's own support folder, as an absolute path";
        // Unescaped, the text looked for is \"$h\", with the backslashes: the quotes of the shell
        // command as they must stand inside a JSON string.
        EXPECT_TRUE(sheet.shown().preview.contains("\\\"$h\\\"")) << "the command's quotes escaped";
        EXPECT_TRUE(sheet.shown().changeExpanded);
        ASSERT_TRUE(sheet.backupBox()->isVisible());
        EXPECT_TRUE(sheet.backupBox()->isChecked());
        EXPECT_EQ(sheet.leaveButton()->text(), "Not now");

        // The box starts ticked, so this changes something only in the round without a backup.
        sheet.backupBox()->setChecked(backup);
        // Returns once the outcome is in and the hook's button is no longer busy, so the checks
        // below need no waiting of their own.
        s.pressAddHook(sheet);
        EXPECT_TRUE(s.model->hookInstalled());
        // Counts files in the configuration folder whose names start with "settings.backup-": one
        // if the box was ticked, none if not.
        EXPECT_EQ(s.backups().size(), backup ? 1u : 0u);
        EXPECT_EQ(s.model->lastMessage(), hookAdded.toStdString());
        EXPECT_TRUE(sheet.shown().hookStep.done);
        EXPECT_FALSE(sheet.backupBox()->isVisible());
        EXPECT_FALSE(sheet.hookButton()->isVisible());
        EXPECT_EQ(sheet.leaveButton()->text(), "Done");
        EXPECT_FALSE(sheetLabel(sheet, "hookError")->isVisible());
    }
}

TEST(SetupSheetView, ARefusedSettingsFileIsLeftAsItWasUntilItIsMended) {
    SetupSheetRig s;
    FakeClaude claude(s.rig.dir);
    // An opening brace with no valid member after it: the file can be read but not parsed.
    s.writeSettings("{ not json");
    const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
    SetupSheetView& sheet = *made;
    show(sheet);
    s.settle(sheet);
    // The note is there before any press, so the user learns of the trouble without having to try.
    QLabel* note = sheetLabel(sheet, "settingsNote");
    ASSERT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains("valid JSON"));

    // The button is still on for an invalid file, so the press reaches the installer, and it is
    // the installer that refuses.
    s.pressAddHook(sheet);
    QLabel* error = sheetLabel(sheet, "hookError");
    ASSERT_TRUE(error->isVisible());
    // The sentence comes from the installer's own failure for this path, so a new wording there
    // needs no change here.
    EXPECT_EQ(error->text().toStdString(), HookInstaller::Failure::unreadable(s.settingsFile()).what());
    // Red differs between light and dark, so the expected shade is looked up for the appearance
    // the sheet has now.
    EXPECT_EQ(error->palette().color(QPalette::WindowText),
              Theme::color(Theme::Token::red, Theme::appearanceOf(sheet.palette())));
    // The content must be exactly as before, and no copy may appear either, although the backup
    // box is ticked by default.
    EXPECT_EQ(Files::read(s.settingsFile()), "{ not json");
    EXPECT_TRUE(s.backups().empty());
    EXPECT_FALSE(s.model->hookInstalled());
    EXPECT_EQ(s.model->lastMessage(), std::nullopt);
    EXPECT_TRUE(sheet.hookButton()->isEnabled()) << "can be tried again";

    // The file is mended behind the open sheet, and the press follows without waiting for the
    // sheet to read it again: the installer has to go by the file as it is now. The label found
    // earlier is used again, so it must be hidden, not replaced.
    s.writeSettings("{}");
    s.pressAddHook(sheet);
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(s.model->hookInstalled());
    EXPECT_EQ(s.model->lastMessage(), hookAdded.toStdString());
}

TEST(SetupSheetView, ThePluginInstallsInTheBackgroundBusyThenDone) {
    SetupSheetRig s;
    const std::string gate = s.rig.dir / "gate";
    FakeClaude claude(s.rig.dir, installingClaude(s.rig, gate));
    const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
    SetupSheetView& sheet = *made;
    show(sheet);
    EXPECT_FALSE(sheet.busyIndicator()->isVisible());

    QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton);
    // Checked straight after the click with no wait between: the busy state has to be set while
    // the click is handled, not when the tool reports back.
    EXPECT_TRUE(sheet.busyIndicator()->isVisible());
    EXPECT_FALSE(sheet.pluginButton()->isEnabled());
    QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton); // a second press does nothing
    // Claude Code's install has begun and waits on the gate: nothing can end the wait now.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> calls = claude.calls();
            return std::any_of(calls.begin(), calls.end(),
                               [](const std::string& call) { return call.starts_with("plugin install"); });
        },
        Patience::milliseconds));
    // Handles whatever is already queued, so a busy state that ended too early would show in the
    // next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet.busyIndicator()->isVisible()) << "still waiting on Claude Code";
    EXPECT_FALSE(sheetLabel(sheet, "pluginResult")->isVisible());

    // The file's existence is all the script looks for, so it can be empty. The script then writes
    // the plug-in into the registry and ends.
    Files::writeAtomically(gate, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busyIndicator()->isVisible(); }, Patience::milliseconds));
    QLabel* result = sheetLabel(sheet, "pluginResult");
    ASSERT_TRUE(result->isVisible());
    EXPECT_EQ(result->text().toStdString(),
              "Installed. Sessions pick it up when they next start, or after /reload-plugins.");
    EXPECT_TRUE(s.model->connectorInstalled());
    EXPECT_TRUE(sheet.shown().pluginStep.done);
    EXPECT_FALSE(sheet.pluginButton()->isVisible());
    // Read again after the install has ended, so a call caused by the second press would be in the
    // list. The prefix leaves out other commands the installer runs on the way.
    const std::vector<std::string> calls = claude.calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.starts_with("plugin install"); }),
              1);
}

TEST(SetupSheetView, APluginFailureShowsClaudeCodesOwnWordsAndCanBeTriedAgain) {
    struct Case {
        const char* name;
        const char* cli; // none: no claude anywhere
        QString result;
        bool hint;
    };
    // The first row fails at the install itself, the second already when the marketplace is added,
    // and the sentence's opening names which. The second also prints a progress line to standard
    // output; only the text from standard error may appear in the result.
    for (const auto& c : std::vector<Case>{
             {"install fails", "case \"$*\" in \"plugin install\"*) echo 'Plugin not found' >&2; exit 1;; esac",
              "Installing the plugin failed: Plugin not found", false},
             {"marketplace unreachable",
              "case \"$*\" in \"plugin marketplace add\"*) echo 'Adding marketplace…'; echo '✘ Failed to add "
              "marketplace: Could not resolve host: github.com' >&2; exit 1;; esac",
              QString::fromUtf8("Adding the plugin failed: ✘ Failed to add marketplace: Could not resolve host: "
                                "github.com"),
              false},
             {"no claude", nullptr, QString::fromUtf8("Couldn\u2019t find Claude Code\u2019s command-line tool."),
              true},
         }) {
        SCOPED_TRACE(c.name);
        SetupSheetRig s;
        std::optional<FakeClaude> claude;
        std::optional<CommandRunner::SearchPathOverride> nothing;
        // Nothing creates the folder "empty", so the search finds no tool, even on a machine where
        // Claude Code is installed.
        if (c.cli) claude.emplace(s.rig.dir, c.cli);
        else nothing.emplace(std::vector<std::string>{s.rig.dir / "empty"});
        const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
        SetupSheetView& sheet = *made;
        show(sheet);
        QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton);
        // The click itself turns the indicator on, so this wait can't be over before the install
        // has begun.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busyIndicator()->isVisible(); }, Patience::milliseconds));
        QLabel* result = sheetLabel(sheet, "pluginResult");
        ASSERT_TRUE(result->isVisible());
        EXPECT_EQ(result->text(), c.result);
        EXPECT_EQ(result->palette().color(QPalette::WindowText),
                  Theme::color(Theme::Token::red, Theme::appearanceOf(sheet.palette())));
        EXPECT_EQ(sheetLabel(sheet, "pluginHint")->isVisible(), c.hint);
        // A failure must leave the button on, so that the user can try again without reopening the
        // sheet.
        EXPECT_TRUE(sheet.pluginButton()->isEnabled());
        EXPECT_FALSE(s.model->connectorInstalled());
    }
}

TEST(SetupSheetView, LeavingRecordsThatSetupWasDealtWithButATakedownDoesNot) {
    struct Case {
        const char* name;
        std::function<void(SetupSheetView&)> leave;
        bool dismissed;
    };
    // The first three are the user's own ways out and must be remembered. Closing from code, as
    // the window does when it takes the sheet down, is no decision by the user and must leave
    // setup open for another time.
    for (const auto& c : std::vector<Case>{
             {"Escape", [](SetupSheetView& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }, true},
             {"Not now", [](SetupSheetView& sheet) { QTest::mouseClick(sheet.leaveButton(), Qt::LeftButton); }, true},
             {"Return on Not now",
              [](SetupSheetView& sheet) {
                  // The key goes to the button itself, so this shows that Return on a focused
                  // button acts like a click.
                  sheet.leaveButton()->setFocus(Qt::TabFocusReason);
                  QTest::keyClick(sheet.leaveButton(), Qt::Key_Return);
              },
              true},
             {"taken down by the window", [](SetupSheetView& sheet) { sheet.close(); }, false},
         }) {
        SCOPED_TRACE(c.name);
        SetupSheetRig s;
        const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
        SetupSheetView& sheet = *made;
        show(sheet);
        c.leave(sheet);
        // All the ways hide the sheet; only the record in the model tells them apart.
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(s.model->setupDismissed(), c.dismissed);
    }
}

// With the keyboard alone: Return presses the button that holds the focus, and a step's button
// that goes once its step is done hands the focus on, the hook's to the plug-in's and the
// plug-in's to the footer's.
TEST(SetupSheetView, ADoneStepHandsTheFocusOnAndReturnPressesTheFocusedButton) {
    SetupSheetRig s;
    // No gate is given, so the install runs through without waiting.
    FakeClaude claude(s.rig.dir, installingClaude(s.rig));
    const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
    SetupSheetView& sheet = *made;
    show(sheet);
    // Focus is reported only for the active window, so the focus checks below depend on this and
    // on the wait after it.
    sheet.activateWindow();
    ASSERT_TRUE(waitForKeyboard(&sheet));
    s.settle(sheet);

    sheet.hookButton()->setFocus(Qt::TabFocusReason);
    // Starts listening for the hook's outcome around the key press. The sheet follows the model a
    // little later, hence the further wait for the step to show as done.
    hookOutcomeOf(*s.model, [&] { QTest::keyClick(sheet.hookButton(), Qt::Key_Return); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.shown().hookStep.done; }, Patience::milliseconds));
    // The hook's button is hidden once its step is done. Without the handover, someone using only
    // the keyboard would lose their place.
    EXPECT_EQ(QApplication::focusWidget(), sheet.pluginButton());

    QTest::keyClick(sheet.pluginButton(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.shown().pluginStep.done; }, Patience::milliseconds));
    EXPECT_TRUE(s.model->connectorInstalled());
    // Both steps are done and both their buttons gone, so the footer's button is the one left to
    // take the focus.
    EXPECT_EQ(QApplication::focusWidget(), sheet.leaveButton());
    EXPECT_EQ(sheet.leaveButton()->text(), "Done");
    QTest::keyClick(sheet.leaveButton(), Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(s.model->setupDismissed());
}

TEST(SetupSheetView, WithoutTheCarriedCopiesBothButtonsAreOff) {
    // With false, the rig sets neither the hook's source nor the plug-in's, so there is nothing to
    // install from.
    SetupSheetRig s(false);
    const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
    SetupSheetView& sheet = *made;
    show(sheet);
    EXPECT_FALSE(sheet.hookButton()->isEnabled());
    EXPECT_FALSE(sheet.pluginButton()->isEnabled());
    EXPECT_FALSE(sheet.shown().hookStep.done) << "the badge shows the number";
}

TEST(SetupSheetView, CollapsingTheChangeHidesThePreviewForThisShowingOnly) {
    SetupSheetRig s;
    {
        // This sheet is destroyed at the end of the block while the model lives on. The second
        // sheet on the same model then shows that the folded state belongs to the sheet and isn't
        // kept.
        const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
        SetupSheetView& sheet = *made;
        show(sheet);
        sheet.changeToggle()->click();
        EXPECT_FALSE(sheet.shown().changeExpanded);
        EXPECT_FALSE(sheet.findChild<QWidget*>("preview")->isVisible());
    }
    const std::unique_ptr<SetupSheetView> madeAgain(setupSheet(*s.model));
    SetupSheetView& again = *madeAgain;
    show(again);
    EXPECT_TRUE(again.shown().changeExpanded);
    EXPECT_TRUE(again.findChild<QWidget*>("preview")->isVisible());
}

// ---- Pictures to look at.

void save(SetupSheetView& sheet, const QString& folder, const QString& name, Appearance appearance) {
    const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
    // Lets pending updates and layout take place first, so the picture shows the current state.
    QCoreApplication::processEvents();
    // The name joins the case and the appearance: "1-fresh" in dark gives 1-fresh-dark.png, and
    // its long version 1-fresh-dark-full.png.
    sheet.grab().save(folder + QStringLiteral("/%1-%2.png").arg(name, suffix));
    // The whole scrolling content, for what lies below the fold.
    auto* scroll = sheet.findChild<QScrollArea*>();
    // Grabs the widget inside the scroll area instead of the visible part, so it comes out at its
    // full height.
    scroll->widget()->grab().save(folder + QStringLiteral("/%1-%2-full.png").arg(name, suffix));
}

TEST(SetupSheetView, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    // In an ordinary run this counts as skipped, not passed, and writes nothing.
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const auto open = [&](SetupSheetView& sheet) {
            // The palette is set before the sheet is shown, so it first appears in the colours
            // wanted. Filling the background puts the palette's own colour behind the content.
            sheet.setPalette(Theme::palette(appearance));
            sheet.setAutoFillBackground(true);
            show(sheet);
        };
        // Each outcome of step 1 before and after pressing, on its own settings file.
        struct Settings {
            const char* name;
            std::function<void(const SetupSheetRig&)> make;
            bool press;
        };
        // The numbers at the front keep the pictures in the order of the two steps when the folder
        // is sorted by name. The press is made only where the outcome is the point; the other rows
        // show what the sheet says beforehand.
        for (const auto& c : std::vector<Settings>{
                 {"1-fresh", [](const SetupSheetRig& s) { s.writeSettings("{}"); }, false},
                 {"2-no-claude-folder", [](const SetupSheetRig&) {}, false},
                 {"3-no-settings-file", [](const SetupSheetRig& s) { Files::makeDirectories(s.rig.paths().configDir); },
                  false},
                 {"4-linked-settings",
                  [](const SetupSheetRig& s) {
                      // The real file lies outside the configuration folder, and that folder has
                      // to exist before a link can be made in it.
                      s.rig.dir.write("dotfiles/claude.json", "{}");
                      Files::makeDirectories(s.rig.paths().configDir);
                      ASSERT_EQ(::symlink((s.rig.dir / "dotfiles/claude.json").c_str(), s.settingsFile().c_str()), 0);
                  },
                  false},
                 {"5-not-json", [](const SetupSheetRig& s) { s.writeSettings("{ not json"); }, true},
                 {"6-unreadable",
                  [](const SetupSheetRig& s) {
                      Files::makeDirectories(s.rig.paths().configDir);
                      // A named pipe exists under the right name but isn't a plain file, which
                      // gives the unreadable state without relying on permissions.
                      ASSERT_EQ(::mkfifo(s.settingsFile().c_str(), 0600), 0);
                  },
                  true},
                 {"7-hook-added", [](const SetupSheetRig& s) { s.writeSettings("{}"); }, true},
             }) {
            SetupSheetRig s;
            FakeClaude claude(s.rig.dir);
            // Prepares the folder before the sheet is made, so the sheet opens on the state the
            // picture is meant to show.
            c.make(s);
            const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
            SetupSheetView& sheet = *made;
            open(sheet);
            s.settle(sheet);
            if (c.press) s.pressAddHook(sheet);
            save(sheet, folder, QString::fromLatin1(c.name), appearance);
        }
        // Step 2: busy, done, failed, and no Claude Code.
        {
            SetupSheetRig s;
            const std::string gate = s.rig.dir / "gate";
            // The gate holds the install, so the busy picture can be taken without racing against
            // its end.
            FakeClaude claude(s.rig.dir, installingClaude(s.rig, gate));
            const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
            SetupSheetView& sheet = *made;
            open(sheet);
            s.settle(sheet);
            sheet.changeToggle()->click(); // collapsed, so step 2 is in view
            QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton);
            save(sheet, folder, "8-plugin-installing", appearance);
            Files::writeAtomically(gate, "");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busyIndicator()->isVisible(); }, Patience::milliseconds));
            save(sheet, folder, "9-plugin-installed", appearance);
        }
        // Both pairs must have the same type to stand in one list. A bare nullptr would give its
        // pair another type, hence the cast to const char*.
        for (const auto& [name, cli] :
             {std::pair{"10-plugin-failed",
                        "case \"$*\" in \"plugin install\"*) echo 'Plugin not found' >&2; exit 1;; esac"},
              std::pair{"11-no-claude-code", static_cast<const char*>(nullptr)}}) {
            SetupSheetRig s;
            std::optional<FakeClaude> claude;
            std::optional<CommandRunner::SearchPathOverride> nothing;
            if (cli) claude.emplace(s.rig.dir, cli);
            else nothing.emplace(std::vector<std::string>{s.rig.dir / "empty"});
            const std::unique_ptr<SetupSheetView> made(setupSheet(*s.model));
            SetupSheetView& sheet = *made;
            open(sheet);
            s.settle(sheet);
            sheet.changeToggle()->click();
            QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busyIndicator()->isVisible(); }, Patience::milliseconds));
            save(sheet, folder, QString::fromLatin1(name), appearance);
        }
    }
}

} // namespace

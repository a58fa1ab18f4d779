// The settings sheet's Monitoring tab on the offscreen platform, over a real app model in a
// test folder: the hook's and the plug-in's buttons with their lines and busy state, the
// uninstall's confirmation with each of its ways out, the Codex block, the age of the last
// hook event, and pictures of the tab in each state with TARROW_SCREENSHOT_DIR set.

#include "Tarrow/Screens/Settings/MonitoringTabRig.h"

#include "Kit/Widgets/AppearanceController.h"
#include "Screens/Settings/CodexMonitoringSection.h"
#include "Setup/HookInstaller.h"
#include "TestSupport/Patience.h"

#include <QDir>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Finds a button of the box by its exact caption. When none matches, the failure is recorded
// without stopping the test and null comes back, so a caller that clicks the result straight away
// relies on the caption being there.
QAbstractButton* dialogButton(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The order is that of the box's own layout, which differs between platforms, so the caller sorts
// the list before comparing it.
std::vector<QString> buttonTexts(QMessageBox* box) {
    std::vector<QString> texts;
    for (QAbstractButton* b : box->buttons()) texts.push_back(b->text());
    return texts;
}

// Searches the whole widget tree below root. A label counts as visible when its parents are shown
// too, so text in a hidden row is left out even if the label itself was never hidden.
std::vector<QString> visibleCaptions(QWidget* root) {
    std::vector<QString> texts;
    for (auto* label : root->findChildren<SecondaryLabel*>())
        if (label->isVisible()) texts.push_back(label->text());
    return texts;
}

// Compares whole captions: a label that merely contains the text doesn't count, so tests must pass
// the complete line.
bool shows(QWidget* root, const QString& text) {
    const auto texts = visibleCaptions(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

// Walks the hook through off, on, reinstalled and removed on one open tab. The reference to the
// hook's control is taken once and read after each step, so the tab has to update these same
// widgets in place for the later checks to hold.
TEST(SettingsMonitoringTab, TheHooksButtonsAddReinstallAndRemoveIt) {
    MonitoringTabRig s;
    SettingsMonitoringView& tab = s.open();
    const auto& hook = tab.hookControl();
    EXPECT_EQ(hook.status->text(), "Off");
    EXPECT_EQ(hook.primary->text(), "Add\u2026");
    EXPECT_FALSE(hook.remove->isVisible());
    EXPECT_FALSE(tab.hookVersion()->isVisible());
    hook.primary->click();
    EXPECT_TRUE(s.model().showSetup()) << "Add… offers the setup sheet";
    // The request is withdrawn by hand, so the rest of the test runs with no setup sheet asked
    // for.
    s.model().setShowSetup(false);

    // The hook goes in through the rig and not through a button, so the tab has to pick up a
    // change it didn't start. The follow() after it comes before the widgets are read.
    ASSERT_TRUE(s.setup.addHook());
    s.follow();
    EXPECT_EQ(hook.status->text(), "On");
    EXPECT_EQ(hook.primary->text(), "Reinstall");
    EXPECT_TRUE(hook.primary->isEnabled());
    EXPECT_TRUE(hook.remove->isVisible());
    EXPECT_TRUE(tab.hookVersion()->isVisible());
    EXPECT_TRUE(tab.hookVersion()->shown().current) << "the program copy is the carried one";

    s.pressForHook(hook.primary);
    const QString reinstalled = "Hook reinstalled. Sessions use it from their next tool call.";
    EXPECT_EQ(s.model().lastMessage(), reinstalled.toStdString());
    EXPECT_TRUE(shows(&tab, reinstalled)) << "under the hook rows too";
    EXPECT_TRUE(s.setup.backups().empty()) << "a reinstall with nothing to change in the file leaves it alone";

    s.pressForHook(hook.remove);
    EXPECT_EQ(s.model().lastMessage(), "Hook removed. Sessions stop using it when they next start.");
    // The list was empty after the reinstall, so this single backup can come from nothing but the
    // removal.
    EXPECT_EQ(s.setup.backups().size(), 1u) << "the removal keeps a backup, as an install does";
    EXPECT_EQ(hook.status->text(), "Off");
    EXPECT_FALSE(shows(&tab, reinstalled)) << "the line under the rows is cleared";
    // With the next check but one this shows that being installed isn't judged by the program file
    // alone: the copy is still on disk while isInstalled() says no.
    EXPECT_TRUE(Files::exists(HookInstaller::binary(s.rig().paths()))) << "the program copy stays";
    EXPECT_FALSE(HookInstaller::isInstalled(s.rig().paths()));
}

// The settings file is spoiled after a working install, so the tab still offers Remove for a file
// that can't be parsed. The error goes to the model's message, and the line left by the reinstall
// disappears without the error taking its place under the rows.
TEST(SettingsMonitoringTab, RemovingTheHookFromAFileItCannotReadSaysSoInTheBannerOnly) {
    MonitoringTabRig s;
    SettingsMonitoringView& tab = s.open();
    ASSERT_TRUE(s.setup.addHook());
    s.follow();
    s.pressForHook(tab.hookControl().primary); // leaves a line under the rows
    s.setup.writeSettings("{ not json");
    s.pressForHook(tab.hookControl().remove);
    // The message is optional, and the checks below dereference it, so its absence has to end the
    // test here.
    ASSERT_TRUE(s.model().lastMessage());
    EXPECT_TRUE(s.model().lastMessage()->starts_with("Couldn’t read ")) << *s.model().lastMessage();
    EXPECT_FALSE(shows(&tab, QString::fromStdString(*s.model().lastMessage())));
    EXPECT_FALSE(shows(&tab, "Hook reinstalled. Sessions use it from their next tool call."));
    EXPECT_EQ(Files::read(s.setup.settingsFile()), "{ not json") << "left as it was";
}

// Both parts are installed but the app has nothing to install from. Reinstall needs the carried
// copy and is off, while Remove needs none and stays on. Both files are written before the tab
// opens, so its first reading already finds them.
TEST(SettingsMonitoringTab, WithoutTheCarriedCopiesReinstallIsOffAndRemoveStaysOn) {
    MonitoringTabRig s(false);
    // The hook as the installer writes it, but no program copy carried by this app.
    const std::string ours = nlohmann::json(HookInstaller::command(s.rig().paths())).dump();
    // The command was put through dump(), which adds the quotes and escapes, so it is spliced in
    // without quotes of its own. The closing text ends, in turn, the hook, the inner list, its
    // group, the PreToolUse list, the hooks object and the file.
    s.setup.writeSettings(R"({"hooks": {"PreToolUse": [{"hooks": [{"type": "command", "command": )" + ours + "}]}]}}");
    s.rig().dir.write(".claude/plugins/installed_plugins.json",
                      R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.2.0"}]}})");
    SettingsMonitoringView& tab = s.open();
    EXPECT_EQ(tab.hookControl().status->text(), "On");
    EXPECT_FALSE(tab.hookControl().primary->isEnabled());
    EXPECT_TRUE(tab.hookControl().remove->isEnabled());
    EXPECT_EQ(tab.pluginControl().status->text(), "Installed");
    EXPECT_FALSE(tab.pluginControl().primary->isEnabled());
    EXPECT_TRUE(tab.pluginControl().remove->isEnabled());
    // An unknown carried version is shown as a dash and can't count as a match, though the
    // installed side is known to be 0.2.0.
    EXPECT_EQ(tab.pluginVersion()->shown().carried, "this app: \u2013");
    EXPECT_FALSE(tab.pluginVersion()->shown().current);
}

// Counts the reads of the install state over two visits to the tab. The hook is changed through
// HookInstaller directly, so the model isn't told and the new state can show up only if the visit
// itself looks.
TEST(SettingsMonitoringTab, EachVisitReadsWhatIsInstalledOnceAndOffTheGuiThread) {
    MonitoringTabRig s;
    s.model().setSettingsTab("general");
    // The sheet is built by hand on the general tab, so that the first visit to the monitoring tab
    // is the one made inside the loop.
    s.sheet.reset(settingsSheet(s.model(), s.storage, SettingsDesktop{}));
    const ClaudePaths paths = s.rig().paths();
    struct Visit {
        const char* what;
        std::function<void()> behindTheModelsBack;
        bool installed;
    };
    const Visit visits[] = {
        {"the hook added",
         [&] { HookInstaller::install(paths, *s.model().hookSource(), false, "1.0.0", s.rig().clock); }, true},
        {"the hook removed", [&] { HookInstaller::remove(paths, s.rig().clock); }, false},
    };
    // Drops the looks made while the rig and the sheet were set up; otherwise the count below
    // wouldn't start from the first visit.
    s.rig().monitor->forgetInstallLooks();
    size_t visited = 0;
    for (const auto& visit : visits) {
        SCOPED_TRACE(visit.what);
        visit.behindTheModelsBack();
        s.model().setSettingsTab("monitoring");
        // The read runs on another thread, so its result isn't there when the tab has changed. The
        // first follow() lets the sheet take up the new tab, drain() comes next for the model's
        // pending work, and the second follow() brings the result to the widgets.
        s.follow();
        drain(s.model());
        s.follow();
        EXPECT_EQ(s.model().hookInstalled(), visit.installed);
        EXPECT_EQ(s.tab().hookControl().status->text(), visit.installed ? "On" : "Off");
        const auto looks = s.rig().monitor->installLooks();
        // Expects 1 after the first visit and 2 after the second, so a visit that read twice, or
        // not at all, fails here. Stopping on a mismatch also keeps back() below from being called
        // on an empty list.
        ASSERT_EQ(looks.size(), ++visited) << "one read a visit";
        EXPECT_NE(looks.back(), std::this_thread::get_id()) << "read on the GUI thread";
        // Leaving the tab makes the next round a new visit; staying on it would give no change of
        // tab to react to.
        s.model().setSettingsTab("general");
        s.follow();
    }
}

// The file "go" is a gate for the fake command. It is there for the first install, taken away so
// that the reinstall hangs while the busy state is checked, and written again to let it finish.
TEST(SettingsMonitoringTab, PluginActionsShowTheBusyStateAndTheirOutcome) {
    MonitoringTabRig s;
    const std::string gate = s.rig().dir / "go";
    FakeClaude claude(s.rig().dir, s.pluginClaude(gate));
    s.rig().dir.write("go", "");
    s.model().installConnector();
    settle([&] { return s.model().pluginOutcome().has_value(); });
    ASSERT_TRUE(s.model().pluginOutcome()->ok) << s.model().pluginOutcome()->message;
    std::filesystem::remove(gate);

    SettingsMonitoringView& tab = s.open();
    const auto& plugin = tab.pluginControl();
    EXPECT_EQ(plugin.status->text(), "Installed");
    EXPECT_TRUE(tab.pluginSessions()->isVisible());
    EXPECT_EQ(tab.pluginSessions()->shown().empty, "No sessions open");
    plugin.primary->click();
    s.follow();
    // These checks hold only while the gate is closed, which is why the file was removed before
    // the click. Being busy belongs to one control: the plug-in's two buttons go off, the others
    // don't.
    EXPECT_TRUE(plugin.busy->isVisible());
    EXPECT_FALSE(plugin.primary->isEnabled());
    EXPECT_FALSE(plugin.remove->isEnabled());
    EXPECT_TRUE(tab.hookControl().primary->isEnabled()) << "the hook's buttons stay on";
    EXPECT_TRUE(tab.uninstallButton()->isEnabled());
    s.rig().dir.write("go", "");
    MonitoringTabRig::waitUntilIdle(plugin);
    ASSERT_TRUE(tab.shown().pluginResult);
    // shown() gives the text the tab was told to show; this checks that a visible label really
    // carries it.
    EXPECT_TRUE(shows(&tab, *tab.shown().pluginResult));
    EXPECT_FALSE(tab.shown().pluginResult->startsWith("Couldn’t")) << tab.shown().pluginResult->toStdString();

    // Empties the banner, so the message checked after the removal can't be one left from the
    // reinstall.
    s.model().setLastMessage(std::nullopt);
    plugin.remove->click();
    s.follow();
    EXPECT_FALSE(tab.shown().pluginResult) << "cleared when an action starts";
    MonitoringTabRig::waitUntilIdle(plugin);
    s.follow();
    EXPECT_EQ(s.model().lastMessage(), "Companion plugin removed.");
    EXPECT_EQ(plugin.status->text(), "Not installed");
    EXPECT_EQ(plugin.primary->text(), "Install\u2026");
    EXPECT_FALSE(plugin.remove->isVisible());
    EXPECT_FALSE(tab.pluginVersion()->isVisible());
    EXPECT_FALSE(tab.shown().pluginResult) << "a removal's outcome is in the banner only";
    plugin.primary->click();
    EXPECT_TRUE(s.model().showSetup());
}

// The fake command fails for arguments that begin with "plugin install" and gives its reason on
// stderr. The test checks the start of the line, not the reason that follows it.
TEST(SettingsMonitoringTab, APluginReinstallThatFailsSaysWhyUnderTheRows) {
    MonitoringTabRig s;
    FakeClaude claude(s.rig().dir, "case \"$*\" in \"plugin install\"*) echo 'no network' >&2; exit 1;; esac");
    s.rig().dir.write(".claude/plugins/installed_plugins.json",
                      R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");
    SettingsMonitoringView& tab = s.open();
    tab.pluginControl().primary->click();
    MonitoringTabRig::waitUntilIdle(tab.pluginControl());
    ASSERT_TRUE(tab.shown().pluginResult);
    EXPECT_TRUE(tab.shown().pluginResult->startsWith("Couldn\u2019t reinstall the plugin: "))
        << tab.shown().pluginResult->toStdString();
}

// Takes the two ways of backing out, the Cancel button and the Escape key, and checks after both
// that the hook is still in. The second round also shows that the question can be asked again
// after a cancel.
TEST(SettingsMonitoringTab, UninstallAsksFirstAndCancelChangesNothing) {
    MonitoringTabRig s;
    ASSERT_TRUE(s.setup.addHook());
    SettingsMonitoringView& tab = s.open();
    tab.uninstallButton()->click();
    QMessageBox* box = s.monitoring()->confirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Uninstall Tarrow?");
    EXPECT_EQ(box->informativeText(),
              "Your Claude sessions, chat histories and settings are kept. Only what this app added is removed.");
    // The platform's button layout places them by role.
    std::vector<QString> texts = buttonTexts(box);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<QString>{"Cancel", "Remove Hook and Plugin Only", "Uninstall and Quit"}));
    EXPECT_EQ(box->buttonRole(dialogButton(box, "Uninstall and Quit")), QMessageBox::DestructiveRole);
    EXPECT_EQ(box->buttonRole(dialogButton(box, "Remove Hook and Plugin Only")), QMessageBox::ActionRole);
    // This is the button Qt presses for Escape or when the box is closed, so both must lead to
    // Cancel and not to a removal.
    EXPECT_EQ(box->escapeButton(), dialogButton(box, "Cancel"));
    EXPECT_EQ(box->defaultButton(), dialogButton(box, "Cancel")) << "Cancel is the default way out";

    dialogButton(box, "Cancel")->click();
    s.follow();
    // An object given to deleteLater() goes when its DeferredDelete event is delivered. Sending
    // those events here means confirmation() can be checked for null without returning to an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s.monitoring()->confirmation());
    EXPECT_TRUE(HookInstaller::isInstalled(s.rig().paths()));
    EXPECT_EQ(s.rig().terminated, 0);
    tab.uninstallButton()->click();
    ASSERT_TRUE(s.monitoring()->confirmation());
    QTest::keyClick(s.monitoring()->confirmation(), Qt::Key_Escape);
    s.follow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s.monitoring()->confirmation()) << "dismissed like Cancel";
    EXPECT_TRUE(HookInstaller::isInstalled(s.rig().paths()));
}

// The partial removal runs in a fixed order, hook first and plug-in second, each with its own
// message, and stops short of deleting the data folder or ending the app.
TEST(SettingsMonitoringTab, RemovingOnlyTheHookAndPluginLeavesTheAppRunning) {
    MonitoringTabRig s;
    FakeClaude claude(s.rig().dir, s.pluginClaude());
    ASSERT_TRUE(s.setup.addHook());
    s.rig().dir.write(".claude/plugins/installed_plugins.json",
                      R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.2.0"}]}})");
    SettingsMonitoringView& tab = s.open();
    std::vector<std::string> banners;
    // The model keeps just the latest message, so the plug-in's would replace the hook's before
    // the end of the test. Collecting them on each change keeps both and their order; a cleared
    // message is skipped.
    QObject::connect(&s.model(), &AppModel::lastMessageChanged, [&] {
        if (s.model().lastMessage()) banners.push_back(*s.model().lastMessage());
    });
    tab.uninstallButton()->click();
    // The dialog's button is pressed through the hook's helper because the hook is the first step.
    // When it returns the hook's outcome is in and the plug-in's step is still running, as the
    // next checks show.
    s.pressForHook(dialogButton(s.monitoring()->confirmation(), "Remove Hook and Plugin Only"));
    EXPECT_EQ(tab.hookControl().status->text(), "Off") << "with its outcome, after the re-read";
    EXPECT_TRUE(s.monitoring()->pluginBusy()) << "then the plug-in";
    MonitoringTabRig::waitUntilIdle(tab.pluginControl());
    s.follow();
    EXPECT_EQ(tab.pluginControl().status->text(), "Not installed");
    EXPECT_EQ(banners, (std::vector<std::string>{"Hook removed. Sessions stop using it when they next start.",
                                                 "Companion plugin removed."}));
    EXPECT_EQ(s.rig().terminated, 0);
    EXPECT_TRUE(tab.shown().report.empty()) << "no report";
    EXPECT_TRUE(Files::exists(s.rig().paths().supportDir)) << "the data folder stays";
}

// Three full uninstalls, each in a scope of its own so that its rig is gone before the next
// starts: one with a failed hook step, one that also has an older reinstall line to clear, and one
// where everything works.
TEST(SettingsMonitoringTab, AFullUninstallListsItsReportWhenAStepFailedAndEndsTheAppOtherwise) {
    {
        MonitoringTabRig s;
        FakeClaude claude(s.rig().dir);
        s.setup.writeSettings("{ not json");
        SettingsMonitoringView& tab = s.open();
        tab.uninstallButton()->click();
        dialogButton(s.monitoring()->confirmation(), "Uninstall and Quit")->click();
        // The uninstall finishes after the click returns, so the event loop has to run until the
        // report arrives. A timeout ends the test here, before front() is called on an empty
        // report.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.shown().report.empty(); }, Patience::milliseconds));
        const auto& lines = tab.shown().report;
        EXPECT_TRUE(lines.front().startsWith("Couldn’t remove the hook: ")) << lines.front().toStdString();
        for (const QString& line : lines) EXPECT_TRUE(shows(&tab, line)) << line.toStdString();
        EXPECT_EQ(s.rig().terminated, 0) << "a failed step keeps the app open";
    }
    {
        // The line of a reinstall made before goes: the hook is no longer there.
        MonitoringTabRig s;
        FakeClaude claude(s.rig().dir);
        ASSERT_TRUE(s.setup.addHook());
        SettingsMonitoringView& tab = s.open();
        s.pressForHook(tab.hookControl().primary);
        // Makes sure there is a line to clear; without one the last check of this block would pass
        // and prove nothing.
        ASSERT_TRUE(tab.shown().hookResult);
        s.setup.writeSettings("{ not json");
        tab.uninstallButton()->click();
        dialogButton(s.monitoring()->confirmation(), "Uninstall and Quit")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.shown().report.empty(); }, Patience::milliseconds));
        // The text after << is evaluated only when the check fails, which is when hookResult holds
        // a value, so the dereference is never reached on an empty one.
        EXPECT_FALSE(tab.shown().hookResult) << tab.shown().hookResult->toStdString();
    }
    {
        MonitoringTabRig s;
        FakeClaude claude(s.rig().dir);
        ASSERT_TRUE(s.setup.addHook());
        SettingsMonitoringView& tab = s.open();
        tab.uninstallButton()->click();
        dialogButton(s.monitoring()->confirmation(), "Uninstall and Quit")->click();
        // Ending the app comes last: once the count reaches 1, the hook and the data folder are
        // expected to be gone already.
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.rig().terminated == 1; }, Patience::milliseconds));
        EXPECT_FALSE(HookInstaller::isInstalled(s.rig().paths()));
        EXPECT_FALSE(Files::exists(s.rig().paths().supportDir));
    }
}

// The block needs both Codex on the machine and the beta setting on. The monitor's flag is set
// before refreshSetupStatus(), which has the model look again, and turning off the setting alone
// is enough to hide the block.
TEST(SettingsMonitoringTab, TheCodexBlockShowsOnlyWhileCodexIsWatched) {
    MonitoringTabRig s;
    SettingsMonitoringView& tab = s.open();
    EXPECT_FALSE(tab.codexSection()->isVisible());
    s.rig().monitor->installed = true;
    s.model().refreshSetupStatus();
    s.model().setCodexBeta(true);
    s.follow();
    ASSERT_TRUE(tab.codexSection()->isVisible());
    // The search is limited to the Codex block, as a dash can stand for an unknown value elsewhere
    // on the tab too.
    EXPECT_TRUE(shows(tab.codexSection(), "None yet"));
    EXPECT_TRUE(shows(tab.codexSection(), QStringLiteral("\u2013")));
    s.model().setCodexBeta(false);
    s.follow();
    EXPECT_FALSE(tab.codexSection()->isVisible());
}

TEST(SettingsMonitoringTab, LastRecordedAdvancesWithTheActivitySnapshot) {
    MonitoringTabRig s;
    SettingsMonitoringView& tab = s.open();
    EXPECT_FALSE(tab.shown().lastRecorded);
    ActivitySnapshot snapshot;
    // Five seconds is under the ten that still read as "just now". After the clock moves on by 120
    // the same event is 125 seconds old, which gives two whole minutes.
    snapshot.hookLastSeen = s.rig().clock - 5;
    s.model().setActivity(snapshot);
    s.follow();
    EXPECT_TRUE(shows(&tab, "just now")) << "shown with the hook off too";
    s.rig().clock = s.rig().clock + 120;
    // The same snapshot is set again, with the same event time. The row must therefore work out
    // the age anew from the clock, even when the snapshot brings nothing new.
    s.model().setActivity(snapshot);
    s.follow();
    EXPECT_TRUE(shows(&tab, "2 min ago"));
}

TEST(SettingsMonitoringTab, Screenshots) {
    const QString folder = qEnvironmentVariable("TARROW_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TARROW_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    AppearanceController appearance;
    // Makes four pictures of a state: light and dark, each from the top and from the end of the
    // scrolled tab. follow() stands between the change of appearance and the picture, so the sheet
    // is drawn in its new look.
    auto save = [&](MonitoringTabRig& s, const QString& name) {
        for (AppearanceSetting setting : {AppearanceSetting::light, AppearanceSetting::dark}) {
            appearance.apply(setting);
            s.follow();
            const QString suffix = setting == AppearanceSetting::dark ? "dark" : "light";
            s.sheet->grab().save(folder + QStringLiteral("/monitoring-%1-%2.png").arg(name, suffix));
            QScrollBar* bar = s.tab().verticalScrollBar();
            const int top = bar->value();
            bar->setValue(bar->maximum());
            s.sheet->grab().save(folder + QStringLiteral("/monitoring-%1-%2-end.png").arg(name, suffix));
            // Goes back to the old position, so the dark round starts from the same place as the
            // light one.
            bar->setValue(top);
        }
    };
    {
        // Nothing installed yet, Codex off.
        MonitoringTabRig s;
        s.open();
        save(s, "off");
    }
    {
        // Both in and current, sessions on three plug-in versions, Codex watched, a hook event a
        // minute ago, a reinstall's line under the plug-in.
        MonitoringTabRig s;
        FakeClaude claude(s.rig().dir, s.pluginClaude());
        ASSERT_TRUE(s.setup.addHook());
        s.rig().dir.write(".claude/plugins/installed_plugins.json",
                          R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.2.0"}]}})");
        s.rig().monitor->installed = true;
        s.model().setCodexBeta(true);
        s.model().refreshSetupStatus();
        s.open();
        auto session = [](const std::string& id, const std::string& title, double started) {
            SessionInfo info;
            info.live.sessionId = id;
            info.live.pid = 4242;
            info.live.startedAt = Instant{started};
            info.title = title;
            return info;
        };
        ActivitySnapshot snapshot;
        snapshot.hookLastSeen = s.rig().clock - 75;
        snapshot.sessions = {session("a", "Refactor the storage scanner", 1'799'990'000),
                             session("b", "Fix flaky timeline test", 1'799'000'000),
                             session("c", "Write the release notes for the next version of everything", 1'799'999'000),
                             session("d", "Try the new plug-in", 1'700'000'000)};
        // Gives the sessions without a report a version by their start. "c" started after 0.2.0
        // went in, so it is taken to run that; "d" started before the first install, so it has
        // none. "a" started before 0.2.0 too, but its own report of 0.2.0 counts instead.
        s.model().setConnectorHistory({{"0.1.0", Instant{1'750'000'000}}, {"0.2.0", Instant{1'799'995'000}}});
        s.model().setPluginWriters({{.sessionId = "a", .version = "0.2.0", .at = s.rig().clock},
                                    {.sessionId = "b", .version = "0.1.0", .at = s.rig().clock}});
        s.model().setActivity(snapshot);
        CodexSession codex;
        codex.id = "x";
        codex.lastActivity = s.rig().clock;
        codex.cliVersion = "0.46.0";
        // The count goes by entries and not by distinct ids, so the same session given twice reads
        // as two.
        s.model().setCodexSessions({codex, codex});
        s.follow();
        save(s, "on");
    }
    {
        // A plug-in action under way, lines under both rows, and a full uninstall that stopped.
        MonitoringTabRig s;
        const std::string gate = s.rig().dir / "go";
        FakeClaude claude(s.rig().dir, s.pluginClaude(gate));
        ASSERT_TRUE(s.setup.addHook());
        s.rig().dir.write(".claude/plugins/installed_plugins.json",
                          R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");
        SettingsMonitoringView& tab = s.open();
        s.pressForHook(tab.hookControl().primary);
        s.setup.writeSettings("{ not json");
        tab.uninstallButton()->click();
        dialogButton(s.monitoring()->confirmation(), "Uninstall and Quit")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab.shown().report.empty(); }, Patience::milliseconds));
        // Records the plug-in as installed after the uninstall has stopped and has the model look
        // again. The primary button then starts a reinstall; with no plug-in it would ask for the
        // setup sheet.
        s.rig().dir.write(".claude/plugins/installed_plugins.json",
                          R"({"plugins": {"quenby-tarrow-connector@quenby-tarrow": [{"version": "0.1.0"}]}})");
        s.model().refreshSetupStatus();
        s.follow();
        tab.pluginControl().primary->click();
        s.follow();
        ASSERT_TRUE(tab.pluginControl().busy->isVisible());
        save(s, "busy");
        // The gate opens after the pictures are taken. Waiting for the command to end keeps it
        // from running on while the rig and its folder are taken down.
        s.rig().dir.write("go", "");
        MonitoringTabRig::waitUntilIdle(tab.pluginControl());
    }
    // The picture loop ends on dark, so light is put back for tests that run later in this
    // process.
    appearance.apply(AppearanceSetting::light);
}

#pragma once
// The settings sheet open on its Monitoring tab, over a real app model whose installers work
// in the test's folder (SetupSheetRig): the app carries a small hook program and the real
// plug-in folder. Claude Code's tool is whatever the test puts on the search path.

#include "Tarrow/Screens/Settings/SetupSheetRig.h"
#include "Tarrow/Shell/ShellRig.h"

#include "Screens/Settings/MonitoringRows.h"
#include "Screens/Settings/SettingsMonitoringController.h"
#include "Screens/Settings/SettingsMonitoringView.h"
#include "Screens/Settings/SettingsScreen.h"
#include "Screens/Settings/SettingsView.h"

#include "Kit/Widgets/Spinner.h"
#include "Kit/Widgets/Texts.h"
#include "TestSupport/Patience.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTest>

#include <memory>

struct MonitoringTabRig {
    SetupSheetRig setup;
    StorageModel storage{*setup.rig.settings, storageServices(setup.rig)};
    std::unique_ptr<SettingsView> sheet;

    explicit MonitoringTabRig(bool carried = true) : setup(carried) {}
    AppModel& model() { return *setup.model; }
    ModelRig& rig() { return setup.rig; }

    SettingsMonitoringView& open() {
        model().setSettingsTab("monitoring");
        sheet.reset(settingsSheet(model(), storage,
                                  SettingsDesktop{.codexHome = QString::fromStdString(rig().dir / ".codex")}));
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        // The tab reads what is installed off the GUI thread as it opens; then its turn.
        drain(model());
        follow();
        return tab();
    }
    SettingsMonitoringView& tab() { return *dynamic_cast<SettingsMonitoringView*>(sheet->body()); }
    // What the sheet keeps for the tab while it is open.
    SettingsMonitoringController* monitoring() const { return sheet->findChild<SettingsMonitoringController*>(); }
    // The sheet follows the model once per turn of the event loop.
    static void follow() { QCoreApplication::processEvents(); }
    // Presses one of the hook's buttons and lets the tab show the action's outcome, which comes
    // off the GUI thread.
    void pressForHook(QAbstractButton* button) {
        hookOutcomeOf(model(), [&] { button->click(); });
        follow();
    }

    // A Claude Code stand-in whose plug-in commands edit its registry as the real one does;
    // `plugin install` first waits for `gate` to exist, when given.
    std::string pluginClaude(const std::optional<std::string>& gate = std::nullopt) {
        const std::string registry = rig().dir / ".claude/plugins/installed_plugins.json";
        return installingClaude(rig(), gate) + "\ncase \"$*\" in \"plugin uninstall\"*) /bin/rm -f '" + registry +
               "';; esac";
    }
    static void waitUntilIdle(const SettingsMonitoringView::Control& control) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control.busy->isVisible(); }, Patience::milliseconds));
    }
};

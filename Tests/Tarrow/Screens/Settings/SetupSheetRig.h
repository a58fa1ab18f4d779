#pragma once
// The setup sheet on a real app model whose installers work in the test's folder: the app
// carries a small hook program and the real plug-in folder, and Claude Code's tool is a
// stand-in script (FakeClaude) unless a test gives none.

#include "Screens/Settings/SetupSheetScreen.h"
#include "Screens/Settings/SetupSheetView.h"
#include "Tarrow/Model/FakeMonitor.h"
#include "Tarrow/Model/HookOutcome.h"

#include "Platform/Files.h"
#include "Setup/ConnectorInstaller.h"
#include "Setup/HookInstaller.h"
#include "TestSupport/FakeClaude.h"
#include "TestSupport/Fixtures.h"
#include "TestSupport/Patience.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <memory>
#include <optional>

inline std::string carriedConnector() { return sourceTreePath("Resources/connector"); }

// A stand-in `claude` body: installing the plug-in records it in Claude Code's registry, as
// the real tool does, after `gate` exists (when given).
inline std::string installingClaude(const ModelRig& rig, const std::optional<std::string>& gate = std::nullopt) {
    const std::string registry = rig.dir / ".claude/plugins/installed_plugins.json";
    std::string wait = gate ? "while [ ! -e '" + *gate + "' ]; do /bin/sleep 0.05; done; " : "";
    return "case \"$*\" in \"plugin install\"*) " + wait + "/bin/mkdir -p '" + rig.dir / ".claude/plugins" +
           "'; printf '{\"plugins\": {\"" + std::string(ConnectorInstaller::key) +
           "\": [{\"version\": \"0.2.0\"}]}}' > '" + registry + "';; esac";
}

struct SetupSheetRig {
    ModelRig rig;
    std::unique_ptr<AppModel> model;

    // `carried`: whether the app carries its hook program and plug-in folder.
    explicit SetupSheetRig(bool carried = true) {
        ModelServices services = rig.services();
        if (carried) {
            const std::string program = rig.dir.write("carried/tarrow-hook", "#!/bin/sh\nexit 0\n");
            ::chmod(program.c_str(), 0755);
            services.hookSource = program;
            services.connectorSource = carriedConnector();
        }
        model = std::make_unique<AppModel>(services);
    }

    std::string settingsFile() const { return rig.paths().settingsFile(); }
    // Waits until the sheet shows the settings file as it is now: the model reads it off the
    // GUI thread, when the sheet opens and after each action, and the sheet follows.
    void settle(const SetupSheetView& sheet) const {
        const AppModel::HookSettings now{HookInstaller::checkSettings(rig.paths())};
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->hookSettings() == now; }, Patience::milliseconds));
        QCoreApplication::sendPostedEvents(const_cast<SetupSheetView*>(&sheet), QEvent::MetaCall);
    }
    // Adds the hook through the model and waits for the outcome, which comes off the GUI
    // thread: whether it worked.
    bool addHook() const {
        const auto outcome = hookOutcomeOf(*model, [&] { model->installHook(false); });
        return outcome && outcome->ok;
    }
    // Presses "Add the hook" and waits until the sheet shows the outcome.
    void pressAddHook(SetupSheetView& sheet) const {
        hookOutcomeOf(*model, [&] { QTest::mouseClick(sheet.hookButton(), Qt::LeftButton); });
        QCoreApplication::sendPostedEvents(&sheet, QEvent::MetaCall);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.shown().hookAction.busy; }, Patience::milliseconds));
    }
    void writeSettings(std::string_view text) const { rig.dir.write(".claude/settings.json", text); }
    std::vector<std::string> backups() const {
        std::vector<std::string> found;
        for (auto& name : Files::list(rig.paths().configDir))
            if (name.starts_with("settings.backup-")) found.push_back(name);
        return found;
    }
};

// A label of the sheet by its object name.
inline QLabel* sheetLabel(const SetupSheetView& sheet, const char* name) {
    return sheet.findChild<QLabel*>(QString::fromLatin1(name));
}

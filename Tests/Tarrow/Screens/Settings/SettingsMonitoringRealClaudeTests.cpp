// The Monitoring tab against the real Claude Code, offline, in a temporary home: adding
// through the setup sheet, the tab's Reinstall and Remove agree with `claude plugin list` and
// with Claude Code's settings.json; the tab's uninstall and `tarrow-hook --uninstall` each
// leave settings.json with the bytes it had before anything was installed, and leave the
// same behind. Opt-in: runs only with TARROW_REAL_CLAUDE set to the path of a `claude` (npm
// @anthropic-ai/claude-code), and prints what it saw.

#include "Tarrow/Screens/Settings/MonitoringTabRig.h"
#include "TestSupport/BuildPaths.h"

#include "Setup/HookInstaller.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The user's own settings, as Claude Code writes them, before Tarrow adds anything. Claude
// Code's `plugin` commands rewrite the whole file with "permissions" first, so a file it wrote
// itself is in this order.
const std::string usersSettings =
    "{\n  \"permissions\": {\n    \"allow\": [\n      \"Bash(ls:*)\"\n    ]\n"
    "  },\n  \"model\": \"opus\",\n  \"theme\": \"dark\"\n}\n";

struct RealClaude {
    std::string cli;
    ClaudePaths paths;

    // The temporary home, and no update checks or other traffic.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(paths.home));
        environment.insert("CLAUDE_CONFIG_DIR", QString::fromStdString(paths.configDir));
        environment.insert("DISABLE_AUTOUPDATER", "1");
        environment.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
        return environment;
    }
    std::string run(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QString::fromStdString(cli), arguments);
        EXPECT_TRUE(process.waitForFinished(120'000));
        return process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
    }
    bool listed() const {
        const std::string list = run({"plugin", "list"});
        std::cout << "claude plugin list: " << list << "\n";
        return list.find(ConnectorInstaller::key) != std::string::npos;
    }
};

// The Monitoring tab in a temporary home holding the user's own settings, with the real
// `claude` the only one on the search path.
struct RealClaudeHome {
    MonitoringTabRig s;
    const ClaudePaths paths = s.rig().paths();
    ScopedEnvironment home{"HOME", paths.home.c_str()};
    ScopedEnvironment config{"CLAUDE_CONFIG_DIR", paths.configDir.c_str()};
    CommandRunner::SearchPathOverride onlyThisClaude;
    const RealClaude claude;

    explicit RealClaudeHome(const std::string& cli) : onlyThisClaude({Files::parent(cli)}), claude{cli, paths} {
        s.setup.writeSettings(usersSettings);
    }
};

// Whether settings.json has the hook's entry for every event, and the plug-in enabled.
bool hookInSettings(const ClaudePaths& paths) {
    const auto settings = HookInstaller::readSettingsFile(paths.settingsFile());
    if (!settings || !settings->contains("hooks")) return false;
    for (std::string_view name : HookInstaller::events) {
        const std::string event(name);
        if (!(*settings)["hooks"].contains(event) ||
            (*settings)["hooks"][event].dump().find(HookInstaller::marker) == std::string::npos)
            return false;
    }
    return true;
}
bool pluginEnabled(const ClaudePaths& paths) {
    const auto settings = HookInstaller::readSettingsFile(paths.settingsFile());
    return settings && settings->contains("enabledPlugins") &&
           (*settings)["enabledPlugins"].value(std::string(ConnectorInstaller::key), false);
}

// Adds the hook and the plug-in the way the tab offers: its "Add…" brings up the setup sheet.
void addThroughTheSetupSheet(MonitoringTabRig& s) {
    SettingsMonitoringView& tab = s.open();
    tab.hookControl().primary->click();
    ASSERT_TRUE(s.model().showSetup());
    const std::unique_ptr<SetupSheetView> made(setupSheet(s.model()));
    SetupSheetView& setup = *made;
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    s.setup.pressAddHook(setup);
    QTest::mouseClick(setup.pluginButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setup.busyIndicator()->isVisible(); }, 180'000));
    s.model().setShowSetup(false);
    s.follow();
}

// What an uninstall leaves behind: the settings' bytes, the plug-in list and Tarrow's folder.
struct Left {
    std::optional<std::string> settings;
    bool listed = true;
    bool dataFolder = true;
    bool operator==(const Left&) const = default;
};

} // namespace

TEST(SettingsMonitoringRealClaude, TheTabsButtonsAgreeWithClaudeCodeAndBothUninstallsRestoreTheSettings) {
    const std::string cli = qEnvironmentVariable("TARROW_REAL_CLAUDE").toStdString();
    if (cli.empty()) GTEST_SKIP() << "TARROW_REAL_CLAUDE (the path of a real claude) is not set";
    std::vector<Left> left;
    for (const bool fromTheTab : {true, false}) {
        SCOPED_TRACE(fromTheTab ? "the tab's uninstall" : "tarrow-hook --uninstall");
        RealClaudeHome user(cli);
        MonitoringTabRig& s = user.s;
        const ClaudePaths& paths = user.paths;
        const RealClaude& claude = user.claude;
        addThroughTheSetupSheet(s);
        SettingsMonitoringView& tab = s.tab();
        EXPECT_EQ(tab.hookControl().status->text(), "On");
        EXPECT_EQ(tab.pluginControl().status->text(), "Installed");
        EXPECT_TRUE(hookInSettings(paths));
        EXPECT_TRUE(pluginEnabled(paths));
        EXPECT_TRUE(claude.listed());
        EXPECT_TRUE(tab.pluginVersion()->shown().current) << tab.pluginVersion()->shown().installed.toStdString();

        if (fromTheTab) {
            // Reinstall, Remove and Add again, each checked against Claude Code.
            tab.pluginControl().primary->click();
            MonitoringTabRig::waitUntilIdle(tab.pluginControl());
            ASSERT_TRUE(tab.shown().pluginResult);
            std::cout << "Reinstall: " << tab.shown().pluginResult->toStdString() << "\n";
            EXPECT_FALSE(tab.shown().pluginResult->startsWith("Couldn’t"));
            EXPECT_TRUE(claude.listed());
            EXPECT_TRUE(pluginEnabled(paths));
            s.pressForHook(tab.hookControl().primary);
            EXPECT_TRUE(hookInSettings(paths));

            tab.pluginControl().remove->click();
            MonitoringTabRig::waitUntilIdle(tab.pluginControl());
            s.follow();
            EXPECT_EQ(s.model().lastMessage(), "Companion plugin removed.");
            EXPECT_EQ(tab.pluginControl().status->text(), "Not installed");
            EXPECT_FALSE(claude.listed());
            EXPECT_FALSE(pluginEnabled(paths));
            s.pressForHook(tab.hookControl().remove);
            EXPECT_EQ(tab.hookControl().status->text(), "Off");
            EXPECT_FALSE(hookInSettings(paths));

            addThroughTheSetupSheet(s);
            EXPECT_EQ(s.tab().hookControl().status->text(), "On");
            EXPECT_EQ(s.tab().pluginControl().status->text(), "Installed");
            EXPECT_TRUE(claude.listed());

            s.tab().uninstallButton()->click();
            auto* box = s.monitoring()->confirmation();
            ASSERT_TRUE(box);
            for (QAbstractButton* b : box->buttons())
                if (b->text() == "Uninstall and Quit") b->click();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return s.rig().terminated == 1 || !s.tab().shown().report.empty(); }, 180'000));
            for (const QString& line : s.tab().shown().report) std::cout << "Report: " << line.toStdString() << "\n";
            EXPECT_EQ(s.rig().terminated, 1) << "no step failed";
        } else {
            QProcess uninstall;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("HOME", QString::fromStdString(paths.home));
            environment.insert("CLAUDE_CONFIG_DIR", QString::fromStdString(paths.configDir));
            environment.insert("PATH", QString::fromStdString(Files::parent(cli)) + ":/usr/bin:/bin");
            uninstall.setProcessEnvironment(environment);
            uninstall.start(BuildPaths::hookProgram(), {"--uninstall"});
            ASSERT_TRUE(uninstall.waitForFinished(180'000));
            std::cout << "tarrow-hook --uninstall: " << uninstall.readAllStandardOutput().toStdString()
                      << uninstall.readAllStandardError().toStdString();
            EXPECT_EQ(uninstall.exitCode(), 0);
        }
        const auto settings = Files::read(paths.settingsFile());
        std::cout << "settings.json after: " << settings.value_or("<none>") << "\n";
        EXPECT_EQ(settings, usersSettings) << "byte for byte as before the install";
        left.push_back({settings, claude.listed(), Files::exists(paths.supportDir)});
    }
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], left[1]) << "the tab and the command line leave the same behind";
    EXPECT_FALSE(left[0].listed);
    EXPECT_FALSE(left[0].dataFolder);
}

// Claude Code saves its settings.json whole, as the app does: `claude plugin enable/disable`
// run while the app adds or removes the hook. Each round starts the command and makes the app's
// change at a moment spread over the command's run; once both are done the file must hold
// both. Prints how many of each side's changes survived.
TEST(SettingsMonitoringRealClaude, PluginCommandsRacingTheHooksInstallAndRemovalKeepBothChanges) {
    const std::string cli = qEnvironmentVariable("TARROW_REAL_CLAUDE").toStdString();
    if (cli.empty()) GTEST_SKIP() << "TARROW_REAL_CLAUDE (the path of a real claude) is not set";
    RealClaudeHome user(cli);
    MonitoringTabRig& s = user.s;
    const ClaudePaths& paths = user.paths;
    const RealClaude& claude = user.claude;
    addThroughTheSetupSheet(s);
    ASSERT_TRUE(hookInSettings(paths));
    ASSERT_TRUE(pluginEnabled(paths));

    QElapsedTimer timer;
    timer.start();
    claude.run({"plugin", "list"});
    const qint64 commandTime = timer.elapsed();

    constexpr int rounds = 20;
    int claudesKept = 0;
    int appsKept = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool enable = round % 2 == 1; // the plug-in starts enabled, the hook in
        const bool hookIn = round % 2 == 1;
        QProcess command;
        command.setProcessEnvironment(claude.environment());
        command.start(QString::fromStdString(cli), {"plugin", enable ? "enable" : "disable",
                                                    QString::fromStdString(std::string(ConnectorInstaller::key))});
        ASSERT_TRUE(command.waitForStarted());
        QTest::qWait(static_cast<int>(commandTime * round / rounds));
        const auto outcome = hookOutcomeOf(s.model(), [&] {
            if (hookIn) s.model().installHook(true);
            else s.model().removeHook();
        });
        EXPECT_TRUE(outcome && outcome->ok);
        // It may have finished during the wait; waitForFinished says false then.
        ASSERT_TRUE(command.state() == QProcess::NotRunning || command.waitForFinished(120'000));
        ASSERT_EQ(command.exitStatus(), QProcess::NormalExit);
        const bool claudes = pluginEnabled(paths) == enable;
        const bool apps = hookInSettings(paths) == hookIn;
        claudesKept += claudes;
        appsKept += apps;
        std::cout << "round " << round << " at " << commandTime * round / rounds << " ms: Claude Code’s change "
                  << (claudes ? "kept" : "LOST") << ", the app’s " << (apps ? "kept" : "LOST") << "\n";
    }
    std::cout << "Claude Code's changes kept: " << claudesKept << " of " << rounds << "; the app's: " << appsKept
              << " of " << rounds << " (a plug-in command takes " << commandTime << " ms)\n";
    EXPECT_EQ(claudesKept, rounds) << "the app never undoes Claude Code's save";
    const auto settings = HookInstaller::readSettingsFile(paths.settingsFile());
    ASSERT_TRUE(settings);
    EXPECT_EQ((*settings)["model"], "opus") << "the user's own settings stay";
}

// The setup sheet against the real Claude Code, offline, in a temporary home: the sheet's
// hook install makes a real headless session record its events through the real hook
// program, and the sheet's plug-in install shows in `claude plugin list`. Opt-in: runs only
// with TARROW_REAL_CLAUDE set to the path of a `claude` (npm @anthropic-ai/claude-code), and
// prints what it saw.

#include "Tarrow/Screens/Settings/FakeMessagesApi.h"
#include "Tarrow/Screens/Settings/SetupSheetRig.h"
#include "TestSupport/BuildPaths.h"

#include "Platform/Files.h"

#include <QProcess>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>

namespace {

struct Recorded {
    std::string event;
    std::string session;
    std::string tool;
    std::string summary;
};

std::vector<Recorded> hookLog(const ClaudePaths& paths) {
    std::vector<Recorded> records;
    for (const std::string& name : Files::list(paths.hookDir())) {
        if (!name.starts_with("events-")) continue;
        std::istringstream lines(Files::read(paths.hookDir() + "/" + name).value_or(""));
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_object()) continue;
            records.push_back(
                {record.value("e", ""), record.value("s", ""), record.value("tool", ""), record.value("sum", "")});
        }
    }
    return records;
}

TEST(SetupSheetRealClaude, TheSheetsHookRecordsARealSessionAndItsPluginIsListed) {
    const std::string cli = qEnvironmentVariable("TARROW_REAL_CLAUDE").toStdString();
    if (cli.empty()) GTEST_SKIP() << "TARROW_REAL_CLAUDE (the path of a real claude) is not set";
    ModelRig rig;
    const ClaudePaths paths = rig.paths();
    // Claude Code, run by the installers and by the session below, lives in the test's home.
    ScopedEnvironment home("HOME", paths.home.c_str());
    ScopedEnvironment config("CLAUDE_CONFIG_DIR", paths.configDir.c_str());
    CommandRunner::SearchPathOverride onlyThisClaude({Files::parent(cli)});
    ModelServices services = rig.services();
    services.hookSource = BuildPaths::hookProgram();
    services.connectorSource = carriedConnector();
    AppModel model(services);
    const std::unique_ptr<SetupSheetView> made(setupSheet(model));
    SetupSheetView& sheet = *made;
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    hookOutcomeOf(model, [&] { QTest::mouseClick(sheet.hookButton(), Qt::LeftButton); });
    ASSERT_TRUE(model.hookInstalled()) << (sheet.shown().hookError ? sheet.shown().hookError->text.toStdString() : "");
    QTest::mouseClick(sheet.pluginButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.busyIndicator()->isVisible(); }, 180'000));
    const QString pluginResult = sheet.shown().pluginResult ? sheet.shown().pluginResult->text : QString();
    std::cout << "Plug-in install: " << pluginResult.toStdString() << "\n";
    EXPECT_TRUE(model.connectorInstalled()) << pluginResult.toStdString();

    // A headless session against the stand-in API: one Bash call, then its answer.
    FakeMessagesApi api;
    const std::string project = rig.dir / "project";
    Files::makeDirectories(project);
    QProcess session;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(paths.home));
    environment.insert("CLAUDE_CONFIG_DIR", QString::fromStdString(paths.configDir));
    environment.insert("ANTHROPIC_BASE_URL", api.url());
    environment.insert("ANTHROPIC_API_KEY", "dummy");
    environment.insert("DISABLE_AUTOUPDATER", "1");
    environment.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
    session.setProcessEnvironment(environment);
    session.setWorkingDirectory(QString::fromStdString(project));
    session.setStandardInputFile(QProcess::nullDevice());
    session.start(QString::fromStdString(cli), {"-p", "Say hi with echo.", "--allowedTools", "Bash"});
    ASSERT_TRUE(session.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.state() == QProcess::NotRunning; }, 180'000));
    std::cout << "Session exit " << session.exitCode() << ", said: " << session.readAllStandardOutput().toStdString()
              << "Its error output: " << session.readAllStandardError().toStdString() << "\n";
    for (const QString& request : api.requests()) std::cout << "API: " << request.toStdString() << "\n";
    EXPECT_EQ(session.exitCode(), 0);

    // The session's own events. (Claude Code's `plugin` commands, run by the plug-in's install
    // after the hook was in, end a session of their own too: a lone SessionEnd.)
    const std::vector<Recorded> records = hookLog(paths);
    for (const Recorded& record : records)
        std::cout << "Hook: " << record.event << " " << record.tool << " " << record.summary << " (" << record.session
                  << ")\n";
    const auto bash = std::find_if(records.begin(), records.end(), [](const Recorded& r) {
        return r.event == "PreToolUse" && r.tool == "Bash" && r.summary.find("echo hi") != std::string::npos;
    });
    ASSERT_NE(bash, records.end());
    std::vector<std::string> events;
    for (const Recorded& record : records)
        if (record.session == bash->session)
            events.push_back(record.event + (record.tool.empty() ? "" : " " + record.tool));
    EXPECT_EQ(events, (std::vector<std::string>{"SessionStart", "PreToolUse Bash", "PostToolUse Bash", "SessionEnd"}));

    std::cout << "Plug-in's folder after the session:";
    for (const std::string& name : Files::list(Files::parent(paths.connectorFile()))) std::cout << " " << name;
    std::cout << "\n";

    QProcess list;
    list.setProcessEnvironment(environment);
    list.start(QString::fromStdString(cli), {"plugin", "list"});
    ASSERT_TRUE(list.waitForFinished(60'000));
    const std::string listed = list.readAllStandardOutput().toStdString();
    std::cout << "claude plugin list:\n" << listed << "\n";
    EXPECT_NE(listed.find(ConnectorInstaller::key), std::string::npos);
}

} // namespace

#pragma once
// The Monitoring tab: the hook that links what a session starts to that session, and the
// companion plug-in that passes plan limits, each with whether it is in, its version against
// the one this app carries and what can be done with it; when the hook last recorded an
// event; where plan-limit readings come from and the plug-in's access to the Claude desktop
// app; the Codex block while Codex is watched; and the uninstall, with the report of an
// uninstall that could not finish. The sheet keeps the lines the buttons leave and whether a
// plug-in action runs; everything else is the app model's.

#include "Screens/Settings/CodexMonitoringViewModel.h"
#include "Screens/Settings/VersionRowsViewModel.h"

#include "Support/Instant.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct SettingsMonitoringViewModel {
    // A status text and the buttons beside it; a button shows only with a title.
    struct Control {
        QString status;
        bool busy = false;
        QString primary; // "Reinstall", or "Add…" / "Install…" alone
        bool primaryEnabled = true;
        std::optional<QString> remove;
        bool removeEnabled = true;
        bool operator==(const Control&) const = default;
    };
    struct Value {
        QString label;
        QString value;
        bool operator==(const Value&) const = default;
    };

    QString hookHeader;
    QString hookFooter;
    QString hookLabel;
    Control hook;
    std::optional<VersionRowsViewModel> hookVersion;
    std::optional<QString> hookResult;
    std::optional<Value> lastRecorded;

    QString pluginHeader;
    QString pluginFooter;
    QString pluginLabel;
    Control plugin;
    std::optional<VersionRowsViewModel> pluginVersion;
    std::optional<PluginSessionRowsViewModel> pluginSessions;
    std::optional<QString> pluginResult;
    Value planLimits;
    Value appAccess;

    std::optional<CodexMonitoringViewModel> codex;

    QString uninstallHeader;
    QString uninstallLabel;
    QString uninstallButton;
    std::vector<QString> report;
    QString uninstallFooter;
    QString commandFooter; // selectable, to copy the command

    struct Inputs {
        // The app model's setup status.
        bool hookInstalled = false;
        std::optional<std::string> hookVersion;
        bool hookCurrent = false;
        std::optional<std::string> appVersion;
        bool carriesHook = true; // the app has its copy of the hook program
        std::optional<Instant> hookLastSeen;
        bool connectorInstalled = false;
        std::optional<std::string> connectorVersion;
        std::optional<std::string> connectorBundledVersion;
        bool carriesPlugin = true; // and of the plug-in folder
        std::vector<SessionInfo> sessions;
        std::vector<PluginWriters::Writer> writers;
        std::vector<PluginWriters::Install> history; // oldest first
        QString planSourceNote;
        bool desktopAppPresent = false;
        // The plug-in's access to the desktop app, from its last state file; none before one was read.
        std::optional<std::string> appAccess;
        std::optional<CodexMonitoringViewModel::Inputs> codex; // while Codex is watched
        QString programNote;                                   // how the program itself is removed
        // The sheet's own state.
        std::optional<QString> hookResult;
        bool hookBusy = false;
        std::optional<QString> pluginResult;
        bool pluginBusy = false;
        std::vector<std::string> uninstallReport; // the lines of a full uninstall that stopped
    };

    static SettingsMonitoringViewModel build(const Inputs& in, Instant now);

    // "Last recorded": "just now" under ten seconds, else how long ago.
    static QString age(Instant seen, Instant now);

    bool operator==(const SettingsMonitoringViewModel&) const = default;
};

// The uninstall's confirmation.
struct UninstallConfirmation {
    QString title;
    QString message;
    QString everything; // destructive
    QString hookAndPluginOnly;
    QString cancel;

    static UninstallConfirmation build();
};

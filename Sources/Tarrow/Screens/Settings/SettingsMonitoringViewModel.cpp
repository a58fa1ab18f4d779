/*
 * Turns the state of the hook, the plug-in and Codex into the texts and button states of the
 * Monitoring tab. build fills the model section by section, with small helpers for the two
 * controls and the access text. A field left empty is how it tells the view to hide a row. The
 * texts of the uninstall confirmation are built apart from this, since they depend on no input.
 */
#include "Screens/Settings/SettingsMonitoringViewModel.h"

#include "Kit/Fmt.h"

namespace {

// Ends the labels of buttons that lead to a further step before anything happens: "Add…",
// "Install…" and "Uninstall…".
const QString ellipsis = QStringLiteral("\u2026");

// While the desktop app is there and the plug-in has said something, what it said.
QString accessText(bool desktopAppPresent, const std::optional<std::string>& access) {
    // Checked first, so whatever the plug-in reported is not shown when the desktop app is absent.
    if (!desktopAppPresent) return QStringLiteral("Not available on Linux");
    if (!access) return QStringLiteral("\u2013");
    if (*access == "ok") return QStringLiteral("Connected");
    if (*access == "needs-access") return QStringLiteral("Run /tarrow-connect-qby in the Claude app");
    // Every other value ends up here, including one this code does not know.
    return QStringLiteral("Open a Code session in the Claude app");
}

// The remove text is set only while the hook is installed. The view relies on that: its presence
// makes the main button reinstall instead of opening the setup.
SettingsMonitoringViewModel::Control hookControl(const SettingsMonitoringViewModel::Inputs& in) {
    if (!in.hookInstalled)
        return {.status = QStringLiteral("Off"), .busy = in.hookBusy, .primary = QStringLiteral("Add") + ellipsis};
    // Reinstalling needs a copy to install from, removing does not. With carriesHook false and
    // nothing running, Reinstall is disabled and Remove stays enabled; while an action runs, both
    // are disabled.
    return {.status = QStringLiteral("On"),
            .busy = in.hookBusy,
            .primary = QStringLiteral("Reinstall"),
            .primaryEnabled = !in.hookBusy && in.carriesHook,
            .remove = QStringLiteral("Remove"),
            .removeEnabled = !in.hookBusy};
}

// Follows the same rules as hookControl, with the plug-in's own busy state and its own carried
// copy.
SettingsMonitoringViewModel::Control pluginControl(const SettingsMonitoringViewModel::Inputs& in) {
    if (!in.connectorInstalled)
        return {.status = QStringLiteral("Not installed"),
                .busy = in.pluginBusy,
                .primary = QStringLiteral("Install") + ellipsis};
    return {.status = QStringLiteral("Installed"),
            .busy = in.pluginBusy,
            .primary = QStringLiteral("Reinstall"),
            .primaryEnabled = !in.pluginBusy && in.carriesPlugin,
            .remove = QStringLiteral("Remove"),
            .removeEnabled = !in.pluginBusy};
}

} // namespace

QString SettingsMonitoringViewModel::age(Instant seen, Instant now) {
    const double seconds = now - seen;
    // 9.9 seconds gives "just now", 10 gives a duration followed by "ago". A time slightly in the
    // future, as after a clock correction, is negative and also reads "just now".
    if (seconds < 10) return QStringLiteral("just now");
    return Fmt::duration(seconds) + QStringLiteral(" ago");
}

// The current time is passed in, so the age shown depends on the arguments and not on a clock read
// in here.
SettingsMonitoringViewModel SettingsMonitoringViewModel::build(const Inputs& in, Instant now) {
    SettingsMonitoringViewModel vm;
    vm.hookHeader = QStringLiteral("Linking to sessions");
    vm.hookFooter = QStringLiteral(
        "Without the hook, VMs, containers and processes are linked to sessions by matching "
        "chat histories, marked \u201CHistory\u201D.");
    vm.hookLabel = QStringLiteral("Hook");
    vm.hook = hookControl(in);
    if (in.hookInstalled) vm.hookVersion = VersionRowsViewModel::hook(in.hookVersion, in.hookCurrent, in.appVersion);
    vm.hookResult = in.hookResult;
    // Does not depend on the hook being installed, so the last recorded time can still show after
    // its removal.
    if (in.hookLastSeen) vm.lastRecorded = Value{QStringLiteral("Last recorded"), age(*in.hookLastSeen, now)};

    vm.pluginHeader = QStringLiteral("Plan limits");
    vm.pluginFooter = QStringLiteral(
        "The plugin reads your plan limits inside Claude Code sessions and passes them to this app. Per-model limits "
        "and sidebar groups come only through the Claude desktop app, which has no Linux version. It adds nothing to "
        "your conversations.");
    vm.pluginLabel = QStringLiteral("Companion plugin");
    vm.plugin = pluginControl(in);
    // Without the plug-in both fields stay empty, and the view hides the version and the session
    // rows.
    if (in.connectorInstalled) {
        vm.pluginVersion = VersionRowsViewModel::plugin(in.connectorVersion, in.connectorBundledVersion);
        vm.pluginSessions =
            PluginSessionRowsViewModel::build(in.sessions, in.writers, in.history, in.connectorBundledVersion);
    }
    vm.pluginResult = in.pluginResult;
    vm.planLimits = {QStringLiteral("Plan limits"), in.planSourceNote};
    vm.appAccess = {QStringLiteral("Claude app access"), accessText(in.desktopAppPresent, in.appAccess)};

    // Empty inputs mean Codex is off; the field then stays empty and the whole section is hidden.
    if (in.codex) vm.codex = CodexMonitoringViewModel::build(*in.codex);

    vm.uninstallHeader = QStringLiteral("Uninstall");
    vm.uninstallLabel = QStringLiteral("Remove everything");
    vm.uninstallButton = QStringLiteral("Uninstall") + ellipsis;
    // With no failed uninstall to report the list stays empty, which hides the report's row.
    for (const std::string& line : in.uninstallReport) vm.report.push_back(QString::fromStdString(line));
    // The app is not deleted: a package manager or the user put it in place.
    vm.uninstallFooter = QStringLiteral(
                             "Uninstall\u2026 takes out everything this app added: the hook in Claude "
                             "Code\u2019s settings (a backup is kept), the companion plugin, its own folder, "
                             "preferences and login entry, then quits. Your Claude sessions and chats "
                             "aren\u2019t touched. ") +
                         in.programNote;
    // The double quotes around the path let the shell expand $HOME and still keep a home folder
    // with a space in its name as one word.
    vm.commandFooter = QStringLiteral(
        "If you\u2019ve already deleted the app, this command in a terminal does the "
        "same clean-up: \"$HOME/.local/share/Tarrow/hook/tarrow-hook\" --uninstall");
    return vm;
}

// Only the texts; SettingsMonitoringController makes the buttons from them and decides what each
// one does.
UninstallConfirmation UninstallConfirmation::build() {
    return {
        .title = QStringLiteral("Uninstall Tarrow?"),
        .message = QStringLiteral("Your Claude sessions, chat histories and settings are kept. Only what this app "
                                  "added is removed."),
        .everything = QStringLiteral("Uninstall and Quit"),
        .hookAndPluginOnly = QStringLiteral("Remove Hook and Plugin Only"),
        .cancel = QStringLiteral("Cancel"),
    };
}

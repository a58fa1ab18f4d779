/*
 * Turns one set of inputs into every text, mark and flag the setup sheet shows. build() fills the
 * hook step first, then the plug-in step, then the footer, and asks noteOnSettings() for the one
 * line that depends on the state of the settings file. Nothing is kept between calls and no file
 * is touched here, so a change in the setup status or in the sheet's own choices shows only
 * through a new build. Each step's done flag feeds both its heading and its action, which keeps
 * the tick and the done label in agreement.
 */
#include "Screens/Settings/SetupSheetViewModel.h"

#include "Setup/ConnectorInstaller.h"

namespace {

using Line = SetupSheetViewModel::Line;
using State = HookInstaller::SettingsCheck::State;

// Said before the hook is added; nothing while it is in (the file evidently works) or when
// the file is an ordinary JSON object.
std::optional<Line> noteOnSettings(const SetupSheetViewModel::Inputs& in) {
    // An unset check means the file's state is not known yet, so nothing is claimed about it.
    // Returning here also makes the dereference on the next line valid.
    if (in.hookInstalled || !in.settings) return std::nullopt;
    const HookInstaller::SettingsCheck& settings = *in.settings;
    const QString file = in.settingsFile;
    std::optional<Line> note;
    // The colour tells how much stands in the way: red where the hook can't be added, amber where
    // it can but Claude Code may not be there to read it, none for plain information. There is no
    // default case, so a state added later gets no note until it has a case here.
    switch (settings.state) {
    case State::noClaudeFolder:
        // Both values go into one arg() call, which fills the places in a single pass; with
        // chained calls, a folder name containing %2 would itself be filled in.
        note = Line{QStringLiteral("There’s no %1 folder yet, so Claude Code may not be installed for this user. "
                                   "Adding the hook creates %2; Claude Code reads it once it’s installed.")
                        .arg(in.claudeFolder, file),
                    Theme::Paint(Theme::Token::amber)};
        break;
    case State::missing:
        note = Line{QStringLiteral("%1 doesn’t exist yet: adding the hook creates it.").arg(file), std::nullopt};
        break;
    case State::unreadable:
        note = Line{QStringLiteral("%1 can’t be read (check that it’s a plain file you can read), so the hook can’t "
                                   "be added. It’s never overwritten.")
                        .arg(file),
                    Theme::Paint(Theme::Token::red)};
        break;
    case State::invalid:
        note = Line{QStringLiteral("%1 isn’t valid JSON, so the hook can’t be added until it’s mended. It’s never "
                                   "overwritten.")
                        .arg(file),
                    Theme::Paint(Theme::Token::red)};
        break;
    // An ordinary file needs no note of its own, but the link sentence below can still make one.
    case State::readable: break;
    }
    // The link sentence says the hook will be written to the target, which would contradict the
    // two states whose note says it can't be added, so those are left out.
    if (settings.linkTarget && settings.state != State::unreadable && settings.state != State::invalid) {
        const QString link = QStringLiteral("%1 is a link to %2: the hook is written there and the link stays.")
                                 .arg(file, QString::fromStdString(*settings.linkTarget));
        // The link sentence goes in front and the note keeps its colour: a missing Claude folder
        // with a link gives one amber line with both sentences. A readable file behind a link gets
        // the link sentence alone, in the secondary colour.
        if (note) note->text = link + QLatin1Char(' ') + note->text;
        else note = Line{link, std::nullopt};
    }
    return note;
}

} // namespace

QString SetupSheetTexts::hookAdded() { return QStringLiteral("Hook added. New sessions are linked straight away."); }

SetupSheetViewModel SetupSheetViewModel::build(const Inputs& in, Instant) {
    SetupSheetViewModel vm;
    vm.windowTitle = QStringLiteral("Set up monitoring");
    vm.title = QStringLiteral("Set up monitoring");
    vm.subtitle = QStringLiteral("Two optional steps. Nothing changes until you choose to add each one.");

    vm.hookStep = {1, QStringLiteral("Link everything Claude starts to its session"), in.hookInstalled};
    vm.hookText = QStringLiteral(
        "VMs, containers and background processes are started through other apps, so they don’t appear under the "
        "Claude session that asked for them. A hook fixes that: each time Claude runs a tool, it writes one line to "
        "a log on this computer with the session, the tool, the command and the time.");
    vm.withHook = {
        QStringLiteral("With the hook"),
        Theme::Token::accent,
        true,
        {QStringLiteral("Every VM, container and process linked to the session that started it, for certain"),
         QStringLiteral("Each session’s tool calls as they start, not only once they finish"),
         QStringLiteral("Anything left running is flagged as soon as its session closes")}};
    vm.withoutHook = {QStringLiteral("Without it"),
                      Theme::Token::secondary,
                      false,
                      {QStringLiteral("Sessions, CPU and memory still shown"),
                       QStringLiteral("VMs and containers linked only by matching chat histories"),
                       QStringLiteral("Timelines a few seconds behind")}};
    vm.changeTitle = QStringLiteral("What changes on your computer");
    vm.changeExpanded = in.showChange;
    // The installer keeps the file's own key order (removing the hook gives back the same bytes),
    // so the sheet does not promise alphabetical keys.
    vm.changeIntro =
        QStringLiteral("Adds this to %1, keeping everything already there in its order:").arg(in.settingsFile);
    vm.preview = in.preview;
    vm.changeNote = QStringLiteral(
        "The hook only records. It never blocks or changes what Claude does, adds nothing to Claude’s context, and "
        "sends nothing off this computer. Sessions already open pick it up when they next start. Claude Code runs "
        "hooks only in folders you’ve trusted.");
    vm.settingsNote = noteOnSettings(in);
    // Once the hook is in there is nothing left to back up for, so the box is left unset, just as
    // the settings note is. The choice itself is still passed on in backupChecked.
    if (!in.hookInstalled) vm.backupCheckbox = QStringLiteral("Save a copy of settings.json before changing it");
    vm.backupChecked = in.backup;
    if (in.hookError) vm.hookError = Line{*in.hookError, Theme::Paint(Theme::Token::red)};
    // The values follow the order of Action's fields: done, done label, button, enabled, busy.
    // While the hook is being added the button is both disabled and busy, so it can't start a
    // second attempt; without a copy of the hook program it is disabled but not busy.
    vm.hookAction = {in.hookInstalled, QStringLiteral("Added"), QStringLiteral("Add the hook"),
                     in.carriesHook && !in.addingHook, in.addingHook};

    vm.pluginStep = {2, QStringLiteral("Show your plan limits and daily budget"), in.connectorInstalled};
    vm.pluginText = QStringLiteral(
        "Your plan’s limits can only be read from inside a Claude session. The companion plugin reads them there "
        "(with per-model limits and your sidebar’s groups) and writes them to a file this app reads. It adds nothing "
        "to your conversations and uses no tokens.");
    vm.pluginNote = QStringLiteral(
                        "It’s installed with Claude Code’s own plugin commands, from a folder in %1. In terminal "
                        "sessions it reads your 5-hour and weekly limits; per-model limits come only through the "
                        "Claude desktop app, which has no Linux version.")
                        .arg(in.supportFolder);
    // The last result stays whatever the installed flag says, so a failed attempt can still be
    // read beside a plug-in that is already there.
    if (in.pluginResult) {
        const auto& result = *in.pluginResult;
        // Success takes no colour and so shows in the secondary one. The explicit optional around
        // the red paint gives both branches of the conditional a common type.
        vm.pluginResult = Line{QString::fromStdString(result.message),
                               result.ok ? std::nullopt : std::optional(Theme::Paint(Theme::Token::red))};
        // The hint is chosen by comparing the message text with the installer's own constant. If a
        // failure were reported with that text reworded or extended, the hint would no longer
        // appear.
        if (!result.ok && result.message == ConnectorInstaller::noCliMessage)
            vm.pluginHint = QStringLiteral(
                "Tarrow looks for claude on your login shell’s PATH, then in ~/.local/bin and ~/.claude/local. Install "
                "Claude Code, or check that claude runs in a terminal, then try again.");
    }
    vm.pluginAction = {in.connectorInstalled, QStringLiteral("Installed"), QStringLiteral("Install the plugin"),
                       in.carriesPlugin && !in.installingPlugin, in.installingPlugin};

    vm.footer = QStringLiteral("You can change either at any time in Settings › Monitoring.");
    // Only the hook decides this label: with the plug-in installed but no hook, the button still
    // reads "Not now".
    vm.leave = in.hookInstalled ? QStringLiteral("Done") : QStringLiteral("Not now");
    return vm;
}

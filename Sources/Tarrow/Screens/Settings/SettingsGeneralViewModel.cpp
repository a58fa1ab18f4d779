/*
 * Turns the stored settings and what was found on this computer into the texts, choices and
 * enabled states of one tab. Everything happens in a single pass over Inputs: two flags about the
 * side panel are worked out first, then the whole model is returned as one aggregate. Nothing is
 * kept between calls, so a change shows only after build has run again with new inputs.
 */
#include "Screens/Settings/SettingsGeneralViewModel.h"

#include "Support/ClaudePaths.h"

// Disabled rows still carry their stored value. A Codex beta switched on while Codex is not found,
// for example, gives a toggle that is on but cannot be changed. A Codex choice never made
// (codexBeta empty) reads as off.
SettingsGeneralViewModel SettingsGeneralViewModel::build(const Inputs& in) {
    // Unavailable is expressed by a reason being present, so even an empty reason string disables
    // the panel.
    const bool panelUsable = !in.sidePanelUnavailable;
    // The rows below the panel's own toggle need both conditions. With no reason set and the panel
    // off, the toggle stays usable while edge, mode, pin and height are disabled; with a reason
    // set, all five are disabled whatever is stored.
    const bool panelRows = panelUsable && in.sidePanelEnabled;
    // The general help text, shown in both cases. Where there is a reason the panel cannot be
    // shown, that comes first, followed by a blank line and then this.
    const QString panelFooter = QStringLiteral(
        "A panel docked to the side of the screen that floats above other windows. Click its tab to slide it out; "
        "clicking anywhere else slides it back unless it\u2019s pinned. Drag the tab, the strip\u2019s logo or the "
        "panel\u2019s top to move it to either side of any screen. Ctrl+Shift+D shows or hides it.");
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new field has to go in the same place in both.
    return {
        .appearance = {QStringLiteral("Appearance"),
                       {{AppAppearance::automatic, QStringLiteral("Automatic")},
                        {AppAppearance::light, QStringLiteral("Light")},
                        {AppAppearance::dark, QStringLiteral("Dark")}},
                       in.appearance},
        .openAtLogin = {QStringLiteral("Open at login"), in.openAtLogin},
        .showInTray = {QStringLiteral("Show in the system tray"), in.showInMenuBar},
        .showInTaskbar = {QStringLiteral("Show in the taskbar"), in.showInTaskbar},
        // A Linux desktop lists every open window in its taskbar and an app without one nowhere,
        // so the setting, kept and applied as stored, changes nothing there.
        .appFooter =
            QStringLiteral("On Linux, \u201CShow in the taskbar\u201D has no visible effect: the taskbar shows "
                           "Tarrow while its window is open, and not after you close it, whichever you "
                           "choose."),
        .codex = {QStringLiteral("Codex"), in.codexBeta.value_or(false), in.codexAvailable},
        .codexDetail =
            in.codexAvailable
                ? QStringLiteral("Found in ") +
                      QString::fromStdString(Folder::shortPath(in.codexHome.toStdString(), in.home.toStdString())) +
                      QStringLiteral(" \u00B7 show its sessions, usage and storage beside Claude\u2019s")
                : QStringLiteral("Not found on this computer"),
        .betaHeader = QStringLiteral("Beta features"),
        .betaFooter = QStringLiteral("The app reads Codex\u2019s files on this computer and changes nothing unless you "
                                     "clear storage. Turned off, the Codex section and badges disappear and the app is "
                                     "exactly as before."),
        .sidePanelHeader = QStringLiteral("Side panel"),
        .sidePanelFooter =
            in.sidePanelUnavailable ? *in.sidePanelUnavailable + QStringLiteral("\n\n") + panelFooter : panelFooter,
        .sidePanel = {QStringLiteral("Show the side panel"), in.sidePanelEnabled, panelUsable},
        .sidePanelEdge = {QStringLiteral("Dock to the"),
                          {{SidePanelEdge::left, QStringLiteral("Left edge")},
                           {SidePanelEdge::right, QStringLiteral("Right edge")}},
                          in.sidePanelEdge,
                          panelRows},
        .sidePanelMode = {QStringLiteral("Show"),
                          {{SidePanelMode::hidden, QStringLiteral("Tab only")},
                           {SidePanelMode::minimal, QStringLiteral("Minimal")},
                           {SidePanelMode::expanded, QStringLiteral("Expanded")}},
                          in.sidePanelMode,
                          panelRows},
        .sidePanelPinned = {QStringLiteral("Keep it open (pinned)"), in.sidePanelPinned, panelRows},
        .heightLabel = QStringLiteral("Height on screen"),
        .height = in.sidePanelPosition,
        .heightEnabled = panelRows,
        .heightTop = QStringLiteral("Top"),
        .heightBottom = QStringLiteral("Bottom"),
        .refresh = {QStringLiteral("Sessions and processes"),
                    {{1.0, QStringLiteral("Every second")},
                     {2.0, QStringLiteral("Every 2 seconds")},
                     {5.0, QStringLiteral("Every 5 seconds")},
                     {15.0, QStringLiteral("Every 15 seconds")}},
                    in.refreshSeconds},
        .leftovers = {QStringLiteral("Tell me when something is left running"), in.notifyLeftovers},
    };
}

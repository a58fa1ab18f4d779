#pragma once
// The General tab: appearance; where the app shows itself (at login, in the tray, in the
// taskbar); the Codex beta; the side panel docked at a screen edge; the live refresh rate and
// the notice about what is left running. Every row is one setting of the app model, except
// "Open at login", which is the autostart entry as the model last found it.

#include "Screens/Settings/SettingsChoices.h"

#include "Model/ModelTypes.h"

#include <QString>

#include <optional>

struct SettingsGeneralViewModel {
    Picker<AppAppearance> appearance;
    Toggle openAtLogin;
    Toggle showInTray;
    Toggle showInTaskbar;
    QString appFooter; // why the taskbar toggle shows no effect on Linux

    Toggle codex; // its label is the title; the detail line below it
    QString codexDetail;
    QString betaHeader;
    QString betaFooter;

    QString sidePanelHeader;
    QString sidePanelFooter; // with the reason first where the panel cannot be shown
    Toggle sidePanel;
    Picker<SidePanelEdge> sidePanelEdge;
    Picker<SidePanelMode> sidePanelMode;
    Toggle sidePanelPinned;
    QString heightLabel;
    double height = 0.3;
    bool heightEnabled = false;
    QString heightTop;
    QString heightBottom;

    Picker<double> refresh;
    Toggle leftovers;

    struct Inputs {
        AppAppearance appearance = AppAppearance::automatic;
        bool openAtLogin = false;
        bool showInMenuBar = true;
        bool showInTaskbar = true;
        std::optional<bool> codexBeta;
        bool codexAvailable = false;
        QString codexHome; // Codex's folder
        QString home;      // written as "~" in Codex's folder
        bool sidePanelEnabled = false;
        SidePanelEdge sidePanelEdge = SidePanelEdge::right;
        SidePanelMode sidePanelMode = SidePanelMode::minimal;
        bool sidePanelPinned = false;
        double sidePanelPosition = 0.3;
        // Why this desktop cannot show the side panel; none where it can.
        std::optional<QString> sidePanelUnavailable;
        double refreshSeconds = 2.0;
        bool notifyLeftovers = true;
    };

    static SettingsGeneralViewModel build(const Inputs& in);
};

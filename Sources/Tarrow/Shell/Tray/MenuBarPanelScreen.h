#pragma once
// The tray panel on the app model: it follows the model's values it shows (and the updater's
// state, when the app has one) while it is on view, and hands its commands to the model. The
// tray's popup and the side panel's expanded mode each make one.

#include "Shell/Tray/MenuBarPanelViewModel.h"

class AppModel;
class MenuBarPanelView;
class QWidget;
class Updater;

// The panel's inputs as the model (and the updater, when the app has one) hold them now.
MenuBarPanelViewModel::Inputs menuBarPanelInputs(const AppModel& model, bool inDock, const Updater* updater = nullptr);
// Draws `view` from the model (and the updater) as they are now, whether it is on view or not.
void drawMenuBarPanel(MenuBarPanelView& view, const AppModel& model, bool inDock, const Updater* updater);
// `updater`: for the update command; none leaves it out. `inDock`: inside the side panel.
MenuBarPanelView* menuBarPanelScreen(AppModel& model, Updater* updater, bool inDock, QWidget* parent = nullptr);

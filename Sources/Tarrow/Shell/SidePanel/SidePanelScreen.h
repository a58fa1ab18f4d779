#pragma once
// The side panel on the app model: the window shows the content of the model's mode at its
// edge, and each content follows the model's values it shows and acts only by changing the
// model's side-panel settings (or, in the expanded mode, through its menu-bar panel).

#include "Model/ModelTypes.h"

class AppModel;
class QWidget;
class SidePanelExpanded;
class SidePanelMinimal;
class SidePanelTab;
class SidePanelView;
class Updater;

// `updater`: for the expanded mode's update command; none leaves the command out.
SidePanelView* sidePanelScreen(AppModel& model, Updater* updater);
SidePanelTab* sidePanelTab(AppModel& model, SidePanelEdge edge, QWidget* parent = nullptr);
SidePanelMinimal* sidePanelMinimal(AppModel& model, SidePanelEdge edge, QWidget* parent = nullptr);
SidePanelExpanded* sidePanelExpanded(AppModel& model, Updater* updater, SidePanelEdge edge, QWidget* parent = nullptr);

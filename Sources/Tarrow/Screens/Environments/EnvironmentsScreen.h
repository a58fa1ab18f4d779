#pragma once
// The "VMs & containers" section on the app model: the page follows the model's snapshot,
// scans, filter and setup status, and hands its actions to the model.

class AppModel;
class EnvironmentsView;
class QWidget;

EnvironmentsView* environmentsScreen(AppModel& model, QWidget* parent = nullptr);

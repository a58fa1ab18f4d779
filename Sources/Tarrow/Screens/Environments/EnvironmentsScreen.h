#pragma once
// The "VMs & containers" section on the app model: the page follows the model's snapshot,
// scans, filter and setup status, and hands its actions to the model.

class AppModel;
class EnvironmentsView;
class QWidget;
class VolumesView;

EnvironmentsView* environmentsScreen(AppModel& model, QWidget* parent = nullptr);
// The volume browser on the model's volume scans; it asks for scans while it is shown.
VolumesView* volumesBrowser(AppModel& model, QWidget* parent = nullptr);

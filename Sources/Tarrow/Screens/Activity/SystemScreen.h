#pragma once
// The System screen on the app model, following its snapshot and chart readings.

class AppModel;
class QWidget;
class SystemView;

SystemView* systemScreen(AppModel& model, QWidget* parent = nullptr);

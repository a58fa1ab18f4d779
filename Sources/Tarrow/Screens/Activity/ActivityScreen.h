#pragma once
// The Activity screen on the app model: it follows every value it reads (one render per
// burst of changes) and sends its requests to the model.

class ActivityView;
class AppModel;
class QWidget;

ActivityView* activityScreen(AppModel& model, QWidget* parent = nullptr);

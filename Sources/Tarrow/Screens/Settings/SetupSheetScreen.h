#pragma once
// The setup sheet on the app model: it shows the model's setup status and the installers'
// own texts for this account's folders, and adds the hook and installs the plug-in through the
// model.

class AppModel;
class QWidget;
class SetupSheetView;

SetupSheetView* setupSheet(AppModel& model, QWidget* parent = nullptr);

#pragma once
// The Codex Sessions screen on the app model: it follows every value it reads, chooses through
// the model's Codex selection, and hands its buttons to the model ("Show Folder" opens the
// folder in the file manager).

class AppModel;
class CodexSessionsView;
class QWidget;

CodexSessionsView* codexSessionsScreen(AppModel& model, QWidget* parent = nullptr);

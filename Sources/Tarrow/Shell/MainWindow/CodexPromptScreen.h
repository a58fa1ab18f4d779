#pragma once
// The Codex question on the app model: it names the machine's Codex folder, and the answer
// sets the Codex beta, takes the question down and, on a yes, asks for the usage at once.

class AppModel;
class CodexPromptView;
class QWidget;

CodexPromptView* codexPrompt(AppModel& model, QWidget* parent = nullptr);

#pragma once
// The sheet that asks once whether the app should watch Codex as well as Claude. It reports
// the answer before it closes; Escape or closing it counts as "Not now".

#include "Shell/MainWindow/CodexPromptViewModel.h"

#include <QDialog>

class CodexPromptView : public QDialog {
    Q_OBJECT

public:
    CodexPromptView(const CodexPromptViewModel& vm, QWidget* parent = nullptr);
    void done(int result) override;

signals:
    void chose(bool turnOn);
};

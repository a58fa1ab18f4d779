#pragma once
// The sheet that asks once whether the app should watch Codex as well as Claude. It reports
// the answer before it closes; Escape or closing it counts as "Not now". Its texts are made
// once: nothing they show changes while it is up.

#include "Shell/MainWindow/CodexPromptViewModel.h"

#include <QDialog>

#include <functional>

class CodexPromptView : public QDialog {
    Q_OBJECT

public:
    // Each called only when set.
    struct Actions {
        std::function<void(bool turnOn)> choose;
    };
    CodexPromptView(const CodexPromptViewModel& vm, Actions actions, QWidget* parent = nullptr);
    void done(int result) override;

private:
    Actions actions_;
};

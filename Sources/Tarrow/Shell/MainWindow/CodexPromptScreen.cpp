#include "Shell/MainWindow/CodexPromptScreen.h"

#include "Shell/MainWindow/CodexPromptView.h"

#include "Model/AppModel.h"

CodexPromptView* codexPrompt(AppModel& model, QWidget* parent) {
    CodexPromptView::Actions actions;
    actions.choose = [&model](bool turnOn) {
        model.setCodexBeta(turnOn);
        model.setShowCodexPrompt(false);
        if (turnOn) model.refreshUsage();
    };
    // The machine's facts stay as they are while the app runs: nothing to follow.
    const CodexPromptViewModel vm = CodexPromptViewModel::build(QString::fromStdString(model.machine().codexHome),
                                                                QString::fromStdString(model.paths().home));
    return new CodexPromptView(vm, std::move(actions), parent);
}

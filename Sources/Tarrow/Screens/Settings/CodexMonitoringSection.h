#pragma once
// The Codex block of the Monitoring tab: read-only rows on what the app reads of Codex, with
// the beta tag in its header and the folder in its footer.

#include "Screens/Settings/CodexMonitoringViewModel.h"
#include "Screens/Settings/SettingsForm.h"

#include <vector>

class FittedText;
class SecondaryLabel;

class CodexMonitoringSection : public SettingsSection {
public:
    CodexMonitoringSection(const CodexMonitoringViewModel& vm, QWidget* parent);
    void apply(const CodexMonitoringViewModel& vm);

private:
    std::vector<ValueLabel*> values_;
    QWidget* versionGroup_;
    SecondaryLabel* version_;
    FittedText* recognition_;
};

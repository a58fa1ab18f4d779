#pragma once
// The clean-up sheet (see CleanupSheetViewModel): what goes, the acknowledgements the plan
// calls for, how to remove, and the confirm button, which hands the model the request together
// with the fingerprint of the plan this sheet showed, so a plan that changed since the last
// draw removes nothing. The host redraws it (`refresh`) when the scan or the cleaning state
// changes.

#include "Screens/Storage/Cleanup/CleanupSheetViewModel.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QPushButton;
class QVBoxLayout;

class CleanupSheet : public QDialog {
public:
    struct Actions {
        // The plan of the request against the scan of this moment; none without a scan.
        std::function<std::optional<ZovazozErar::RemovalPlan>(const CleanupRequest&)> plan;
        // The memory files that go with the plan's memories-only projects.
        std::function<std::vector<PlanMemory>(const ZovazozErar::RemovalPlan&)> memories;
        std::function<void(const CleanupRequest&, ZovazozErar::RemovalAction, const std::string& fingerprint)> perform;
        // Replaces the request (leaving the open files out): a fresh sheet follows.
        std::function<void(const CleanupRequest&)> replace;
        std::function<std::string()> agents;
        std::function<bool()> isCleaning;
    };

    CleanupSheet(CleanupRequest request, ZovazozErar::RemovalAction defaultAction, Actions actions,
                 QWidget* parent = nullptr);
    void refresh();

    // For tests and screenshots.
    const CleanupSheetViewModel& viewModel() const { return vm_; }
    const CleanupChoices& choices() const { return choices_; }
    QPushButton* confirmButton() const { return confirm_; }
    // Ticks a checkbox or picks a choice as the user does.
    void setChoices(const CleanupChoices& choices);

private:
    CleanupRequest request_;
    Actions actions_;
    CleanupChoices choices_;
    std::optional<ZovazozErar::RemovalPlan> plan_;
    CleanupSheetViewModel vm_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

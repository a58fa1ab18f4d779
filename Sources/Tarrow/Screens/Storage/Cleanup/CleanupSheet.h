#pragma once
// The clean-up sheet (see CleanupSheetViewModel): what goes, the acknowledgements the plan
// calls for, how to remove, and the confirm button, which hands on the fingerprint of the plan
// this sheet showed, so a plan that changed since the last draw removes nothing. The choices
// are its own state: a change tells the factory (`onStateChanged`), which reads the plan again
// and applies the new view model; so does a change of the scan or the cleaning state.

#include "Screens/Storage/Cleanup/CleanupSheetViewModel.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class QVBoxLayout;

class CleanupSheet : public QDialog {
public:
    struct Actions {
        // Removes what the plan of the shown fingerprint holds, the chosen way.
        std::function<void(ZovazozErar::RemovalAction, const std::string& fingerprint)> perform;
        // Leaves the open files of the shown plan out: a fresh sheet follows.
        std::function<void()> leaveOut;
    };

    CleanupSheet(ZovazozErar::RemovalAction defaultAction, Actions actions, QWidget* parent = nullptr);
    // Draws the sheet anew.
    void apply(const CleanupSheetViewModel& vm);

    // Presentation state, read when the view model is built.
    const CleanupChoices& choices() const { return choices_; }
    // Called when the choices changed and the sheet must be built again.
    std::function<void()> onStateChanged;
    // Ticks a checkbox or picks a choice as the user does.
    void setChoices(const CleanupChoices& choices);

    // For tests and screenshots.
    const CleanupSheetViewModel& viewModel() const { return vm_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    Actions actions_;
    CleanupChoices choices_;
    CleanupSheetViewModel vm_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

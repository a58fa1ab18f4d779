#pragma once
// The clean-up sheet (see CleanupSheetViewModel): what goes, the acknowledgements the plan
// calls for, how to remove, and the confirm button, which hands on the fingerprint of the plan
// this sheet showed, so a plan that changed since the last draw removes nothing. The choices
// are its own state: a change tells the factory (`onStateChanged`), which reads the plan again
// and applies the new view model; so does a change of the scan or the cleaning state. Each
// apply updates the sheet in place: the rows of what goes are keyed by their titles, and a
// ticked box keeps its focus and the list its scroll position.

#include "Screens/Storage/Cleanup/CleanupSheetViewModel.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class CleanupRowView;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class Spinner;

class CleanupSheet : public QDialog {
public:
    struct Actions {
        // Removes what the plan of the shown fingerprint holds, the chosen way.
        std::function<void(ZovazozErar::RemovalAction, const std::string& fingerprint)> perform;
        // Leaves the open files of the shown plan out: a fresh sheet follows.
        std::function<void()> leaveOut;
    };

    CleanupSheet(ZovazozErar::RemovalAction defaultAction, Actions actions, QWidget* parent = nullptr);
    void apply(const CleanupSheetViewModel& vm);

    // Presentation state, read when the view model is built.
    const CleanupChoices& choices() const { return choices_; }
    // Called when the choices changed and the view model must be built again.
    std::function<void()> onStateChanged;
    // Ticks a checkbox or picks a choice as the user does.
    void setChoices(const CleanupChoices& choices);

    // For tests and screenshots.
    const CleanupSheetViewModel& viewModel() const { return vm_; }
    // The confirm button on show; none while a clean-up runs.
    QPushButton* confirmButton() const;
    // The row of what goes with this title; none when the list has no such row.
    QWidget* row(const QString& title) const;
    QScrollArea* list() const { return scroll_; }
    QCheckBox* openTick() const { return openTick_; }
    QCheckBox* memoriesTick() const { return memoriesTick_; }
    QCheckBox* permanentTick() const { return understoodTick_; }

private:
    void make();
    // A tick on the page for one of the choices: ticking it changes that choice.
    QCheckBox* choiceTick(const QString& title, bool CleanupChoices::*choice);
    void applyPage();
    void applyChoices();
    void applyConfirm();

    Actions actions_;
    CleanupChoices choices_;
    CleanupSheetViewModel vm_;

    QLabel* nothing_ = nullptr; // the whole sheet without a scan
    QWidget* page_ = nullptr;
    QLabel* heading_ = nullptr;
    QLabel* subheading_ = nullptr;
    QWidget* listBox_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* rows_ = nullptr;
    std::unique_ptr<KeyedRows<CleanupRowView>> rowViews_;
    QWidget* memoriesBlock_ = nullptr;
    QLabel* memoriesHeading_ = nullptr;
    QLabel* memoriesLines_ = nullptr;
    QLabel* memoriesNote_ = nullptr;
    QCheckBox* memoriesTick_ = nullptr;
    QWidget* openBlock_ = nullptr;
    QLabel* openHeading_ = nullptr;
    QLabel* openExplanation_ = nullptr;
    QCheckBox* openTick_ = nullptr;
    QPushButton* leaveOut_ = nullptr;
    QWidget* skippedRow_ = nullptr;
    QLabel* skipped_ = nullptr;
    QRadioButton* trashChoice_ = nullptr;
    QRadioButton* permanentChoice_ = nullptr;
    QCheckBox* understoodTick_ = nullptr;
    QLabel* footnote_ = nullptr;
    QPushButton* trashConfirm_ = nullptr;
    QPushButton* permanentConfirm_ = nullptr;
    Spinner* busy_ = nullptr;
};

#pragma once
// The first-run setup sheet, "Set up monitoring": adds the hook and installs the companion
// plug-in through its actions (SetupSheetScreen hands them to the app model), on the user's
// word only. It lays out what `apply` is given; what belongs to one showing (the backup
// choice, whether the change is shown, the last results, the plug-in's busy state) its
// factory keeps.
//
// Leaving it, by its footer button, Escape or the window's close button, records that the
// user has dealt with setup (`setupDismissed`). A sheet the window takes down because the
// model no longer asks for it records nothing.

#include "Screens/Settings/SetupSheetViewModel.h"

#include <QDialog>

#include <functional>
#include <optional>

class CompareView;
class DoneLabel;
class PreviewBox;
class ProminentButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class Spinner;
class StepTitleView;
class ToneLabel;

class SetupSheetView : public QDialog {
    Q_OBJECT

public:
    // Each called only when set.
    struct Actions {
        // Adds the hook, backing up the settings file when the user chose to.
        std::function<void()> addHook;
        // Installs the plug-in. Closing the sheet does not stop it.
        std::function<void()> installPlugin;
        // The user ticked or cleared the backup, or showed or hid the change.
        std::function<void(bool on)> chooseBackup;
        std::function<void(bool shown)> showChange;
        // The user left the sheet: setup has been dealt with.
        std::function<void()> dismiss;
    };

    explicit SetupSheetView(Actions actions, QWidget* parent = nullptr);
    void apply(const SetupSheetViewModel& vm);

    // What the sheet shows now.
    const SetupSheetViewModel& shown() const { return shown_; }

    QPushButton* hookButton() const;
    QPushButton* pluginButton() const;
    QPushButton* leaveButton() const { return leave_; }
    QCheckBox* backupBox() const { return backup_; }
    QToolButton* changeToggle() const { return changeToggle_; }
    // The plug-in's and the hook's.
    QWidget* busyIndicator() const;
    QWidget* hookBusyIndicator() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Actions actions_;
    SetupSheetViewModel shown_;
    bool takenDown_ = false;

    QLabel* title_;
    QLabel* subtitle_;
    QLabel* hookText_;
    CompareView* withHook_;
    CompareView* withoutHook_;
    ToneLabel* changeNote_;
    QLabel* pluginText_;
    QLabel* footer_;
    StepTitleView* hookTitle_;
    QToolButton* changeToggle_;
    QWidget* change_;
    ToneLabel* changeIntro_;
    PreviewBox* preview_;
    ToneLabel* settingsNote_;
    QCheckBox* backup_;
    ToneLabel* hookErrorLine_;
    DoneLabel* hookDone_;
    Spinner* hookSpinner_;
    ProminentButton* hookButton_;
    StepTitleView* pluginTitle_;
    ToneLabel* pluginNote_;
    ToneLabel* pluginResultLine_;
    ToneLabel* pluginHint_;
    DoneLabel* pluginDone_;
    Spinner* spinner_;
    ProminentButton* pluginButton_;
    QPushButton* leave_;
};

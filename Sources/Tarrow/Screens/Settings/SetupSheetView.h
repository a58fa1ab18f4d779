#pragma once
// The first-run setup sheet, "Set up monitoring": adds the hook and installs the companion
// plug-in through the app model, on the user's word only. It keeps what belongs to one
// showing (the backup choice, whether the change is shown, the last results, the plug-in's
// busy state) and reads everything else from the model each time it is drawn.
//
// Leaving it, by its footer button, Escape or the window's close button, records that the
// user has dealt with setup (`setupDismissed`). A sheet the window takes down because the
// model no longer asks for it records nothing.

#include "Screens/Settings/SetupSheetViewModel.h"

#include <QDialog>

class AppModel;
class DoneLabel;
class PreviewBox;
class ProminentButton;
class QCheckBox;
class QPushButton;
class QToolButton;
class Spinner;
class StepTitleView;
class ToneLabel;

class SetupSheetView : public QDialog {
    Q_OBJECT

public:
    explicit SetupSheetView(AppModel& model, QWidget* parent = nullptr);

    // What the sheet shows now.
    const SetupSheetViewModel& shown() const { return shown_; }
    SetupSheetInputs inputs() const;

    QPushButton* hookButton() const;
    QPushButton* pluginButton() const;
    QPushButton* leaveButton() const { return leave_; }
    QCheckBox* backupBox() const { return backup_; }
    QToolButton* changeToggle() const { return changeToggle_; }
    QWidget* busyIndicator() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    void addHook();
    void installPlugin();

    AppModel& model_;
    SetupSheetViewModel shown_;
    // One showing's state.
    bool backupChosen_ = true;
    bool showChange_ = true;
    std::optional<QString> hookError_;
    std::optional<AppModel::SetupOutcome> pluginResult_;
    bool installingPlugin_ = false;
    bool takenDown_ = false;

    StepTitleView* hookTitle_;
    QToolButton* changeToggle_;
    QWidget* change_;
    ToneLabel* changeIntro_;
    PreviewBox* preview_;
    ToneLabel* settingsNote_;
    QCheckBox* backup_;
    ToneLabel* hookErrorLine_;
    DoneLabel* hookDone_;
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

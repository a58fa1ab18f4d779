#pragma once
// The first-run setup sheet, "Set up monitoring": adds the hook and installs the companion
// plug-in through its actions (SetupSheetScreen hands them to the app model), on the user's
// word only. It keeps what belongs to one showing (the backup choice, whether the change is
// shown, the last results, the plug-in's busy state) and reads the setup status afresh each
// time it is drawn.
//
// Leaving it, by its footer button, Escape or the window's close button, records that the
// user has dealt with setup (`setupDismissed`). A sheet the window takes down because the
// model no longer asks for it records nothing.

#include "Screens/Settings/SetupSheetViewModel.h"

#include <QDialog>

#include <functional>
#include <optional>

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
    struct Actions {
        // The setup status and what stands in the way on this computer (the sheet's own
        // state is not read from it), read each time the sheet is drawn: the settings file
        // may change while it is up.
        std::function<SetupSheetInputs()> status;
        // Adds the hook, backing up the settings file when asked; the installer's sentence
        // when it refused.
        std::function<std::optional<QString>(bool backup)> addHook;
        // Installs the plug-in; `done` gets the outcome. Closing the sheet does not stop it.
        std::function<void(std::function<void(AppModel::SetupOutcome)> done)> installPlugin;
        // The user left the sheet: setup has been dealt with.
        std::function<void()> dismiss;
    };

    explicit SetupSheetView(Actions actions, QWidget* parent = nullptr);
    // Draws the sheet again, after the setup status changed.
    void render();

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
    void addHook();
    void installPlugin();

    Actions actions_;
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

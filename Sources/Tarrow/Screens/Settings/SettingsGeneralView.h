/*
 * Declares the form behind one settings tab. The constructor takes a view model and a set of
 * callbacks; a later view model goes through apply, so the form object outlives each change of the
 * settings. User input travels the other way, through Actions, one callback per setting, and the
 * form itself has no reference to the app model.
 */
#pragma once
// The General tab's form: lays out SettingsGeneralViewModel and reports each change the user
// makes as one action.

#include "Screens/Settings/SettingsForm.h"
#include "Screens/Settings/SettingsGeneralViewModel.h"

#include <functional>

class QLabel;
class QSlider;

class SettingsGeneralView : public SettingsForm {
public:
    struct Actions {
        std::function<void(AppAppearance)> appearance;
        std::function<void(bool)> openAtLogin;
        std::function<void(bool)> showInMenuBar;
        std::function<void(bool)> showInTaskbar;
        std::function<void(bool)> codexBeta;
        std::function<void(bool)> sidePanelEnabled;
        std::function<void(SidePanelEdge)> sidePanelEdge;
        std::function<void(SidePanelMode)> sidePanelMode;
        std::function<void(bool)> sidePanelPinned;
        std::function<void(double)> sidePanelPosition; // while the slider is dragged too
        std::function<void(double)> refreshSeconds;
        std::function<void(bool)> notifyLeftovers;
    };

    // QSlider counts in whole numbers while the position travels as a double, so a number of steps
    // is needed to convert between them.
    static constexpr int sliderSteps = 1000;

    SettingsGeneralView(const SettingsGeneralViewModel& vm, Actions actions, QWidget* parent = nullptr);
    void apply(const SettingsGeneralViewModel& vm);

    QSlider* heightSlider() const { return height_; }

private:
    // None of these pointers has an initialiser, so the constructor must set each one before
    // anything reads it.
    SegmentedChoice<AppAppearance>* appearance_;
    ToggleRow* openAtLogin_;
    ToggleRow* showInTray_;
    ToggleRow* showInTaskbar_;
    QWidget* codexRow_;
    QCheckBox* codex_;
    QLabel* codexDetail_;
    SettingsSection* sidePanelSection_;
    ToggleRow* sidePanel_;
    PickerBox<SidePanelEdge>* sidePanelEdge_;
    PickerBox<SidePanelMode>* sidePanelMode_;
    ToggleRow* sidePanelPinned_;
    QWidget* heightRow_;
    QSlider* height_;
    PickerBox<double>* refresh_;
    ToggleRow* leftovers_;
};

#pragma once
// The General tab's form: lays out SettingsGeneralViewModel and reports each change the user
// makes as one action.

#include "Screens/Settings/SettingsForm.h"
#include "Screens/Settings/SettingsGeneralViewModel.h"

#include <functional>

class QLabel;
class QSlider;

struct SettingsGeneralActions {
    std::function<void(AppAppearance)> appearance;
    std::function<void(bool)> openAtLogin;
    std::function<void(bool)> showInMenuBar;
    std::function<void(bool)> showInDock;
    std::function<void(bool)> codexBeta;
    std::function<void(bool)> dockEnabled;
    std::function<void(DockEdge)> dockEdge;
    std::function<void(DockMode)> dockMode;
    std::function<void(bool)> dockPinned;
    std::function<void(double)> dockPosition; // while the slider is dragged too
    std::function<void(double)> refreshSeconds;
    std::function<void(bool)> notifyLeftovers;
};

class SettingsGeneralView : public SettingsForm {
public:
    static constexpr int sliderSteps = 1000;

    SettingsGeneralView(const SettingsGeneralViewModel& vm, SettingsGeneralActions actions, QWidget* parent = nullptr);
    void apply(const SettingsGeneralViewModel& vm);

    QSlider* heightSlider() const { return height_; }

private:
    SegmentedChoice<AppAppearance>* appearance_;
    ToggleRow* openAtLogin_;
    ToggleRow* showInTray_;
    ToggleRow* showInTaskbar_;
    QWidget* codexRow_;
    QCheckBox* codex_;
    QLabel* codexDetail_;
    SettingsSection* sidePanelSection_;
    ToggleRow* sidePanel_;
    PickerBox<DockEdge>* dockEdge_;
    PickerBox<DockMode>* dockMode_;
    ToggleRow* dockPinned_;
    QWidget* heightRow_;
    QSlider* height_;
    PickerBox<double>* refresh_;
    ToggleRow* leftovers_;
};

/*
 * Holds pointers to the form's controls, whose types match their actions: a PickerBox of T reports
 * a T, a ToggleRow a bool. Only the constructor needs the Actions, as it hands each one to its
 * control, so the class stores none of them. Values come back in through apply().
 */
#pragma once
// The Usage tab's form: lays out SettingsUsageViewModel and reports each change the user
// makes as one action.

#include "Screens/Settings/SettingsForm.h"
#include "Screens/Settings/SettingsUsageViewModel.h"

#include <functional>

class QLabel;

class SettingsUsageView : public SettingsForm {
public:
    struct Actions {
        std::function<void(int64_t)> workDays;
        std::function<void(double)> amber;
        std::function<void(double)> red;
        std::function<void(bool)> notifyLimits;
        std::function<void()> rearm;
        std::function<void(double)> usageRefreshSeconds;
        std::function<void(int64_t)> recentHours;
        std::function<void(bool)> planLimits;
    };

    SettingsUsageView(const SettingsUsageViewModel& vm, Actions actions, QWidget* parent = nullptr);
    void apply(const SettingsUsageViewModel& vm);

    QPushButton* rearmButton() const { return rearm_; }

private:
    PickerBox<int64_t>* workDays_;
    // Its text names the number of working days, so it is set along with that picker.
    QLabel* budgetNote_;
    PickerBox<double>* amber_;
    PickerBox<double>* red_;
    ToggleRow* notify_;
    QPushButton* rearm_;
    PickerBox<double>* refresh_;
    PickerBox<int64_t>* recent_;
    ToggleRow* planLimits_;
    SettingsSection* planSection_;
};

#pragma once
// The Usage tab: the working days of the budget week, the amber and red levels of the plan
// limits with their notifications, how often usage is refreshed, how long a closed session
// counts as recent, and the user's consent for the companion plug-in to read plan limits
// through Claude Code's status line.

#include "Screens/Settings/SettingsChoices.h"

#include "Usage/Plan.h"

#include <QString>

#include <cstdint>

struct SettingsUsageViewModel {
    Picker<int64_t> workDays;
    QString budgetNote; // follows the working days
    Picker<double> amber;
    Picker<double> red;
    Toggle notify;
    QString rearm;
    QString alertsFooter;
    Picker<double> refresh;
    Picker<int64_t> recent;
    Toggle planLimits;
    QString planLimitsFooter;

    struct Inputs {
        UsageSettings usage;
        bool notifyLimits = true;
        double usageRefreshSeconds = 60.0;
        bool planLimits = false;
        bool connectorInstalled = false;
    };

    static SettingsUsageViewModel build(const Inputs& in);

    // The usage settings with one field replaced, the others as they were: a picker writes
    // the whole record back.
    template <typename T>
    static UsageSettings with(UsageSettings settings, T UsageSettings::*field, T value) {
        settings.*field = value;
        return settings;
    }
};

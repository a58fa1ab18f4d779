#pragma once
// The Monitoring tab's form: lays out SettingsMonitoringViewModel and reports each button the
// user presses as one action. The rows that come and go are hidden rather than rebuilt, so a
// redraw with every activity refresh keeps the scroll position and the focus.

#include "Screens/Settings/SettingsForm.h"
#include "Screens/Settings/SettingsMonitoringViewModel.h"

#include <functional>

class CodexMonitoringSection;
class PluginSessionRowsView;
class QPushButton;
class SecondaryLabel;
class Spinner;
class VersionRowsView;

class SettingsMonitoringView : public SettingsForm {
public:
    struct Actions {
        std::function<void()> reinstallHook;
        std::function<void()> removeHook;
        std::function<void()> addHook; // through the setup sheet
        std::function<void()> reinstallPlugin;
        std::function<void()> removePlugin;
        std::function<void()> installPlugin; // through the setup sheet
        std::function<void()> uninstall;     // asks first
    };

    SettingsMonitoringView(const SettingsMonitoringViewModel& vm, Actions actions, QWidget* parent = nullptr);
    void apply(const SettingsMonitoringViewModel& vm);
    const SettingsMonitoringViewModel& shown() const { return vm_; }

    // A status, its busy indicator and its buttons.
    struct Control {
        QWidget* widget = nullptr;
        Spinner* busy = nullptr;
        SecondaryLabel* status = nullptr;
        QPushButton* primary = nullptr;
        QPushButton* remove = nullptr;
    };
    const Control& hookControl() const { return hook_; }
    const Control& pluginControl() const { return plugin_; }
    QPushButton* uninstallButton() const { return uninstall_; }
    VersionRowsView* hookVersion() const { return hookVersion_; }
    VersionRowsView* pluginVersion() const { return pluginVersion_; }
    PluginSessionRowsView* pluginSessions() const { return pluginSessions_; }
    CodexMonitoringSection* codexSection() const { return codex_; }

private:
    SettingsMonitoringViewModel vm_;
    Control hook_;
    QWidget* hookVersionRow_;
    VersionRowsView* hookVersion_;
    QWidget* hookResultRow_;
    SecondaryLabel* hookResult_;
    QWidget* lastRecordedRow_;
    ValueLabel* lastRecorded_;
    Control plugin_;
    QWidget* pluginVersionRow_;
    VersionRowsView* pluginVersion_;
    QWidget* pluginSessionsRow_;
    PluginSessionRowsView* pluginSessions_;
    QWidget* pluginResultRow_;
    SecondaryLabel* pluginResult_;
    ValueLabel* planLimits_;
    ValueLabel* appAccess_;
    CodexMonitoringSection* codex_;
    QPushButton* uninstall_;
    QWidget* reportRow_;
    QWidget* report_;
};

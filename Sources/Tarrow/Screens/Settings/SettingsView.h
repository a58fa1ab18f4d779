#pragma once
// The settings sheet: a fixed-size window-modal dialog over the main window with the tab
// strip, a separator and the selected tab's body. The selected tab is the app model's
// `settingsTab`; the body of a tab is made by `Actions::makeBody` when the tab is chosen
// (SettingsScreen puts each on the models). Done, Return and Escape close the sheet; the
// presenter then clears `showSettings`. The sheet keeps only the body it shows: the Monitoring
// tab's state is SettingsMonitoringController's, whether the app opens at login the model's.

#include "Screens/Settings/SettingsViewModel.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QVBoxLayout;
class SettingsTabBar;

// A tab's body and how it takes the models' values again.
struct SettingsBody {
    QWidget* widget = nullptr;
    std::function<void()> refresh;
};

class SettingsView : public QDialog {
public:
    struct Actions {
        std::function<void(const std::string& tab)> chooseTab;
        // The body of a tab, made each time the tab is chosen, in (and for) this sheet.
        std::function<SettingsBody(SettingsViewModel::Body body, SettingsView& sheet)> makeBody;
    };

    explicit SettingsView(Actions actions, QWidget* parent = nullptr);
    // The tab strip; a new body when the tab changed, else the body takes the values again.
    void apply(const SettingsViewModel& vm);
    // The body shown takes the models' values again.
    void refreshBody();

    SettingsTabBar* tabBar() const { return tabBar_; }
    // The body shown now.
    QWidget* body() const { return body_.widget; }

private:
    Actions actions_;
    SettingsTabBar* tabBar_;
    QVBoxLayout* bodyHolder_;
    SettingsBody body_;
    std::optional<SettingsViewModel::Body> shown_;
};

#pragma once
// The tray panel: one 340 pt column (or the side panel's width) with the session counts,
// the figures, today's budgets, the sessions at work or waiting, what the sessions started
// and the commands. It reads the app model when it is shown and after each change while it
// is up, and acts through the model; what needs the shell (the main window, the settings,
// a stop's confirmation) it asks for by signal.

#include "Shell/MenuBarPanelViewModel.h"

#include <QPointer>
#include <QWidget>

class AppModel;
class QVBoxLayout;

class MenuBarPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;

    MenuBarPanel(AppModel& model, bool inDock, QWidget* parent = nullptr);

    // The panel's inputs as the model holds them now.
    static MenuBarPanelViewModel::Inputs inputs(const AppModel& model, bool inDock);
    // Builds the panel anew for a view model.
    void apply(const MenuBarPanelViewModel& vm);
    const MenuBarPanelViewModel& shown() const { return vm_; }
    // Runs a command as its row's click does.
    void run(PanelCommand::Id id);
    // As a click on the session row.
    void openSession(const std::string& id);

signals:
    void openMainWindow();
    void openSettings();
    // The leftovers the panel showed; the receiver checks them against the current reading.
    void stopLeftovers(const QStringList& ids);
    // A command or a session row ran: a popup host closes.
    void acted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRender();
    QWidget* header();
    QWidget* nowList();
    QWidget* ownedList();
    QWidget* commandList();

    AppModel& model_;
    bool inDock_;
    MenuBarPanelViewModel vm_;
    QVBoxLayout* column_;
    QPointer<QWidget> content_;
    bool renderPending_ = false;
};

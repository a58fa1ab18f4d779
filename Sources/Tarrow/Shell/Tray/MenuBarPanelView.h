#pragma once
// The tray panel: one 340 pt column (or the side panel's width) with the session counts,
// the figures, today's budgets, the sessions at work or waiting, what the sessions started
// and the commands (see MenuBarPanelScreen for the factory that keeps it on the app model).
// Its commands act through `Actions`; what needs the shell (the main window, the settings, a
// stop's confirmation) it asks for by signal. `apply` updates its rows in place, keyed by
// session, resource and command, so a row under the pointer stays the same widget.

#include "Shell/Tray/MenuBarPanelViewModel.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class BudgetLine;
class MenuRow;
class MenuStat;
class QFrame;
class QVBoxLayout;
class SecondaryLabel;

class MenuBarPanelView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 340;

    struct Actions {
        std::function<void(const std::string& id)> showSession;
        std::function<void()> showEnvironments;
        std::function<void()> togglePause;
        std::function<void()> toggleSidePanel;
    };

    MenuBarPanelView(Actions actions, bool inDock, QWidget* parent = nullptr);
    ~MenuBarPanelView() override;

    // Shows a view model, updating the rows in place.
    void apply(const MenuBarPanelViewModel& vm);
    const MenuBarPanelViewModel& shown() const { return vm_; }
    // Runs a command as its row's click does.
    void run(PanelCommand::Id id);
    // As a click on the session row.
    void openSession(const std::string& id);

    // The row of a session in the "Now" list, of a started resource, of a command; none when
    // the panel does not show it.
    QWidget* sessionRow(const std::string& id) const;
    QWidget* resourceRow(const std::string& id) const;
    MenuRow* commandRow(PanelCommand::Id id) const;

signals:
    void openMainWindow();
    void openSettings();
    // The update command: the receiver shows the update sheet.
    void showUpdate();
    // The leftovers the panel showed; the receiver checks them against the current reading.
    void stopLeftovers(const QStringList& ids);
    // A command or a session row ran: a popup host closes.
    void acted();

private:
    class SessionRow;
    class ResourceRow;

    QWidget* header();

    Actions actions_;
    bool inDock_;
    MenuBarPanelViewModel vm_;

    SecondaryLabel* counts_;
    std::unique_ptr<KeyedRows<MenuStat>> figures_;
    std::unique_ptr<KeyedRows<BudgetLine>> budgets_;
    QWidget* nowList_;
    std::unique_ptr<KeyedRows<SessionRow>> now_;
    QFrame* ownedDivider_;
    QWidget* ownedList_;
    SecondaryLabel* ownedTitle_;
    std::unique_ptr<KeyedRows<ResourceRow>> owned_;
    std::unique_ptr<KeyedRows<MenuRow>> commands_;
};

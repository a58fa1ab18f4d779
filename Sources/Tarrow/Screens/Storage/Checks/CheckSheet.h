#pragma once
// The sheet that walks the user through items one at a time: each item's check runs in the
// background while its page shows, the user keeps or removes it (each answer goes into the
// storage selection at once), and the summary hands what is to go to the clean-up sheet a
// moment after this sheet has closed.

#include "Screens/Storage/Checks/CheckSheetViewModel.h"
#include "Storage/ItemChecks.h"

#include "Kit/OneShotTimer.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QPushButton;
class QVBoxLayout;

class CheckSheet : public QDialog {
public:
    struct Actions {
        CheckRunner check;
        // An answer: the item goes into the selection (remove) or out of it (keep).
        std::function<void(const std::string& id, bool remove)> select;
        std::function<void(const std::vector<std::string>& paths)> showFiles;
        // The hand-off, once the sheet has closed and the wait has passed.
        std::function<void(const std::set<std::string>& items)> cleanUp;
    };

    // How long the clean-up sheet waits for this one to go.
    static constexpr std::chrono::milliseconds handOffWait{350};

    // `handOffOwner` outlives the sheet and keeps the pending hand-off.
    CheckSheet(Actions actions, QObject* handOffOwner, OneShotTimers timers = eventLoopTimer,
               QWidget* parent = nullptr);
    // The walk's items as the last scan has them; a new scan changes them.
    void setItems(std::vector<ZovazozErar::Item> items);

    // For tests and screenshots.
    const CheckSheetViewModel& viewModel() const { return vm_; }
    QPushButton* button(const QString& text) const;

private:
    void render();
    void startCheck();
    void decide(bool remove);
    void back();
    void handOff();
    std::optional<std::string> shownId() const;

    Actions actions_;
    QObject* handOffOwner_;
    OneShotTimers timers_;
    std::vector<ZovazozErar::Item> items_;
    CheckWalk walk_;
    std::optional<ZovazozErar::CheckReport> report_;
    std::optional<std::string> checking_; // the item whose check the page waits for
    CheckSheetViewModel vm_;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
};

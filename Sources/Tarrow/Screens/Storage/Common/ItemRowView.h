#pragma once
// One storage item as a line of a list (see ItemRowViewModel), updated in place: its
// checkbox, button and context menu report what the user does; the screen that holds it
// hands that to the storage model.

#include "Screens/Storage/Common/ItemRowViewModel.h"

#include "ZovazozErar/Checker.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class AssistantBadge;
class ItemPill;
class FittedText;
class LevelGauge;
class LevelPill;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

class ItemRowView : public QWidget {
public:
    // What the row reports; the holder fills these in.
    struct Actions {
        std::function<void(const std::string& id, bool on)> tick;
        std::function<void(const std::string& id)> check;
        std::function<void(const std::vector<std::string>& paths)> showFiles;
        std::function<void(const std::string& path)> reveal;
        // The check the level pill's popover shows; the report comes back to `receiver`.
        std::function<void(QObject* receiver, const std::string& id,
                           std::function<void(ZovazozErar::CheckReport)> done)>
            checkItem;
    };

    explicit ItemRowView(Actions actions, QWidget* parent = nullptr);
    void apply(const ItemRowViewModel& vm);
    const ItemRowViewModel& viewModel() const { return vm_; }

    // For tests: the row's parts and its context menu as it would open now.
    QCheckBox* checkBox() const { return check_; }
    FittedText* title() const { return title_; }
    QPushButton* nextButton() const { return next_; }
    QMenu* contextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lock in the colour of the appearance the row is drawn in.
    void paintLock();

    Actions actions_;
    ItemRowViewModel vm_;
    QCheckBox* check_;
    QLabel* lock_;
    FittedText* title_;
    AssistantBadge* badge_;
    FittedText* why_;
    QPushButton* next_;
    LevelGauge* gauge_;
    QLabel* size_;
    LevelPill* pill_;
    ItemPill* itemPill_;
    QMenu* menu_ = nullptr;
};

#pragma once
// One project of the Projects screen (see ProjectRowViewModel), updated in place: a header
// that opens and closes the row, and when open the project's item rows and its actions. While
// its open sessions are set aside, the session pill shows the countdown it is given.

#include "Screens/Storage/Common/ItemRowView.h"
#include "Screens/Storage/Projects/ProjectRowViewModel.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class FittedText;
class LevelGauge;
class Pill;
class QCheckBox;
class QLabel;
class QPushButton;

class ProjectRowView : public QWidget {
public:
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> markNotInUse;
        std::function<void()> checkAgain;
        std::function<void()> showAll;
        std::function<void(bool on)> neverTouch;
        ItemRowView::Actions items;
    };

    explicit ProjectRowView(Actions actions, QWidget* parent = nullptr);
    ~ProjectRowView() override;
    void apply(const ProjectRowViewModel& vm, const std::vector<ItemRowViewModel>& items, int64_t largest, bool isOpen);

    // For tests.
    QString sessionText() const;
    bool isOpen() const { return open_; }
    QPushButton* markButton() const { return mark_; }
    void clickHeader();

private:
    class Header;

    Actions actions_;
    ProjectRowViewModel vm_;
    bool open_ = false;
    Header* header_;
    QLabel* chevron_;
    FittedText* name_;
    Pill* gone_;
    Pill* session_;
    FittedText* subtitle_;
    LevelGauge* gauge_;
    QLabel* total_;
    QLabel* removable_;
    QWidget* body_;
    std::unique_ptr<KeyedRows<ItemRowView>> items_;
    QPushButton* showAll_;
    QPushButton* mark_;
    QCheckBox* neverTouch_;
};

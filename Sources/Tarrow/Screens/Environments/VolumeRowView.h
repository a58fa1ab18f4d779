#pragma once
// The volume browser's table lines (see VolumesViewModel): the column headings and one
// volume with its checkbox, name and summary, dates, size, status pill, creator and "Delete"
// button. A row keeps no state: its checkbox and button report to the browser.

#include "Screens/Environments/VolumesViewModel.h"

#include "Kit/Widgets/GridLine.h"

#include <QWidget>

#include <functional>
#include <string>

class FittedText;
class Pill;
class QCheckBox;
class QLabel;
class QPushButton;
class WhoCellView;

// After the name: the checkbox's column comes first, then the creation date, size, last use,
// status, "Created by" and the button. When the name gets too little room, "Created by" gives
// way first, then the last use, then the status; the creation date goes last of all.
namespace VolumeColumns {
inline const ColumnFit::Grid grid{
    12, 220, {{22, 22}, {158, 124, 3, true}, {80, 80}, {158, 118, 1}, {150, 140, 2}, {200, 120, 0}, {60, 60}}};
constexpr int nameLeast = 100;
} // namespace VolumeColumns

class VolumeHeaderView : public GridLine {
public:
    explicit VolumeHeaderView(QWidget* parent = nullptr);
};

class VolumeRowView : public GridLine {
public:
    struct Actions {
        std::function<void(const QString& id, bool ticked)> tick;
        std::function<void(const ContainerVolume& volume)> remove; // asks for confirmation first
        std::function<void(const std::string& sessionId)> showSession;
    };

    explicit VolumeRowView(const Actions& actions, QWidget* parent = nullptr);
    void apply(const VolumeRowViewModel& model);
    const VolumeRowViewModel& model() const { return model_; }
    QCheckBox* checkBox() const { return check_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    const Actions& actions_;
    VolumeRowViewModel model_;
    QCheckBox* check_;
    FittedText* name_;
    FittedText* subtitle_;
    QLabel* created_;
    QLabel* size_;
    QLabel* lastUsed_;
    Pill* status_;
    WhoCellView* who_;
    QPushButton* delete_;
};

#pragma once
// The volume browser's table lines (see VolumesViewModel): the column headings and one
// volume with its checkbox, name and summary, dates, size, status pill, creator and "Delete"
// button. A row keeps no state: its checkbox and button report to the browser.

#include "Screens/Environments/VolumesViewModel.h"

#include <QWidget>

#include <functional>
#include <string>

class FittedText;
class Pill;
class QCheckBox;
class QLabel;
class QPushButton;
class WhoCellView;

namespace VolumeColumns {
constexpr int spacing = 12;
constexpr int check = 22;
constexpr int created = 158;
constexpr int size = 80;
constexpr int lastUsed = 158;
constexpr int status = 150;
constexpr int who = 200;
constexpr int remove = 60;
} // namespace VolumeColumns

class VolumeHeaderView : public QWidget {
public:
    explicit VolumeHeaderView(QWidget* parent = nullptr);
};

class VolumeRowView : public QWidget {
public:
    struct Actions {
        std::function<void(const QString& id, bool ticked)> tick;
        std::function<void(const ContainerVolume& volume)> remove; // asks for confirmation first
        std::function<void(const std::string& sessionId)> showSession;
    };

    explicit VolumeRowView(const Actions& actions, QWidget* parent = nullptr);
    void apply(const VolumeRowModel& model);
    const VolumeRowModel& model() const { return model_; }
    QCheckBox* checkBox() const { return check_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    const Actions& actions_;
    VolumeRowModel model_;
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

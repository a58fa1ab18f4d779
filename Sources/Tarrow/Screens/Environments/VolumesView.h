#pragma once
// The Docker volume browser as a widget (see VolumesViewModel). It keeps the order, the
// filter and the ticked volumes while it lives, trims the ticks on each new scan, asks for a
// scan at once and then every minute only while it is on screen, and confirms a deletion
// before it hands the confirmed volumes — with the stopped holders the confirmation named —
// to the model.

#include "Screens/Environments/VolumeRowView.h"
#include "Screens/Environments/VolumesViewModel.h"

#include "Kit/Widgets/KeyedRows.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class EmptyState;
class QPushButton;
class QTimer;
class QVBoxLayout;
class Spinner;
class VolumeTile;

class VolumesView : public QWidget {
public:
    struct Actions {
        std::function<void()> refresh;
        std::function<void(std::vector<ContainerVolume> volumes)> remove;
        std::function<void(const std::string& sessionId)> showSession;
    };
    // Shows the confirmation; true when the user chose "Delete".
    using Confirm = std::function<bool(const QString& title, const QString& message)>;

    VolumesView(Actions actions, std::chrono::milliseconds every = std::chrono::seconds(60), QWidget* parent = nullptr);
    ~VolumesView() override;

    // A scan was published (none: no scan yet): a new date trims the ticks.
    void scanArrived(const Volumes::Scan* scan);
    void apply(const VolumesViewModel& vm);
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
    const VolumesState& state() const { return state_; }
    const VolumesViewModel& viewModel() const { return vm_; }
    // Called when the presentation state changed and the browser must be built again.
    std::function<void()> onStateChanged;

    // For tests.
    bool rescanning() const;
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    VolumeRowView* row(const QString& id) const { return rows_->find(id); }
    QStringList rowNames() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void changed();
    void confirmDeletion(std::vector<ContainerVolume> volumes);

    Actions actions_;
    Confirm confirm_;
    VolumeRowView::Actions rowActions_;
    VolumesState state_;
    VolumesViewModel vm_;
    std::optional<Instant> seen_; // the date of the last scan shown
    const Volumes::Scan* scan_ = nullptr;
    QTimer* timer_;

    QLabel* note_;
    QWidget* main_;
    std::vector<VolumeTile*> tiles_;
    QComboBox* sort_;
    QCheckBox* notInUse_;
    Spinner* spinner_;
    QLabel* busy_;
    QPushButton* selectAll_;
    QPushButton* delete_;
    QLabel* scanNote_;
    EmptyState* listEmpty_;
    QVBoxLayout* list_;
    std::unique_ptr<KeyedRows<VolumeRowView>> rows_;
};

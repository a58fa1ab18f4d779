#pragma once
// The System screen's widget: the whole machine's tiles, the load of each core and the two
// lists of the busiest processes, updated in place on every refresh.

#include "Screens/Activity/SystemViewModel.h"

#include "Kit/OneShotTimer.h"

#include "Model/CoreLoads.h"
#include "Model/MachineFacts.h"

#include <QListView>
#include <QScrollArea>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

class ChartRangePicker;
class CoreGrid;
class HoverPopover;
class IdListModel;
class LiveTileRow;
class QLabel;
class QVBoxLayout;
class SectionHeader;

// What the screen reads of the application's model on a refresh.
struct SystemData {
    ActivitySnapshot snapshot;
    std::vector<SystemSample> chart; // the chosen range's whole-machine readings
    int range = 0;                   // Live, 1 h, 24 h, 7 d
    double span = 300;
    std::optional<double> claudeCPU; // the last live reading of the assistants' share
    bool codexEnabled = false;
    Instant now;
    MachineFacts machine;
    CoreLoadSource coreLoads; // the per-core popovers' readings
};

class ProcessRowDelegate : public QStyledItemDelegate {
public:
    explicit ProcessRowDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

// One list of top processes under its heading, keyed by process id. A CPU figure opens its
// per-core popover while the pointer rests on it.
class ProcessListView : public QWidget {
public:
    explicit ProcessListView(const QString& title, QWidget* parent = nullptr,
                             const OneShotTimers& timers = eventLoopTimer);
    void setList(const ProcessListViewModel& list);
    // Where the per-core popovers read the cores.
    void setCoreLoads(CoreLoadSource loads) { coreLoads_ = std::move(loads); }
    IdListModel* rows() const { return model_; }
    QListView* list() const { return view_; }
    HoverPopover* hover() const { return hover_; }

private:
    IdListModel* model_;
    QListView* view_;
    QWidget* empty_;
    HoverPopover* hover_;
    CoreLoadSource coreLoads_;
};

class SystemView : public QScrollArea {
public:
    explicit SystemView(std::function<void(int)> chooseRange, QWidget* parent = nullptr,
                        const OneShotTimers& timers = eventLoopTimer);
    void apply(SystemData data);
    const SystemViewModel& viewModel() const { return viewModel_; }
    LiveTileRow* tiles() const { return tiles_; }
    ProcessListView* busiest() const { return byCPU_; }

private:
    std::function<void(int)> chooseRange_;
    SystemViewModel viewModel_;
    SectionHeader* header_;
    ChartRangePicker* range_;
    LiveTileRow* tiles_;
    QLabel* coresNote_;
    QWidget* coresEmpty_;
    CoreGrid* cores_;
    ProcessListView* byCPU_;
    ProcessListView* byMemory_;
};

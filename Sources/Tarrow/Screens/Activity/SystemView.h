#pragma once
// The System screen's widget: the whole machine's tiles, the load of each core and the two
// lists of the busiest processes, updated in place on every refresh.

#include "Screens/Activity/SystemViewModel.h"

#include "Kit/OneShotTimer.h"

#include "Model/CoreLoads.h"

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
    // What the screen asks of the application's model.
    struct Actions {
        std::function<void(ChartRange)> chooseRange;
        CoreLoadSource coreLoads; // the per-core popovers' readings
    };

    explicit SystemView(Actions actions, QWidget* parent = nullptr, const OneShotTimers& timers = eventLoopTimer);
    void apply(const SystemViewModel& vm);
    const SystemViewModel& viewModel() const { return viewModel_; }

    // For tests.
    LiveTileRow* tiles() const { return tiles_; }
    ProcessListView* busiest() const { return byCPU_; }

private:
    Actions actions_;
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

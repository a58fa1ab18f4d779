#pragma once
// The Activity screen's widget: one scrolling page that lays out what ActivityViewModel::build
// says and updates it in place on every refresh, so the page's scroll position, the table's
// selection and the unfolded rows stay as the user left them.

#include "Screens/Activity/ActivityViewModel.h"

#include "Kit/OneShotTimer.h"

#include "Model/CoreLoads.h"
#include "Model/MachineFacts.h"

#include <QScrollArea>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ChartRangePicker;
class CountTileView;
class LegendRow;
class LiveTileRow;
class QPushButton;
class QVBoxLayout;
class SectionHeader;
class SessionTable;
class StackedBar;
class EmptyState;

// What the screen reads of the application's model on a refresh.
struct ActivityData {
    ActivitySnapshot snapshot;
    bool codexEnabled = false;
    std::function<bool(const std::string&)> isCodex;
    std::vector<MetricsSample> chart; // the chosen range's readings
    int range = 0;                    // Live, 1 h, 24 h, 7 d
    double span = 300;
    std::optional<int32_t> dockerVMPID;
    Instant now;
    MachineFacts machine;
    CoreLoadSource coreLoads; // the per-core popovers' readings
};

// What the screen asks of the application's model. Stops are requests: the model confirms
// with the user before anything is stopped.
struct ActivityActions {
    std::function<void(ActivityTarget)> go;
    std::function<void(int)> chooseRange;
    std::function<void(const std::string&)> showSession;
    std::function<void(const SessionInfo&)> openSession;
    std::function<void(const SessionInfo&)> stopSession;
    std::function<void(const std::vector<TrackedResource>&, const std::optional<QString>& title)> stop;
};

class ActivityView : public QScrollArea {
public:
    explicit ActivityView(ActivityActions actions, QWidget* parent = nullptr,
                          const OneShotTimers& timers = eventLoopTimer);
    void apply(ActivityData data);

    // Presentation state: which sessions are unfolded and whether every session is listed.
    void toggle(const std::string& sessionId);
    const std::set<std::string>& expanded() const { return expanded_; }
    void setShowAll(bool showAll);
    SessionTable* table() const { return table_; }
    LiveTileRow* live() const { return live_; }
    const ActivityViewModel& viewModel() const { return viewModel_; }

private:
    void render();
    void showBanner(const std::optional<ActivityBanner>& banner);
    void showTiles(const std::vector<std::vector<CountTile>>& rows);
    void showMemory(const std::vector<MemoryPart>& parts);
    void showMenu(const QString& sessionId, const QPoint& at);
    const SessionInfo* sessionOf(const QString& lineId) const;

    ActivityActions actions_;
    ActivityData data_;
    ActivityViewModel viewModel_;
    std::set<std::string> expanded_;
    bool showAll_ = false;

    SectionHeader* header_;
    QVBoxLayout* bannerSlot_;
    QWidget* banner_ = nullptr;
    QVBoxLayout* tileRows_;
    std::vector<CountTileView*> tiles_;
    ChartRangePicker* range_;
    LiveTileRow* live_;
    StackedBar* memoryBar_;
    LegendRow* legend_;
    EmptyState* emptyState_ = nullptr;
    QVBoxLayout* emptySlot_;
    SessionTable* table_;
    QPushButton* showAllButton_;
};

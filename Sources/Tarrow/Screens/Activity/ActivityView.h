#pragma once
// The Activity screen's widget: one scrolling page that lays out what ActivityViewModel::build
// says and updates it in place on every refresh, so the page's scroll position, the table's
// selection and the unfolded rows stay as the user left them. It keeps only presentation
// state and hands every action to the model through `Actions`.

#include "Screens/Activity/ActivityViewModel.h"

#include "Kit/OneShotTimer.h"

#include "Model/CoreLoads.h"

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

class ActivityView : public QScrollArea {
public:
    // What the screen asks of the application's model. Stops are requests: the model confirms
    // with the user before anything is stopped.
    struct Actions {
        std::function<void(ActivityTarget)> go;
        std::function<void(ChartRange)> chooseRange;
        std::function<void(const std::string& sessionId)> showSession;
        std::function<void(const std::string& sessionId)> openSession;
        std::function<void(const std::string& sessionId)> stopSession;
        std::function<void(const std::vector<TrackedResource>&, const std::optional<QString>& title)> stop;
        CoreLoadSource coreLoads; // the per-core popovers' readings
    };

    explicit ActivityView(Actions actions, QWidget* parent = nullptr, const OneShotTimers& timers = eventLoopTimer);
    void apply(const ActivityViewModel& vm);
    const ActivityViewModel& viewModel() const { return viewModel_; }

    // Presentation state, read when the view model is built: which sessions are unfolded and
    // whether every session is listed.
    const std::set<std::string>& expanded() const { return expanded_; }
    bool showAll() const { return showAll_; }
    void toggle(const std::string& sessionId);
    void setShowAll(bool showAll);
    // Called when the presentation state changed and the page must be built again.
    std::function<void()> onStateChanged;

    // For tests.
    SessionTable* table() const { return table_; }
    LiveTileRow* live() const { return live_; }

private:
    void stateChanged();
    void showBanner(const std::optional<ActivityBanner>& banner);
    void showTiles(const std::vector<std::vector<CountTile>>& rows);
    void showMemory(const std::vector<MemoryPart>& parts);
    void showMenu(const QString& sessionId, const QPoint& at);
    const TableLine* line(const QString& lineId) const;

    Actions actions_;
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

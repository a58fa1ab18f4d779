#pragma once
// The app model's refresh loops: one serial executor per loop, named for the watchdog's
// report, the timers that start the loops, the in-flight flags that keep a loop from
// overlapping itself, and the watchdog that tells of a job hung on one. Each loop's slow work
// runs here against the monitor; its result hops back to the model on the GUI thread, which
// publishes it through its setters. Used on the GUI thread.

#include "Model/SerialExecutor.h"
#include "Model/Watchdog.h"

#include "Setup/Notices.h"
#include "Support/Instant.h"
#include "Usage/ConnectorState.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class AppModel;
class QTimer;
struct ModelServices;

// What one usage refresh hands back to the GUI thread.
struct UsageRead {
    Instant now;
    bool bytesLeft = false; // the token scan has more to read
    std::optional<ConnectorState> state;
    Aggregate agg;
    std::optional<Plan> candidate;
    std::vector<PlanReading> dashboard;
    std::optional<Plan> codexPlan;
    std::optional<Aggregate> codexAgg;
    std::vector<PlanReading> codexSnapshots;
};

class RefreshLoops {
public:
    // Starts nothing: the timers with `restartTimers`, the watchdog with `startWatchdog`.
    RefreshLoops(AppModel& model, const ModelServices& services);
    ~RefreshLoops();
    RefreshLoops(const RefreshLoops&) = delete;
    RefreshLoops& operator=(const RefreshLoops&) = delete;

    // The four timers (activity, environments, usage, connector) at the model's intervals.
    void restartTimers();
    // Intervals in milliseconds, in that order; empty before the first `restartTimers`.
    std::vector<int> timerIntervals() const;
    void startWatchdog();

    // Each does nothing under "--demo", once closed, or while its loop has a pass under way;
    // `force` runs a pass while paused.
    void refreshActivity(bool force);
    void refreshEnvironments(bool force);
    // For what an action just changed: a forced pass now, or, while a pass is under way (it
    // may have read the world before the change), one more as soon as that pass ends. Asks
    // while one waits make that one pass.
    void refreshActivityAfterChange();
    void refreshEnvironmentsAfterChange();
    void refreshUsage();
    // Looks at the plug-in's state file, and reads the notices (Notices) again.
    void watchConnector();
    bool isWatchingConnector() const { return connectorWatching_; }
    // Deletes a dismissed notice's file, on the executor that reads them.
    void dismissNotice(const Notices::Notice& notice);
    // One-off loads on the loops' executors.
    void loadTimeline(const std::string& id);
    void loadCodexTimeline(const std::string& id);
    void loadKept(Instant since);

    // The Docker volumes' executor, which the session actions run their scans on.
    SerialExecutor& volumeQueue() { return volumeQueue_; }

    // The uninstall began: the timers stop and no loop starts again.
    void close();
    bool closed() const { return closed_; }
    // Blocks until every job posted to the loops so far has run. Call from another thread.
    void waitForPosted();
    // The jobs posted to the loops so far, all together.
    uint64_t postedJobs() const;

private:
    AppModel& model_;
    const ModelServices& services_;

    SerialExecutor activityQueue_{"activity refresh"};
    SerialExecutor envQueue_{"environment scan"};
    SerialExecutor usageQueue_{"usage refresh"};
    SerialExecutor timelineQueue_{"timeline load"};
    SerialExecutor volumeQueue_{"volume scan"};
    SerialExecutor connectorQueue_{"connector watch"}; // also the notices' reads and deletions
    Watchdog watchdog_;
    QTimer* watchdogTimer_ = nullptr;
    std::vector<QTimer*> timers_;

    bool activityInFlight_ = false;
    bool envInFlight_ = false;
    bool activityAfterChange_ = false; // a forced pass waits for the one under way
    bool envAfterChange_ = false;
    bool usageInFlight_ = false;
    bool connectorWatching_ = false;
    std::optional<Instant> connectorSeen_;
    bool closed_ = false;
};

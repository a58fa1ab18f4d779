// Each loop: a gate on the GUI thread, the slow work on the loop's own executor against the
// monitor, and one step back on the GUI thread that clears the loop's flag and hands the
// result to the model.

#include "Model/RefreshLoops.h"

#include "Model/AppModel.h"
#include "Model/MonitorService.h"
#include "Model/OffGuiThread.h"
#include "Model/WindowSystem.h"

#include "Activity/Readings.h"
#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Usage/PlanBudget.h"
#include "Usage/PlanReadings.h"

#include <QTimer>

#include <cmath>
#include <utility>

namespace {

constexpr double statsEvery = 20; // resource statistics of the environment scan
constexpr double fiveHours = 18'000;
constexpr size_t keptPoints = 360; // a longer chart range's series, thinned to this many

int milliseconds(double seconds, double atLeast) {
    double interval = std::isnan(seconds) ? atLeast : std::max(seconds, atLeast);
    return static_cast<int>(std::min(interval * 1000.0, 2'000'000'000.0));
}

// The start of the plan's 5-hour window: its reset less five hours; none without one.
std::optional<Instant> sessionStart(const std::optional<Plan>& plan) {
    const PlanWindow* window = plan ? plan->fiveHour() : nullptr;
    if (window == nullptr || !window->resetsAt) return std::nullopt;
    return *window->resetsAt - fiveHours;
}

} // namespace

RefreshLoops::RefreshLoops(AppModel& model, const ModelServices& services)
    : model_(model),
      services_(services),
      watchdog_({&activityQueue_, &envQueue_, &usageQueue_, &timelineQueue_, &volumeQueue_, &connectorQueue_},
                services.watchdogLimit) {}

RefreshLoops::~RefreshLoops() = default;

// ---- Timers.

void RefreshLoops::restartTimers() {
    for (QTimer* timer : timers_) delete timer;
    timers_.clear();
    auto add = [this](int interval, auto refresh) {
        auto* timer = new QTimer(&model_);
        timer->setInterval(interval);
        // A firing hands the refresh to the event loop rather than calling it from inside
        // the timer's own delivery.
        QObject::connect(timer, &QTimer::timeout, &model_, refresh, Qt::QueuedConnection);
        timer->start();
        timers_.push_back(timer);
    };
    add(milliseconds(model_.refreshSeconds(), 1.0), [this] { refreshActivity(false); });
    add(10'000, [this] { refreshEnvironments(false); });
    add(milliseconds(model_.usageRefreshSeconds(), 15.0), [this] { refreshUsage(); });
    add(3'000, [this] { watchConnector(); });
}

std::vector<int> RefreshLoops::timerIntervals() const {
    std::vector<int> intervals;
    for (const QTimer* timer : timers_) intervals.push_back(timer->interval());
    return intervals;
}

void RefreshLoops::startWatchdog() {
    watchdogTimer_ = new QTimer(&model_);
    QObject::connect(watchdogTimer_, &QTimer::timeout, &model_, [this] { watchdog_.check(); });
    watchdogTimer_->start(static_cast<int>(services_.watchdogEvery.count()));
}

void RefreshLoops::close() {
    closed_ = true;
    for (QTimer* timer : timers_) timer->stop();
}

void RefreshLoops::waitForPosted() {
    for (SerialExecutor* executor :
         {&activityQueue_, &envQueue_, &usageQueue_, &timelineQueue_, &volumeQueue_, &connectorQueue_})
        executor->waitForPosted();
}

uint64_t RefreshLoops::postedJobs() const {
    uint64_t posted = 0;
    for (const SerialExecutor* executor :
         {&activityQueue_, &envQueue_, &usageQueue_, &timelineQueue_, &volumeQueue_, &connectorQueue_})
        posted += executor->postedJobs();
    return posted;
}

// ---- Activity.

void RefreshLoops::refreshActivity(bool force) {
    if (model_.isDemo() || closed_ || (model_.isPaused() && !force) || activityInFlight_) return;
    activityInFlight_ = true;
    // The System screen lists the busiest of all processes; otherwise only those shown need reading.
    const bool everyProcessShown =
        model_.section() == AppSection::system && model_.windows != nullptr && model_.windows->mainWindowVisible();
    activityQueue_.run(
        &model_,
        [monitor = services_.monitor, now = services_.now, asked = model_.selectedSession(), everyProcessShown] {
            AppModel::ActivityPoll poll;
            monitor->setEveryProcessShown(everyProcessShown);
            poll.snapshot = monitor->activity(now());
            poll.records = monitor->records();
            poll.writers = monitor->pluginWriters();
            poll.codexOn = monitor->codexEnabled();
            if (poll.codexOn) poll.codexList = monitor->codexSessions();
            for (const auto& session : poll.codexList)
                if (auto title = monitor->codexTitle(session.id)) poll.titles.emplace(session.id, *title);
            poll.recognised = monitor->codexRecognised();
            poll.asked = asked;
            poll.environmentsWanted = monitor->environmentsWanted();
            return poll;
        },
        [this](AppModel& model, AppModel::ActivityPoll poll) {
            activityInFlight_ = false;
            if (poll.environmentsWanted) refreshEnvironments(false);
            model.publishActivity(std::move(poll));
            if (std::exchange(activityAfterChange_, false)) refreshActivity(true);
        });
}

void RefreshLoops::refreshActivityAfterChange() {
    if (activityInFlight_) activityAfterChange_ = true;
    else refreshActivity(true);
}

// ---- Environments.

void RefreshLoops::refreshEnvironments(bool force) {
    if (model_.isDemo() || closed_ || (model_.isPaused() && !force) || envInFlight_) return;
    envInFlight_ = true;
    QPointer<AppModel> self(&model_);
    // While the model lives, so do its loops.
    envQueue_.post([self, loops = this, monitor = services_.monitor, now = services_.now, force] {
        auto scan = monitor->scanEnvironments(statsEvery, now(), force);
        auto hop = [self](auto step) { OffGuiThread::handBack(self, std::move(step)); };
        hop([scan = std::move(scan)](AppModel& model) mutable { model.setEnvironments(std::move(scan)); });
        // The published scan may show before the command index has caught up; the flag
        // stays set until both are done.
        monitor->refreshCommands(now());
        hop([loops](AppModel&) {
            loops->envInFlight_ = false;
            if (std::exchange(loops->envAfterChange_, false)) loops->refreshEnvironments(true);
        });
    });
}

void RefreshLoops::refreshEnvironmentsAfterChange() {
    if (envInFlight_) envAfterChange_ = true;
    else refreshEnvironments(true);
}

// ---- Usage.

void RefreshLoops::refreshUsage() {
    if (model_.isDemo() || closed_ || usageInFlight_) return;
    usageInFlight_ = true;
    usageQueue_.run(
        &model_,
        [monitor = services_.monitor, paths = services_.paths, clock = services_.now, read = services_.readConnector,
         saved = model_.lastSidebar(), shown = model_.plan()] {
            HookLog::prune(paths, clock());
            UsageRead result;
            result.bytesLeft = monitor->refreshUsage(clock());
            const Instant now = clock();
            result.now = now;
            // A sidebar read once stands in while the desktop app's list cannot be read.
            if (auto state = read(paths.connectorFile(), now, true)) result.state = state->keepingSidebar(saved);
            result.dashboard = PlanMath::dashboardHistory(paths);
            if (result.state) result.candidate = result.state->plan(shown, now);
            if (!result.candidate) result.candidate = shown;
            result.agg =
                monitor->usageSummary(now, PlanMath::weekStart(result.candidate), sessionStart(result.candidate));
            if (monitor->codexEnabled()) {
                // Codex's files are read in the background; the summary tells whether that
                // read has reached their ends (`isScanning`), and the steps go on until it has.
                monitor->readCodex(now);
                result.codexPlan = monitor->codexPlan();
                result.codexAgg =
                    monitor->codexSummary(now, PlanMath::weekStart(result.codexPlan), sessionStart(result.codexPlan));
                result.codexSnapshots = monitor->codexSnapshots();
            }
            return result;
        },
        [this](AppModel& model, UsageRead read) {
            usageInFlight_ = false;
            model.publishUsage(std::move(read));
        });
}

// ---- Connector file.

void RefreshLoops::watchConnector() {
    if (model_.isDemo() || closed_ || connectorWatching_) return;
    connectorWatching_ = true;
    struct Seen {
        std::optional<Instant> modified;
        std::optional<ConnectorState> state;
        std::vector<Notices::Notice> notices;
    };
    connectorQueue_.run(
        &model_,
        [paths = services_.paths, seen = connectorSeen_, read = services_.readConnector, now = services_.now] {
            Seen result;
            const std::string file = paths.connectorFile();
            if (auto info = Files::info(file)) result.modified = Instant{info->modified};
            // Any change of the time counts, also to an earlier one.
            if (result.modified && result.modified != seen) result.state = read(file, now(), false);
            // The session hook leaves one when the status line couldn't be changed.
            result.notices = Notices::read(paths);
            return result;
        },
        [this](AppModel& model, Seen result) {
            connectorWatching_ = false;
            connectorSeen_ = result.modified;
            if (result.state) model.applyConnector(std::move(*result.state));
            model.setNotices(std::move(result.notices));
        });
}

void RefreshLoops::dismissNotice(const Notices::Notice& notice) {
    connectorQueue_.post([notice] { Notices::dismiss(notice); });
}

// ---- One-off loads.

void RefreshLoops::loadTimeline(const std::string& id) {
    timelineQueue_.run(
        &model_, [monitor = services_.monitor, id, now = services_.now] { return monitor->timeline(id, now()); },
        [id](AppModel& model, std::vector<ToolEvent> events) { model.publishTimeline(id, std::move(events)); });
}

void RefreshLoops::loadCodexTimeline(const std::string& id) {
    // Every remembered Codex call is copied under the index's lock: here, off the GUI thread.
    timelineQueue_.run(
        &model_, [monitor = services_.monitor, id] { return AppModel::sessionEvents(monitor->codexCommands(), id); },
        [id](AppModel& model, std::vector<ToolEvent> events) { model.publishCodexTimeline(id, std::move(events)); });
}

void RefreshLoops::loadKept(Instant since) {
    struct Kept {
        std::vector<SystemSample> system;
        std::vector<MetricsSample> claude;
    };
    usageQueue_.run(
        &model_,
        [monitor = services_.monitor, since] {
            auto timeOf = [](const auto& reading) { return reading.t; };
            return Kept{Readings::thin(monitor->systemReadings(since), keptPoints, timeOf, SystemSample::average),
                        Readings::thin(monitor->claudeReadings(since), keptPoints, timeOf, MetricsSample::average)};
        },
        [](AppModel& model, Kept kept) {
            model.setKeptSystem(std::move(kept.system));
            model.setKeptClaude(std::move(kept.claude));
        });
}

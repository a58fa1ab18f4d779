// Start-up and the refresh loops: a gate on the GUI thread, the slow work on the loop's
// own executor against the monitor, and one step back on the GUI thread that assigns the
// results in a fixed order.

#include "Model/AppModel.h"

#include "Model/PlanFiles.h"
#include "Platform/Files.h"

#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

constexpr double historyWindow = 300;  // the live charts, and what start-up loads of them
constexpr double trailWindow = 1800;   // a session's CPU and memory trail
constexpr double keptReloadAfter = 30; // a longer chart range reloads its kept series
constexpr double statsEvery = 20;      // resource statistics of the environment scan

int milliseconds(double seconds, double atLeast) {
    double interval = std::isnan(seconds) ? atLeast : std::max(seconds, atLeast);
    return static_cast<int>(std::min(interval * 1000.0, 2'000'000'000.0));
}

} // namespace

void AppModel::start() {
    if (isDemo()) {
        if (services_.loadDemo) services_.loadDemo(*this);
        else std::fprintf(stderr, "Tarrow: --demo was given, but this build has no demo data; nothing is started.\n");
        return;
    }

    // The index store was set aside or left alone: the user hears of it once, at launch.
    if (auto notice = monitor_->storeNotice(); !notice.empty()) setLastMessage(std::move(notice));

    upgradeCarriedCopies();
    refreshSetupStatus();
    restoreUsersStatusLine();

    Instant since = services_.now() - historyWindow;
    setMetricHistory(monitor_->claudeReadings(since));
    setSystemHistory(monitor_->systemReadings(since));

    refreshActivity(false);
    refreshEnvironments(false);
    refreshUsage();
    restartTimers();

    watchdogTimer_ = new QTimer(this);
    connect(watchdogTimer_, &QTimer::timeout, this, [this] { watchdog_.check(); });
    watchdogTimer_->start(static_cast<int>(services_.watchdogEvery.count()));

    if (!hookInstalled_ && !setupDismissed_) setShowSetup(true);
    else if (!codexBeta_ && codexAvailable_) setShowCodexPrompt(true);
}

void AppModel::restartTimers() {
    for (QTimer* timer : timers_) delete timer;
    timers_.clear();
    auto add = [this](int interval, void (AppModel::*refresh)()) {
        auto* timer = new QTimer(this);
        timer->setInterval(interval);
        // A firing hands the refresh to the event loop rather than calling it from inside
        // the timer's own delivery.
        connect(timer, &QTimer::timeout, this, refresh, Qt::QueuedConnection);
        timer->start();
        timers_.push_back(timer);
    };
    add(milliseconds(refreshSeconds_, 1.0), &AppModel::activityTick);
    add(10'000, &AppModel::environmentsTick);
    add(milliseconds(usageRefreshSeconds_, 15.0), &AppModel::refreshUsage);
    add(3'000, &AppModel::watchConnector);
}

std::vector<int> AppModel::timerIntervals() const {
    std::vector<int> intervals;
    for (const QTimer* timer : timers_) intervals.push_back(timer->interval());
    return intervals;
}

void AppModel::waitForExecutorsForTests() {
    for (SerialExecutor* executor :
         {&activityQueue_, &envQueue_, &usageQueue_, &timelineQueue_, &volumeQueue_, &connectorQueue_, &setupQueue_})
        executor->waitForPosted();
}

void AppModel::activityTick() { refreshActivity(false); }
void AppModel::environmentsTick() { refreshEnvironments(false); }

// ---- Activity.

void AppModel::refreshActivity(bool force) {
    if (isDemo() || closed_ || (isPaused_ && !force) || activityInFlight_) return;
    activityInFlight_ = true;
    activityQueue_.run(
        this,
        [monitor = monitor_, now = services_.now, asked = selectedSession_] {
            ActivityPoll poll;
            poll.snapshot = monitor->activity(now());
            poll.records = monitor->records();
            poll.writers = monitor->pluginWriters();
            poll.codexOn = monitor->codexEnabled();
            if (poll.codexOn) poll.codexList = monitor->codexSessions();
            for (const auto& session : poll.codexList)
                if (auto title = monitor->codexTitle(session.id)) poll.titles.emplace(session.id, *title);
            poll.recognised = monitor->codexRecognised();
            poll.asked = asked;
            return poll;
        },
        [](AppModel& model, ActivityPoll poll) { model.publishActivity(std::move(poll)); });
}

void AppModel::publishActivity(ActivityPoll poll) {
    activityInFlight_ = false;
    setActivity(std::move(poll.snapshot));
    pushCodexToStorage(poll);
    if (poll.codexList != codexSessions_) setCodexSessions(poll.codexList);
    if (poll.titles != codexTitles_) setCodexTitles(std::move(poll.titles));
    setCodexRecognised(poll.recognised);
    if (poll.codexOn) choseCodexSelection(poll);
    record(activity_);
    if (poll.records != sessionRecords_) setSessionRecords(poll.records);
    if (poll.writers != pluginWriters_) setPluginWriters(std::move(poll.writers));
    if (poll.asked && selectedSession_ == poll.asked) loadTimeline(*poll.asked);

    if (!activity_.sessions.empty()) {
        std::set<std::string> live;
        for (const auto& session : activity_.sessions) live.insert(session.live.sessionId);
        // The recent ids matter only for a selection that is not live; thousands of records
        // need not be gathered on every poll for nothing.
        std::set<std::string> recent;
        if (selectedSession_ && !live.count(*selectedSession_))
            for (const auto& record : poll.records)
                if (!record.isArchived) recent.insert(record.id);
        if (Activity::shouldAutoSelect(selectedSession_, live, recent))
            select(activity_.sessions.front().live.sessionId);
    }
    notifyLeftoversIfNeeded();
}

void AppModel::pushCodexToStorage(const ActivityPoll& poll) {
    if (!storage_) return;
    // The storage screens rescan on every change they are told of, so they are told only
    // when the open sessions or the file → folder map really changed (a session's
    // activity time changes with every poll while it runs; its folder does not).
    std::set<std::string> open(activity_.codexOpenIDs.begin(), activity_.codexOpenIDs.end());
    if (open != pushedCodexOpen_) {
        storage_->setCodexOpen(open);
        pushedCodexOpen_ = std::move(open);
    }
    if (poll.codexList == codexSessions_) return;
    std::map<std::string, std::string> folders;
    for (const auto& session : poll.codexList)
        if (session.cwd) folders.emplace(session.path, *session.cwd); // the first of a path wins
    if (folders != pushedCodexProjects_) {
        storage_->setCodexProjects(folders);
        pushedCodexProjects_ = std::move(folders);
    }
}

void AppModel::choseCodexSelection(const ActivityPoll& poll) {
    const auto& list = poll.codexList;
    auto listed = [&](const std::string& id) {
        return std::any_of(list.begin(), list.end(), [&](const CodexSession& session) { return session.id == id; });
    };
    if (selectedCodexSession_ && listed(*selectedCodexSession_)) return;
    std::optional<std::string> chosen;
    if (!activity_.codexSessions.empty()) {
        chosen = activity_.codexSessions.front().live.sessionId;
    } else if (!list.empty()) {
        const CodexSession* latest = &list.front();
        for (const auto& session : list)
            if (session.lastActivity > latest->lastActivity) latest = &session;
        chosen = latest->id;
    }
    setSelectedCodexSession(std::move(chosen));
}

void AppModel::record(const ActivitySnapshot& snapshot) {
    auto recent = [&](const auto& history, const auto& sample) {
        auto kept = history;
        kept.push_back(sample);
        std::erase_if(kept, [&](const auto& old) { return snapshot.date - old.t > historyWindow; });
        return kept;
    };
    if (snapshot.metrics) setMetricHistory(recent(metricHistory_, *snapshot.metrics));
    if (snapshot.system) setSystemHistory(recent(systemHistory_, *snapshot.system));

    if (chartRange_ != ChartRange::live && services_.now() - keptAt_ > keptReloadAfter) loadKept();

    // The trails are rebuilt from the old ones moved out, not copied: each session's trail
    // holds up to 900 points at the default interval. A trail gains a point on every poll,
    // so the trails have changed whenever there are any, before or now.
    Instant cutoff = snapshot.date - trailWindow;
    auto old = std::move(samples_);
    samples_.clear();
    for (const auto& session : snapshot.sessions) {
        auto& trail = samples_[session.live.sessionId];
        if (!trail.empty()) {
            trail.pop_back(); // the session listed twice: the later row's point counts
        } else if (auto found = old.find(session.live.sessionId); found != old.end()) {
            trail = std::move(found->second);
            std::erase_if(trail, [&](const Sample& point) { return point.t <= cutoff; });
        }
        trail.push_back(Sample{snapshot.date, session.coreCpu(), session.memory()});
    }
    if (!old.empty() || !samples_.empty()) emit samplesChanged();
}

// ---- Environments.

void AppModel::refreshEnvironments(bool force) {
    if (isDemo() || closed_ || (isPaused_ && !force) || envInFlight_) return;
    envInFlight_ = true;
    QPointer<AppModel> self(this);
    envQueue_.post([self, monitor = monitor_, now = services_.now] {
        auto scan = monitor->scanEnvironments(statsEvery, now());
        auto hop = [self](auto step) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, step = std::move(step)]() mutable {
                    if (self) step(*self);
                },
                Qt::QueuedConnection);
        };
        hop([scan = std::move(scan)](AppModel& model) mutable { model.setEnvironments(std::move(scan)); });
        // The published scan may show before the command index has caught up; the flag
        // stays set until both are done.
        monitor->refreshCommands(now());
        hop([](AppModel& model) { model.envInFlight_ = false; });
    });
}

// ---- Connector file.

void AppModel::watchConnector() {
    if (isDemo() || closed_ || connectorWatching_) return;
    connectorWatching_ = true;
    struct Seen {
        std::optional<Instant> modified;
        std::optional<ConnectorState> state;
    };
    connectorQueue_.run(
        this,
        [file = paths_.connectorFile(), seen = connectorSeen_, read = services_.readConnector, now = services_.now] {
            Seen result;
            if (auto info = Files::info(file)) result.modified = Instant{info->modified};
            // Any change of the time counts, also to an earlier one.
            if (result.modified && result.modified != seen) result.state = read(file, now(), false);
            return result;
        },
        [](AppModel& model, Seen result) {
            model.connectorWatching_ = false;
            model.connectorSeen_ = result.modified;
            if (result.state) model.applyConnector(std::move(*result.state));
        });
}

void AppModel::applyConnector(ConnectorState state) {
    // A newer reading of the desktop app's plan view is shown at once; a session's reading
    // is left to the usage refresh, which weighs it against the shown one.
    const auto& appPlan = state.appPlan;
    if (appPlan && !appPlan->windows.empty() && appPlan->at > (plan_ ? plan_->at : Instant{-1e300})) {
        setPlan(appPlan);
        planFiles_->saveLastPlan(*appPlan);
        alertIfNeeded();
    }
    if (!state.sidebarRead && !state.groupsRead) return;
    SavedSidebar next = state.keepingSidebar(lastSidebar_).savedSidebar();
    if (lastSidebar_ == next) return;
    setLastSidebar(next);
    planFiles_->saveLastSidebar(next);
    if (connector_) setConnector(connector_->replacingSidebar(next));
}

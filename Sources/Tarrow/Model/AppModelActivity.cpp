// Start-up, and the GUI-thread steps of the activity poll and of the look at the companion
// plug-in's state file: every field a result changes, assigned in a fixed order.

#include "Model/AppModel.h"

#include "Model/MonitorService.h"
#include "Model/PlanFiles.h"
#include "Model/RefreshLoops.h"
#include "Model/SetupActions.h"
#include "Model/StorageFeed.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double historyWindow = 300;  // the live charts, and what start-up loads of them
constexpr double trailWindow = 1800;   // a session's CPU and memory trail
constexpr double keptReloadAfter = 30; // a longer chart range reloads its kept series

} // namespace

void AppModel::start() {
    if (isDemo()) {
        if (services_.loadDemo) services_.loadDemo(*this);
        else std::fprintf(stderr, "Tarrow: --demo was given, but this build has no demo data; nothing is started.\n");
        return;
    }

    // The index store was set aside or left alone: the user hears of it once, at launch.
    if (auto notice = monitor_->storeNotice(); !notice.empty()) setLastMessage(std::move(notice), MessageKind::failure);

    // The setup sheet, or else the offer to watch Codex, once what is installed has been read
    // after the carried copies were brought up to date.
    setup_->upgradeCarriedCopies();
    setup_->checkSetupStatus([this](AppModel&) {
        if (startPromptsWithheld_) return;
        if (!hookInstalled_ && !setupDismissed_) setShowSetup(true);
        else if (!codexBeta_ && codexAvailable_) setShowCodexPrompt(true);
    });
    setup_->restoreUsersStatusLine();

    Instant since = services_.now() - historyWindow;
    setMetricHistory(monitor_->claudeReadings(since));
    setSystemHistory(monitor_->systemReadings(since));

    // Pausing stops the timed passes, not the first reading: without it every screen would wait
    // for one ("Looking…") for as long as the pause lasts.
    refreshActivity(true);
    refreshEnvironments(true);
    refreshUsage();
    loops_->restartTimers();
    loops_->startWatchdog();
}

void AppModel::publishActivity(ActivityPoll poll) {
    setActivity(std::move(poll.snapshot));
    settleContainerHookChanges();
    pushCodexToStorage(poll);
    if (poll.codexList != codexSessions_) setCodexSessions(poll.codexList);
    if (poll.titles != codexTitles_) setCodexTitles(std::move(poll.titles));
    setCodexRecognised(poll.recognised);
    if (poll.codexOn) {
        const std::optional<std::string> shown = selectedCodexSession_;
        choseCodexSelection(poll);
        // A new selection loads its own; the one kept is read again for its new calls while
        // its screen is shown.
        if (selectedCodexSession_ == shown && section_ == AppSection::codexSessions) loadCodexTimeline();
    }
    record(activity_);
    if (poll.records != sessionRecords_) setSessionRecords(poll.records);
    if (poll.writers != pluginWriters_) setPluginWriters(std::move(poll.writers));
    if (poll.asked && selectedSession_ == poll.asked) loops_->loadTimeline(*poll.asked);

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

void AppModel::settleContainerHookChanges() {
    for (const auto& [folder, change] : std::map(containerHookChanges_)) {
        if (change.state == ContainerHookChange::State::underWay) continue;
        const auto row = std::find_if(activity_.resources.begin(), activity_.resources.end(), [&](const auto& item) {
            return item.resource.devContainer && item.resource.devContainer->folder == folder;
        });
        if (row == activity_.resources.end() || row->resource.devContainer->hookInstalled == !change.remove)
            setContainerHookChange(folder, std::nullopt);
    }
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

/*
 * Keeps the observed fields and passes the user's actions on to the helpers that carry them out.
 * The constructor builds the helpers and fills the first fields from the settings and the saved
 * files; after that, results come back through the setters. A setter stores its value before it
 * emits, so a slot that reads the model back sees the new state. A few setters also start a load,
 * for the section, the chart range or the Codex selection. Whether Codex is on is worked out from
 * other fields, so a setter that changes one of them must announce it afterwards.
 */
#include "Model/AppModel.h"

#include "Model/MonitorService.h"
#include "Model/PlanFiles.h"
#include "Model/RefreshLoops.h"
#include "Model/SessionActions.h"
#include "Model/Settings.h"
#include "Model/SettingsTable.h"
#include "Model/SetupActions.h"
#include "Model/StorageFeed.h"
#include "Model/WindowPolicy.h"

#include "Setup/Autostart.h"
#include "Setup/ConnectorInstaller.h"

#include <algorithm>

// Members are built in the order the header declares them, which this list follows. `services_`
// comes first because the next three are read from it, and `loops_`, `planFiles_` and `window_`
// must exist before the helpers that are handed references to them. The helpers receive the model
// while fields such as `activity_` are not built yet, so their constructors may keep the reference
// but must not read or set those fields.
AppModel::AppModel(ModelServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      paths_(services_.paths),
      monitor_(services_.monitor),
      settings_(services_.settings),
      planFiles_(std::make_unique<PlanFiles>(paths_.supportDir, monitor_)),
      loops_(std::make_unique<RefreshLoops>(*this, services_)),
      sessions_(std::make_unique<SessionActions>(*this, services_, *loops_)),
      window_(std::make_unique<WindowPolicy>(*this, services_)),
      setup_(std::make_unique<SetupActions>(*this, services_, *loops_, *planFiles_, *window_)),
      keptAt_(Instant{-1e300}),
      activity_(ActivitySnapshot::empty()) {
    // The settings come first, since the Codex answer taken next depends on the stored choice.
    storedSettings().read(*this, *settings_);
    // Takes the starting answer without a signal, so that the first later announcement has
    // something to compare with.
    codexEnabledAnnounced_ = codexEnabled();
    setSnapshots(planFiles_->loadReadings(services_.now()));
    // The plan reading shown at the last run, until a fresh one comes.
    setPlan(planFiles_->lastPlan());
    setLastSidebar(planFiles_->lastSidebar());
    // Read before any window shows, so that none shows "Limited monitoring" for a moment on a
    // computer where the hook is installed; it takes no lock. Every later read is made off the
    // GUI thread.
    refreshSetupStatus();
    // Written straight to the field, without a signal; later looks arrive through
    // `setOpenAtLoginFound`.
    openAtLogin_ = Autostart::isEnabled(WindowPolicy::autostartFile(services_));
}

// Defined here because the header only declares the helper classes, and a `unique_ptr` needs the
// whole type to delete one. The helpers end in reverse order of declaration: `setup_` first,
// `loops_` after all that were handed a reference to it, `planFiles_` last.
AppModel::~AppModel() = default;

// The feed is not owned. It is told the Codex state at once, as it may have been made after the
// last change; null detaches it.
void AppModel::setStorageFeed(StorageFeed* feed) {
    storage_ = feed;
    if (storage_) storage_->setCodexEnabled(codexEnabled());
}

// ---- Handed to the helpers.

void AppModel::refreshActivity(bool force) { loops_->refreshActivity(force); }
void AppModel::refreshEnvironments(bool force) { loops_->refreshEnvironments(force); }
void AppModel::refreshUsage() { loops_->refreshUsage(); }
void AppModel::watchConnector() { loops_->watchConnector(); }
bool AppModel::isWatchingConnector() const { return loops_->isWatchingConnector(); }
std::vector<int> AppModel::timerIntervals() const { return loops_->timerIntervals(); }
void AppModel::waitForExecutorsForTests() {
    loops_->waitForPosted();
    setup_->waitForPosted();
    window_->waitForPosted();
}
uint64_t AppModel::loopJobsPostedForTests() const { return loops_->postedJobs(); }

void AppModel::refreshSetupStatus() { setup_->refreshSetupStatus(); }
void AppModel::checkSetupStatus() { setup_->checkSetupStatus(); }
void AppModel::checkHookSettings() { setup_->checkHookSettings(); }
void AppModel::reinstallHook() { setup_->reinstallHook(); }
void AppModel::installHook(bool backup) { setup_->installHook(backup); }
void AppModel::installConnector() { setup_->installConnector(); }
void AppModel::reinstallConnector() { setup_->reinstallConnector(); }
void AppModel::publishHookOutcome(SetupOutcome outcome) {
    // The outcome is wrapped first because `replace` deduces one type from both the field and the
    // value: a bare `SetupOutcome` beside an optional one would not compile.
    replace(hookOutcome_, std::optional(std::move(outcome)), &AppModel::hookOutcomeChanged);
}
void AppModel::publishPluginOutcome(SetupOutcome outcome) {
    replace(pluginOutcome_, std::optional(std::move(outcome)), &AppModel::pluginOutcomeChanged);
}
void AppModel::removeHook() { setup_->removeHook(); }
void AppModel::removeConnector() { setup_->removeConnector(); }
void AppModel::choosePlanLimits(bool on) { setup_->choosePlanLimits(on); }
void AppModel::uninstall(bool moveToTrash, std::function<void(Uninstaller::Report)> done) {
    setup_->uninstall(moveToTrash, std::move(done));
}
std::string AppModel::programStaysNote() const { return SetupActions::programStaysNote(); }

void AppModel::show(const std::string& sessionId) { sessions_->show(sessionId); }
void AppModel::requestStop(const SessionInfo& session) { sessions_->requestStop(session); }
void AppModel::requestStop(const std::vector<TrackedResource>& targets, const std::optional<std::string>& title) {
    sessions_->requestStop(targets, title);
}
void AppModel::perform(const StopRequest& request) { sessions_->perform(request); }
void AppModel::performContainerHook(const ContainerHookRequest& request) { setup_->performContainerHook(request); }
void AppModel::openInClaude(const SessionInfo& session) { sessions_->openInClaude(session); }

void AppModel::showFolder(const std::string& folder) { sessions_->showFolder(folder); }

void AppModel::openFile(const std::string& path) { sessions_->openFile(path); }
std::optional<int32_t> AppModel::dockerVMPID() const { return sessions_->dockerVMPID(); }
void AppModel::refreshVolumes() { sessions_->refreshVolumes(); }
void AppModel::deleteVolumes(std::vector<ContainerVolume> volumes) { sessions_->deleteVolumes(std::move(volumes)); }
std::string AppModel::volumeDeletionMessage(const Volumes::Outcome& outcome) {
    return SessionActions::volumeDeletionMessage(outcome);
}

void AppModel::applyTaskbarPresence() { window_->applyTaskbarPresence(); }
void AppModel::applyAppearance() { window_->applyAppearance(); }
void AppModel::dragSidePanel(QPointF point, bool ended) { window_->dragSidePanel(point, ended); }
void AppModel::openSettings(const std::optional<std::string>& tab, const std::function<void()>& openWindow) {
    window_->openSettings(tab, openWindow);
}
void AppModel::showMainWindow() { window_->showMainWindow(); }
void AppModel::setOpenAtLogin(bool on) { window_->setOpenAtLogin(on); }
void AppModel::checkOpenAtLogin() { window_->checkOpenAtLogin(); }
void AppModel::setOpenAtLoginFound(bool value) { assign(openAtLogin_, value, &AppModel::openAtLoginChanged); }

// ---- Fields without a follow-up.

void AppModel::setSection(AppSection value) {
    // The Codex timeline is read again after each poll only while its screen is shown.
    if (assign(section_, value, &AppModel::sectionChanged) && value == AppSection::codexSessions) loadCodexTimeline();
}
// Changes the id alone and leaves `timeline_` as it is; `select` is the call that brings the
// session's timeline along.
void AppModel::setSelectedSession(std::optional<std::string> value) {
    assign(selectedSession_, std::move(value), &AppModel::selectedSessionChanged);
}
void AppModel::setTimeline(std::vector<ToolEvent> value) {
    assign(timeline_, std::move(value), &AppModel::timelineChanged);
}
void AppModel::setActivity(ActivitySnapshot value) { replace(activity_, std::move(value), &AppModel::activityChanged); }
void AppModel::setMetricHistory(std::vector<MetricsSample> value) {
    assign(metricHistory_, std::move(value), &AppModel::metricHistoryChanged);
}
void AppModel::setSystemHistory(std::vector<SystemSample> value) {
    assign(systemHistory_, std::move(value), &AppModel::systemHistoryChanged);
}
void AppModel::setChartRange(ChartRange value) {
    // The new range is stored and announced before the load, which works from `chartRange_`.
    // Choosing the same range again loads nothing.
    if (assign(chartRange_, value, &AppModel::chartRangeChanged)) loadKept();
}
void AppModel::setKeptSystem(std::vector<SystemSample> value) {
    assign(keptSystem_, std::move(value), &AppModel::keptSystemChanged);
}
void AppModel::setKeptClaude(std::vector<MetricsSample> value) {
    assign(keptClaude_, std::move(value), &AppModel::keptClaudeChanged);
}
void AppModel::setSamples(std::map<std::string, std::vector<Sample>> value) {
    assign(samples_, std::move(value), &AppModel::samplesChanged);
}
void AppModel::setEnvironments(std::optional<EnvironmentScan> value) {
    // Emits even when none replaces none, because nothing is compared; a slot here must bear being
    // called with no change.
    replace(environments_, std::move(value), &AppModel::environmentsChanged);
}
void AppModel::setVolumeScan(std::optional<Volumes::Scan> value) {
    replace(volumeScan_, std::move(value), &AppModel::volumeScanChanged);
}
void AppModel::setEnvFilter(EnvFilter value) { assign(envFilter_, value, &AppModel::envFilterChanged); }
void AppModel::setVolumesLoading(bool value) { assign(volumesLoading_, value, &AppModel::volumesLoadingChanged); }
void AppModel::setVolumesDeleting(bool value) { assign(volumesDeleting_, value, &AppModel::volumesDeletingChanged); }
void AppModel::setAgg(std::optional<Aggregate> value) { replace(agg_, std::move(value), &AppModel::aggChanged); }
// A plan can be compared, so reading the same one again is silent, whereas `setAgg` above emits
// each time.
void AppModel::setPlan(std::optional<Plan> value) { assign(plan_, std::move(value), &AppModel::planChanged); }
void AppModel::setConnector(std::optional<ConnectorState> value) {
    replace(connector_, std::move(value), &AppModel::connectorChanged);
}
void AppModel::setLastSidebar(std::optional<SavedSidebar> value) {
    assign(lastSidebar_, std::move(value), &AppModel::lastSidebarChanged);
}
void AppModel::setSnapshots(std::vector<PlanReading> value) {
    assign(snapshots_, std::move(value), &AppModel::snapshotsChanged);
}
void AppModel::setPluginWriters(std::vector<PluginWriters::Writer> value) {
    assign(pluginWriters_, std::move(value), &AppModel::pluginWritersChanged);
}
void AppModel::setSessionRecords(std::vector<SessionRecord> value) {
    assign(sessionRecords_, std::move(value), &AppModel::sessionRecordsChanged);
}
void AppModel::setUsageTab(UsageTab value) { assign(usageTab_, value, &AppModel::usageTabChanged); }
void AppModel::setHookInstalled(bool value) { assign(hookInstalled_, value, &AppModel::hookInstalledChanged); }
void AppModel::setConnectorInstalled(bool value) {
    assign(connectorInstalled_, value, &AppModel::connectorInstalledChanged);
}
void AppModel::setHookVersion(std::optional<std::string> value) {
    assign(hookVersion_, std::move(value), &AppModel::hookVersionChanged);
}
void AppModel::setHookCurrent(bool value) { assign(hookCurrent_, value, &AppModel::hookCurrentChanged); }
void AppModel::setConnectorVersion(std::optional<std::string> value) {
    assign(connectorVersion_, std::move(value), &AppModel::connectorVersionChanged);
}
void AppModel::setConnectorBundledVersion(std::optional<std::string> value) {
    assign(connectorBundledVersion_, std::move(value), &AppModel::connectorBundledVersionChanged);
}
void AppModel::setConnectorHistory(std::vector<ConnectorInstaller::CachedVersion> value) {
    // The header only declares `CachedVersion`; moving the vector needs the whole type, which
    // ConnectorInstaller.h brings in.
    replace(connectorHistory_, std::move(value), &AppModel::connectorHistoryChanged);
}
void AppModel::setDesktopAppPresent(bool value) {
    assign(desktopAppPresent_, value, &AppModel::desktopAppPresentChanged);
}
void AppModel::setPlanLimits(bool value) { assign(planLimits_, value, &AppModel::planLimitsChanged); }
void AppModel::setShowSetup(bool value) { assign(showSetup_, value, &AppModel::showSetupChanged); }
void AppModel::setHookSettings(std::optional<HookSettings> value) {
    assign(hookSettings_, std::move(value), &AppModel::hookSettingsChanged);
}
void AppModel::setStopRequest(std::optional<StopRequest> value) {
    // Emits on each request, so asking for the same stop twice is announced twice.
    replace(stopRequest_, std::move(value), &AppModel::stopRequestChanged);
}
void AppModel::setContainerHookRequest(std::optional<ContainerHookRequest> value) {
    replace(containerHookRequest_, std::move(value), &AppModel::containerHookRequestChanged);
}
void AppModel::setContainerHookChange(const std::string& folder, std::optional<ContainerHookChange> change) {
    // The edit is made on a copy so that `assign` can compare the map before and after. Clearing a
    // folder that has no entry leaves the two equal, and no signal goes out.
    std::map<std::string, ContainerHookChange> changes = containerHookChanges_;
    if (change) changes[folder] = std::move(*change);
    else changes.erase(folder);
    assign(containerHookChanges_, std::move(changes), &AppModel::containerHookChangesChanged);
}
// Splits what was read into notices to show and notices already dismissed, keeping the order of
// the read. With a and b dismissed and a read that finds b and c, c is shown, b stays dismissed
// and a is forgotten.
void AppModel::setNotices(std::vector<Notices::Notice> read) {
    std::set<std::string> dismissed;
    std::vector<Notices::Notice> shown;
    for (Notices::Notice& notice : read) {
        if (dismissedNotices_.count(notice.file)) dismissed.insert(notice.file);
        else shown.push_back(std::move(notice));
    }
    // Once a read no longer finds a dismissed notice, its file is gone for good.
    dismissedNotices_ = std::move(dismissed);
    // Compares only the visible list, so a read that differs just in dismissed notices emits
    // nothing.
    assign(notices_, std::move(shown), &AppModel::noticesChanged);
}
void AppModel::dismissNotice() {
    if (notices_.empty()) return;
    // A copy, not a reference: the `assign` below replaces the vector this element lives in, and
    // the notice is still needed for the last call.
    const Notices::Notice notice = notices_.front();
    // Marked before the deletion is handed to the loops, so a read that still finds the file
    // meanwhile does not show the notice again.
    dismissedNotices_.insert(notice.file);
    std::vector<Notices::Notice> rest(notices_.begin() + 1, notices_.end());
    assign(notices_, std::move(rest), &AppModel::noticesChanged);
    loops_->dismissNotice(notice);
}
void AppModel::setLastMessage(std::optional<std::string> value, MessageKind kind) {
    // Without a text the kind falls back to a result, whatever the caller passed, so clearing an
    // already empty message is no change.
    const MessageKind told = value ? kind : MessageKind::result;
    // Text and kind share one signal, so they are compared together and both stored before it goes
    // out. Two `assign` calls could emit between them and show the new text with the old kind. The
    // same text with another kind still counts as a change.
    const bool differs = lastMessage_ != value || lastMessageKind_ != told;
    lastMessage_ = std::move(value);
    lastMessageKind_ = told;
    if (differs) emit lastMessageChanged();
}
void AppModel::setIsBusy(bool value) { assign(isBusy_, value, &AppModel::isBusyChanged); }
void AppModel::setSettingsTab(std::string value) {
    assign(settingsTab_, std::move(value), &AppModel::settingsTabChanged);
}
void AppModel::setShowSettings(bool value) { assign(showSettings_, value, &AppModel::showSettingsChanged); }
void AppModel::setCodexAvailable(bool value) {
    // Availability is stored before the derived answer is worked out from it. With the user opted
    // in, going from false to true emits both signals; while the user has not been asked, only
    // this one.
    assign(codexAvailable_, value, &AppModel::codexAvailableChanged);
    announceCodexEnabled();
}
void AppModel::setShowCodexPrompt(bool value) { assign(showCodexPrompt_, value, &AppModel::showCodexPromptChanged); }
void AppModel::setCodexSessions(std::vector<CodexSession> value) {
    assign(codexSessions_, std::move(value), &AppModel::codexSessionsChanged);
}
void AppModel::setCodexTitles(std::map<std::string, std::string> value) {
    assign(codexTitles_, std::move(value), &AppModel::codexTitlesChanged);
}
void AppModel::setCodexRecognised(bool value) { assign(codexRecognised_, value, &AppModel::codexRecognisedChanged); }
void AppModel::setCodexPlan(std::optional<Plan> value) {
    assign(codexPlan_, std::move(value), &AppModel::codexPlanChanged);
}
void AppModel::setCodexAgg(std::optional<Aggregate> value) {
    replace(codexAgg_, std::move(value), &AppModel::codexAggChanged);
}
void AppModel::setCodexSnapshots(std::vector<PlanReading> value) {
    assign(codexSnapshots_, std::move(value), &AppModel::codexSnapshotsChanged);
}
void AppModel::setDemoCodexCommands(std::optional<std::vector<ToolEvent>> value) {
    // Only a different set of demo commands reloads the timeline; equal ones leave it alone.
    if (assign(demoCodexCommands_, std::move(value), &AppModel::demoCodexCommandsChanged)) loadCodexTimeline();
}
void AppModel::setSelectedCodexSession(std::optional<std::string> value) {
    // Choosing the same session again must stop here, or its timeline would be emptied and loaded
    // anew.
    if (value == selectedCodexSession_) return;
    // The old session's calls go first, so that nothing shows them under the new one.
    assign(codexTimeline_, {}, &AppModel::codexTimelineChanged);
    // The id changes before the load, which reads the calls of whichever session is selected by
    // then.
    assign(selectedCodexSession_, std::move(value), &AppModel::selectedCodexSessionChanged);
    loadCodexTimeline();
}

// ---- Derived values.

bool AppModel::isDemo() const { return services_.demo; }

// An empty optional does not equal true, so a user who has not been asked counts as not opted in.
// The demo needs neither the choice nor Codex itself.
bool AppModel::codexEnabled() const { return isDemo() || (codexBeta_ == true && codexAvailable_); }

void AppModel::announceCodexEnabled() {
    // Compares with what was last announced rather than with one input, so it may be called after
    // a change to any of them. If the user opted out, Codex appearing leaves false equal to false
    // and nothing is emitted.
    assign(codexEnabledAnnounced_, codexEnabled(), &AppModel::codexEnabledChanged);
}

// Looks in the latest snapshot, then the titles, then the session list, and one hit is enough: a
// session missing from the snapshot can still be known by its title. An id found in none of them
// gives false, the same answer as for a Claude session.
bool AppModel::isCodex(const std::string& id) const {
    const auto& known = activity_.codexSessionIDs;
    if (std::find(known.begin(), known.end(), id) != known.end()) return true;
    if (codexTitles_.count(id)) return true;
    return std::any_of(codexSessions_.begin(), codexSessions_.end(),
                       [&](const CodexSession& session) { return session.id == id; });
}

// Takes the events by value so that the matching ones can be moved out; a caller that passes its
// own vector without moving it keeps it intact.
std::vector<ToolEvent> AppModel::sessionEvents(std::vector<ToolEvent> all, const std::string& id) {
    std::vector<ToolEvent> events;
    for (auto& event : all)
        if (event.sessionId == id) events.push_back(std::move(event));
    // Stable, so calls that start together keep the order they came in: starts 5 (a), 2 (b), 5 (c)
    // give b, a, c.
    std::stable_sort(events.begin(), events.end(),
                     [](const ToolEvent& a, const ToolEvent& b) { return a.start < b.start; });
    return events;
}

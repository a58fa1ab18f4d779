#pragma once
// The app's one observable model: everything the windows, the tray panel and the side
// panel show, the user's settings, the refresh loops that keep it current, and the entry
// points of the user's actions. Lives on the GUI thread; every field is read and written
// there only.
//
// Each observed field has a getter, a setter and a change signal. The signal is emitted
// only when the new value differs from the old one (fields whose types have no equality —
// the snapshot, the scans, the usage summaries, the confirmations — notify on every
// assignment); a setting's follow-up (writing it, restarting the timers, re-placing the
// side panel) runs on every assignment, changed or not.
//
// The work is done by helpers the model owns, each reporting back through the setters: the
// refresh loops (RefreshLoops: the slow work of each loop on its own serial executor, gated
// by an in-flight flag, back on the GUI thread as one step; a result that arrives after the
// model is gone is dropped), the setup actions (SetupActions), the session actions
// (SessionActions) and the window policy (WindowPolicy).

#include <QObject>
#include <QPointF>
#include <QStringList>

// moc reads only the class itself; the library and standard headers are kept from it, since
// its own parser stops at constructs of the newer standard library.
#ifndef Q_MOC_RUN
#include "Model/ModelServices.h"
#include "Model/MessageKind.h"
#include "Model/ModelTypes.h"
#include "Model/Settings.h"
#include "Model/UsageSource.h"

#include "Activity/ActivityModel.h"
#include "Activity/Samples.h"
#include "Activity/Volumes.h"
#include "Claude/DesktopSessions.h"
#include "Codex/CodexSession.h"
#include "Environments/Environments.h"
#include "Hooks/ToolEvent.h"
#include "Setup/HookInstaller.h"
#include "Setup/Notices.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "Usage/ConnectorState.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/PluginWriters.h"
#include "Usage/DesktopSidebar.h"
#include "Usage/UsageSummary.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>
#endif

class MonitorService;
class PlanFiles;
class RefreshLoops;
class SessionActions;
class SetupActions;
class StorageFeed;
class WindowPolicy;
class WindowSystem;
struct UsageRead;
template <typename Model>
class SettingsTable;
namespace ConnectorInstaller {
struct CachedVersion;
}
namespace Uninstaller {
struct Report;
}

class AppModel : public QObject {
    Q_OBJECT

public:
    // Reads the settings and the setup status; starts no timer and no refresh (`start`).
    explicit AppModel(ModelServices services, QObject* parent = nullptr);
    ~AppModel() override;

    // ---- Plain fields.
    const ClaudePaths& paths() const { return paths_; }
    // Installed by the shell: re-shows and re-places the side panel from its settings.
    std::function<void()> onSidePanelChange;
    // Installed by the side panel: moves the panel with the pointer while a drag runs.
    std::function<void(QPointF point, bool ended)> onSidePanelDrag;
    // Installed by the shell: opens the main window.
    std::function<void()> openMainWindow;
    // Installed by the shell: the windows and screens the window policy acts on.
    WindowSystem* windows = nullptr;

    // ---- What the screens read of the world through the model, never themselves: the
    // clock, this computer, the per-core readings.
    Instant now() const { return services_.now(); }
    const MachineFacts& machine() const { return services_.machine; }
    const CoreLoadSource& coreLoads() const { return services_.coreLoads; }

    // ---- Observed fields.
    AppSection section() const { return section_; }
    void setSection(AppSection value);
    const std::optional<std::string>& selectedSession() const { return selectedSession_; }
    void setSelectedSession(std::optional<std::string> value);
    const std::vector<ToolEvent>& timeline() const { return timeline_; }
    void setTimeline(std::vector<ToolEvent> value);
    const ActivitySnapshot& activity() const { return activity_; }
    void setActivity(ActivitySnapshot value);
    const std::vector<MetricsSample>& metricHistory() const { return metricHistory_; }
    void setMetricHistory(std::vector<MetricsSample> value);
    const std::vector<SystemSample>& systemHistory() const { return systemHistory_; }
    void setSystemHistory(std::vector<SystemSample> value);
    ChartRange chartRange() const { return chartRange_; }
    void setChartRange(ChartRange value); // a different range reloads the kept series
    const std::vector<SystemSample>& keptSystem() const { return keptSystem_; }
    void setKeptSystem(std::vector<SystemSample> value);
    const std::vector<MetricsSample>& keptClaude() const { return keptClaude_; }
    void setKeptClaude(std::vector<MetricsSample> value);
    // Per live Claude session: its CPU and memory trail.
    const std::map<std::string, std::vector<Sample>>& samples() const { return samples_; }
    void setSamples(std::map<std::string, std::vector<Sample>> value);
    const std::optional<EnvironmentScan>& environments() const { return environments_; }
    void setEnvironments(std::optional<EnvironmentScan> value);
    const std::optional<Volumes::Scan>& volumeScan() const { return volumeScan_; }
    void setVolumeScan(std::optional<Volumes::Scan> value);
    EnvFilter envFilter() const { return envFilter_; }
    void setEnvFilter(EnvFilter value);
    bool volumesLoading() const { return volumesLoading_; }
    void setVolumesLoading(bool value);
    bool volumesDeleting() const { return volumesDeleting_; }
    void setVolumesDeleting(bool value);
    const std::optional<Aggregate>& agg() const { return agg_; }
    void setAgg(std::optional<Aggregate> value);
    const std::optional<Plan>& plan() const { return plan_; }
    void setPlan(std::optional<Plan> value);
    // The companion plug-in's last state file, as the usage refresh read it.
    const std::optional<ConnectorState>& connector() const { return connector_; }
    void setConnector(std::optional<ConnectorState> value);
    // The last desktop-app sidebar that could be read (kept in last-sidebar.json).
    const std::optional<SavedSidebar>& lastSidebar() const { return lastSidebar_; }
    void setLastSidebar(std::optional<SavedSidebar> value);
    const std::vector<PlanReading>& snapshots() const { return snapshots_; }
    void setSnapshots(std::vector<PlanReading> value);
    // The sessions the companion plug-in announced itself in.
    const std::vector<PluginWriters::Writer>& pluginWriters() const { return pluginWriters_; }
    void setPluginWriters(std::vector<PluginWriters::Writer> value);
    const std::vector<SessionRecord>& sessionRecords() const { return sessionRecords_; }
    void setSessionRecords(std::vector<SessionRecord> value);
    UsageTab usageTab() const { return usageTab_; }
    void setUsageTab(UsageTab value);
    // Stored under its own name on every assignment.
    const std::set<std::string>& collapsedGroups() const { return collapsedGroups_; }
    void setCollapsedGroups(std::set<std::string> value);
    bool hookInstalled() const { return hookInstalled_; }
    void setHookInstalled(bool value);
    bool connectorInstalled() const { return connectorInstalled_; }
    void setConnectorInstalled(bool value);
    const std::optional<std::string>& hookVersion() const { return hookVersion_; }
    void setHookVersion(std::optional<std::string> value);
    bool hookCurrent() const { return hookCurrent_; }
    void setHookCurrent(bool value);
    const std::optional<std::string>& connectorVersion() const { return connectorVersion_; }
    void setConnectorVersion(std::optional<std::string> value);
    const std::optional<std::string>& connectorBundledVersion() const { return connectorBundledVersion_; }
    void setConnectorBundledVersion(std::optional<std::string> value);
    const std::vector<ConnectorInstaller::CachedVersion>& connectorHistory() const { return connectorHistory_; }
    void setConnectorHistory(std::vector<ConnectorInstaller::CachedVersion> value);
    bool desktopAppPresent() const { return desktopAppPresent_; }
    void setDesktopAppPresent(bool value);
    // Whether the user let the companion plug-in read plan limits through the status line.
    bool planLimits() const { return planLimits_; }
    void setPlanLimits(bool value);
    bool showSetup() const { return showSetup_; }
    void setShowSetup(bool value);
    // Claude Code's settings.json as the hook's installer finds it, read off the GUI thread
    // (`checkHookSettings`); none before the first read.
    struct HookSettings {
        HookInstaller::SettingsCheck check;
        bool operator==(const HookSettings&) const = default;
    };
    const std::optional<HookSettings>& hookSettings() const { return hookSettings_; }
    void setHookSettings(std::optional<HookSettings> value);
    const std::optional<StopRequest>& stopRequest() const { return stopRequest_; }
    void setStopRequest(std::optional<StopRequest> value);
    const std::optional<ContainerHookRequest>& containerHookRequest() const { return containerHookRequest_; }
    void setContainerHookRequest(std::optional<ContainerHookRequest> value);
    // The dev-container hook changes the rows show, by project folder.
    const std::map<std::string, ContainerHookChange>& containerHookChanges() const { return containerHookChanges_; }
    void setContainerHookChange(const std::string& folder, std::optional<ContainerHookChange> change);
    // The toast's one-line message, and whether it tells a result or a failure (a result
    // while there is none).
    const std::optional<std::string>& lastMessage() const { return lastMessage_; }
    MessageKind lastMessageKind() const { return lastMessageKind_; }
    void setLastMessage(std::optional<std::string> value, MessageKind kind = MessageKind::result);
    // What the user must read (Notices), oldest first: shown until dismissed, unlike
    // `lastMessage`, which the next message replaces. Read with the look at the plug-in's
    // state file, off the GUI thread.
    const std::vector<Notices::Notice>& notices() const { return notices_; }
    void setNotices(std::vector<Notices::Notice> read);
    // Takes the oldest notice away and deletes its file, off the GUI thread.
    void dismissNotice();
    bool isBusy() const { return isBusy_; }
    void setIsBusy(bool value);
    const std::string& settingsTab() const { return settingsTab_; }
    void setSettingsTab(std::string value);
    bool showSettings() const { return showSettings_; }
    void setShowSettings(bool value);
    bool codexAvailable() const { return codexAvailable_; }
    void setCodexAvailable(bool value);
    bool showCodexPrompt() const { return showCodexPrompt_; }
    void setShowCodexPrompt(bool value);
    const std::vector<CodexSession>& codexSessions() const { return codexSessions_; }
    void setCodexSessions(std::vector<CodexSession> value);
    const std::map<std::string, std::string>& codexTitles() const { return codexTitles_; }
    void setCodexTitles(std::map<std::string, std::string> value);
    bool codexRecognised() const { return codexRecognised_; }
    void setCodexRecognised(bool value);
    const std::optional<Plan>& codexPlan() const { return codexPlan_; }
    void setCodexPlan(std::optional<Plan> value);
    const std::optional<Aggregate>& codexAgg() const { return codexAgg_; }
    void setCodexAgg(std::optional<Aggregate> value);
    const std::vector<PlanReading>& codexSnapshots() const { return codexSnapshots_; }
    void setCodexSnapshots(std::vector<PlanReading> value);
    // Codex tool events supplied by the demo data only.
    const std::optional<std::vector<ToolEvent>>& demoCodexCommands() const { return demoCodexCommands_; }
    void setDemoCodexCommands(std::optional<std::vector<ToolEvent>> value);
    const std::optional<std::string>& selectedCodexSession() const { return selectedCodexSession_; }
    // A new selection empties the Codex timeline and loads the new session's.
    void setSelectedCodexSession(std::optional<std::string> value);
    // The tool calls of the selected Codex session, oldest first (stable for equal starts):
    // read by the loops on a new selection, on coming to the Codex Sessions screen and after
    // each activity poll while it is shown; from the demo data under "--demo".
    const std::vector<ToolEvent>& codexTimeline() const { return codexTimeline_; }

    // ---- Settings: observed, stored under their own names on every assignment.
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool value);
    double refreshSeconds() const { return refreshSeconds_; }
    void setRefreshSeconds(double value); // restarts the timers
    const UsageSettings& usageSettings() const { return usageSettings_; }
    void setUsageSettings(UsageSettings value);
    double usageRefreshSeconds() const { return usageRefreshSeconds_; }
    void setUsageRefreshSeconds(double value); // restarts the timers
    bool notifyLimits() const { return notifyLimits_; }
    void setNotifyLimits(bool value);
    bool notifyLeftovers() const { return notifyLeftovers_; }
    void setNotifyLeftovers(bool value);
    bool showInMenuBar() const { return showInMenuBar_; }
    void setShowInMenuBar(bool value);
    bool showInTaskbar() const { return showInTaskbar_; }
    void setShowInTaskbar(bool value);
    AppAppearance appearance() const { return appearance_; }
    void setAppearance(AppAppearance value);
    bool setupDismissed() const { return setupDismissed_; }
    void setSetupDismissed(bool value);
    // The usage screen's note that per-model limits need the desktop app, hidden for good.
    bool hideDesktopOnlyNote() const { return hideDesktopOnlyNote_; }
    void setHideDesktopOnlyNote(bool value);
    // None: the user has not been asked yet.
    const std::optional<bool>& codexBeta() const { return codexBeta_; }
    void setCodexBeta(std::optional<bool> value);
    bool sidePanelEnabled() const { return sidePanelEnabled_; }
    void setSidePanelEnabled(bool value);
    SidePanelEdge sidePanelEdge() const { return sidePanelEdge_; }
    void setSidePanelEdge(SidePanelEdge value);
    SidePanelMode sidePanelMode() const { return sidePanelMode_; }
    void setSidePanelMode(SidePanelMode value);
    // 0 = top of the free height, 1 = bottom; not clamped here.
    double sidePanelPosition() const { return sidePanelPosition_; }
    void setSidePanelPosition(double value);
    bool sidePanelPinned() const { return sidePanelPinned_; }
    void setSidePanelPinned(bool value);
    // The screen's display number; none: the main screen.
    const std::optional<int64_t>& sidePanelScreen() const { return sidePanelScreen_; }
    void setSidePanelScreen(std::optional<int64_t> value);
    // The mode the panel last showed other than `hidden`, which every other mode set records.
    SidePanelMode lastOpenSidePanelMode() const { return lastOpenSidePanelMode_; }
    void setLastOpenSidePanelMode(SidePanelMode value);
    // The side-panel settings above as the settings file holds them, absent ones included; and
    // those settings put back exactly so, the panel following.
    Settings::Kept keepSidePanelSettings() const;
    void putBackSettings(const Settings::Kept& kept);

    // ---- Derived values.
    // On under "--demo"; otherwise when the user opted in and Codex is present. Announced by
    // `codexEnabledChanged`, emitted by the setters it follows.
    bool codexEnabled() const;
    bool isCodex(const std::string& id) const;
    // The activity and system charts' series for the chosen range: the live five minutes,
    // or the kept, thinned history followed by the live points it does not hold yet.
    std::vector<MetricsSample> claudeChart() const;
    std::vector<SystemSample> systemChart() const;
    bool isDemo() const;

    // ---- Start-up and loops.
    // Once, after launch: upgrades what the app carries, reads the setup status and the
    // last five minutes of readings, runs a first refresh of each loop, starts the timers
    // and raises the setup sheet or the Codex prompt.
    void start();
    // Keeps `start` from raising the setup sheet or the Codex prompt, also when what is
    // installed is read only after it returned: the screenshot tour shows each sheet itself.
    void withholdStartPrompts() { startPromptsWithheld_ = true; }
    // The activity poll; `force` runs it while paused. A call while one runs does nothing.
    void refreshActivity(bool force);
    // The environment scan and the command index; `force` as above.
    void refreshEnvironments(bool force);
    // One step of the token scan; repeated after a short delay while bytes are left.
    void refreshUsage();
    // Reads the companion plug-in's state file when its modification time changed.
    void watchConnector();
    // Whether a look at the plug-in's state file is under way; a new one waits for it.
    bool isWatchingConnector() const;
    // Re-reads what is installed: the hook, the plug-in, Codex.
    void refreshSetupStatus();
    // The same reads off the GUI thread, as a visit to the Monitoring tab asks: the fields
    // change when they are done (`checkHookSettings` included).
    void checkSetupStatus();
    // Reads `hookSettings` again on an executor of its own: after every setup action, and
    // when a sheet about to tell of the file asks (it may have changed since).
    void checkHookSettings();
    // The four timers' intervals in milliseconds (activity, environments, usage,
    // connector); empty before `start`.
    std::vector<int> timerIntervals() const;
    // For tests: blocks until every job handed to the model's executors so far has run.
    void waitForExecutorsForTests();
    // For tests: the jobs posted to the refresh loops' executors so far, all together.
    uint64_t loopJobsPostedForTests() const;

    // ---- Usage: what the usage screens and the panels read.
    // The budget week of the Claude plan, up to today.
    std::vector<PlanMath::DayUsage> days() const;
    // Claude's token use per session, grouped as the desktop app's sidebar groups them.
    std::vector<PlanMath::UsageGroup> usageGroups() const;
    UsageSource usageSource(Assistant assistant) const;
    // The open sessions (Codex's after Claude's while Codex is on), and those working and waiting.
    std::vector<SessionInfo> openSessions() const;
    std::vector<SessionInfo> workingSessions() const;
    std::vector<SessionInfo> waitingSessions() const;
    // Codex's weekly percent; none while Codex is off or gives no weekly window.
    std::optional<double> codexWeek() const;
    // Where the shown plan reading came from, and how long ago.
    std::string planSourceNote() const;
    std::string codexPlanNote() const;
    // A session's title, open or closed, Claude's or Codex's; none when unknown.
    std::optional<std::string> sessionName(const std::string& id) const;
    // Forgets which limit alerts were sent, so the next check announces every limit at or
    // above a level again.
    void rearmAlerts();
    // Collapses or expands a usage group, and stores the collapsed ones.
    void toggleGroup(const std::string& id);

    // ---- Selection and charts.
    // Selects a Claude session (none: no selection): its cached timeline shows at once
    // while a fresh one loads.
    void select(std::optional<std::string> id);
    // Reloads the kept series of the chosen range.
    void loadKept();

    // What one activity poll brings back to the GUI thread.
    struct ActivityPoll {
        ActivitySnapshot snapshot;
        std::vector<CodexSession> codexList;
        std::map<std::string, std::string> titles;
        bool recognised = true;
        bool codexOn = false;
        std::vector<SessionRecord> records;
        std::vector<PluginWriters::Writer> writers;
        std::optional<std::string> asked; // the selection when the poll began
        bool environmentsWanted = false;  // a shell command named a container tool since the last scan
    };
    // The GUI-thread step of one activity poll: every field it changes, in one go.
    void publishActivity(ActivityPoll poll);

    // ---- Session actions: a stop is a request the main window confirms, then `perform`.
    // Opens a session by id: the Codex sessions section for a Codex session, else Sessions.
    void show(const std::string& sessionId);
    // Asks to end the session's own process; nothing without a pid.
    void requestStop(const SessionInfo& session);
    // Asks to stop (or, for virtual machines, suspend) what a session started; nothing for
    // an empty list. The processes' start times are recorded with the request.
    void requestStop(const std::vector<TrackedResource>& targets, const std::optional<std::string>& title);
    // Carries out a confirmed request off the GUI thread; the result comes as `lastMessage`.
    void perform(const StopRequest& request);
    void performContainerHook(const ContainerHookRequest& request);
    // Reveals the session's dev-container or working folder, or opens the Claude desktop app
    // for one of its sessions.
    void openInClaude(const SessionInfo& session);
    // Shows a folder in the file manager; when it is gone, `lastMessage` says so.
    void showFolder(const std::string& folder);
    // Opens a file in its default application.
    void openFile(const std::string& path);
    // The process of the first virtual machine with a known core count.
    std::optional<int32_t> dockerVMPID() const;

    // ---- Window policy.
    // Taskbar presence: while `showInTaskbar` is off and no main window is up, none.
    void applyTaskbarPresence();
    void applyAppearance();
    // The side panel's drag: moves it while the pointer moves; at the end stores its screen,
    // edge and position and re-places it once. `point` in global coordinates, y downwards.
    void dragSidePanel(QPointF point, bool ended);
    // Brings up the main window (through `openWindow` when given) and, once it is there or
    // two seconds have passed, the settings sheet on `tab` (none: the last one).
    void openSettings(const std::optional<std::string>& tab, const std::function<void()>& openWindow = {});
    void showMainWindow();
    // Opening at login, as an autostart entry: what the last look at it found (read as the
    // model is made). Setting it writes the entry and looks again, `checkOpenAtLogin` only
    // looks, both off the GUI thread; a failure is dropped.
    void setOpenAtLogin(bool on);
    void checkOpenAtLogin();
    bool openAtLogin() const { return openAtLogin_; }
    void setOpenAtLoginFound(bool value);

    // The storage screens' model, which the activity poll keeps told of Codex.
    void setStorageFeed(StorageFeed* feed);

    // ---- Setup actions (SetupActions).
    // Each action's outcome is published in `hookOutcome` or `pluginOutcome`, the one way the
    // sheets learn it; those that the banner tells also leave their sentence in `lastMessage`.
    enum class SetupAction { addHook, reinstallHook, removeHook, installPlugin, reinstallPlugin, removePlugin };
    // What a setup action tells the sheets: which action, whether it worked, and the sentence shown.
    struct SetupOutcome {
        SetupAction action = SetupAction::addHook;
        bool ok = false;
        std::string message;
        bool operator==(const SetupOutcome&) const = default;
    };
    // The last hook action's outcome and the last plug-in action's; announced on every outcome,
    // even one equal to the last, so that a sheet waiting on its action sees it end.
    const std::optional<SetupOutcome>& hookOutcome() const { return hookOutcome_; }
    const std::optional<SetupOutcome>& pluginOutcome() const { return pluginOutcome_; }
    // The copies of the hook program and of the plug-in folder the app carries, and its
    // version; none when not found.
    const std::optional<std::string>& hookSource() const { return services_.hookSource; }
    const std::optional<std::string>& connectorSource() const { return services_.connectorSource; }
    const std::optional<std::string>& appVersion() const { return services_.appVersion; }
    // The hook actions run off the GUI thread (they wait for any other process changing the
    // hook's setup); the setup status and `hookSettings` are read again there, and shown
    // before the outcome comes in `hookOutcome`, unless the model is gone by then.
    // Installs the hook again, with a backup of Claude Code's settings; the sentence also in
    // `lastMessage`.
    void reinstallHook();
    // Takes the hook's entries out of Claude Code's settings (the program copy stays); the
    // sentence also in `lastMessage`.
    void removeHook();
    // Installs the hook; the sheet tells its outcome.
    void installHook(bool backup);
    // The plug-in actions run Claude Code's commands off the GUI thread, up to a minute each;
    // the outcome comes in `pluginOutcome` unless the model is gone by then.
    void installConnector();
    void reinstallConnector();
    // The sentence also in `lastMessage`.
    void removeConnector();
    // Records the plan-limits choice off the GUI thread (off puts the user's own status line
    // back at once), then reads it back into `planLimits`; a failure's sentence in `lastMessage`.
    void choosePlanLimits(bool on);
    // Stops every loop for good, waits for the work under way, closes the index store, then
    // takes the hook and the plug-in out and deletes Tarrow's data folder and settings. On
    // success the app ends (asked to remove the program too, the report says how); on failure
    // it stays open with its loops stopped, to show the report.
    void uninstall(bool moveToTrash, std::function<void(Uninstaller::Report)> done);
    // How the program itself is removed: the uninstall never deletes it.
    std::string programStaysNote() const;

    // ---- Docker volumes (SessionActions).
    // Scans the volumes; nothing while a scan or a deletion runs.
    void refreshVolumes();
    // Deletes the picked volumes, then scans again; the result in `lastMessage`.
    void deleteVolumes(std::vector<ContainerVolume> volumes);
    // "Deleted 2 volumes, freeing 3 MB. 1 couldn’t be deleted: …"
    static std::string volumeDeletionMessage(const Volumes::Outcome& outcome);

signals:
    void sectionChanged();
    void selectedSessionChanged();
    void timelineChanged();
    void activityChanged();
    void metricHistoryChanged();
    void systemHistoryChanged();
    void chartRangeChanged();
    void keptSystemChanged();
    void keptClaudeChanged();
    void samplesChanged();
    void environmentsChanged();
    void volumeScanChanged();
    void envFilterChanged();
    void volumesLoadingChanged();
    void volumesDeletingChanged();
    void aggChanged();
    void planChanged();
    void connectorChanged();
    void lastSidebarChanged();
    void snapshotsChanged();
    void pluginWritersChanged();
    void sessionRecordsChanged();
    void usageTabChanged();
    void collapsedGroupsChanged();
    void hookInstalledChanged();
    void connectorInstalledChanged();
    void hookVersionChanged();
    void hookCurrentChanged();
    void connectorVersionChanged();
    void connectorBundledVersionChanged();
    void connectorHistoryChanged();
    void desktopAppPresentChanged();
    void openAtLoginChanged();
    void planLimitsChanged();
    void showSetupChanged();
    void hookSettingsChanged();
    void hookOutcomeChanged();
    void pluginOutcomeChanged();
    void stopRequestChanged();
    void containerHookRequestChanged();
    void containerHookChangesChanged();
    void lastMessageChanged();
    void noticesChanged();
    void isBusyChanged();
    void settingsTabChanged();
    void showSettingsChanged();
    void codexAvailableChanged();
    void showCodexPromptChanged();
    void codexSessionsChanged();
    void codexTitlesChanged();
    void codexRecognisedChanged();
    void codexPlanChanged();
    void codexAggChanged();
    void codexSnapshotsChanged();
    void demoCodexCommandsChanged();
    void selectedCodexSessionChanged();
    void codexTimelineChanged();
    void isPausedChanged();
    void refreshSecondsChanged();
    void usageSettingsChanged();
    void usageRefreshSecondsChanged();
    void notifyLimitsChanged();
    void notifyLeftoversChanged();
    void showInMenuBarChanged();
    void showInTaskbarChanged();
    void appearanceChanged();
    void setupDismissedChanged();
    void hideDesktopOnlyNoteChanged();
    void codexBetaChanged();
    void codexEnabledChanged();
    void sidePanelEnabledChanged();
    void sidePanelEdgeChanged();
    void sidePanelModeChanged();
    void sidePanelPositionChanged();
    void sidePanelPinnedChanged();
    void sidePanelScreenChanged();
    void lastOpenSidePanelModeChanged();

private:
    // The helpers call the model's own steps (publishing a loop's result, telling the monitor
    // and the storage screens of the Codex choice); they write fields through the setters.
    friend class RefreshLoops;
    friend class SetupActions;

    using Signal = void (AppModel::*)();
    // Stores the value; emits `changed` when it differs from the old one.
    // Defined here: the model's files each use them, and an optimised build would otherwise
    // leave an instantiation only one of them needs undefined.
    template <typename T>
    bool assign(T& field, T value, Signal changed) {
        const bool differs = !(field == value);
        field = std::move(value);
        if (differs) emit(this->*changed)();
        return differs;
    }
    // Stores the value and always emits: for types without equality.
    template <typename T>
    void replace(T& field, T value, Signal changed) {
        field = std::move(value);
        emit(this->*changed)();
    }

    // The stored settings, one row each (AppModelSettings.cpp); `storeSetting` is the
    // setter of one.
    static const SettingsTable<AppModel>& storedSettings();
    template <typename T>
    void storeSetting(T AppModel::*member, T value);
    void codexChoiceChanged();
    // Emits `codexEnabledChanged` when `codexEnabled()` differs from what was announced.
    void announceCodexEnabled();
    // Tells the monitor and the storage screens whether Codex is on.
    void shareCodexChoice();
    void sidePanelChanged();
    // The setup actions' outcomes, announced on every one.
    void publishHookOutcome(SetupOutcome outcome);
    void publishPluginOutcome(SetupOutcome outcome);
    // The GUI-thread steps of the loops (AppModelActivity.cpp, AppModelSelection.cpp,
    // AppModelUsage.cpp).
    void record(const ActivitySnapshot& snapshot);
    // A dev-container hook change's outcome leaves its row once the scan shows what was asked,
    // or once the dev container is gone.
    void settleContainerHookChanges();
    void pushCodexToStorage(const ActivityPoll& poll);
    void choseCodexSelection(const ActivityPoll& poll);
    void applyConnector(ConnectorState state);
    void publishTimeline(const std::string& id, std::vector<ToolEvent> events);
    // The selected Codex session's tool calls: from the demo data at once, else on the loops.
    void loadCodexTimeline();
    void publishCodexTimeline(const std::string& id, std::vector<ToolEvent> events);
    // The tool calls of session `id` among `all`, oldest first (stable for equal starts).
    static std::vector<ToolEvent> sessionEvents(std::vector<ToolEvent> all, const std::string& id);
    void publishUsage(UsageRead read);
    // Notifications (AppModelNotices.cpp).
    void alertIfNeeded();
    void notifyLeftoversIfNeeded();
    void post(const std::string& title, const std::string& body) const;

    ModelServices services_;
    ClaudePaths paths_;
    std::shared_ptr<MonitorService> monitor_;
    std::shared_ptr<Settings> settings_;
    StorageFeed* storage_ = nullptr;

    // The plan readings' state files.
    std::unique_ptr<PlanFiles> planFiles_;
    // The helpers. The setup actions come last so that they end first: an uninstall under
    // way waits on the loops.
    std::unique_ptr<RefreshLoops> loops_;
    std::unique_ptr<SessionActions> sessions_;
    std::unique_ptr<WindowPolicy> window_;
    std::unique_ptr<SetupActions> setup_;

    // Leftovers announced in this run, kept while they run even when more than the stored
    // list holds are running at once.
    std::set<std::string> leftoversTold_;
    bool startPromptsWithheld_ = false;
    Instant keptAt_; // the distant past until the first load
    std::unordered_map<std::string, std::vector<ToolEvent>> timelineCache_;
    // What the storage model was last told, so only changes are pushed.
    std::optional<std::set<std::string>> pushedCodexOpen_;
    std::optional<std::map<std::string, std::string>> pushedCodexProjects_;

    AppSection section_ = AppSection::activity;
    std::optional<std::string> selectedSession_;
    std::vector<ToolEvent> timeline_;
    ActivitySnapshot activity_;
    std::vector<MetricsSample> metricHistory_;
    std::vector<SystemSample> systemHistory_;
    ChartRange chartRange_ = ChartRange::live;
    std::vector<SystemSample> keptSystem_;
    std::vector<MetricsSample> keptClaude_;
    std::map<std::string, std::vector<Sample>> samples_;
    std::optional<EnvironmentScan> environments_;
    std::optional<Volumes::Scan> volumeScan_;
    EnvFilter envFilter_ = EnvFilter::everything;
    bool volumesLoading_ = false;
    bool volumesDeleting_ = false;
    std::optional<Aggregate> agg_;
    std::optional<Plan> plan_;
    std::optional<ConnectorState> connector_;
    std::optional<SavedSidebar> lastSidebar_;
    std::vector<PlanReading> snapshots_;
    std::vector<PluginWriters::Writer> pluginWriters_;
    std::vector<SessionRecord> sessionRecords_;
    UsageTab usageTab_ = UsageTab::overview;
    std::set<std::string> collapsedGroups_;
    bool hookInstalled_ = false;
    bool connectorInstalled_ = false;
    std::optional<std::string> hookVersion_;
    bool hookCurrent_ = false;
    std::optional<std::string> connectorVersion_;
    std::optional<std::string> connectorBundledVersion_;
    std::vector<ConnectorInstaller::CachedVersion> connectorHistory_;
    bool desktopAppPresent_ = true;
    bool openAtLogin_ = false;
    bool planLimits_ = false;
    bool showSetup_ = false;
    std::optional<HookSettings> hookSettings_;
    std::optional<SetupOutcome> hookOutcome_;
    std::optional<SetupOutcome> pluginOutcome_;
    std::optional<StopRequest> stopRequest_;
    std::optional<ContainerHookRequest> containerHookRequest_;
    std::map<std::string, ContainerHookChange> containerHookChanges_;
    std::optional<std::string> lastMessage_;
    MessageKind lastMessageKind_ = MessageKind::result;
    std::vector<Notices::Notice> notices_;
    // Dismissed, their files perhaps not deleted yet: a read from before does not bring them back.
    std::set<std::string> dismissedNotices_;
    bool isBusy_ = false;
    std::string settingsTab_ = "general";
    bool showSettings_ = false;
    bool codexAvailable_ = false;
    bool showCodexPrompt_ = false;
    std::vector<CodexSession> codexSessions_;
    std::map<std::string, std::string> codexTitles_;
    bool codexRecognised_ = true;
    std::optional<Plan> codexPlan_;
    std::optional<Aggregate> codexAgg_;
    std::vector<PlanReading> codexSnapshots_;
    std::optional<std::vector<ToolEvent>> demoCodexCommands_;
    std::optional<std::string> selectedCodexSession_;
    std::vector<ToolEvent> codexTimeline_;

    bool isPaused_ = false;
    double refreshSeconds_ = 2.0;
    UsageSettings usageSettings_;
    double usageRefreshSeconds_ = 60.0;
    bool notifyLimits_ = true;
    bool notifyLeftovers_ = true;
    bool showInMenuBar_ = true;
    bool showInTaskbar_ = true;
    AppAppearance appearance_ = AppAppearance::automatic;
    bool setupDismissed_ = false;
    bool hideDesktopOnlyNote_ = false;
    std::optional<bool> codexBeta_;
    bool codexEnabledAnnounced_ = false; // what `codexEnabledChanged` said last
    bool sidePanelEnabled_ = false;
    SidePanelEdge sidePanelEdge_ = SidePanelEdge::right;
    SidePanelMode sidePanelMode_ = SidePanelMode::minimal;
    double sidePanelPosition_ = 0.3;
    bool sidePanelPinned_ = false;
    std::optional<int64_t> sidePanelScreen_;
    SidePanelMode lastOpenSidePanelMode_ = SidePanelMode::minimal;
};

#pragma once
// The model behind every storage screen: the last scan of the assistants' folders, the
// storage settings, the screens' shared choices and selections, the pending clean-up and
// check requests, the not-in-use marks and the clean-up history.
//
// It lives on the GUI thread; every field changes there and has a change signal that fires
// only when the value really changed (the scan, the requests and the history on every
// assignment). Scans and clean-ups run on executors of their own, one at a time each, on
// copies of what they need, and hand their result back to the GUI thread; a result that
// arrives after the model is gone is dropped.

// Qt first: moc reads the standard headers the others bring in only after Qt's own.
#include <QObject>

#include "Storage/CleanupHistory.h"
#include "Storage/FilePreviews.h"
#include "Storage/ItemChecks.h"
#include "Storage/StorageChoices.h"

#include "Model/MessageKind.h"
#include "Model/SerialExecutor.h"
#include "Model/StorageFeed.h"
#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/Locations.h"
#include "ZovazozErar/RemovalPlan.h"
#include "ZovazozErar/Remover.h"
#include "ZovazozErar/ScanModel.h"
#include "ZovazozErar/Scanner.h"
#include "ZovazozErar/Warning.h"

#include "Support/Instant.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTimer;
class Settings;
template <typename Model>
class SettingsTable;

class StorageModel : public QObject, public StorageFeed {
    Q_OBJECT

public:
    // What the model asks of the world, so that tests can stand in for it.
    struct Services {
        std::function<Instant()> now = [] { return Instant::now(); };
        // The roots of a scan or clean-up; called on a worker thread.
        std::function<ZovazozErar::Locations(bool codex)> locations = [](bool codex) {
            return ZovazozErar::Locations::standard(codex);
        };
        // Whether the Claude desktop app runs; called on a worker thread.
        std::function<bool()> isDesktopAppRunning;
        // Writes a frame of the video at `video` as a PNG at `frame`, its longest side `pixels`
        // long; false when none was made. Called on worker threads. None: videos get no thumbnail.
        using VideoFrames = std::function<bool(const std::string& video, const std::string& frame, int pixels)>;
        VideoFrames videoFrame;
        // Shows a desktop notification; none when notifications are unavailable.
        std::function<void(const std::string& title, const std::string& body)> post;
        // Tarrow's own data folder, which keeps the clean-up history.
        std::string supportDir;
        // The scanner's caps on walked entries and listed files.
        int64_t maxEntries = ZovazozErar::Scanner::defaultMaxEntries;
        int64_t maxFiles = ZovazozErar::Scanner::defaultMaxFiles;
        // Set by the demo: the screens show this computer's storage, but clean-ups, undos and
        // never-touch marks change nothing of it, the clean-up history included, and say so.
        bool changesNothing = false;

        // The real clock, roots (the temp roots looked for in `tempBases`), desktop-app check,
        // video frames and support folder; no notifications.
        static Services standard(std::vector<std::string> tempBases = ZovazozErar::Locations::tempBases());
    };

    // How long a not-in-use mark holds, and when its own expiry check runs.
    static constexpr double notInUseSeconds = 600;
    static constexpr double expiryCheckSeconds = 601;

    // Reads the settings, starts reading the clean-up history off the GUI thread and starts the
    // background-scan timer. Starts no scan.
    StorageModel(Settings& settings, Services services, QObject* parent = nullptr);
    ~StorageModel() override;

    // ---- Services ----------------------------------------------------------------------
    // The clock the storage screens show ages and dates by.
    Instant now() const { return services_.now(); }
    // What the Files screen shows of a file's content: its thumbnails (this model's own cache,
    // with this model's video frames), opening lines, PDF documents and held videos.
    FilePreviews& previews() { return previews_; }

    // ---- Fields ------------------------------------------------------------------------
    // The last finished scan, whole (every assistant's data).
    const std::optional<ZovazozErar::Scan>& scan() const { return scan_; }
    AssistantFilter assistantFilter() const { return assistantFilter_; }
    void setAssistantFilter(AssistantFilter value);
    // Pushed by the app model: whether Codex's folders take part in scans.
    bool codexEnabled() const { return codexEnabled_; }
    void setCodexEnabled(bool value) override;
    // Pushed by the app model: the ids of the Codex sessions open now.
    void setCodexOpen(const std::set<std::string>& value) override;
    // Pushed by the app model: each Codex session's log file → its working folder.
    const std::map<std::string, std::string>& codexProjects() const { return codexProjects_; }
    void setCodexProjects(const std::map<std::string, std::string>& value) override;
    bool isScanning() const { return isScanning_; }
    // Directory entries the running (or last) scan has looked at.
    int64_t progress() const { return progress_; }
    StorageSection section() const { return section_; }
    void setSection(StorageSection value);
    const std::set<std::string>& selectedItems() const { return selectedItems_; }
    void setSelectedItems(std::set<std::string> value);
    const std::set<std::string>& selectedFiles() const { return selectedFiles_; }
    void setSelectedFiles(std::set<std::string> value);
    // While set, the main window shows the clean-up sheet; dismissing it sets none.
    const std::optional<CleanupRequest>& cleanup() const { return cleanup_; }
    void setCleanup(std::optional<CleanupRequest> value);
    // While set, the main window shows the check sheet; dismissing it sets none.
    const std::optional<CheckRequest>& checking() const { return checking_; }
    void setChecking(std::optional<CheckRequest> value);
    const std::optional<std::string>& sourceFilter() const { return sourceFilter_; }
    void setSourceFilter(std::optional<std::string> value);
    KindFilter kindFilter() const { return kindFilter_; }
    void setKindFilter(KindFilter value);
    StatusFilter statusFilter() const { return statusFilter_; }
    void setStatusFilter(StatusFilter value);
    // Only files older than this many days; 0 or less: no age filter.
    int64_t olderThanDays() const { return olderThanDays_; }
    void setOlderThanDays(int64_t value);
    const std::optional<std::string>& projectFilter() const { return projectFilter_; }
    void setProjectFilter(std::optional<std::string> value);
    FileViewMode fileViewMode() const { return fileViewMode_; }
    void setFileViewMode(FileViewMode value);
    bool isCleaning() const { return isCleaning_; }
    // The clean-up history, newest first; empty until it has been read (`historyChanged`).
    const std::vector<ZovazozErar::CleanupRecord>& history() const { return *history_; }
    bool isHistoryRead() const { return historyRead_; }
    // How many of the history record's moved entries still have their copy in the Trash. Read
    // off the GUI thread with the history and after each clean-up, undo and scan; none for a
    // record not counted yet.
    std::optional<int> inTrash(const std::string& recordID) const;
    // The one-line message the toast shows, and whether it tells a result or a failure (a
    // result while there is none); the toast's dismissal sets none.
    const std::optional<std::string>& lastMessage() const { return lastMessage_; }
    MessageKind lastMessageKind() const { return lastMessageKind_; }
    void setLastMessage(std::optional<std::string> value, MessageKind kind = MessageKind::result);

    // Settings, kept in the settings file. Assigning one writes it, also when unchanged;
    // none starts a scan.
    int64_t limitGB() const { return limitGB_; }
    void setLimitGB(int64_t value);
    int64_t freeGB() const { return freeGB_; }
    void setFreeGB(int64_t value);
    // Hours between background scans; 0 or less: none. Assigning restarts the timer.
    int64_t scanHours() const { return scanHours_; }
    void setScanHours(int64_t value);
    int64_t historyDays() const { return historyDays_; }
    void setHistoryDays(int64_t value);
    ZovazozErar::RemovalAction defaultAction() const { return defaultAction_; }
    void setDefaultAction(ZovazozErar::RemovalAction value);
    const std::vector<std::string>& extraWorkspaces() const { return extraWorkspaces_; }
    void setExtraWorkspaces(std::vector<std::string> value);
    const std::vector<std::string>& excluded() const { return excluded_; }
    void setExcluded(std::vector<std::string> value);

    // Open session id → when the user's mark that it is not in use runs out.
    const std::map<std::string, Instant>& notInUseUntil() const { return notInUseUntil_; }

    // ---- Derived values ----------------------------------------------------------------
    // The scan narrowed to the assistant filter.
    std::optional<ZovazozErar::Scan> shownScan() const;
    // Whose files the screens speak of: "Codex", "your AI agents" or "Claude".
    std::string agents() const;
    // Its possessive: "your AI agents’", "Codex’s", "Claude’s".
    std::string agentsOwn() const;
    // The marked sessions whose mark still holds now.
    std::set<std::string> notInUse() const;
    // The size or free-space warning for the whole scan.
    ZovazozErar::Warning warning() const;
    // Seconds between background scans; none while there are none.
    std::optional<double> scanInterval() const;

    // ---- Scans -------------------------------------------------------------------------
    // Scans when there is no scan yet or the last one is at least `maxAge` seconds old
    // (without an age: `scanHours`, and never again when that is 0 or less).
    void scanIfStale(std::optional<double> maxAge = std::nullopt);
    // Starts a scan; during one, asks for one more after it.
    void scanNow();

    // ---- Clean-up ----------------------------------------------------------------------
    void requestCleanup(std::set<std::string> items, std::set<std::string> files);
    // What the request would remove from the current scan; none without a scan.
    std::optional<ZovazozErar::RemovalPlan> plan(const CleanupRequest& request) const;
    // The memory files that go with the plan's memories-only projects, as the plan carries them.
    std::vector<PlanMemory> memories(const ZovazozErar::RemovalPlan& plan) const;
    // Memories-only project folder → its memories (`ProjectFolder::memories`). Read from the
    // disk, off the GUI thread, with each scan; `plan` hands them on to the clean-up.
    using MemoryFolders = std::map<std::string, std::vector<std::string>>;
    static MemoryFolders readMemoryFolders(const std::vector<ZovazozErar::Item>& items);
    static std::vector<PlanMemory> memoriesOf(const ZovazozErar::RemovalPlan& plan, const MemoryFolders& folders);
    // Starts the clean-up unless one runs or there is no scan. `acknowledged` is the fingerprint
    // of the plan the user confirmed: when the plan of the scan of this moment differs (a rescan
    // came in between), nothing is removed and the message says so.
    void perform(const CleanupRequest& request, ZovazozErar::RemovalAction action, const std::string& acknowledged);
    // Puts the record's trashed entries back in the background, only inside the clean-up roots,
    // and marks it restored once nothing of it is left in the Trash. Refused while a clean-up or
    // another undo runs (`isCleaning`).
    void undo(const ZovazozErar::CleanupRecord& record);
    // The history records of the assistant filter; a record of nothing done is no clean-up.
    std::vector<ZovazozErar::CleanupRecord> shownHistory() const;
    // Leaves the project out of every scan and clean-up from now on (`on`), or takes it back in,
    // and rescans. Projects without a folder are left as they are.
    void setNeverTouch(const ZovazozErar::Project& project, bool on);

    // ---- Checks, not-in-use marks and file focus ------------------------------------------
    // Opens the check sheet for the given items, or for every item to review (largest first);
    // nothing happens when the list is empty.
    void check(std::optional<std::vector<std::string>> ids = std::nullopt);
    // Checks `item` against the files of the scan of the moment, off the GUI thread, then calls
    // `done` with the report there unless `receiver` is gone (one at a time, see ItemChecks).
    void checkItem(QObject* receiver, const ZovazozErar::Item& item,
                   std::function<void(ZovazozErar::CheckReport)> done);
    // Sets the project's open sessions aside for ten minutes and rescans.
    void markNotInUse(const ZovazozErar::Project& project);
    // Takes the project's marks back and rescans.
    void checkAgain(const ZovazozErar::Project& project);
    // When the project's mark runs out; none unless every open session of it is marked.
    std::optional<Instant> notInUseUntil(const ZovazozErar::Project& project) const;
    // Drops the marks that ran out and rescans, when there are any. Runs by itself after
    // each mark.
    void expireNotInUse();
    // The scan's files at or under any of the paths.
    std::vector<ZovazozErar::FileEntry> files(const std::vector<std::string>& paths) const;
    // The Files screen with the files of those paths, or of one project.
    void showFiles(const std::vector<std::string>& paths);
    void showFilesOfProject(const std::string& project);

    // For tests: blocks until every job handed to the model's executors so far has run.
    void waitForExecutorsForTests();

signals:
    void scanChanged();
    void assistantFilterChanged();
    void codexEnabledChanged();
    void codexOpenChanged();
    void codexProjectsChanged();
    void isScanningChanged();
    void progressChanged();
    void sectionChanged();
    void selectedItemsChanged();
    void selectedFilesChanged();
    void cleanupChanged();
    void checkingChanged();
    void sourceFilterChanged();
    void kindFilterChanged();
    void statusFilterChanged();
    void olderThanDaysChanged();
    void projectFilterChanged();
    void fileViewModeChanged();
    void isCleaningChanged();
    void historyChanged();
    void inTrashChanged();
    void lastMessageChanged();
    void limitGBChanged();
    void freeGBChanged();
    void scanHoursChanged();
    void historyDaysChanged();
    void defaultActionChanged();
    void extraWorkspacesChanged();
    void excludedChanged();
    void notInUseUntilChanged();

private:
    struct ScanResult {
        ZovazozErar::Scan scan;
        std::map<std::string, std::string> cwdCache;
        MemoryFolders memories;
    };

    // The stored settings, one row each (StorageSettings.cpp); `storeSetting` is the setter
    // of one.
    static const SettingsTable<StorageModel>& storedSettings();
    template <typename T>
    void storeSetting(T StorageModel::*member, T value);

    // Takes what a scan needs now and starts it on the scan executor.
    void startScan();
    void finish(ScanResult result);
    void restartTimer();
    void timerTick();
    void notifyIfNeeded();
    void post(const std::string& title, const std::string& body);
    struct CleanupOutcome;
    void finishCleanup(const CleanupRequest& request, const ZovazozErar::RemovalPlan& plan,
                       ZovazozErar::RemovalAction action, CleanupOutcome outcome);
    struct UndoOutcome;
    void finishUndo(UndoOutcome outcome);
    // Reads the history file and counts what the Trash holds of it on the history executor,
    // finishing clean-ups cut short.
    void readHistory();
    // True, with the message saying so, when this run may change nothing (the demo).
    bool refusedInDemo(const std::string& nothingWas);
    // Reads on the history executor which history records still have copies in the Trash.
    void readTrash();
    // The history as saved on the clean-up executor.
    void setHistory(CleanupHistory::Records records);
    void setNotInUseUntil(std::map<std::string, Instant> value);
    void setInTrash(std::map<std::string, int> value);
    void setIsScanning(bool value);
    void setProgress(int64_t value);
    void setIsCleaning(bool value);

    Settings& settings_;
    Services services_;
    FilePreviews previews_;
    std::string historyFile_;

    std::optional<ZovazozErar::Scan> scan_;
    AssistantFilter assistantFilter_ = AssistantFilter::all;
    bool codexEnabled_ = false;
    std::set<std::string> codexOpen_;
    std::map<std::string, std::string> codexProjects_;
    bool isScanning_ = false;
    int64_t progress_ = 0;
    StorageSection section_ = StorageSection::overview;
    std::set<std::string> selectedItems_;
    std::set<std::string> selectedFiles_;
    std::optional<CleanupRequest> cleanup_;
    std::optional<CheckRequest> checking_;
    std::optional<std::string> sourceFilter_;
    KindFilter kindFilter_ = KindFilter::all;
    StatusFilter statusFilter_ = StatusFilter::any;
    int64_t olderThanDays_ = 0;
    std::optional<std::string> projectFilter_;
    FileViewMode fileViewMode_ = FileViewMode::grid;
    bool isCleaning_ = false;
    // Shared, never copied, with the history's readers off the GUI thread: a long history is
    // not copied on the GUI thread at every count of the Trash or clean-up.
    CleanupHistory::Records history_ = CleanupHistory::noRecords();
    bool historyRead_ = false;
    std::map<std::string, int> inTrash_;
    MemoryFolders memoryFolders_;
    std::optional<std::string> lastMessage_;
    MessageKind lastMessageKind_ = MessageKind::result;
    int64_t limitGB_ = 20;
    int64_t freeGB_ = 10;
    int64_t scanHours_ = 24;
    int64_t historyDays_ = 30;
    ZovazozErar::RemovalAction defaultAction_ = ZovazozErar::RemovalAction::trash;
    std::vector<std::string> extraWorkspaces_;
    std::vector<std::string> excluded_;
    std::map<std::string, Instant> notInUseUntil_;
    std::map<std::string, std::string> cwdCache_;
    bool rescanAfter_ = false;

    // The background-scan timer; an interval longer than a day is counted in hourly ticks.
    QTimer* timer_ = nullptr;
    int64_t ticksPerScan_ = 1;
    int64_t ticks_ = 0;

    ItemChecks checks_{[this] { return services_.now(); }};

    // Last, so that they are gone (their running job finished) before anything above.
    SerialExecutor scans_{"storage-scan"};
    SerialExecutor cleanups_{"storage-cleanup"};
    // The history's reading and Trash counts, which take as long as the history is: never
    // ahead of a clean-up in one queue.
    SerialExecutor historyReads_{"storage-history"};
};

/*
 * Keeps the storage screens' state on the GUI thread and fills it from scans run on a worker.
 * Setters write a field and emit its signal, most of them through update(), which stays silent for
 * an equal value. A scan goes from scanNow() to startScan(), which copies its inputs, then to the
 * worker job and back to finish(). There the new scan replaces the old one, marks and selections
 * are cut down to what it still holds, and a warning may be posted. The timer enters the same
 * path, and isScanning_ with rescanAfter_ keeps scans from overlapping.
 */
#include "Storage/StorageModel.h"

#include "Storage/CleanupHistory.h"
#include "Storage/DesktopApp.h"
#include "Storage/VideoFrame.h"

#include "Model/DemoRefusal.h"
#include "Model/OffGuiThread.h"
#include "Model/Settings.h"
#include "Model/SettingsTable.h"
#include "Support/ClaudePaths.h"
#include "ZovazozErar/LiveSessions.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ZovazozErar;

namespace {

// Holds the scanner's cwdCache_ between runs: the constructor loads it and finish() rewrites it
// after each scan.
constexpr const char* keyProjectFolders = "projectFolders";
constexpr const char* keyWarnedFor = "warnedFor";

constexpr int64_t hourMs = 3600 * 1000;

// Assigns and tells whether the value changed.
template <typename T>
bool update(T& field, T value) {
    // Compared before the move, so an equal value leaves the field untouched and the setter emits
    // nothing. A slot that sets the same value back therefore ends there instead of looping.
    if (field == value) return false;
    field = std::move(value);
    return true;
}

// An object whose values are all texts, else none.
std::optional<std::map<std::string, std::string>> textMap(const Settings& settings, const char* key) {
    auto stored = settings.value(key);
    if (!stored || !stored->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : stored->items()) {
        // One value that is no text rejects the whole map, not just its entry; the constructor
        // then starts with an empty cache.
        if (!value.is_string()) return std::nullopt;
        out[name] = value.get<std::string>();
    }
    return out;
}

} // namespace

// Leaves `post` unset, which post() takes as no notifications, and keeps the declared defaults for
// the clock, the scanner's caps and changesNothing.
StorageModel::Services StorageModel::Services::standard(std::vector<std::string> tempBases) {
    Services services;
    // The bases are captured by value because the function outlives this call and is copied into
    // worker jobs.
    services.locations = [bases = std::move(tempBases)](bool codex) { return Locations::standard(codex, bases); };
    services.isDesktopAppRunning = &DesktopApp::isRunning;
    services.videoFrame = &VideoFrame::write;
    services.supportDir = ClaudePaths::standard().supportDir;
    return services;
}

// previews_ has to read the member services_, since the parameter of nearly the same name is
// already moved from by then. That works because services_ is declared before previews_.
StorageModel::StorageModel(Settings& settings, Services services, QObject* parent)
    : QObject(parent),
      settings_(settings),
      services_(std::move(services)),
      previews_(ThumbnailMaker::maker(services_.videoFrame)) {
    // Comes before restartTimer(), which takes its interval from scanHours_.
    storedSettings().read(*this, settings_);
    cwdCache_ = textMap(settings_, keyProjectFolders).value_or(std::map<std::string, std::string>{});
    // Has to be set before readHistory(), which needs the path.
    historyFile_ = CleanupHistory::file(services_.supportDir);
    readHistory();
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &StorageModel::timerTick);
    restartTimer();
}

StorageModel::~StorageModel() = default;

void StorageModel::waitForExecutorsForTests() {
    scans_.waitForPosted();
    cleanups_.waitForPosted();
    historyReads_.waitForPosted();
}

// ---- Fields --------------------------------------------------------------------------------

void StorageModel::setAssistantFilter(AssistantFilter value) {
    if (update(assistantFilter_, value)) emit assistantFilterChanged();
}

void StorageModel::setCodexEnabled(bool value) {
    if (!update(codexEnabled_, value)) return;
    emit codexEnabledChanged();
    // Without Codex there is nothing left to narrow, so a filter of either assistant falls back to
    // all; a Codex filter would otherwise show an empty side.
    if (!codexEnabled_ && assistantFilter_ != AssistantFilter::all) setAssistantFilter(AssistantFilter::all);
    // Before the first scan nothing is started here: that scan reads codexEnabled_ itself when it
    // begins.
    if (scan_) scanNow();
}

void StorageModel::setCodexOpen(const std::set<std::string>& value) {
    if (update(codexOpen_, value)) emit codexOpenChanged();
}

void StorageModel::setCodexProjects(const std::map<std::string, std::string>& value) {
    // The app model pushes this after every activity refresh; only a new set of folders counts,
    // and only the first folders found are worth a scan of their own.
    bool wasEmpty = codexProjects_.empty();
    // Overwrites codexProjects_, which is why wasEmpty is taken first. Going from no folders to
    // two starts a scan; going from two to three only emits the signal, and the third reaches the
    // next scan.
    if (!update(codexProjects_, value)) return;
    emit codexProjectsChanged();
    if (codexEnabled_ && wasEmpty && !codexProjects_.empty() && scan_) scanNow();
}

void StorageModel::setIsScanning(bool value) {
    if (update(isScanning_, value)) emit isScanningChanged();
}

void StorageModel::setProgress(int64_t value) {
    if (update(progress_, value)) emit progressChanged();
}

void StorageModel::setSection(StorageSection value) {
    if (update(section_, value)) emit sectionChanged();
}

void StorageModel::setSelectedItems(std::set<std::string> value) {
    if (update(selectedItems_, std::move(value))) emit selectedItemsChanged();
}

void StorageModel::setSelectedFiles(std::set<std::string> value) {
    if (update(selectedFiles_, std::move(value))) emit selectedFilesChanged();
}

void StorageModel::setCleanup(std::optional<CleanupRequest> value) {
    cleanup_ = std::move(value);
    emit cleanupChanged();
}

void StorageModel::setChecking(std::optional<CheckRequest> value) {
    checking_ = std::move(value);
    emit checkingChanged();
}

void StorageModel::setSourceFilter(std::optional<std::string> value) {
    if (update(sourceFilter_, std::move(value))) emit sourceFilterChanged();
}

void StorageModel::setKindFilter(KindFilter value) {
    if (update(kindFilter_, value)) emit kindFilterChanged();
}

void StorageModel::setStatusFilter(StatusFilter value) {
    if (update(statusFilter_, value)) emit statusFilterChanged();
}

void StorageModel::setOlderThanDays(int64_t value) {
    if (update(olderThanDays_, value)) emit olderThanDaysChanged();
}

void StorageModel::setProjectFilter(std::optional<std::string> value) {
    if (update(projectFilter_, std::move(value))) emit projectFilterChanged();
}

void StorageModel::setIsCleaning(bool value) {
    if (update(isCleaning_, value)) emit isCleaningChanged();
}

void StorageModel::setLastMessage(std::optional<std::string> value, MessageKind kind) {
    // Worked out on its own line because `||` below would skip it whenever the text changed,
    // leaving the old kind in place. The same text turning from result to failure still emits, and
    // clearing the message resets the kind to result.
    const bool kindChanged = update(lastMessageKind_, value ? kind : MessageKind::result);
    if (update(lastMessage_, std::move(value)) || kindChanged) emit lastMessageChanged();
}

void StorageModel::setInTrash(std::map<std::string, int> value) {
    if (update(inTrash_, std::move(value))) emit inTrashChanged();
}

void StorageModel::setNotInUseUntil(std::map<std::string, Instant> value) {
    if (update(notInUseUntil_, std::move(value))) emit notInUseUntilChanged();
}

// ---- Derived values ------------------------------------------------------------------------

std::optional<Scan> StorageModel::shownScan() const {
    if (!scan_) return std::nullopt;
    switch (assistantFilter_) {
    case AssistantFilter::all: return scan_;
    case AssistantFilter::claude: return scan_->only(false);
    case AssistantFilter::codex: return scan_->only(true);
    }
    return scan_;
}

std::string StorageModel::agents() const {
    if (assistantFilter_ == AssistantFilter::codex) return "Codex";
    if (assistantFilter_ == AssistantFilter::all && codexEnabled_) return "your AI agents";
    return "Claude";
}

std::string StorageModel::agentsOwn() const {
    std::string whose = agents();
    // Compares with the exact wording from agents(), so a change to that phrase has to be made in
    // both places.
    return whose == "your AI agents" ? whose + "’" : whose + "’s";
}

std::set<std::string> StorageModel::notInUse() const {
    std::set<std::string> out;
    // Marks that ran out may still be in the map; they are skipped here, not removed. A mark
    // ending exactly now no longer holds.
    for (const auto& [id, until] : notInUseUntil_)
        if (until > services_.now()) out.insert(id);
    return out;
}

Warning StorageModel::warning() const {
    // Uses the whole scan and codexEnabled_, not the assistant filter, so switching the filter
    // cannot alter the signature that notifyIfNeeded() compares.
    return Warning::of(scan_, limitGB_, freeGB_, codexEnabled_ ? "Your AI agents’" : "Claude");
}

std::optional<double> StorageModel::scanInterval() const {
    if (!timer_->isActive()) return std::nullopt;
    // Milliseconds per tick become seconds, times the ticks per scan. For 48 hours that is 3600 ×
    // 48 = 172800; for 6 hours it is 21600 × 1.
    return static_cast<double>(timer_->interval()) / 1000.0 * static_cast<double>(ticksPerScan_);
}

// ---- Scans ---------------------------------------------------------------------------------

void StorageModel::scanIfStale(std::optional<double> maxAge) {
    // A given age wins; otherwise 24 scan hours make 86400 seconds, and 0 or less makes infinity,
    // which no age reaches. A missing scan is started whatever the limit.
    double limit = maxAge           ? *maxAge
                   : scanHours_ > 0 ? static_cast<double>(scanHours_) * 3600
                                    : std::numeric_limits<double>::infinity();
    if (!scan_) {
        scanNow();
        return;
    }
    double age = services_.now().seconds - scan_->date.seconds;
    // An age equal to the limit counts as stale. Written as a negation, it also scans when either
    // number is NaN.
    if (!(limit > age)) scanNow();
}

void StorageModel::scanNow() {
    if (isScanning_) {
        // A flag, not a count: any number of requests during one scan lead to a single further
        // scan.
        rescanAfter_ = true;
        return;
    }
    startScan();
}

void StorageModel::startScan() {
    // Set before the job is posted, so a scanNow() from a slot of this signal only asks for a
    // rescan instead of starting a second scan.
    setIsScanning(true);
    setProgress(0);

    // What the scan is given is taken now; later changes reach the next scan.
    const bool codex = codexEnabled_;
    const std::set<std::string> setAside = notInUse();
    const std::set<std::string> codexOpen = codexOpen_;
    ScanOptions options{.historyDays = historyDays_,
                        .extraWorkspaces = extraWorkspaces_,
                        .excluded = excluded_,
                        .codexProjects = codex ? codexProjects_ : std::map<std::string, std::string>{}};
    std::map<std::string, std::string> cache = cwdCache_;
    const Services services = services_;

    // Progress hops to the GUI thread on its own; the walk never waits for it.
    QPointer<StorageModel> self(this);
    Scanner::Progress progress = [self](int64_t seen) {
        OffGuiThread::handBack(self, [seen](StorageModel& model) { model.setProgress(seen); });
    };

    scans_.run(
        this,
        [=, options = std::move(options), cache = std::move(cache)]() mutable {
            // Runs on the worker and uses only the copies captured above. Naming a member here
            // would make `[=]` capture `this` and race with the GUI thread.
            Locations locations = services.locations(codex);
            bool appRuns = services.isDesktopAppRunning && services.isDesktopAppRunning();
            // Needs locations.configDir, so it must come before locations is moved into the
            // scanner; likewise `live` has to be complete by then.
            LiveSessions live = LiveSessions::load(locations.configDir, appRuns, setAside);
            live.readAccount();
            live.codexIDs = codexOpen;
            Scanner scanner(std::move(locations), std::move(live), std::move(options), services.now(), std::move(cache),
                            progress, services.maxEntries, services.maxFiles);
            Scan scan = scanner.run();
            // Reads scan.items, so it has to precede the move of the scan into the result.
            MemoryFolders memories = readMemoryFolders(scan.items);
            return ScanResult{std::move(scan), scanner.cwdCache(), std::move(memories)};
        },
        [](StorageModel& model, ScanResult result) { model.finish(std::move(result)); });
}

void StorageModel::finish(ScanResult result) {
    // Taken before scan_ is replaced, as it decides below how items get selected.
    const bool first = !scan_;
    scan_ = std::move(result.scan);
    // Stored before scanChanged is emitted, so that slots find the scan and the memories of the
    // same run.
    memoryFolders_ = std::move(result.memories);
    emit scanChanged();
    // With a scan asked for meanwhile, the model stays busy into the next one.
    if (!rescanAfter_) setIsScanning(false);

    cwdCache_ = std::move(result.cwdCache);
    settings_.set(keyProjectFolders, cwdCache_);

    // Marks of sessions that are no longer open go.
    std::set<std::string> open;
    for (const auto& project : scan_->projects) open.insert(project.openSessions.begin(), project.openSessions.end());
    std::map<std::string, Instant> marks;
    // A session still open keeps its original end time; a rescan never extends a mark.
    for (const auto& [id, until] : notInUseUntil_)
        if (open.contains(id)) marks.emplace(id, until);
    setNotInUseUntil(std::move(marks));

    // The first scan of a run selects what is safe; later scans keep the user's choice.
    std::set<std::string> items;
    for (const auto& item : scan_->items) {
        // `&&` binds tighter than `?:`, so the size test belongs to the first scan only. A safe
        // item of 0 bytes is not preselected then, and a safe item that first appears in a later
        // scan stays unselected.
        if (first ? item.level == Level::safe && item.bytes > 0 : selectedItems_.contains(item.id))
            items.insert(item.id);
    }
    setSelectedItems(std::move(items));
    std::set<std::string> files;
    for (const auto& file : scan_->files)
        if (selectedFiles_.contains(file.path)) files.insert(file.path);
    setSelectedFiles(std::move(files));

    // The user may have emptied the Trash or put things back by hand meanwhile.
    readTrash();
    notifyIfNeeded();
    if (rescanAfter_) {
        // Cleared before startScan(), whose signals may reach a slot that calls scanNow();
        // clearing it afterwards would lose that request.
        rescanAfter_ = false;
        startScan();
    }
}

void StorageModel::restartTimer() {
    timer_->stop();
    ticks_ = 0;
    // Leaves the timer stopped, which scanInterval() reports as none.
    if (scanHours_ <= 0) return;
    // A timer holds at most about 24 days; beyond a day the timer ticks hourly and counts.
    const bool hourly = scanHours_ > 24;
    // 24 hours give one tick of 86,400,000 ms; 48 hours give 48 ticks of 3,600,000 ms. In a single
    // interval, 25 days would be 2,160,000,000 ms, more than a 32-bit int holds.
    ticksPerScan_ = hourly ? scanHours_ : 1;
    timer_->setInterval(static_cast<int>((hourly ? 1 : scanHours_) * hourMs));
    timer_->start();
}

void StorageModel::timerTick() {
    // With 48 ticks per scan the first 47 return here and the 48th scans; with 1, each tick scans.
    // Scans started otherwise do not reset the count.
    if (++ticks_ < ticksPerScan_) return;
    ticks_ = 0;
    scanNow();
}

void StorageModel::notifyIfNeeded() {
    Warning now = warning();
    // The signature is kept in the settings, so a warning already told stays quiet after a restart
    // too.
    if (settings_.text(keyWarnedFor).value_or("") == now.signature) return;
    // Saved before the level check, so an ok state replaces the old signature as well. A warning
    // that returns after it is then posted again, provided ok has a different signature.
    settings_.set(keyWarnedFor, now.signature);
    if (now.level == Warning::Level::ok) return;
    post(now.title, now.detail + " Open Tarrow? to review.");
}

// On true the caller has to stop at once; the message is already set. Otherwise nothing is
// touched.
bool StorageModel::refusedInDemo(const std::string& nothingWas) {
    if (!services_.changesNothing) return false;
    setLastMessage(DemoRefusal::sentence(nothingWas), MessageKind::failure);
    return true;
}

void StorageModel::post(const std::string& title, const std::string& body) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (services_.post) services_.post(title, body);
}

#include "Activity/Monitor.h"

#include "Activity/ActivityTables.h"
#include "Claude/Transcript.h"
#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Setup/ContainerHook.h"
#include "Store/ReadingTables.h"
#include "Support/Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

namespace {

// A dev-container hook log larger than this is cut back to its last days once per run.
constexpr uint64_t containerLogLimit = 2'000'000;
constexpr double containerLogDays = 3;

constexpr const char* systemKind = "system";
constexpr const char* claudeKind = "claude";

IndexStore::Opening openStore(const ClaudePaths& paths, bool keep) {
    if (!keep) return {};
    return IndexStore::openReporting(paths.indexStoreFile());
}

// The size of a file, 0 when it cannot be read: an entry cached at size 0 then stays in use
// for as long as the size cannot be read.
uint64_t fileSize(const std::string& path) {
    auto info = Files::info(path);
    return info && info->size > 0 ? static_cast<uint64_t>(info->size) : 0;
}

template <typename Sample>
std::vector<Sample> decodeReadings(const std::vector<std::string>& blobs) {
    std::vector<Sample> out;
    out.reserve(blobs.size());
    for (const auto& blob : blobs)
        if (auto sample = Sample::fromJsonText(blob)) out.push_back(std::move(*sample));
    return out;
}

} // namespace

Monitor::Monitor(ClaudePaths paths, bool keep) : Monitor(std::move(paths), keep, Instant::now(), Sources{}) {}

Monitor::Monitor(ClaudePaths paths, bool keep, Instant now, Sources sources)
    : Monitor(paths, std::move(sources), now, openStore(paths, keep)) {}

Monitor::Monitor(const ClaudePaths& paths, Sources sources, Instant now, IndexStore::Opening opening)
    : paths_(paths),
      sources_(std::move(sources)),
      store_(std::move(opening.store)),
      storeNotice_(std::move(opening.notice)),
      tools_(sources_.toolFolders),
      scanner_(tools_),
      network_(),
      sampler_(network_, sources_.metrics),
      systemSampler_(sources_.system),
      codexPaths_(CodexPaths::standard()),
      commands_(store_, now),
      usage_(store_, now),
      codex_(store_, now),
      history_(store_) {}

Monitor::~Monitor() = default;

ActivitySnapshot Monitor::activity(Instant now) {
    // 1–3. The process table, the live sessions, the background reads.
    ProcessTable table = sources_.processes ? sources_.processes(now) : processSampler_.sample(now);
    std::vector<LiveSession> live = liveReader_.load(paths_);
    refreshHistory(now);
    refreshCodex(now);

    // 4. The companion plug-in's announcements.
    std::string connector = Files::parent(paths_.connectorFile());
    pluginWriters_.check(connector);
    pluginWriters_.prune(live, connector, now);

    // 5–9. Session records, the last environment scan, the hook logs of the host and of the
    // dev containers.
    std::vector<SessionRecord> records = SessionRecord::merge(history_.all(), desktopStore_.load(paths_));
    std::optional<EnvironmentScan> scan;
    {
        std::lock_guard guard(lock_);
        scan = environments_;
    }
    std::shared_ptr<const HookLogReader::Read> hook =
        withContainerLogs(scan, hookReader_.sharedRefresh(paths_, now), now);
    {
        std::lock_guard guard(lock_);
        recordList_ = records;
    }

    // 10–11. Each live session's latest tool call and model.
    std::unordered_map<std::string, ToolEvent> lastEvents;
    std::unordered_map<std::string, std::string> models;
    readTails(live, hook, now, lastEvents, models);

    // 12–14. Codex, the past shell commands, the snapshot.
    std::optional<CodexActivity> codex = codexInput(table);
    ActivitySnapshot snapshot = Activity::build(now, table, live, records, scan, commands_.all(), hook, lastEvents,
                                                models, codex, sources_.host, &commandCache_,
                                                &childLineage_);
    {
        std::lock_guard guard(lock_);
        hook_ = std::move(hook);
    }

    // 15–16. Metrics, then the kept readings.
    addMetrics(snapshot, table, now);
    keep(snapshot.system, snapshot.metrics, now);
    forgetTimelines(live, now);
    return snapshot;
}

std::shared_ptr<const HookLogReader::Read> Monitor::withContainerLogs(const std::optional<EnvironmentScan>& scan,
                                                                      std::shared_ptr<const HookLogReader::Read> host,
                                                                      Instant now) {
    std::vector<std::string> files;
    if (scan) {
        for (const auto& resource : scan->resources) {
            const auto& container = resource.devContainer;
            if (container && container->hookInstalled && container->folder)
                files.push_back(ContainerHook::log(*container->folder));
        }
    }
    if (files.empty()) return host;
    for (const auto& file : files) HookLog::trimContainerLog(file, containerLogDays, containerLogLimit, now);
    HookLogReader::Read inside = containerReader_.refresh(files, now);
    // The host's pids, last record time and end times stand; the container adds the rest.
    auto hook = std::make_shared<HookLogReader::Read>(*host);
    hook->events.insert(hook->events.end(), std::make_move_iterator(inside.events.begin()),
                        std::make_move_iterator(inside.events.end()));
    hook->traces = std::move(inside.traces);
    for (auto& [sessionId, ended] : inside.ended) hook->ended.try_emplace(sessionId, ended);
    return hook;
}

void Monitor::readTails(const std::vector<LiveSession>& live, const std::shared_ptr<const HookLogReader::Read>& hook,
                        Instant now, std::unordered_map<std::string, ToolEvent>& lastEvents,
                        std::unordered_map<std::string, std::string>& models) {
    std::unordered_set<std::string> liveIDs;
    for (const auto& session : live) {
        const std::string& id = session.sessionId;
        liveIDs.insert(id);
        auto path = locator_.path(id, paths_, now);
        if (!path) continue;
        uint64_t size = fileSize(*path);
        auto entry = tails_.find(id);
        bool known = entry != tails_.end();
        // A transcript that grew from the end of a line is read on from there; any other change
        // reads its tail again, and a tail that cannot be read leaves the previous reading.
        if (!(known && entry->second.size == size) && !(known && readOn(*path, size, id, entry->second))) {
            if (auto tail = Transcript::tail(*path, tailBytes)) {
                auto events = Transcript::events(*tail, id, false);
                Tail fresh{size, tail->ends_with('\n') ? size : 0, std::nullopt, Transcript::lastModel(*tail)};
                if (!events.empty()) fresh.last = std::move(events.back());
                entry = tails_.insert_or_assign(id, std::move(fresh)).first;
            }
        }
        if (entry == tails_.end()) continue;
        if (entry->second.last) lastEvents.insert_or_assign(id, *entry->second.last);
        if (entry->second.model) models.insert_or_assign(id, *entry->second.model);
    }
    std::erase_if(tails_, [&](const auto& entry) { return !liveIDs.contains(entry.first); });

    // The hook sees a call before the transcript holds it: a later hook event wins. Each
    // session's latest hook event is looked for only in a reading not seen before.
    auto later = [](std::unordered_map<std::string, ToolEvent>& latest, const ToolEvent& event) {
        auto known = latest.find(event.sessionId);
        if (known == latest.end()) latest.emplace(event.sessionId, event);
        else if (event.start > known->second.start) known->second = event;
    };
    if (latestFrom_ != hook) {
        latestHook_.clear();
        for (const auto& event : hook->events) later(latestHook_, event);
        latestFrom_ = hook;
    }
    for (const auto& [sessionId, event] : latestHook_) later(lastEvents, event);
}

bool Monitor::readOn(const std::string& path, uint64_t size, const std::string& sessionId, Tail& tail) {
    if (tail.read == 0 || size <= tail.size || size - tail.read > tailBytes) return false;
    auto piece = Files::readRange(path, static_cast<int64_t>(tail.read), size - tail.read);
    if (!piece || piece->size() != size - tail.read) return false;
    std::string text = Text::validUtf8(*piece);
    std::vector<Transcript::ToolResult> results;
    auto events = Transcript::events(text, sessionId, false, &results);
    if (!events.empty()) {
        tail.last = std::move(events.back());
    } else if (tail.last) {
        for (const auto& result : results)
            if (result.toolUseId == tail.last->id) Transcript::complete(*tail.last, result);
    }
    if (auto model = Transcript::lastModel(text)) tail.model = std::move(model);
    tail.size = size;
    tail.read = piece->ends_with('\n') ? size : 0;
    return true;
}

std::optional<CodexActivity> Monitor::codexInput(const ProcessTable& table) {
    if (!codexEnabled()) return std::nullopt;
    std::vector<int32_t> pids = codexProcesses(table, sources_.host);
    CodexActivity input;
    input.sessions = codex_.allSessions();
    for (const auto& session : input.sessions)
        if (auto title = codex_.title(session.id)) input.titles.emplace(session.id, std::move(*title));
    for (const auto& [sessionId, pid] : CodexIndex::openSessions(pids, codexPaths_)) input.open.emplace(sessionId, pid);
    input.commands = codex_.allCommands();
    return input;
}

std::vector<int32_t> Monitor::codexProcesses(const ProcessTable& table, const Activity::Host& host) {
    std::vector<int32_t> pids;
    for (const auto& [pid, entry] : table.byPID)
        if (ProcessEntry::nameFrom(host.executablePath(pid), entry.command) == "codex") pids.push_back(pid);
    return pids;
}

void Monitor::addMetrics(ActivitySnapshot& snapshot, const ProcessTable& table, Instant now) {
    int processors = std::max(1, sources_.processors());
    MetricsSample metrics = sampler_.sample(snapshot.claudePIDs, snapshot.totalMemory(),
                                            MetricsSample::fromCoreCpu(snapshot.totalCoreCpu(), processors), now);
    SystemReading machine = systemSampler_.sample(metrics.gpuSystem, now);
    snapshot.metrics = std::move(metrics);
    snapshot.system = std::move(machine.sample);
    snapshot.perCore = std::move(machine.perCore);
    auto top = SystemSampler::top(table, 8);
    snapshot.topCPU = std::move(top.cpu);
    snapshot.topMemory = std::move(top.memory);
}

void Monitor::refreshHistory(Instant now) {
    {
        std::lock_guard guard(lock_);
        if (historyReading_) return;
        historyReading_ = true;
    }
    historyWorker_.post([this, now] {
        if (sources_.historyRead) sources_.historyRead(history_, paths_, now);
        else history_.refresh(paths_, now, 10);
        std::lock_guard guard(lock_);
        historyReading_ = false;
    });
}

void Monitor::refreshCodex(Instant now) {
    {
        std::lock_guard guard(lock_);
        if (!codexOn_ || codexReading_) return;
        codexReading_ = true;
    }
    codexWorker_.post([this, now] {
        if (sources_.codexRead) sources_.codexRead(codex_, codexPaths_, now);
        else codex_.refresh(codexPaths_, now, 5, static_cast<int64_t>(readBudget));
        std::lock_guard guard(lock_);
        codexReading_ = false;
    });
}

void Monitor::waitForBackgroundReads() {
    historyWorker_.waitUntilIdle();
    codexWorker_.waitUntilIdle();
}

std::vector<SessionRecord> Monitor::records() const {
    std::lock_guard guard(lock_);
    return recordList_;
}

bool Monitor::codexEnabled() const {
    std::lock_guard guard(lock_);
    return codexOn_;
}

void Monitor::setCodexEnabled(bool on) {
    std::lock_guard guard(lock_);
    codexOn_ = on;
}

EnvironmentScan Monitor::scanEnvironments(double statsEvery, Instant now) {
    bool withStats = false;
    std::optional<EnvironmentScan> previous;
    {
        std::lock_guard guard(lock_);
        withStats = now - lastStats_ >= statsEvery;
        // Counted before the scan runs, so a failed scan still counts.
        if (withStats) lastStats_ = now;
        previous = environments_;
    }
    ProcessTable table = sources_.processes ? sources_.processes(now) : processSampler_.sample(now);
    EnvironmentScan scan = sources_.environments ? sources_.environments(table, withStats, previous, now)
                                                 : scanner_.scan(table, withStats, previous, now);
    std::lock_guard guard(lock_);
    environments_ = scan;
    return scan;
}

void Monitor::refreshCommands(Instant now) { commands_.refresh(paths_, now); }

bool Monitor::refreshUsage(Instant now) { return usage_.refresh(paths_, now, readBudget).moreToRead; }

void Monitor::keep(const std::optional<SystemSample>& system, const std::optional<MetricsSample>& claude, Instant now) {
    if (!store_) return;
    std::vector<SystemSample> systems;
    std::vector<MetricsSample> claudes;
    {
        std::lock_guard guard(lock_);
        if (system) pendingSystem_.push_back(*system);
        if (claude) pendingClaude_.push_back(*claude);
        // Written once the oldest machine sample is old enough; the assistant's go with them.
        if (pendingSystem_.empty() || !(now - pendingSystem_.front().t >= readingEvery)) return;
        systems.swap(pendingSystem_);
        claudes.swap(pendingClaude_);
    }
    Instant keepFrom = now - keepReadingsDays * 86400.0;
    if (auto average = SystemSample::average(systems))
        ReadingTables::addReading(*store_, systemKind, average->t, average->json(), keepFrom);
    if (auto average = MetricsSample::average(claudes))
        ReadingTables::addReading(*store_, claudeKind, average->t, average->json(), keepFrom);
}

std::vector<SystemSample> Monitor::systemReadings(Instant since) const {
    if (!store_) return {};
    return decodeReadings<SystemSample>(ReadingTables::readings(*store_, systemKind, since));
}

std::vector<MetricsSample> Monitor::claudeReadings(Instant since) const {
    if (!store_) return {};
    return decodeReadings<MetricsSample>(ReadingTables::readings(*store_, claudeKind, since));
}

std::vector<ToolEvent> Monitor::timeline(const std::string& sessionId, Instant now) {
    std::vector<ToolEvent> events;
    if (auto path = locator_.path(sessionId, paths_, now)) {
        uint64_t size = fileSize(*path);
        bool current = false;
        {
            std::lock_guard guard(timelineLock_);
            if (auto cached = timelines_.find(sessionId); cached != timelines_.end()) {
                cached->second.asked = now;
                current = cached->second.size == size;
            }
        }
        // Parsed outside the lock: two requests may both parse, the later store wins.
        if (!current) {
            if (auto tail = Transcript::tail(*path, timelineBytes)) {
                auto parsed = Transcript::events(*tail, sessionId, false);
                std::lock_guard guard(timelineLock_);
                timelines_.insert_or_assign(sessionId, Timeline{size, std::move(parsed), now});
            }
        }
        // A transcript that cannot be read this time gives the events of its last read.
        std::lock_guard guard(timelineLock_);
        if (auto cached = timelines_.find(sessionId); cached != timelines_.end()) events = cached->second.events;
    }

    std::unordered_set<std::string> inTranscript;
    for (const auto& event : events) inTranscript.insert(event.id);
    std::shared_ptr<const HookLogReader::Read> hook;
    {
        std::lock_guard guard(lock_);
        hook = hook_;
    }
    if (hook)
        for (const auto& event : hook->events)
            if (event.sessionId == sessionId && !inTranscript.contains(event.id)) events.push_back(event);
    std::stable_sort(events.begin(), events.end(),
                     [](const ToolEvent& a, const ToolEvent& b) { return a.start < b.start; });
    return events;
}

void Monitor::forgetTimelines(const std::vector<LiveSession>& live, Instant now) {
    std::unordered_set<std::string_view> liveIDs;
    for (const auto& session : live) liveIDs.insert(session.sessionId);
    std::lock_guard guard(timelineLock_);
    std::erase_if(timelines_, [&](const auto& entry) {
        return !liveIDs.contains(entry.first) && now - entry.second.asked > timelineKeepSeconds;
    });
}

Volumes::Scan Monitor::volumes(Instant now) {
    Volumes::Scan scan = Volumes::docker(sources_.volumeTimeouts, [now] { return now; });
    if (!scan.listed) return scan;

    std::vector<std::string> inUse;
    std::set<std::string> listed;
    for (const auto& volume : scan.volumes) {
        listed.insert(volume.id());
        if (volume.use() == ContainerVolume::Use::running) inUse.push_back(volume.id());
    }
    std::map<std::string, Instant> seen;
    if (store_) {
        // Only a listing that was read says which volumes are gone.
        if (scan.listed) ActivityTables::saveVolumesSeen(*store_, inUse, now, listed);
        seen = ActivityTables::volumesSeen(*store_);
    } else {
        for (const auto& id : inUse) seen.emplace(id, now);
    }

    std::shared_ptr<const HookLogReader::Read> hook;
    bool withCodex = false;
    {
        std::lock_guard guard(lock_);
        hook = hook_;
        withCodex = codexOn_;
    }
    std::vector<ToolEvent> history = commands_.all();
    std::vector<ToolEvent> codex = withCodex ? codex_.allCommands() : std::vector<ToolEvent>{};
    std::vector<Activity::Command> commands =
        Activity::CommandCache().prepare(Activity::shellCommands({&history, hook ? &hook->events : nullptr, &codex}));

    for (auto& volume : scan.volumes) {
        auto found = seen.find(volume.id());
        volume.lastSeenInUse = found == seen.end() ? std::nullopt : std::optional(found->second);
        volume.link = Activity::attribute(volume.resource(), commands, sources_.host.home);
    }
    return scan;
}

Volumes::Outcome Monitor::deleteVolumes(const std::vector<ContainerVolume>& volumes) {
    return Volumes::remove(volumes, sources_.volumeTimeouts);
}

/*
 * Builds the activity snapshot cycle by cycle and carries results between threads that run at
 * different paces. The cycle samples processes, merges sessions and hook events, builds the
 * snapshot, then adds metrics and stores readings. It publishes its hook reading and process
 * table, which environment scans, timelines and volume listings pick up; a scan in turn publishes
 * its result for the next cycle's container logs. These hand-overs go through fields guarded by
 * `lock_`, copied in or out in short blocks so that slow reads run unlocked. History and Codex
 * reads are only started here, and a cycle uses whatever they have gathered so far.
 */
#include "Activity/Monitor.h"

#include "Activity/ActivityTables.h"
#include "Hooks/HookLog.h"
#include "Platform/Files.h"
#include "Setup/ContainerHook.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// An environment scan takes the activity cycle's process table when it is at most this old.
constexpr double tableReuse = 5;

// A dev-container hook log larger than this is cut back to its last days once per run.
constexpr uint64_t containerLogLimit = 2'000'000;
constexpr double containerLogDays = 3;

// The processes the screens show: read on every cycle, their memory counted exactly.
std::unordered_set<int32_t> shownProcesses(const ActivitySnapshot& snapshot) {
    // A process may turn up in several of these sources; the set keeps it once. Sessions without a
    // process and resources without a pid add nothing.
    std::unordered_set<int32_t> pids = snapshot.claudePIDs;
    pids.insert(snapshot.codexPIDs.begin(), snapshot.codexPIDs.end());
    for (const auto& session : snapshot.sessions)
        if (session.process) pids.insert(session.process->pid);
    for (const auto& tracked : snapshot.resources)
        if (tracked.resource.pid) pids.insert(*tracked.resource.pid);
    return pids;
}

IndexStore::Opening openStore(const ClaudePaths& paths, bool keep) {
    if (!keep) return {};
    return IndexStore::openReporting(paths.indexStoreFile());
}

} // namespace

Monitor::Monitor(ClaudePaths paths, bool keep) : Monitor(std::move(paths), keep, Instant::now(), Sources{}) {}

// The store is opened before the private constructor runs because one opening yields both the
// store and the notice, which end up in separate members.
Monitor::Monitor(ClaudePaths paths, bool keep, Instant now, Sources sources)
    : Monitor(paths, std::move(sources), now, openStore(paths, keep)) {}

// Members are built in the order the header declares them, not the order written here. `sources_`
// and `store_` have to come before the readers that take them, `network_` before `sampler_`, and
// `locator_` before `tails_` and `timelines_`. The executable lookup given to the scanner goes
// through `sources_.host` at call time, so it also follows the replacement made in the body.
Monitor::Monitor(const ClaudePaths& paths, Sources sources, Instant now, IndexStore::Opening opening)
    : paths_(paths),
      sources_(std::move(sources)),
      store_(std::move(opening.store)),
      storeNotice_(std::move(opening.notice)),
      tools_(sources_.toolFolders),
      scanner_(
          tools_, Environments::dockerDesktopFolder,
          Environments::EngineChecks::at(Environments::EnginePlaces::current()),
          [this](int32_t pid) { return sources_.host.executablePath(pid); },
          // Kept with the index store: a dev container's project folder as first seen.
          store_ ? paths.supportDir + "/dev-containers.json" : std::string()),
      network_(),
      sampler_(network_, sources_.metrics),
      systemSampler_(sources_.system),
      codexPaths_(CodexPaths::standard()),
      commands_(store_, now),
      usage_(store_, now, UsageScanner::Load::atFirstRefresh),
      codex_(store_, now),
      history_(store_),
      tails_(locator_, paths_),
      timelines_(locator_, paths_),
      kept_(store_) {
    // With a given process table the own sampler never takes a sample, so the given host lookups
    // stay. Otherwise both lookups capture `this`, which is sound because a monitor can be neither
    // copied nor moved.
    if (!sources_.processes) {
        sources_.host.executablePath = [this](int32_t pid) { return processSampler_.executablePath(pid); };
        sources_.host.workingDirectory = [this](int32_t pid) { return processSampler_.workingDirectory(pid); };
    }
}

Monitor::~Monitor() = default;

ActivitySnapshot Monitor::activity(Instant now) {
    // 1–3. The process table, the live sessions, the background reads.
    auto shared = std::make_shared<const ProcessTable>(sources_.processes ? sources_.processes(now)
                                                                          : processSampler_.sample(now));
    // `shared` keeps the table alive for the whole cycle, even after it is published to `table_`.
    const ProcessTable& table = *shared;
    std::vector<LiveSession> live = liveReader_.load(paths_);
    // Both calls only hand work to the workers. What they find may therefore reach the records of
    // a later cycle rather than this one.
    refreshHistory(now);
    refreshCodex(now);

    // 4. The companion plug-in's announcements.
    std::string connector = Files::parent(paths_.connectorFile());
    pluginWriters_.check(connector);
    pluginWriters_.prune(live, connector, now);

    // 5–9. Session records, the last environment scan, the hook logs of the host and of the
    // dev containers.
    std::vector<SessionRecord> records = SessionRecord::merge(history_.all(), desktopStore_.load(paths_));
    // Copied, since a scan on another thread may replace `environments_` while this cycle still
    // works with it.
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
    tails_.read(live, hook, now, lastEvents, models);

    // 12–14. Codex, the past shell commands, the snapshot.
    std::optional<CodexActivity> codex = codexInput(table);
    {
        // Published before the snapshot is built, so a scan that starts during the build can
        // already reuse this table.
        std::lock_guard guard(lock_);
        table_ = shared;
    }
    // The command cache and the child lineage live in the monitor and carry over from cycle to
    // cycle. They are passed without a lock, which relies on `activity` never running twice at
    // once.
    ActivitySnapshot snapshot = Activity::build(now, table, live, records, scan, commands_.all(), hook, lastEvents,
                                                models, codex, sources_.host, &commandCache_, &childLineage_);
    bool wanted = false;
    Instant since;
    {
        std::lock_guard guard(lock_);
        since = lastScan_;
    }
    // A command that starts exactly at the last scan's time counts as new: with a scan at 100, a
    // start of 100 qualifies and 99.9 does not. Before the first scan `since` is -1e300, so the
    // age of a command rules nothing out.
    if (hook)
        for (const auto& event : hook->events)
            if (!(event.start < since) && event.isCommand() && EnvironmentScanner::namesAnyTool(event.summary)) {
                wanted = true;
                break;
            }
    {
        // The flag and the reading it was computed from are stored together. `hook` is moved away
        // here, so anything that needs it has to come earlier.
        std::lock_guard guard(lock_);
        hook_ = std::move(hook);
        environmentsWanted_ = wanted;
    }

    // 15–16. Metrics, then the kept readings; the listed processes named for the screens.
    addMetrics(snapshot, table, now);
    Activity::nameListedProcesses(snapshot, sources_.host);
    // Has to follow `addMetrics`, which fills the two parts of the snapshot that are kept.
    kept_.keep(snapshot.system, snapshot.metrics, now);
    timelines_.forget(live, now);
    // Comes too late for this cycle's table, so the choice first affects the next sample.
    processSampler_.setShown(shownProcesses(snapshot));
    return snapshot;
}

std::shared_ptr<const HookLogReader::Read> Monitor::withContainerLogs(const std::optional<EnvironmentScan>& scan,
                                                                      std::shared_ptr<const HookLogReader::Read> host,
                                                                      Instant now) {
    // A container counts only when its hook is installed and its project folder is known, because
    // the log's path is derived from that folder.
    std::vector<std::string> files;
    if (scan) {
        for (const auto& resource : scan->resources) {
            const auto& container = resource.devContainer;
            if (container && container->hookInstalled && container->folder)
                files.push_back(ContainerHook::log(*container->folder));
        }
    }
    // Without container logs the host's reading is passed on as it is, sharing the same object.
    if (files.empty()) return host;
    for (const auto& file : files) HookLog::trimContainerLog(file, containerLogDays, containerLogLimit, now);
    HookLogReader::Read inside = containerReader_.refresh(files, now);
    // The host's pids, last record time and end times stand; the container adds the rest.
    auto hook = std::make_shared<HookLogReader::Read>(*host);
    // Container events go behind the host's whatever their start times, so the merged list is not
    // in time order.
    hook->events.insert(hook->events.end(), std::make_move_iterator(inside.events.begin()),
                        std::make_move_iterator(inside.events.end()));
    hook->traces = std::move(inside.traces);
    // `try_emplace` leaves an existing entry alone: a session that ended at 50 for the host and at
    // 60 in a container keeps 50.
    for (auto& [sessionId, ended] : inside.ended) hook->ended.try_emplace(sessionId, ended);
    return hook;
}

std::optional<CodexActivity> Monitor::codexInput(const ProcessTable& table) {
    // No value means Codex is off; Codex switched on but without sessions gives a value with empty
    // lists.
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
    // A count of zero or less is taken as 1 before the core use is converted to a share of the
    // machine.
    int processors = std::max(1, sources_.processors());
    MetricsSample metrics = sampler_.sample(snapshot.claudePIDs, snapshot.totalMemory(),
                                            MetricsSample::fromCoreCpu(snapshot.totalCoreCpu(), processors), now);
    // The GPU figure measured with the assistants' metrics is handed on to the machine's reading,
    // so `sampler_` has to run first, and `metrics` may be moved into the snapshot only after this
    // line.
    SystemReading machine = systemSampler_.sample(metrics.gpuSystem, now);
    snapshot.metrics = std::move(metrics);
    snapshot.system = std::move(machine.sample);
    snapshot.perCore = std::move(machine.perCore);
    auto top = SystemSampler::top(table, 8);
    snapshot.topCPU = std::move(top.cpu);
    snapshot.topMemory = std::move(top.memory);
}

void Monitor::refreshHistory(Instant now) {
    // The read keeps the `now` of the call that started it, even if the worker gets to it later.
    historyReads_.start([this, now] {
        if (sources_.historyRead) sources_.historyRead(history_, paths_, now);
        else history_.refresh(paths_, now, 10);
    });
}

void Monitor::refreshCodex(Instant now) {
    // Checked only when a read is started: switching Codex off afterwards does not call back a
    // read already handed to the worker.
    if (!codexEnabled()) return;
    codexReads_.start([this, now] {
        if (sources_.codexRead) sources_.codexRead(codex_, codexPaths_, now);
        else codex_.refresh(codexPaths_, now, 5, static_cast<int64_t>(readBudget));
    });
}

void Monitor::waitForBackgroundReads() {
    // The waits follow one another, so both workers are idle on return only if nobody starts a
    // read in the meantime.
    historyReads_.waitUntilIdle();
    codexReads_.waitUntilIdle();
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

EnvironmentScan Monitor::scanEnvironments(double statsEvery, Instant now, bool everything) {
    bool withStats = false;
    std::optional<EnvironmentScan> previous;
    std::shared_ptr<const HookLogReader::Read> hook;
    Instant since;
    {
        std::lock_guard guard(lock_);
        // With `statsEvery` 60 and the last statistics at 100, a scan at 150 goes without and one
        // at 160 asks again. `lastStats_` begins at -1e300, which makes the first scan ask.
        withStats = now - lastStats_ >= statsEvery;
        // Counted before the scan runs, so a failed scan still counts.
        if (withStats) lastStats_ = now;
        previous = environments_;
        hook = hook_;
        // The old time is taken before it is overwritten. The new one is the scan's start, not its
        // end, so a command started while the scan runs still counts as newer than it.
        since = lastScan_;
        lastScan_ = now;
    }
    if (everything) scanner_.hurryAll();
    // These are the hook events of the last cycle, not a fresh read. The hurrying has to happen
    // before the scan below, which it is meant to influence.
    if (hook)
        for (const auto& event : hook->events)
            if (event.isCommand() && !(event.start < since)) scanner_.hurryNamedIn(event.summary);
    // The activity cycle's table, when it is recent, serves: a second pass over /proc would
    // cost as much as the cycle.
    std::shared_ptr<const ProcessTable> recent;
    {
        std::lock_guard guard(lock_);
        recent = table_;
    }
    // A table 4.9 s old is reused, one exactly 5 s old is not. A table sampled here serves this
    // scan alone and is not stored in `table_`.
    if (!recent || !(now - recent->date < tableReuse))
        recent = std::make_shared<const ProcessTable>(sources_.processes ? sources_.processes(now)
                                                                         : processSampler_.sample(now));
    const ProcessTable& table = *recent;
    EnvironmentScan scan = sources_.environments ? sources_.environments(table, withStats, previous, now)
                                                 : scanner_.scan(table, withStats, previous, now);
    // Taken only now, so cycles and other callers are not held up while the scan runs.
    std::lock_guard guard(lock_);
    environments_ = scan;
    return scan;
}

void Monitor::setEveryProcessShown(bool shown) { processSampler_.setEveryProcessShown(shown); }

bool Monitor::environmentsWanted() const {
    std::lock_guard guard(lock_);
    return environmentsWanted_;
}

void Monitor::refreshCommands(Instant now) { commands_.refresh(paths_, now); }

bool Monitor::refreshUsage(Instant now) { return usage_.refresh(paths_, now, readBudget).moreToRead; }

std::vector<SystemSample> Monitor::systemReadings(Instant since) const { return kept_.systemReadings(since); }

std::vector<MetricsSample> Monitor::claudeReadings(Instant since) const { return kept_.claudeReadings(since); }

std::vector<ToolEvent> Monitor::timeline(const std::string& sessionId, Instant now) {
    std::vector<ToolEvent> events = timelines_.events(sessionId, now);
    // A call may be both in the transcript and in the hook log under the same id; the transcript's
    // version is kept and the hook's skipped.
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
    // The sort is stable, so of two calls with the same start the transcript's stays ahead of the
    // hook's.
    std::stable_sort(events.begin(), events.end(),
                     [](const ToolEvent& a, const ToolEvent& b) { return a.start < b.start; });
    return events;
}

Volumes::Scan Monitor::volumes(Instant now) {
    // The clock passed in is frozen at `now`, so the listing sees one time however long the engine
    // takes.
    Volumes::Scan scan = Volumes::docker(sources_.volumeTimeouts, [now] { return now; });
    // Leaves the stored last-use times untouched: an unread listing must not look like one in
    // which every volume is gone.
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
        // Read back after saving, so the times include the volumes found running just now as well
        // as those from earlier runs.
        seen = ActivityTables::volumesSeen(*store_);
    } else {
        // Without a store there is no memory of earlier use, and only volumes running now get a
        // time.
        for (const auto& id : inUse) seen.emplace(id, now);
    }

    // The local copy keeps the events alive while the command list is made from pointers into
    // them, even if a cycle replaces `hook_` meanwhile.
    std::shared_ptr<const HookLogReader::Read> hook;
    bool withCodex = false;
    {
        std::lock_guard guard(lock_);
        hook = hook_;
        withCodex = codexOn_;
    }
    std::shared_ptr<const std::vector<ToolEvent>> history = commands_.all();
    std::vector<ToolEvent> codex = withCodex ? codex_.allCommands() : std::vector<ToolEvent>{};
    // Uses a cache of its own, because `activity` works on `commandCache_` without a lock and may
    // be running at the same time.
    std::vector<Activity::Command> commands = Activity::CommandCache().prepare(
        Activity::shellCommands({history.get(), hook ? &hook->events : nullptr, &codex}));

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

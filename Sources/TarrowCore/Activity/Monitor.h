#pragma once
// The polling engine of the activity monitor. The app makes one for the run; it owns every
// incremental reader and sampler of the library and the index store they persist into.
// `activity(now)` runs one refresh cycle: the process table, every session source, the hook
// logs of the host and of the dev containers, each live session's latest tool call and model,
// the Codex inputs, the snapshot, the machine and assistant metrics, and the kept readings.
// The other operations scan the environments, refresh the command index and the token count,
// read back the kept readings, a session's timeline and the Docker volumes.
//
// The owner calls `activity` from one thread of its own (never twice at once), the environment
// scan with the command refresh from a second, the usage refresh from a third, and timelines
// and volumes from others; these may overlap. Past transcripts and Codex's files are read on
// two workers of the monitor's own, at most one read of each queued or running.

#include "Activity/ActivityModel.h"
#include "Activity/BackgroundReader.h"
#include "Activity/CommandAttribution.h"
#include "Activity/KeptReadings.h"
#include "Activity/MetricsSampler.h"
#include "Activity/NetworkSampler.h"
#include "Activity/SnapshotBuilder.h"
#include "Activity/SystemSampler.h"
#include "Activity/TimelineCache.h"
#include "Activity/TranscriptTails.h"
#include "Activity/Volumes.h"
#include "Claude/CommandIndex.h"
#include "Claude/DesktopSessions.h"
#include "Claude/HookLogReader.h"
#include "Claude/LiveSession.h"
#include "Claude/SessionHistory.h"
#include "Claude/TranscriptLocator.h"
#include "Codex/CodexIndex.h"
#include "Codex/CodexPaths.h"
#include "Environments/EnvironmentScanner.h"
#include "Store/IndexStore.h"
#include "Support/ClaudePaths.h"
#include "Support/Instant.h"
#include "System/ProcessSampler.h"
#include "System/ToolRunner.h"
#include "Usage/PluginWriters.h"
#include "Usage/UsageScanner.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Monitor {
public:
    // Kept readings: rows of each kind older than this are deleted when that kind is written.
    static constexpr int keepReadingsDays = KeptReadings::keepDays;
    // Kept readings: the buffers are averaged and written once the oldest machine sample is
    // this many seconds old.
    static constexpr double readingEvery = KeptReadings::readingEvery;
    // Bytes the token scan and the Codex read take per call at most.
    static constexpr uint64_t readBudget = 300'000'000;
    // The end of a transcript read for a live session's latest tool call and model.
    static constexpr size_t tailBytes = TranscriptTails::tailBytes;
    // The end of a transcript read for a timeline.
    static constexpr size_t timelineBytes = TimelineCache::timelineBytes;
    // A cached timeline of a session that is no longer live is dropped after this long unasked.
    static constexpr double timelineKeepSeconds = TimelineCache::keepSeconds;

    // What the monitor reads of the running system. The defaults are the real ones; tests and
    // benchmarks replace some.
    struct Sources {
        // With the monitor's own `ProcessSampler`, the host's executable and folder look-ups are
        // answered by the sampler, which reads them once per process.
        Activity::Host host = Activity::Host::current();
        // The process table at `now`; none: the monitor's own `ProcessSampler`.
        std::function<ProcessTable(Instant now)> processes;
        // One environment scan; none: the monitor's own `EnvironmentScanner`.
        std::function<EnvironmentScan(const ProcessTable& processes, bool withStats,
                                      const std::optional<EnvironmentScan>& previous, Instant now)>
            environments;
        // The background reads, each run on its own worker; none: the readers' own refresh,
        // past transcripts at most every 10 s, Codex's files at most every 5 s within
        // `readBudget`.
        std::function<void(SessionHistory& history, const ClaudePaths& paths, Instant now)> historyRead;
        std::function<void(CodexIndex& codex, const CodexPaths& paths, Instant now)> codexRead;
        MetricsSampler::Sources metrics;
        SystemSampler::Sources system;
        std::function<int()> processors = MachineStats::processorCount;
        std::vector<std::string> toolFolders = CommandRunner::searchPaths();
        Volumes::Timeouts volumeTimeouts;
    };

    // With `keep`, the index store at `paths.indexStoreFile()` is opened (created when
    // missing); without it, or when it cannot be opened, everything stays in memory. The
    // stored token count and commands, the largest parts of the store, are loaded by the first
    // call that needs them (`refreshUsage`; `activity` or `refreshCommands`), on its thread:
    // making a monitor does not wait for them.
    Monitor(ClaudePaths paths, bool keep);
    // The same with the time of creation and the sources given.
    Monitor(ClaudePaths paths, bool keep, Instant now, Sources sources);
    // Waits for a background read in progress; drops the queued ones and unsaved readings.
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // One refresh cycle. Never fails: a source that cannot be read contributes nothing.
    ActivitySnapshot activity(Instant now);
    // Whether a list of every process's use (the busiest) is shown: the cycles then read every
    // process, otherwise only the processes the screens show and the new ones, and every
    // process now and then.
    void setEveryProcessShown(bool shown);

    // The session records of the last cycle: past transcripts merged with the desktop app's.
    std::vector<SessionRecord> records() const;

    // Whether Codex is watched; off at creation.
    bool codexEnabled() const;
    void setCodexEnabled(bool on);

    // One environment scan, kept for the next cycles (dev-container hook logs). Container
    // statistics are asked for when `statsEvery` seconds have passed since the last scan that
    // asked (always on the first scan). A product is listed when its turn comes, when a shell
    // command since the last scan names its tool, or with `everything`.
    EnvironmentScan scanEnvironments(double statsEvery, Instant now, bool everything = false);
    // Whether a shell command of the last cycle's hook reading, started since the last
    // environment scan, names a container or VM tool: the owner then scans at once.
    bool environmentsWanted() const;
    // Reads what the transcripts gained into the command index.
    void refreshCommands(Instant now);
    // Reads what the transcripts gained into the token count, within `readBudget`; true while
    // bytes are left to read.
    bool refreshUsage(Instant now);
    // Starts a read of what Codex's files gained, in the background, unless one is queued or
    // running; nothing while Codex is off. Each cycle starts one too.
    void refreshCodex(Instant now);

    // The kept averaged readings from `since` on, oldest first; empty without an index store.
    std::vector<SystemSample> systemReadings(Instant since) const;
    std::vector<MetricsSample> claudeReadings(Instant since) const;

    // One Claude session's tool calls in order of start: those of its transcript's last
    // `timelineBytes`, then those only the hook has seen so far. A transcript is parsed again
    // only when its size changed.
    std::vector<ToolEvent> timeline(const std::string& sessionId, Instant now);

    // The Docker volumes, each with when it was last seen in use (kept in the index store
    // across restarts) and the session that created or used it. Blocks on the engine.
    Volumes::Scan volumes(Instant now);
    // Removes the picked volumes (after their stopped containers); does not scan again.
    Volumes::Outcome deleteVolumes(const std::vector<ContainerVolume>& volumes);

    // The Codex processes of the table: those whose executable's file name (else the command's
    // first word's) is exactly "codex".
    static std::vector<int32_t> codexProcesses(const ProcessTable& table, const Activity::Host& host);

    // Blocks until neither background read is queued or running (for tests and the probe).
    void waitForBackgroundReads();

    // The owned objects, for the app model's own reads.
    const ClaudePaths& paths() const { return paths_; }
    SessionHistory& history() { return history_; }
    CodexIndex& codex() { return codex_; }
    const CodexPaths& codexPaths() const { return codexPaths_; }
    PluginWriters& pluginWriters() { return pluginWriters_; }
    UsageScanner& usage() { return usage_; }
    // None when not kept or not openable.
    const std::shared_ptr<IndexStore>& store() const { return store_; }
    // The sentence to show about the index store's file (kept aside as damaged, left alone
    // as newer); empty when there is nothing to say.
    const std::string& storeNotice() const { return storeNotice_; }

private:
    Monitor(const ClaudePaths& paths, Sources sources, Instant now, IndexStore::Opening opening);

    void refreshHistory(Instant now);
    // The host's hook reading with the dev-container hook logs of the scan added (a copy, made
    // only when there are such logs).
    std::shared_ptr<const HookLogReader::Read> withContainerLogs(const std::optional<EnvironmentScan>& scan,
                                                                 std::shared_ptr<const HookLogReader::Read> host,
                                                                 Instant now);
    std::optional<CodexActivity> codexInput(const ProcessTable& table);
    void addMetrics(ActivitySnapshot& snapshot, const ProcessTable& table, Instant now);

    const ClaudePaths paths_;
    Sources sources_;
    std::shared_ptr<IndexStore> store_;
    std::string storeNotice_;

    ToolRunner tools_;
    ProcessSampler processSampler_;
    EnvironmentScanner scanner_;
    Activity::CommandCache commandCache_;
    Activity::ChildLineage childLineage_;
    NetworkSampler network_;
    MetricsSampler sampler_;
    SystemSampler systemSampler_;

    DesktopSessionStore desktopStore_;
    const CodexPaths codexPaths_;
    PluginWriters pluginWriters_;
    TranscriptLocator locator_;
    HookLogReader hookReader_;
    LiveSessionReader liveReader_;
    HookLogReader containerReader_;
    CommandIndex commands_;
    UsageScanner usage_;
    CodexIndex codex_;
    SessionHistory history_;

    TranscriptTails tails_;
    TimelineCache timelines_;
    KeptReadings kept_;

    mutable std::mutex lock_; // guards the fields below; never held across a reader call or I/O
    bool codexOn_ = false;
    std::optional<EnvironmentScan> environments_;
    Instant lastStats_{-1e300};
    Instant lastScan_{-1e300};
    bool environmentsWanted_ = false;
    std::shared_ptr<const HookLogReader::Read> hook_; // the last cycle's, never changed once made
    std::shared_ptr<const ProcessTable> table_;       // the last cycle's
    std::vector<SessionRecord> recordList_;

    // Last: they stop first, before the readers their reads use go away.
    BackgroundReader historyReads_{"history"};
    BackgroundReader codexReads_{"codex"};
};

#pragma once
// What the app model asks of the activity monitor and the readers it owns. Every call
// blocks (tools, files, the index store) and is made from one of the model's serial
// executors, never from the GUI thread except where `start` says so; the monitor locks
// what it shares. The app's own implementation drives the real monitor; tests hand the
// model a fake.

#include "Activity/ActivityModel.h"
#include "Activity/Samples.h"
#include "Activity/Volumes.h"
#include "Claude/DesktopSessions.h"
#include "Codex/CodexSession.h"
#include "Environments/Environments.h"
#include "Hooks/ToolEvent.h"
#include "Support/Instant.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/PluginWriters.h"
#include "Usage/UsageSummary.h"

#include <optional>
#include <string>
#include <vector>

class MonitorService {
public:
    virtual ~MonitorService() = default;

    // One complete activity poll; never fails (a missing source gives an empty part).
    virtual ActivitySnapshot activity(Instant now) = 0;
    // Whether the busiest processes are on screen: the polls then read every process.
    virtual void setEveryProcessShown(bool shown) = 0;
    // The latest merged list of closed-session records.
    virtual std::vector<SessionRecord> records() = 0;
    // The sessions the companion plug-in announced itself in.
    virtual std::vector<PluginWriters::Writer> pluginWriters() = 0;

    // Whether the monitor reads Codex's files; read and set from any thread.
    virtual bool codexEnabled() const = 0;
    virtual void setCodexEnabled(bool on) = 0;
    // Codex has run here: its sessions folder exists.
    virtual bool codexInstalled() const = 0;
    virtual std::vector<CodexSession> codexSessions() = 0; // sub-agent sessions left out
    virtual std::optional<std::string> codexTitle(const std::string& sessionId) = 0;
    virtual bool codexRecognised() = 0;
    // Whether a shell command since the last environment scan named a container or VM tool.
    virtual bool environmentsWanted() = 0;
    virtual std::vector<ToolEvent> codexCommands() = 0; // every remembered Codex tool call
    // Starts a read of what Codex's files gained, off the caller's thread, unless one is under
    // way; nothing while Codex is off. Each activity poll starts one too.
    virtual void readCodex(Instant now) = 0;

    // The kept readings from `since` on, oldest first; empty without an index store.
    virtual std::vector<MetricsSample> claudeReadings(Instant since) = 0;
    virtual std::vector<SystemSample> systemReadings(Instant since) = 0;

    // One scan of virtual machines, containers and processes, with resource statistics
    // only when `statsEvery` seconds have passed since they were last gathered. Products
    // whose listing has not changed are listed less often; `everything` lists them all.
    virtual EnvironmentScan scanEnvironments(double statsEvery, Instant now, bool everything) = 0;
    // Reads new shell commands from the chat histories into the attribution's index.
    virtual void refreshCommands(Instant now) = 0;
    // The tool events of one Claude session; empty when its transcript is not found.
    virtual std::vector<ToolEvent> timeline(const std::string& sessionId, Instant now) = 0;
    // One budgeted step of the token scan; true while bytes are left to read.
    virtual bool refreshUsage(Instant now) = 0;

    // The token summaries at `now`, in this machine's time zone. No `weekSince` means the last
    // seven days, no `sessionSince` the last five hours.
    virtual Aggregate usageSummary(Instant now, std::optional<Instant> weekSince,
                                   std::optional<Instant> sessionSince) = 0;
    virtual Aggregate codexSummary(Instant now, std::optional<Instant> weekSince,
                                   std::optional<Instant> sessionSince) = 0;
    // Codex's latest rate-limit reading as a plan; none before any.
    virtual std::optional<Plan> codexPlan() = 0;
    // The Codex plan readings kept, oldest first.
    virtual std::vector<PlanReading> codexSnapshots() = 0;

    // What became of the index store's file when it was opened (a damaged one kept aside, a
    // newer one left alone), as a sentence for the user; empty when there is nothing to say.
    // Fixed once the monitor is made; read on the GUI thread by `start`.
    virtual std::string storeNotice() const = 0;
    // Whether the index store is open: the Claude plan readings are kept there.
    virtual bool hasStore() const = 0;
    // The Claude plan readings kept in the index store, oldest first; empty without one.
    virtual std::vector<PlanReading> planReadings() = 0;
    // Replaces the kept plan readings; false when no store is open or the write was not
    // committed.
    virtual bool savePlanReadings(const std::vector<PlanReading>& readings) = 0;

    // The Docker volumes with their last use and session link; a missing or stopped Docker
    // gives an empty scan with a note.
    virtual Volumes::Scan volumes(Instant now) = 0;
    // Removes the picked volumes after their stopped containers; does not scan again.
    virtual Volumes::Outcome deleteVolumes(const std::vector<ContainerVolume>& volumes) = 0;
    // Before the data folder is deleted: waits for the monitor's own background reads and
    // closes the index store, so nothing is kept from then on.
    virtual void close() = 0;
};

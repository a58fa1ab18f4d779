/*
 * Builds the snapshot in numbered steps that lean on each other's results. Live sessions become
 * rows, and the process ids and session ids gathered on the way decide who owns each resource and
 * whether its session is still open. Resources come from three sources in turn: the environment
 * scan, remembered children, then orphaned tools; a shared set of process ids keeps a later source
 * from listing what an earlier one has. The sets of counted processes are drawn from the finished
 * rows and resources, which are moved into the snapshot last. Names are filled in by a separate
 * call afterwards.
 */
#include "Activity/SnapshotBuilder.h"

#include "Activity/AssistantSessions.h"
#include "Activity/CommandAttribution.h"
#include "Support/PathNames.h"
#include "Platform/MachineStats.h"
#include "Platform/ProcessInfo.h"
#include "Setup/HookInstaller.h"
#include "Support/ClaudePaths.h"
#include "Support/Text.h"

#include <unistd.h>

#include <algorithm>

namespace Activity {

namespace {

constexpr double toolProcessAge = 259200; // orphaned tools older than 3 days are not considered

// `record` may be null, so each use tests it first. The row starts from the session's own data,
// and the process table, record, last events and models fill in what they know; a failed look-up
// leaves that field at its default.
SessionInfo sessionRow(const LiveSession& session, Instant now, const ProcessTable& table, const SessionRecord* record,
                       const std::unordered_set<int32_t>& livePIDs, int32_t ownPID,
                       const std::unordered_map<std::string, ToolEvent>& lastEvents,
                       const std::unordered_map<std::string, std::string>& models) {
    SessionInfo row;
    row.live = session;
    for (auto& entry : table.descendants(session.pid)) {
        // Only these entries are left out; what runs below them stays a child.
        if (entry.pid == ownPID || livePIDs.contains(entry.pid) ||
            entry.command.find(HookInstaller::marker) != std::string::npos)
            continue;
        // Another live session gets a row of its own, so its process is not repeated here as a
        // child; this program and commands carrying the hook marker are not the session's work.
        row.children.push_back(std::move(entry));
    }
    double quiet = now - session.statusSince;
    row.state = sessionState(session, now);

    row.project = std::string(PathNames::baseName(session.cwd));
    // A title from a record with a desktop id outranks the session's own name; without such an id
    // the name comes first and the record's title is the fallback. With neither a name nor a
    // record, the last part of the working directory serves.
    if (record && record->desktopId) row.title = record->title;
    else if (session.name) row.title = *session.name;
    else if (record) row.title = record->title;
    else row.title = row.project;

    if (auto model = models.find(session.sessionId); model != models.end()) row.model = model->second;
    else if (record) row.model = record->model;
    if (auto entry = table.byPID.find(session.pid); entry != table.byPID.end()) row.process = entry->second;
    if (auto event = lastEvents.find(session.sessionId); event != lastEvents.end()) row.lastEvent = event->second;
    row.quietFor = session.isWorking() ? 0 : quiet;
    row.remoteControl = session.bridgeSessionId ? true : record && record->remoteControl;
    return row;
}

// The shell commands of every source, one per tool call (the hook's copy over the
// history's, Codex's over both), in ascending order of start.
Resource toolResource(const ProcessEntry& entry, const std::string& name, const Host& host) {
    // `detail` holds just the beginning of the command, while `context` keeps it whole and adds
    // the working directory, or nothing when that can't be read.
    std::string context = entry.command + " " + host.workingDirectory(entry.pid).value_or("");
    return Resource{.id = "pid:" + std::to_string(entry.pid),
                    .kind = Resource::Kind::process,
                    .name = name,
                    .detail = std::string(Text::prefix(entry.command, 160)),
                    .provider = "Process",
                    .state = "running",
                    .memory = entry.memory,
                    .cpu = entry.cpu,
                    .started = entry.started,
                    .pid = entry.pid,
                    .keywords = processKeywords(entry, name),
                    .context = std::move(context)};
}

} // namespace

// The members are set by position, so a change to their order in `Host` must be repeated here.
Host Host::current() {
    return Host{static_cast<int32_t>(::getpid()),
                static_cast<int32_t>(::getuid()),
                ClaudePaths::standard().home,
                MachineStats::physicalMemory(),
                [](int32_t pid) { return ProcessInfo::executablePath(pid); },
                [](int32_t pid) {
                    // An empty folder becomes none, so callers have a single case for an unknown
                    // directory.
                    auto folder = ProcessInfo::workingDirectory(pid);
                    return folder && !folder->empty() ? folder : std::nullopt;
                }};
}

// Parent 1 settles the matter at once. Otherwise the parent must be in the table, belong to `uid`,
// be named systemd and have " --user" in its command; a parent missing from the table therefore
// does not make an orphan.
bool isOrphan(const ProcessEntry& entry, const ProcessTable& table, int32_t uid) {
    if (entry.ppid == 1) return true;
    auto parent = table.byPID.find(entry.ppid);
    if (parent == table.byPID.end() || parent->second.uid != uid) return false;
    const std::string& command = parent->second.command;
    return ProcessEntry::nameFrom(std::nullopt, command) == "systemd" && command.find(" --user") != std::string::npos;
}

// The order of the tests matters: background wins over working, and the quiet time counts for
// neither. The limit itself still belongs to waiting, as a session turns idle just after
// `idleAfter`, not at it.
SessionInfo::State sessionState(const LiveSession& session, Instant now) {
    if (session.isBackground()) return SessionInfo::State::background;
    if (session.isWorking()) return SessionInfo::State::working;
    const bool usersMove = session.status == "idle" || session.status == "waiting";
    if (!usersMove || now - session.statusSince > ActivitySnapshot::idleAfter) return SessionInfo::State::idle;
    return SessionInfo::State::waiting;
}

bool isDesktopApp(std::string_view executablePath) {
    // The slashes on both sides make this match a whole folder name: "/opt/Claude.app/bin" counts,
    // "/opt/MyClaude.app/bin" does not.
    return executablePath.find("/Claude.app/") != std::string_view::npos;
}

ActivitySnapshot build(Instant now, const ProcessTable& table, const std::vector<LiveSession>& live,
                       const std::vector<SessionRecord>& records, const std::optional<EnvironmentScan>& environments,
                       Calls commands, const std::shared_ptr<const HookLogReader::Read>& hook,
                       const std::unordered_map<std::string, ToolEvent>& lastEvents,
                       const std::unordered_map<std::string, std::string>& models,
                       const std::optional<CodexActivity>& codex, const Host& host, CommandCache* cache,
                       ChildLineage* lineage) {
    // 1. Record look-ups, the first record of a repeated key winning.
    std::unordered_map<std::string_view, const SessionRecord*> recordByID;
    // Keys and values of both maps point into `records`, which must stay unchanged while they are
    // in use.
    std::unordered_map<std::string_view, const SessionRecord*> recordByDesktopID;
    for (const auto& record : records) {
        recordByID.try_emplace(record.id, &record);
        if (record.desktopId) recordByDesktopID.try_emplace(*record.desktopId, &record);
    }

    // 2. Process sets.
    std::unordered_set<int32_t> livePIDs;
    for (const auto& session : live) livePIDs.insert(session.pid);

    // 3. One row per live session.
    std::vector<SessionInfo> rows;
    rows.reserve(live.size());
    std::unordered_set<std::string> liveIDs;
    for (const auto& session : live) {
        const SessionRecord* record = nullptr;
        // The desktop id is tried first; the session id is the fallback both when there is no
        // desktop id and when no record carries it.
        if (session.hostSessionId) {
            if (auto found = recordByDesktopID.find(*session.hostSessionId); found != recordByDesktopID.end())
                record = found->second;
        }
        if (!record) {
            if (auto found = recordByID.find(session.sessionId); found != recordByID.end()) record = found->second;
        }
        rows.push_back(sessionRow(session, now, table, record, livePIDs, host.pid, lastEvents, models));
        liveIDs.insert(session.sessionId);
    }

    // 4. Sessions inside dev containers, after the live ones.
    for (auto& row : containerSessions(now, environments, hook.get(), lastEvents, liveIDs))
        rows.push_back(std::move(row));

    // 5. List order: by state, then the most memory first.
    std::stable_sort(rows.begin(), rows.end(), [](const SessionInfo& a, const SessionInfo& b) {
        int orderA = SessionInfo::listOrder(a.state);
        int orderB = SessionInfo::listOrder(b.state);
        if (orderA != orderB) return orderA < orderB;
        // Rows equal in state and memory keep their earlier order, live sessions before container
        // ones, because the sort is stable.
        return a.memory() > b.memory();
    });

    // 6. Shell commands, parsed once across refreshes; those of the hook point into its reading.
    std::shared_ptr<const std::vector<ToolEvent>> hookCalls;
    // This pointer shares ownership of the whole reading while pointing at its events, so the
    // reading stays alive as long as anything holds the list.
    if (hook) hookCalls = std::shared_ptr<const std::vector<ToolEvent>>(hook, &hook->events);
    // Declared outside the call so that the same expression serves with and without a cache from
    // the caller.
    CommandCache fresh;
    const std::shared_ptr<const std::vector<Command>> shared =
        (cache ? *cache : fresh).commands({commands, hookCalls, codex ? &codex->commands : nullptr});
    const std::vector<Command>& prepared = *shared;

    // 7. Sessions that count as open for leftovers.
    std::unordered_set<std::string> openIDs = liveIDs;
    // Open Codex sessions join the live ones, so that what they started is not taken for a
    // leftover.
    if (codex)
        for (const auto& [id, pid] : codex->open) openIDs.insert(id);

    // 8. The resources of the environment scan.
    std::vector<TrackedResource> tracked;
    std::unordered_set<int32_t> trackedPIDs;
    if (environments) {
        tracked.reserve(environments->resources.size());
        for (const auto& resource : environments->resources) {
            std::optional<Attribution> link;
            bool leftover = false;
            std::optional<int32_t> owner;
            // A process below a live session is tied to it by the process tree, and matching
            // against past commands is skipped. The tree is searched just when the resource has a
            // process and there are live sessions.
            if (resource.pid && !live.empty()) owner = table.ancestor(*resource.pid, livePIDs);
            auto session =
                owner ? std::find_if(live.begin(), live.end(), [&](const LiveSession& s) { return s.pid == *owner; })
                      : live.end();
            if (session != live.end()) {
                // `leftover` stays false here, since the owning session is running.
                link = Attribution{session->sessionId, Attribution::How::child, true, std::nullopt, std::nullopt};
            } else {
                link = attribute(resource, prepared, host.home);
                // A leftover needs all three: a link, a link that says the session started it, and
                // a session no longer open. A resource that a closed session merely used is not
                // one.
                leftover = link && link->started && !openIDs.contains(link->sessionId);
            }
            // Marked even without a link, so that the steps below don't list the same process
            // again.
            if (resource.pid) trackedPIDs.insert(*resource.pid);
            tracked.push_back(TrackedResource{resource, std::move(link), leftover});
        }
    }

    // 9. The sessions' former children that are below no session now: adopted by init when
    // their parent ended, they are still their session's.
    if (lineage) {
        // Collected from the final rows: a process that is listed as a child of some session needs
        // no resource of its own.
        std::unordered_set<int32_t> childPIDs;
        for (const auto& row : rows)
            for (const auto& child : row.children) childPIDs.insert(child.pid);
        for (auto& [entry, sessionId] : lineage->running(table)) {
            // The insertion both tests and marks: a process id already present is skipped, a new
            // one is taken from here on. Current children are turned away before it and so are not
            // marked.
            if (childPIDs.contains(entry.pid) || !trackedPIDs.insert(entry.pid).second) continue;
            Resource resource =
                toolResource(entry, ProcessEntry::nameFrom(host.executablePath(entry.pid), entry.command), host);
            // Worked out before the session id is moved into the attribution below.
            bool leftover = !openIDs.contains(sessionId);
            tracked.push_back(TrackedResource{
                std::move(resource),
                Attribution{std::move(sessionId), Attribution::How::child, true, std::nullopt, std::nullopt},
                leftover});
        }
        // Comes after `running`, which thus answers from earlier refreshes, and before the rows
        // are moved into the snapshot, while they still hold their children.
        lineage->remember(rows, table);
    }

    // 10. Tool processes left behind by their parent, listed only when a session is linked.
    for (const auto& [pid, entry] : table.byPID) {
        // The tests on table data come first, so the executable's path is asked for just the few
        // processes that pass. A process started exactly at the age limit is already out.
        if (entry.uid != host.uid || !(entry.started > now - toolProcessAge) || trackedPIDs.contains(pid) ||
            !isOrphan(entry, table, host.uid))
            continue;
        auto executable = host.executablePath(pid);
        if (!looksLikeTool(entry, executable)) continue;
        Resource resource = toolResource(entry, ProcessEntry::nameFrom(executable, entry.command), host);
        auto link = attribute(resource, prepared, host.home);
        if (!link) continue;
        // Unlike in step 8, the link need not say that the session started the process: it has
        // already lost its parent, so a closed session is enough. Read before `link` is moved.
        bool leftover = !openIDs.contains(link->sessionId);
        tracked.push_back(TrackedResource{std::move(resource), std::move(link), leftover});
    }

    // 11. The Claude desktop app's processes.
    ActivitySnapshot snapshot;
    std::vector<int32_t> appPIDs;
    for (const auto& [pid, entry] : table.byPID) {
        // A live session's process is left out of the app's totals even if its executable lies in
        // the app's folder.
        if (livePIDs.contains(pid)) continue;
        auto executable = host.executablePath(pid);
        // When the path can't be read, the command line is searched instead.
        if (!isDesktopApp(executable ? *executable : entry.command)) continue;
        appPIDs.push_back(pid);
        snapshot.appCoreCpu += entry.cpu;
        snapshot.appMemory += entry.memory;
    }

    // 12. The processes whose use counts as Claude's.
    snapshot.claudePIDs = livePIDs;
    snapshot.claudePIDs.insert(appPIDs.begin(), appPIDs.end());
    for (const auto& row : rows)
        for (const auto& child : row.children) snapshot.claudePIDs.insert(child.pid);
    // Resources without a link are listed but don't count toward Claude's use.
    for (const auto& resource : tracked)
        if (resource.link && resource.resource.pid) snapshot.claudePIDs.insert(*resource.resource.pid);

    // 13. The snapshot.
    snapshot.date = now;
    snapshot.machineMemory = host.physicalMemory;
    if (hook) snapshot.hookLastSeen = hook->lastRecord;
    if (codex) {
        // Reads `tracked`, so it must run before the resources are moved into the snapshot below.
        auto codexRows = codexSessions(*codex, table, now, tracked);
        snapshot.codexSessions = std::move(codexRows.sessions);
        snapshot.codexPIDs = std::move(codexRows.pids);
        for (const auto& session : codex->sessions) snapshot.codexSessionIDs.push_back(session.id);
        for (const auto& [id, pid] : codex->open) snapshot.codexOpenIDs.insert(id);
        // The set built in step 12 may include processes that belong to Codex; taking them out
        // keeps one process from counting for both.
        for (int32_t pid : snapshot.codexPIDs) snapshot.claudePIDs.erase(pid);
    }
    snapshot.sessions = std::move(rows);
    snapshot.resources = std::move(tracked);
    return snapshot;
}

// Must run after the top lists are filled, or their processes stay unnamed. A process in several
// lists is named once. One whose path can't be read leaves no entry, so it is asked for again at
// its next appearance.
void nameListedProcesses(ActivitySnapshot& snapshot, const Host& host) {
    auto& names = snapshot.processNames.byPID;
    auto name = [&](const ProcessEntry& entry) {
        if (names.contains(entry.pid)) return;
        if (auto path = host.executablePath(entry.pid))
            names.emplace(entry.pid, ProcessEntry::nameFrom(path, entry.command));
    };
    for (const auto* sessions : {&snapshot.sessions, &snapshot.codexSessions})
        for (const SessionInfo& session : *sessions) {
            if (session.process) name(*session.process);
            for (const ProcessEntry& child : session.children) name(child);
        }
    for (const auto* top : {&snapshot.topCPU, &snapshot.topMemory})
        for (const ProcessEntry& entry : *top) name(entry);
}

} // namespace Activity

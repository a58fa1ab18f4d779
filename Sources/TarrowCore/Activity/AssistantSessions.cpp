/*
 * Builds rows for sessions that have no session file by joining maps on the session id, with all
 * times measured against the `now` passed in. The Codex half joins the open ids with the index,
 * the titles, the latest commands and the process table, then collects pids in a pass of its own.
 * The container half has no process to look at, so it judges a session by its last hook event and
 * that event's age. Both leave the choice between waiting and idle to `restingState`.
 */
#include "Activity/AssistantSessions.h"

#include "Support/PathNames.h"
#include "Support/ClaudePaths.h"

#include <algorithm>

namespace Activity {

namespace {

constexpr Instant distantPast{-62135596800.0};

// The limit itself still counts as waiting: 900 seconds of quiet is waiting, 901 is idle.
SessionInfo::State restingState(double quiet) {
    return quiet > ActivitySnapshot::idleAfter ? SessionInfo::State::idle : SessionInfo::State::waiting;
}

} // namespace

CodexRows codexSessions(const CodexActivity& codex, const ProcessTable& table, Instant now,
                        const std::vector<TrackedResource>& resources) {
    // The keys are views into `codex.sessions`, which must outlive the map. Of two sessions with
    // one id the first is kept.
    std::unordered_map<std::string_view, const CodexSession*> byID;
    for (const auto& session : codex.sessions) byID.try_emplace(session.id, &session);

    // Counts the open sessions the index knows, per process. If pid 40 holds two known ids and one
    // unknown, its count is 2.
    std::unordered_map<int32_t, int> openPerPID;
    for (const auto& [id, pid] : codex.open)
        if (byID.contains(id)) ++openPerPID[pid];

    std::unordered_map<std::string_view, const ToolEvent*> latestCommand;
    for (const auto& command : codex.commands) {
        auto [slot, added] = latestCommand.try_emplace(command.sessionId, &command);
        // Strictly later, so of two commands that started together the first in the list stays.
        if (!added && command.start > slot->second->start) slot->second = &command;
    }

    CodexRows out;
    for (const auto& [id, pid] : codex.open) {
        auto known = byID.find(id);
        if (known == byID.end() || known->second->isSubagent) continue;
        const CodexSession& session = *known->second;
        // A turn is running when the last start lies after the last end. A missing time counts as
        // the distant past: a start without an end is working, while no start at all is resting.
        bool working = session.turnStarted.value_or(distantPast) > session.turnEnded.value_or(distantPast);
        // Quiet is counted from the end of the last turn, or from the last activity if no turn has
        // ended yet.
        Instant quietFrom = session.turnEnded.value_or(session.lastActivity);
        double quiet = now - quietFrom;

        std::optional<std::string> title;
        if (auto found = codex.titles.find(id); found != codex.titles.end()) title = found->second;
        std::string project = session.cwd ? std::string(PathNames::baseName(*session.cwd)) : std::string();

        SessionInfo row;
        row.live = LiveSession{.pid = pid,
                               .sessionId = id,
                               .cwd = session.cwd.value_or(""),
                               .name = title,
                               .status = working ? "busy" : "idle",
                               .entrypoint = "codex",
                               .startedAt = session.started.value_or(session.lastActivity),
                               .updatedAt = session.lastActivity,
                               .statusSince = quietFrom};
        // Falls back from the stored title to the folder's name, and to a fixed word when there is
        // no folder either.
        row.title = title ? *title : session.cwd ? project : "Codex";
        row.project = project;
        row.model = session.model;
        // The load of a shared process can't be divided among its sessions, and giving it to each
        // would count it several times in a sum. Such rows therefore carry no process and no
        // children, just the `sharesProcess` mark.
        int shared = openPerPID.contains(pid) ? openPerPID[pid] : 0;
        if (shared <= 1) {
            if (auto entry = table.byPID.find(pid); entry != table.byPID.end()) row.process = entry->second;
            row.children = table.descendants(pid);
        }
        row.sharesProcess = shared >= 2;
        if (auto latest = latestCommand.find(id); latest != latestCommand.end()) row.lastEvent = *latest->second;
        row.state = working ? SessionInfo::State::working : restingState(quiet);
        row.quietFor = working ? 0 : quiet;
        row.assistant = Assistant::codex;
        out.sessions.push_back(std::move(row));
    }
    // The rows arrive in the order of an unordered map, so without this sort the list could change
    // places between snapshots.
    std::stable_sort(out.sessions.begin(), out.sessions.end(), [](const SessionInfo& a, const SessionInfo& b) {
        int orderA = SessionInfo::listOrder(a.state);
        int orderB = SessionInfo::listOrder(b.state);
        return orderA != orderB ? orderA < orderB : a.title < b.title;
    });

    // Runs over every open entry again, because ids that got no row above still hold a Codex
    // process.
    for (const auto& [id, pid] : codex.open) {
        out.pids.insert(pid);
        for (const auto& entry : table.descendants(pid)) out.pids.insert(entry.pid);
    }
    // Matches against the whole index rather than the open sessions, so a process started by a
    // session that is now closed still counts as Codex's.
    for (const auto& tracked : resources) {
        if (tracked.link && tracked.resource.pid && byID.contains(tracked.link->sessionId))
            out.pids.insert(*tracked.resource.pid);
    }
    return out;
}

std::vector<SessionInfo> containerSessions(Instant now, const std::optional<EnvironmentScan>& environments,
                                           const HookLogReader::Read* hook,
                                           const std::unordered_map<std::string, ToolEvent>& lastEvents,
                                           const std::unordered_set<std::string>& known) {
    std::vector<SessionInfo> rows;
    if (!hook || hook->traces.empty() || !environments) return rows;
    for (const auto& resource : environments->resources) {
        const auto& container = resource.devContainer;
        if (!container || !container->folder || !container->hookInstalled) continue;
        // A trace belongs to this container when its log path equals this one exactly.
        std::string log = *container->folder + "/.claude/tarrow" + "/events.jsonl";

        std::vector<std::pair<const std::string*, const HookLogReader::SessionTrace*>> traces;
        for (const auto& [id, trace] : hook->traces) {
            if (trace.log != log || hook->ended.contains(id) || trace.lastEvent == "SessionEnd" || known.contains(id))
                continue;
            traces.emplace_back(&id, &trace);
        }
        // Newest first, so that the cut below drops the oldest traces. With three traces and one
        // Claude process counted in the container, just the latest becomes a row.
        std::stable_sort(traces.begin(), traces.end(),
                         [](const auto& a, const auto& b) { return a.second->last > b.second->last; });
        // Without a count all traces stay. A negative count is raised to 0 before the cast, which
        // would otherwise turn it into a huge size.
        if (container->claudeProcesses)
            traces.resize(std::min(traces.size(), static_cast<size_t>(std::max(*container->claudeProcesses, 0))));

        std::string name = container->name.value_or(resource.name);
        for (const auto& [id, trace] : traces) {
            double quiet = now - trace->last;
            // A session that stopped without a closing event must not look busy forever, so ten
            // minutes of silence also ends the work. After 700 seconds it is waiting, and past 900
            // idle.
            bool resting = quiet >= 600 || trace->lastEvent == "Stop" || trace->lastEvent == "SessionStart";
            SessionInfo row;
            // No process is looked up for these rows: the pid is 0, and `process` and `children`
            // stay empty.
            row.live = LiveSession{.pid = 0,
                                   .sessionId = *id,
                                   .cwd = trace->cwd.value_or(*container->folder),
                                   .status = resting ? "idle" : "busy",
                                   .entrypoint = "dev-container",
                                   .startedAt = trace->started,
                                   .updatedAt = trace->last,
                                   .statusSince = trace->last};
            row.title = name;
            row.project = name;
            if (auto event = lastEvents.find(*id); event != lastEvents.end()) row.lastEvent = event->second;
            row.state = resting ? restingState(quiet) : SessionInfo::State::working;
            row.quietFor = resting ? quiet : 0;
            row.devContainer = name;
            row.devFolder = container->folder;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

} // namespace Activity

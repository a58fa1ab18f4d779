// tarrow-probe activity [--cycles N] [--interval S] [--codex]: one environment scan and command
// index refresh, then N monitor cycles S seconds apart (2 and 2 by default), without a store;
// the last snapshot is printed.

#include "Probe.h"

#include "Activity/Monitor.h"

#include <chrono>
#include <thread>

namespace Probe {

namespace {

// A resource with no link yields null here and for the session beside it, so the two keys are set
// or null together.
nlohmann::json howOf(const std::optional<Attribution>& link) {
    return link ? nlohmann::json(StoredJson::nameOf(link->how)) : nlohmann::json();
}

nlohmann::json resourceJson(const TrackedResource& tracked) {
    const Resource& resource = tracked.resource;
    return {{"name", resource.name},
            {"kind", StoredJson::nameOf(resource.kind)},
            {"how", howOf(tracked.link)},
            {"session", tracked.link ? nlohmann::json(tracked.link->sessionId) : nlohmann::json()},
            {"pid", orNull(resource.pid)}};
}

// The snapshot comes along because a session does not hold its tracked resources; they are looked
// up in it by session id.
nlohmann::json sessionJson(const SessionInfo& session, const ActivitySnapshot& snapshot) {
    // Stays null when the session has no last event. An event without an end time still prints as
    // an object, with a null end.
    nlohmann::json lastTool;
    if (const auto& event = session.lastEvent)
        lastTool = {{"tool", event->tool},
                    {"summary", event->summary},
                    {"start", iso(event->start)},
                    {"end", event->end ? nlohmann::json(iso(*event->end)) : nlohmann::json()}};
    // Starting from array() makes a session without children print [] rather than null, which a
    // default-constructed json value would give.
    nlohmann::json children = nlohmann::json::array();
    // The link type is the fixed text "child" because a child process carries no attribution that
    // howOf could name.
    for (const auto& child : session.children)
        children.push_back({{"pid", child.pid}, {"name", child.name()}, {"how", "child"}});
    nlohmann::json resources = nlohmann::json::array();
    for (const auto& tracked : snapshot.resourcesFor(session.id())) resources.push_back(resourceJson(tracked));
    return {{"id", session.id()},
            {"assistant", StoredJson::nameOf(session.assistant)},
            {"pid", session.live.pid},
            {"state", StoredJson::nameOf(session.state)},
            {"title", session.title},
            {"cwd", session.live.cwd},
            {"model", orNull(session.model)},
            {"lastTool", lastTool},
            {"cpu", session.coreCpu()},
            {"memory", session.memory()},
            {"children", children},
            {"resources", resources}};
}

} // namespace

nlohmann::json activity(const std::vector<std::string>& arguments) {
    Options options(arguments, {"--cycles", "--interval"}, {"--codex"});
    // The number is cut to a whole one and raised to at least 1, so 2.9 gives 2 cycles while 0 and
    // 0.5 give 1. Without the lower bound the loop could be skipped and an empty snapshot printed.
    int cycles = std::max(1, static_cast<int>(options.number("--cycles").value_or(2)));
    double interval = options.number("--interval").value_or(2);

    Monitor monitor(ClaudePaths::standard(), false);
    monitor.setCodexEnabled(options.has("--codex"));
    // The returned scan is dropped here; its findings can reach the output only through the
    // monitor, which is why the same monitor object runs the cycles below.
    monitor.scanEnvironments(20, Instant::now());
    monitor.refreshCommands(Instant::now());
    // Declared outside the loop so that it outlives it; each cycle overwrites the one before.
    ActivitySnapshot snapshot;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // The pause falls between cycles and not before the first: 3 cycles at 2 seconds sleep 4
        // seconds in all, with the time the cycles take on top.
        if (cycle > 0) std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        // The snapshot is taken before the wait, so reads that finish during the wait can show
        // from the next cycle on. With --cycles 1 there is no next cycle to show them.
        snapshot = monitor.activity(Instant::now());
        // Let the first reads of past transcripts and Codex files land before the next cycle.
        monitor.waitForBackgroundReads();
    }

    nlohmann::json sessions = nlohmann::json::array();
    for (const auto& session : snapshot.sessions) sessions.push_back(sessionJson(session, snapshot));
    // Codex sessions go into the same array after the others; the "assistant" key of each row
    // tells them apart.
    for (const auto& session : snapshot.codexSessions) sessions.push_back(sessionJson(session, snapshot));
    nlohmann::json leftovers = nlohmann::json::array();
    for (const auto& tracked : snapshot.leftovers()) leftovers.push_back(resourceJson(tracked));
    // The cycle count printed is the one after the lower bound, so --cycles 0 is reported as 1.
    return {{"date", iso(snapshot.date)},
            {"cycles", cycles},
            {"hookLastSeen", snapshot.hookLastSeen ? nlohmann::json(iso(*snapshot.hookLastSeen)) : nlohmann::json()},
            {"sessions", sessions},
            {"leftovers", leftovers},
            {"machine", snapshot.system ? machineJson(*snapshot.system, snapshot.perCore) : nlohmann::json()}};
}

} // namespace Probe

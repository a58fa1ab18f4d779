// tarrow-probe codex [--now ISO]: one Codex index refresh over this account's Codex
// folder, read to the end, without a store.

#include "Probe.h"

#include "Codex/CodexIndex.h"

#include <algorithm>
#include <chrono>

namespace Probe {

namespace {

// Missing limits become JSON null, which a reader can tell from limits that are present but have
// an empty window list.
nlohmann::json limitsJson(const std::optional<CodexLimits>& limits) {
    if (!limits) return nullptr;
    nlohmann::json windows = nlohmann::json::array();
    for (const auto& window : limits->windows)
        windows.push_back({{"minutes", window.minutes},
                           {"percentUsed", window.percentUsed},
                           {"resetsAt", isoOrNull(window.resetsAt)}});
    return {{"at", iso(limits->at)},
            {"windows", windows},
            {"plan", orNull(limits->plan)},
            {"hasCredits", limits->hasCredits}};
}

} // namespace

nlohmann::json codex(const std::vector<std::string>& arguments) {
    Options options(arguments, {"--now"}, {});
    // The clock is read at most once, so the index and its refresh work from the same instant,
    // whether it comes from --now or from the system.
    const Instant now = options.instant("--now").value_or(Instant::now());
    const CodexPaths paths = CodexPaths::standard();

    CodexIndex index(nullptr, now);
    // A steady clock keeps the duration right if the system time is changed meanwhile. The
    // measured span covers the refresh alone, not the sorting or the JSON below.
    auto started = std::chrono::steady_clock::now();
    // The INT64_MAX limit lets this single call read to the end, so there is no loop over further
    // refreshes as in the usage subcommand.
    auto result = index.refresh(paths, now, 0, INT64_MAX);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Newest sessions first, commands in the order they started.
    auto all = index.allSessions();
    // The list is a local copy, so sorting it leaves the index as it was. std::sort is not stable:
    // sessions with the same last activity may come out in either order.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.lastActivity > b.lastActivity; });
    auto calls = index.allCommands();
    std::sort(calls.begin(), calls.end(), [](const auto& a, const auto& b) { return a.start < b.start; });

    nlohmann::json sessions = nlohmann::json::array();
    for (const auto& session : all)
        sessions.push_back({{"id", session.id},
                            {"title", orNull(index.title(session.id))},
                            {"cwd", orNull(session.cwd)},
                            {"model", orNull(session.model)},
                            {"howRun", session.howRun()},
                            {"start", isoOrNull(session.started)},
                            {"lastActivity", iso(session.lastActivity)},
                            {"isWorking", session.isWorking()}});
    // Commands of all sessions form one flat list in order of time, so neighbours may belong to
    // different sessions; the "session" key ties each to its own. A command without an end time
    // prints a null end.
    nlohmann::json commands = nlohmann::json::array();
    for (const auto& command : calls)
        commands.push_back({{"session", command.sessionId},
                            {"summary", command.summary},
                            {"start", iso(command.start)},
                            {"end", isoOrNull(command.end)},
                            {"isError", command.isError}});
    // The empty braces set the counts to zero, which the loop needs because addCounts adds onto
    // what is already there.
    TokenCounts tokens{};
    // The bucket key is ignored, so the result is one total over all buckets.
    for (const auto& [key, counts] : index.buckets()) CodexRolloutReader::addCounts(tokens, counts);

    // The token names below rely on the positions in TokenCounts, 0 for input up to 4 for
    // messages. A change of that order would still compile and put wrong names on the numbers.
    return {{"home", paths.home},
            {"bytesRead", result.bytesRead},
            {"seconds", seconds},
            {"sessions", sessions},
            {"commands", commands},
            {"limits", limitsJson(index.limits())},
            {"tokens",
             {{"input", tokens[0]},
              {"output", tokens[1]},
              {"cacheWrite", tokens[2]},
              {"cacheRead", tokens[3]},
              {"messages", tokens[4]}}}};
}

} // namespace Probe

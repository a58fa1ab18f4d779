/*
 * Builds processes, sessions and tracked resources from a few chosen values and fills the rest
 * with fixed ones, all set against one fixed clock, so that tests can compare exact texts and
 * durations. A session carries its own process, made by the process maker. A resource is tied to a
 * session only by the id passed in, and no session with that id need exist.
 */
#pragma once
// Small makers of the activity values the screens' tests are built from.

#include "Screens/Activity/SessionTableViewModel.h"

#include "Activity/ActivityModel.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ActivityFixtures {

inline const Instant now{1'800'000'000};

inline ProcessEntry process(int32_t pid, double cpu, int64_t memory, std::string command = "node server.js") {
    ProcessEntry entry;
    entry.pid = pid;
    entry.ppid = 1;
    entry.cpu = cpu;
    entry.memory = memory;
    entry.started = now - 600;
    entry.command = std::move(command);
    return entry;
}

inline SessionInfo session(std::string id, std::string title, SessionInfo::State state = SessionInfo::State::working,
                           int64_t memory = 300'000'000, double cpu = 5) {
    SessionInfo info;
    info.live.sessionId = std::move(id);
    // The pid grows with the id's length, so "a" gives 4001 and "s1" gives 4002, while two ids of
    // equal length share a pid.
    info.live.pid = 4000 + static_cast<int32_t>(info.live.sessionId.size());
    info.live.cwd = "/home/dev/myapp";
    info.live.entrypoint = "cli";
    info.live.startedAt = now - 25 * 60;
    info.title = std::move(title);
    info.project = "myapp";
    info.state = state;
    info.process = process(info.live.pid, cpu, memory, "claude");
    return info;
}

inline TrackedResource resource(std::string id, Resource::Kind kind, std::string name,
                                std::optional<std::string> sessionId, std::optional<int64_t> memory = 100'000'000,
                                std::optional<double> cpu = 2) {
    Resource r{.id = std::move(id),
               .kind = kind,
               .name = std::move(name),
               .detail = "detail",
               .provider = "Docker",
               .state = "running",
               .memory = memory,
               .cpu = cpu};
    // Without a session id the link stays empty, which makes the resource one that no session
    // owns.
    std::optional<Attribution> link;
    if (sessionId) link = Attribution{*sessionId, Attribution::How::hook, true, "docker run", now - 300};
    return TrackedResource{std::move(r), std::move(link), false};
}

inline SessionRows::Inputs rowInputs(bool codexEnabled = false) { return {codexEnabled, std::nullopt, 8, now, {}}; }

} // namespace ActivityFixtures

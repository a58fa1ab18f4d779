/*
 * Builds one fixed activity snapshot from literals, so repeated calls give the same sessions and
 * resources. Two local helpers fill in the shared fields, and the caller gets the result by value,
 * free to alter.
 */
#pragma once
// A busy afternoon for the panels' tests and pictures.

#include "Activity/ActivityModel.h"

// A busy afternoon: two sessions at work, one waiting, things they started, a week's plan use.
inline ActivitySnapshot busySnapshot() {
    ActivitySnapshot snapshot;
    // Every session gets the same process entry, pid 4000 included, even the waiting and idle
    // ones, so only id, title, state and later edits tell them apart.
    const auto session = [](const std::string& id, const std::string& title, SessionInfo::State state) {
        SessionInfo s;
        s.live.sessionId = id;
        s.title = title;
        s.state = state;
        s.process = ProcessEntry{.pid = 4000, .cpu = 85, .memory = 900'000'000};
        return s;
    };
    SessionInfo build = session("s1", "Tray icon and status panel", SessionInfo::State::working);
    build.lastEvent = ToolEvent{.tool = "Bash", .summary = "cmake --build build/test --target TarrowTests -j2"};
    SessionInfo review = session("s2", "Review the storage clean-up history", SessionInfo::State::working);
    review.lastEvent = ToolEvent{.tool = "mcp__github__get_pull_request", .summary = "#412"};
    SessionInfo waiting = session("s3", "Release notes for 1.4", SessionInfo::State::waiting);
    waiting.quietFor = 125;
    // The list takes copies, so edits to the three locals must come before this line.
    snapshot.sessions = {build, review, waiting, session("s4", "Old spike", SessionInfo::State::idle)};
    const auto started = [](const std::string& id, const std::string& name, Resource::Kind kind, int64_t memory,
                            bool leftover) {
        TrackedResource r;
        r.resource = Resource{.id = id, .kind = kind, .name = name, .memory = memory};
        // Ties every resource to the first session; this id must stay equal to the one given to
        // `build`.
        r.link = Attribution{.sessionId = "s1"};
        r.isLeftover = leftover;
        return r;
    };
    // Two entries are leftovers, the vm and redis, together 2'138'000'000 of memory.
    snapshot.resources = {
        started("docker:pg", "postgres-16", Resource::Kind::container, 412'000'000, false),
        started("lima:dev", "ubuntu-dev", Resource::Kind::vm, 2'100'000'000, true),
        started("pid:4410", "vite dev server", Resource::Kind::process, 186'000'000, false),
        started("docker:redis", "redis", Resource::Kind::container, 38'000'000, true),
        started("pid:4420", "jest --watch", Resource::Kind::process, 96'000'000, false),
    };
    snapshot.appCoreCpu = 40;
    return snapshot;
}

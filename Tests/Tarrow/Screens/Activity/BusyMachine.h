/*
 * Builds one machine snapshot and two series of past readings, with figures computed from loop
 * indexes rather than random numbers, so that pictures and expectations can be repeated. The
 * snapshot is filled in order: sessions first, then the resources that take their owner's id from
 * those sessions, then the machine's own figures and process lists. The two histories stand apart
 * from the snapshot and share only its time argument, spacing their samples back from it. Tests
 * that need matching times must pass the same instant to each.
 */
#pragma once
// A made-up but plausible machine for the screens' widget tests and screenshots: twenty
// sessions across a few projects, their child processes, containers, a VM, two things left
// running, and five minutes of readings.

#include "Tarrow/Screens/Activity/ActivityFixtures.h"

#include <cmath>
#include <string>
#include <vector>

namespace ActivityFixtures {

// Needs at least one session, because the resources below wrap their owner's index by the session
// count. Past twenty sessions the titles repeat. A small count also narrows the mix: with 4, all
// are working and none waits or idles.
inline ActivitySnapshot busySnapshot(Instant at = now, int sessions = 20) {
    static const std::vector<std::string> titles{"Fix the flaky login test",     "Add pagination to the orders API",
                                                 "Port the billing job to Rust", "Explain the cache invalidation",
                                                 "Upgrade React to 19",          "Write the migration for tenants",
                                                 "Profile the search endpoint",  "Clean up feature flags",
                                                 "Draft release notes for 4.2",  "Investigate the memory leak",
                                                 "Refactor the auth middleware", "Add dark mode to settings",
                                                 "Speed up the CI pipeline",     "Review the GraphQL schema",
                                                 "Fix Safari layout bugs",       "Add rate limiting to uploads",
                                                 "Document the deploy process",  "Triage the crash reports",
                                                 "Rename the ledger tables",     "Sketch the onboarding flow"};
    static const std::vector<std::string> projects{"shop-api", "web", "billing", "infra", "docs"};
    static const std::vector<std::string> tools{"Bash", "Edit", "Read", "Grep", "mcp__github__create_issue", "Write"};
    static const std::vector<std::string> summaries{
        "npm test -- --watch=false", "src/orders/list.ts",  "cargo build --release", "TODO|FIXME in src/",
        "Add a note to #412",        "docs/release-4.2.md", "psql -c 'select 1'",    "src/auth/middleware.ts"};
    using State = SessionInfo::State;
    ActivitySnapshot a;
    a.date = at;
    // The long long suffix matters: shifting a plain int 32 by 30 would overflow. The same 32 GiB
    // is given again as memTotal in the system sample, and the two should change together.
    a.machineMemory = 32ull << 30;
    a.appCoreCpu = 3.2;
    a.appMemory = 420ll << 20;
    for (int i = 0; i < sessions; ++i) {
        // Indexes 0 to 4 work, 5 to 7 wait, 8 and 9 are in the background and the rest idle. Later
        // conditions on the index lean on these bounds, such as the quiet time that counts from
        // 10.
        const State state = i < 5 ? State::working : i < 8 ? State::waiting : i < 10 ? State::background : State::idle;
        SessionInfo info =
            session("6f1c" + std::to_string(1000 + i) + "-session", titles[i % titles.size()], state,
                    (180 + 37 * ((i * 7) % 11)) * 1'000'000ll, state == State::working ? 18.0 + 9 * i : 0.4);
        // Steps of ten leave room for the children, which take the pids right after their
        // session's: session 1 is 31010 and its six children are 31011 to 31016. More than nine
        // children would run into the next session.
        info.live.pid = 31000 + 10 * i;
        info.process->pid = info.live.pid;
        info.project = projects[i % projects.size()];
        info.live.cwd = "/home/dev/src/" + info.project;
        info.live.startedAt = at - (300 + 611 * i);
        info.live.entrypoint = i % 6 == 3 ? "claude-desktop" : "cli";
        // Idle sessions grow quieter by an hour and a half each: 900 seconds for session 10, 6,300
        // for session 11.
        info.quietFor = state == State::idle ? 900 + 5400.0 * (i - 10) : 0;
        if (i == 19) info.quietFor = 50'000; // one forgotten since yesterday
        // Sessions 6 and 13 of the twenty get no last event, which covers a row without one.
        if (i % 7 != 6) {
            ToolEvent event;
            event.tool = tools[i % tools.size()];
            event.summary = summaries[i % summaries.size()];
            event.start = at - (4 + 13 * i);
            // Leaves the call open only for working sessions with an odd index, 1 and 3, so both
            // running and finished calls appear. A finished call ends at least two seconds before
            // the snapshot, as the latest starts four seconds before it.
            if (state != State::working || i % 2 == 0) event.end = event.start + 2;
            info.lastEvent = event;
        }
        const int children = state == State::working ? 6 : 2;
        for (int c = 0; c < children; ++c) {
            // Only the first two children of a working session carry real load, at 25 and 36 for
            // CPU; the others are small shells.
            const bool heavy = c < 2 && state == State::working;
            info.children.push_back(process(
                info.live.pid + 1 + c, heavy ? 25.0 + 11 * c : 0.2, heavy ? (150 + 90 * c) * 1'000'000ll : 3'000'000,
                heavy ? (c == 0 ? "node /home/dev/.npm/_npx/mcp-server-github/dist/index.js"
                                : "node /home/dev/src/" + info.project + "/node_modules/.bin/vitest run --reporter=dot")
                      : "/bin/bash -c -l cd /home/dev/src && npm test"));
        }
        // Session 2 falls on the billing project, and the billing-dev container below is tied to
        // the same session.
        if (i == 2) info.devContainer = "billing-dev";
        a.sessions.push_back(std::move(info));
    }
    // Adds one resource owned by the session at the given index, wrapped by the count: with 4
    // sessions, vite's owner 4 becomes session 0. A negative index gives an owner id that is not
    // among the sessions and marks the resource as left over.
    auto tracked = [&](std::string id, Resource::Kind kind, std::string name, std::string detail, int session,
                       int64_t memory, double cpu, bool started = true) {
        TrackedResource item =
            resource(std::move(id), kind, std::move(name),
                     session >= 0 ? std::optional(a.sessions[static_cast<size_t>(session) % a.sessions.size()].id())
                                  : std::optional<std::string>("closed-session"),
                     memory, cpu);
        item.resource.detail = std::move(detail);
        item.resource.started = at - 1800;
        item.link->started = started;
        item.isLeftover = session < 0;
        // The id parameter has been moved from by now, so the command reads it from the item.
        if (kind == Resource::Kind::container)
            item.resource.stop = std::vector<std::string>{"docker", "stop", item.resource.id};
        if (kind == Resource::Kind::vm) item.resource.stop = std::vector<std::string>{"limactl", "stop", "default"};
        a.resources.push_back(std::move(item));
    };
    tracked("docker:pg", Resource::Kind::container, "postgres", "postgres:16 · shop-api", 0, 310 * 1'000'000ll, 4.5);
    // Extras go on the resource added last, so such lines must directly follow their own tracked
    // call.
    a.resources.back().resource.ports = {"5432"};
    tracked("docker:redis", Resource::Kind::container, "redis", "redis:7", 0, 18 * 1'000'000ll, 0.8, false);
    tracked("lima:default", Resource::Kind::vm, "default", "Lima · 4 CPUs · 8 GiB", 1, 2'400'000'000ll, 35);
    a.resources.back().resource.pid = 7001;
    a.resources.back().resource.cores = 4;
    tracked("docker:billing", Resource::Kind::container, "billing-dev", "mcr.microsoft.com/devcontainers/rust", 2,
            890 * 1'000'000ll, 12);
    a.resources.back().resource.devContainer = DevContainer("Dev container", "billing-dev", "/home/dev/src/billing");
    tracked("pid:8123", Resource::Kind::process, "vite", "vite --port 5173", 4, 140 * 1'000'000ll, 1.5);
    a.resources.back().resource.pid = 8123;
    a.resources.back().resource.ports = {"5173"};
    tracked("pid:9001", Resource::Kind::process, "node", "node server.js", -1, 260 * 1'000'000ll, 0.3);
    a.resources.back().resource.pid = 9001;
    tracked("docker:mailhog", Resource::Kind::container, "mailhog", "mailhog/mailhog", -1, 40 * 1'000'000ll, 0.1);

    // The remainder keeps each core below 100 while scattering the bars: core 3 gets 88.1, and
    // core 4 wraps from 111.8 to 11.8.
    for (int c = 0; c < 8; ++c) a.perCore.push_back(std::fmod(17.0 + 23.7 * c, 100.0));
    SystemSample system;
    system.t = at;
    system.cpu = 38.5;
    system.load = 4.62;
    system.memUsed = 19ll << 30;
    system.memTotal = 32ll << 30;
    system.swapUsed = 1ll << 30;
    system.pressure = 2;
    system.netIn = 1'250'000;
    system.netOut = 84'000;
    system.diskRead = 5'400'000;
    system.diskWrite = 920'000;
    system.gpu = 12;
    a.system = system;
    for (int p = 0; p < 8; ++p) {
        // Both lists are written already in falling order of their own figure: CPU from 180 to 33
        // here, memory from 2,600 to 850 million bytes below.
        a.topCPU.push_back(process(31001 + 10 * p, 180.0 - 21 * p, (900 - 80 * p) * 1'000'000ll,
                                   p % 3 == 0   ? "/usr/lib/firefox/firefox -contentproc -childID 7"
                                   : p % 3 == 1 ? "/home/dev/.local/bin/claude"
                                                : "node /opt/app/worker.js"));
        a.topMemory.push_back(process(32001 + 10 * p, 2.5 * p, (2600 - 250 * p) * 1'000'000ll,
                                      p % 2 == 0 ? "/usr/lib/firefox/firefox" : "/home/dev/.local/bin/claude"));
    }
    // Collects pids by command text, so changing the commands above changes the set. This list
    // gives entries 1, 4 and 7, the memory list its odd entries.
    for (const ProcessEntry& entry : a.topCPU)
        if (entry.command.find("claude") != std::string::npos) a.claudePIDs.insert(entry.pid);
    for (const ProcessEntry& entry : a.topMemory)
        if (entry.command.find("claude") != std::string::npos) a.claudePIDs.insert(entry.pid);
    return a;
}

// Five minutes of readings every two seconds, ending at `at`.
inline std::vector<MetricsSample> busyHistory(Instant at = now) {
    std::vector<MetricsSample> out;
    // Counts down so that the samples run oldest first: 151 of them, from 300 seconds before the
    // given time to exactly that time.
    for (int k = 150; k >= 0; --k) {
        // Dividing by 9.0 rather than 9 keeps the curve smooth; whole-number division would make
        // steps. The newest sample has x at 0, where sines vanish and cosines peak, so its
        // machineCpu is 28.
        const double x = k / 9.0;
        MetricsSample s;
        s.t = at - 2.0 * k;
        s.memory = static_cast<int64_t>((6.2 + 0.6 * std::sin(x)) * (1ll << 30));
        // The swings add up to 20 at most, so the figure stays between 2 and 42.
        s.machineCpu = 22 + 14 * std::sin(x * 1.7) + 6 * std::cos(x * 4.1);
        // Cutting off the wave's negative half gives bursts above a flat floor, here from 40,000
        // up to 70,000.
        s.netIn = 40'000 + 30'000 * std::max(0.0, std::sin(x * 2.3));
        s.netOut = 9'000 + 6'000 * std::max(0.0, std::cos(x * 1.1));
        s.diskRead = 120'000 + 90'000 * std::max(0.0, std::sin(x * 0.7));
        s.diskWrite = 300'000 + 250'000 * std::max(0.0, std::cos(x * 1.9));
        s.gpu = 2 + 2 * std::max(0.0, std::sin(x));
        s.gpuSystem = 9 + 5 * std::max(0.0, std::sin(x * 0.5));
        out.push_back(s);
    }
    return out;
}

// Uses the same sample times as busyHistory, so the two series line up when given the same
// instant. Its newest sample is computed separately from the snapshot's system reading and differs
// from it: cpu is 35 here and 38.5 there.
inline std::vector<SystemSample> busySystemHistory(Instant at = now) {
    std::vector<SystemSample> out;
    for (int k = 150; k >= 0; --k) {
        const double x = k / 9.0;
        SystemSample s;
        s.t = at - 2.0 * k;
        s.cpu = 35 + 12 * std::sin(x * 1.3);
        s.load = 4.6;
        // Scales as a double before the cast, keeping the fraction of a GiB; the result stays
        // between 18.1 and 19.1 GiB, under memTotal.
        s.memUsed = static_cast<int64_t>((18.6 + 0.5 * std::sin(x)) * (1ll << 30));
        s.memTotal = 32ll << 30;
        s.pressure = 2;
        s.netIn = 900'000 + 500'000 * std::max(0.0, std::sin(x * 2.1));
        s.netOut = 60'000 + 40'000 * std::max(0.0, std::cos(x));
        s.diskRead = 3'000'000 + 2'500'000 * std::max(0.0, std::sin(x * 0.8));
        s.diskWrite = 700'000 + 400'000 * std::max(0.0, std::cos(x * 1.6));
        s.gpu = 10 + 4 * std::sin(x);
        out.push_back(s);
    }
    return out;
}

} // namespace ActivityFixtures

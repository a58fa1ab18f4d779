// The snapshot builder runs on every 2-second refresh over the whole process table: a busy
// machine with 2,000 processes, 20 live sessions, 10,000 shell commands and 100 resources,
// with the command cache warm as it is after the first refresh; and the cache itself, cold
// and warm.

#include "Activity/CommandAttribution.h"
#include "Activity/SnapshotBuilder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Times the snapshot builder and the command cache over one made-up machine. busyMachine fills the
// process table, live sessions, commands and resources from a fixed seed and this fixed time, so
// ages and parents are the same on every run. Each benchmark builds that machine before its timed
// loop and reuses it in every iteration. What differs is the life of the cache: buildSnapshot and
// prepareWarm keep one across iterations, prepareCold makes a new one in each.
const Instant now{1'800'000'000};

struct Machine {
    ProcessTable table;
    std::vector<LiveSession> live;
    std::vector<ToolEvent> commands;
    EnvironmentScan scan;
    Activity::Host host;
};

Machine busyMachine() {
    Machine m;
    // For a given seed this engine yields the same sequence with any standard library; taking
    // remainders keeps that, where a distribution could differ.
    std::mt19937 random(7);
    std::vector<ProcessEntry> entries = {{1, 0, 0, 0, 0, now - 86400, "/sbin/init"}};
    const char* tools[] = {"node /srv/app/worker.js --port 3000",
                           "python3 -m http.server",
                           "redis-server *:6379",
                           "cargo build --release",
                           "/usr/libexec/gvfsd",
                           "bash",
                           "sleep 300"};
    // Pids rise from 100 without gaps, so entry k above 0 has pid 99 + k. A parent is drawn from
    // the entries already added, so it exists and the tree has no cycles.
    for (int pid = 100; entries.size() < 2000; ++pid) {
        int32_t parent = entries[random() % entries.size()].pid;
        if (random() % 10 == 0) parent = 1; // orphans the builder must consider
        entries.push_back({pid, parent, 1000, static_cast<double>(random() % 50), int64_t(random() % 100'000'000),
                           now - static_cast<double>(random() % 200'000), tools[random() % 7]});
    }
    for (int i = 0; i < 20; ++i) {
        // Indexes run from 50 to 1760, so no two sessions share a process: session 0 gets pid 149,
        // session 19 pid 1859.
        int32_t pid = entries[static_cast<size_t>(50 + i * 90)].pid;
        m.live.push_back(LiveSession{.pid = pid,
                                     .sessionId = "session-" + std::to_string(i),
                                     .cwd = "/home/dev/p" + std::to_string(i),
                                     .status = i % 3 == 0 ? "busy" : "idle",
                                     .startedAt = now - 3600,
                                     .updatedAt = now,
                                     .statusSince = now - i * 100});
    }
    // Not moved from, because the resources below still pick their pids out of entries.
    m.table = ProcessTable(now, entries);
    const char* texts[] = {"docker run -d --name web-%d nginx",
                           "npm test",
                           "cd /srv && npm run dev",
                           "ps aux | grep node",
                           "python3 -m http.server %d",
                           "docker exec db-%d psql",
                           "limactl start vm-%d",
                           "git status"};
    // Commands start 25 s apart, oldest first, from three days ago to 9,225 s before now. Only 20
    // of the 40 session ids are live, so half the commands belong to no live session.
    for (int i = 0; i < 10'000; ++i) {
        ToolEvent e;
        e.id = "toolu_" + std::to_string(i);
        e.sessionId = "session-" + std::to_string(i % 40);
        e.tool = "Bash";
        char text[128];
        // A text without %d ignores the extra argument, which C allows.
        std::snprintf(text, sizeof text, texts[i % 8], i % 100);
        e.summary = text;
        e.start = now - 259200 + i * 25.0;
        e.end = e.start + 3;
        e.cwd = "/home/dev/p" + std::to_string(i % 20);
        m.commands.push_back(std::move(e));
    }
    for (int i = 0; i < 100; ++i) {
        std::string name = (i % 2 ? "web-" : "db-") + std::to_string(i);
        // Every fourth resource has a pid, from index 0 (pid 1) up to 96 * 19 = 1824, inside the
        // 2,000 entries.
        Resource r{.id = "docker:" + std::to_string(i),
                   .kind = i % 10 ? Resource::Kind::container : Resource::Kind::vm,
                   .name = name,
                   .provider = "Docker",
                   .state = "running",
                   .memory = 1'000'000,
                   .cpu = 1.0,
                   .started = now - i * 2000.0,
                   .pid = i % 4 == 0 ? std::optional(entries[static_cast<size_t>(i * 19)].pid) : std::nullopt,
                   .keywords = {name, "nginx", "postgres"}};
        m.scan.resources.push_back(std::move(r));
    }
    // The callbacks answer without asking the system, so no such lookup enters the timing; pids
    // divisible by three have no path.
    m.host = Activity::Host{99999,
                            1000,
                            "/home/dev",
                            16ULL << 30,
                            [](int32_t pid) -> std::optional<std::string> {
                                return pid % 3 ? std::optional<std::string>("/usr/bin/node") : std::nullopt;
                            },
                            [](int32_t) -> std::optional<std::string> { return "/home/dev/p1"; }};
    return m;
}

void buildSnapshot(benchmark::State& state) {
    Machine m = busyMachine();
    size_t linked = 0;
    Activity::CommandCache cache; // kept across refreshes, as the monitor keeps it
    for (auto _ : state) {
        auto snapshot = Activity::build(now, m.table, m.live, {}, m.scan, &m.commands, nullptr, {}, {}, std::nullopt,
                                        m.host, &cache);
        // Overwritten each time, so the counter shows the last snapshot's count, not a sum.
        linked = snapshot.started().size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["linked"] = static_cast<double>(linked);
}
BENCHMARK(buildSnapshot)->Unit(benchmark::kMillisecond);

void prepareCold(benchmark::State& state) {
    Machine m = busyMachine();
    for (auto _ : state) {
        // Making and destroying the cache is timed too.
        Activity::CommandCache cache;
        benchmark::DoNotOptimize(cache.prepare(m.commands));
    }
}
BENCHMARK(prepareCold)->Unit(benchmark::kMillisecond);

void prepareWarm(benchmark::State& state) {
    Machine m = busyMachine();
    Activity::CommandCache cache;
    // Filled before the loop, so the first timed call already finds these commands prepared.
    cache.prepare(m.commands);
    for (auto _ : state) benchmark::DoNotOptimize(cache.prepare(m.commands));
}
BENCHMARK(prepareWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

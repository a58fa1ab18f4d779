// How long the volume screen's scan spends reading the engine's output: the disk-usage
// listing and the inspection of 1,000 volumes, and the inspection of 500 containers that
// mount two volumes each, shaped like a real engine's.

#include "Activity/Volumes.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Builds three JSON texts in memory and times how fast the matching `Volumes` parsers read them,
// so no engine is run. Each benchmark makes its text once, before the timed loop, which leaves
// only the parsing in the measurement. The texts share their volume names through `volumeName`, so
// a mount in the container text names a volume that the other two texts also hold.
constexpr int volumeCount = 1000;
// Half of `volumeCount`, since container i mounts volumes 2i and 2i + 1: the last one, 499, takes
// 998 and 999. A larger count would mount volumes that the other texts don't list.
constexpr int containerCount = 500;

// Spreads the volumes over 50 projects, 20 each; the full index at the end keeps names unique, as
// in project0_data0 and project0_data50.
std::string volumeName(int i) { return "project" + std::to_string(i % 50) + "_data" + std::to_string(i); }

std::string diskUsage() {
    nlohmann::json volumes = nlohmann::json::array();
    for (int i = 0; i < volumeCount; ++i) {
        // Labels are one comma-joined string and the size is text with a unit here, whereas
        // `volumeInspection` writes its labels as an object.
        volumes.push_back({{"Availability", "N/A"},
                           {"Driver", "local"},
                           {"Group", "N/A"},
                           {"Labels", "com.docker.compose.project=project" + std::to_string(i % 50) +
                                          ",com.docker.compose.version=2.24.6,com.docker.compose.volume=data"},
                           {"Links", "1"},
                           {"Mountpoint", "/var/lib/docker/volumes/" + volumeName(i) + "/_data"},
                           {"Name", volumeName(i)},
                           {"Scope", "local"},
                           {"Size", "47.2MB"},
                           {"Status", "N/A"}});
    }
    // Dumped without an indent, so the whole listing is a single line, unlike the two inspections.
    return nlohmann::json{{"Images", nlohmann::json::array()},
                          {"Containers", nlohmann::json::array()},
                          {"Volumes", volumes},
                          {"BuildCache", nlohmann::json::array()}}
        .dump();
}

std::string volumeInspection() {
    nlohmann::json volumes = nlohmann::json::array();
    for (int i = 0; i < volumeCount; ++i) {
        volumes.push_back({{"CreatedAt", "2024-03-05T09:11:12Z"},
                           {"Driver", "local"},
                           {"Labels",
                            {{"com.docker.compose.project", "project" + std::to_string(i % 50)},
                             {"com.docker.compose.version", "2.24.6"},
                             {"com.docker.compose.volume", "data"}}},
                           {"Mountpoint", "/var/lib/docker/volumes/" + volumeName(i) + "/_data"},
                           {"Name", volumeName(i)},
                           {"Options", nullptr},
                           {"Scope", "local"}});
    }
    // The indent of 4 puts line breaks and spaces in the text, and these count towards the bytes
    // per second.
    return volumes.dump(4);
}

std::string containerInspection() {
    nlohmann::json containers = nlohmann::json::array();
    for (int i = 0; i < containerCount; ++i) {
        nlohmann::json mounts = nlohmann::json::array();
        for (int v : {2 * i, 2 * i + 1}) {
            mounts.push_back({{"Type", "volume"},
                              {"Name", volumeName(v)},
                              {"Source", "/var/lib/docker/volumes/" + volumeName(v) + "/_data"},
                              {"Destination", "/data" + std::to_string(v)},
                              {"Driver", "local"},
                              {"Mode", "z"},
                              {"RW", true},
                              {"Propagation", ""}});
        }
        // A third mount that is no volume and has no "Name", so the parser's input also holds
        // entries of another type.
        mounts.push_back({{"Type", "bind"}, {"Source", "/home/dev/src"}, {"Destination", "/src"}, {"RW", true}});
        // 56 letters and 8 digits make a 64-character id; starting at 10000000 keeps the digits at
        // eight, so container 7 ends in 10000007.
        std::string id = std::string(56, 'a') + std::to_string(10000000 + i);
        // Every third container, from 0 on, is running: 167 of the 500. "Status" and "Running"
        // test the same remainder and must agree.
        containers.push_back({{"Id", id},
                              {"Created", "2024-03-05T09:11:12.345678901Z"},
                              {"Path", "docker-entrypoint.sh"},
                              {"Args", {"postgres"}},
                              {"Name", "/project-db-" + std::to_string(i)},
                              {"State",
                               {{"Status", i % 3 ? "exited" : "running"},
                                {"Running", i % 3 == 0},
                                {"Pid", 0},
                                {"ExitCode", 0},
                                {"StartedAt", "2024-03-05T09:11:13.123456789Z"},
                                {"FinishedAt", "2024-03-05T10:42:10.5Z"}}},
                              {"Mounts", mounts},
                              {"Config",
                               {{"Hostname", id.substr(0, 12)},
                                {"Image", "docker.io/library/postgres:16"},
                                {"Env", {"PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin", "PGDATA=/data"}},
                                {"Labels", {{"com.docker.compose.project", "project"}}}}}});
    }
    return containers.dump(4);
}

void parseDiskUsage(benchmark::State& state) {
    std::string text = diskUsage();
    // The `Volumes::` prefix is needed, as the plain name is this benchmark function. Each result
    // is also destroyed inside the loop, so freeing it is part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(Volumes::parseDiskUsage(text));
    // Set after the loop, when the iteration count is final; the library turns the total into a
    // rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseDiskUsage)->Unit(benchmark::kMillisecond);

void parseVolumeInspect(benchmark::State& state) {
    std::string text = volumeInspection();
    for (auto _ : state) benchmark::DoNotOptimize(Volumes::parseVolumeInspect(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseVolumeInspect)->Unit(benchmark::kMillisecond);

void parseContainerMounts(benchmark::State& state) {
    std::string text = containerInspection();
    for (auto _ : state) benchmark::DoNotOptimize(Volumes::parseContainerMounts(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(parseContainerMounts)->Unit(benchmark::kMillisecond);

} // namespace

// Stays outside the unnamed namespace because it defines the program's `main`, which runs the
// benchmarks registered above during static initialization.
BENCHMARK_MAIN();

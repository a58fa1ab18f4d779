#pragma once
// Docker: every running container with its CPU and memory, start, labels, compose group,
// ports, stop command and engine CPU count; dev containers with the count of Claude Code
// processes in them when their project has the dev-container hook. Everything comes from the
// `docker` tool on the search path; the readers of its outputs are pure functions. Nothing
// here throws or logs.

#include "Environments/DevContainers.h"
#include "Environments/EngineReach.h"
#include "Environments/EnvironmentProviders.h"
#include "Environments/Environments.h"
#include "System/CommandRunner.h"
#include "System/ToolRunner.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Environments {

// Where Docker Desktop for Linux installs itself. With it and no `docker` tool on the search
// path, Docker gets the row "Command-line tool not found".
inline constexpr const char* dockerDesktopFolder = "/opt/docker-desktop";

// What Docker's row and the volume scan say when the engine runs but its socket refuses
// this account.
inline constexpr const char* dockerPermissionNote =
    "Docker is running but this account may not use it: add it to the docker group";
// Whether a failed `docker` command was refused by the engine's socket.
bool dockerDeniedPermission(const CommandRunner::Result& result);

// Live figures by container ID: CPU in percent and memory in bytes.
using DockerStatistics = std::map<std::string, std::pair<double, int64_t>>;

// What `docker inspect` told of one container.
struct DockerInspection {
    std::optional<Instant> started;
    Labels labels;
    bool operator==(const DockerInspection&) const = default;
};
using DockerInspections = std::map<std::string, DockerInspection>; // by full container ID

// What Docker's other commands told about the listed containers.
struct DockerFacts {
    DockerStatistics statistics;
    DockerInspections inspections;
    std::optional<int> cpus;
    std::function<DevPodWorkspaces()> devPodWorkspaces; // asked only for a DevPod container
};

// The IDs of `docker ps --format {{json .}}` output, in order.
std::vector<std::string> parseDockerIds(std::string_view listing);
// `docker stats --no-stream --format {{json .}}` output.
DockerStatistics parseDockerStats(std::string_view out);
// The figures of the Docker containers of an earlier scan, for a scan without statistics.
DockerStatistics carriedStatistics(const std::optional<EnvironmentScan>& previous);
// `docker inspect --format {{json .}}` output: the start and the labels of each container.
DockerInspections parseDockerInspect(std::string_view out);
// The listing's containers with what `facts` add: labels and start from the inspection
// (else the listing's one-line label text and creation time), figures, the engine's CPUs.
ProviderResult parseDocker(std::string_view listing, const DockerFacts& facts);

// The Docker provider with what it keeps between scans: the engine's CPU count (asked at most
// once every 600 s) and DevPod's workspaces (once a minute). The tool is run only when
// `engine` says the engine can answer. The real path of each dev container's project folder
// when first seen is kept in `firstSeenFile` (a JSON object, project folder → real path), so a
// folder swapped for a link while the app was closed is still told apart; in memory only when
// that is empty. Thread-safe.
class DockerProvider {
public:
    explicit DockerProvider(ToolRunner& tools, std::string desktopFolder = dockerDesktopFolder,
                            std::function<EngineReach()> engine = EngineChecks::at(EnginePlaces::current()).docker,
                            std::string firstSeenFile = {});

    // The running containers and Docker's row. Live statistics are fetched only `withStats`;
    // otherwise (or when that fails) the figures of `previous` are carried over.
    ProviderResult list(bool withStats, const std::optional<EnvironmentScan>& previous, Instant now);

    // The Docker engine's CPU count, asked at most once every 600 seconds (a failure too).
    std::optional<int> engineCPUs(Instant now);

private:
    std::optional<int> claudeProcesses(const std::string& tool, const std::string& id);
    // The real path of a dev container's project folder when this provider first found it.
    std::optional<std::string> firstRealPath(const std::string& folder);

    ToolRunner& tools_;
    const std::string desktopFolder_;
    const std::function<EngineReach()> engine_;
    DevPodWorkspaceCache devPod_;
    std::mutex lock_;
    std::optional<std::pair<std::optional<int>, Instant>> cpus_; // the count and when it was asked
    const std::string firstSeenFile_;
    std::optional<std::map<std::string, std::string>> realFolders_; // project folder → first real path, once read
};

} // namespace Environments

#pragma once
// Docker: every running container with its CPU and memory, start, compose group, ports,
// stop command and engine CPU count; dev containers with the count of Claude Code processes
// in them when their project has the dev-container hook. Everything comes from the `docker`
// tool on the search path; nothing here throws or logs.

#include "Environments/EnvironmentProviders.h"
#include "Environments/Environments.h"
#include "System/ProcessTable.h"

#include <optional>
#include <string>

namespace Environments {

// Where Docker Desktop for Linux installs itself. With it and no `docker` tool on the search
// path, Docker gets the row "Command-line tool not found".
inline constexpr const char* dockerDesktopFolder = "/opt/docker-desktop";

// The running containers and Docker's row. Live statistics are fetched only `withStats`;
// otherwise (or when that fails) the figures of `previous` are carried over. The process
// table is not consulted.
ProviderResult docker(const ProcessTable& processes, bool withStats, const std::optional<EnvironmentScan>& previous,
                      Instant now = Instant::now(), const std::string& desktopFolder = dockerDesktopFolder);

// The Docker engine's CPU count, asked at most once every 600 seconds (a failure too).
std::optional<int> dockerCPUs(Instant now = Instant::now());

// The start of every container learnt so far, by full container ID.
DateCache& startedCache();

// For tests: forgets the learnt starts and the engine CPU count.
void forgetDockerCaches();

// The longest a container can have been running when Docker's status says "Up <duration>"
// ("Up 5 minutes", "Up About an hour (Paused)"), in seconds; none for other texts.
std::optional<double> longestUpTime(std::string_view status);

} // namespace Environments

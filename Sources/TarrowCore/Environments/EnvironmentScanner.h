#pragma once
// One complete picture of the virtual machines and containers: every product's provider at
// once, then the machine processes none of them accounted for. The scanner keeps what the
// providers remember between scans (Docker's engine CPU count, DevPod's workspaces) and each
// product's last listing: a product is listed again on the `ScanSchedule`, its last listing
// standing in until then. The activity monitor holds one for the run.

#include "Environments/DockerProvider.h"
#include "Environments/EngineReach.h"
#include "Environments/EnvironmentProviders.h"
#include "Environments/Environments.h"
#include "Environments/ScanSchedule.h"
#include "System/ProcessTable.h"
#include "System/ToolRunner.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EnvironmentScanner {
public:
    // `engines` say whether Docker's and Podman's tools can answer before they are run;
    // `executablePath` names the machine processes; `firstSeenFile` keeps the dev containers'
    // project folders as first seen (Environments::DockerProvider).
    explicit EnvironmentScanner(
        ToolRunner& tools, std::string dockerDesktopFolder = Environments::dockerDesktopFolder,
        Environments::EngineChecks engines = Environments::EngineChecks::at(Environments::EnginePlaces::current()),
        Environments::ExecutablePath executablePath = ProcessInfo::executablePath, std::string firstSeenFile = {});

    // Runs the providers that are due, of the products that exist on Linux, in parallel over
    // `processes` and blocks until all have returned; resources and rows keep the providers'
    // fixed order (Docker, Podman, VMware Workstation, VirtualBox, Lima, Colima, Multipass), then
    // the unclaimed machine processes. A product is hurried when a process of its runtime
    // (Docker's `dockerd` or a container shim, Podman's `conmon`) appeared since the last scan.
    // `withStats` and `previous` reach the Docker provider only. Lasts about as long as the
    // slowest provider; never throws.
    EnvironmentScan scan(const ProcessTable& processes, bool withStats, const std::optional<EnvironmentScan>& previous,
                         Instant now);

    // The next scan lists every product (the user asked for a refresh).
    void hurryAll();
    // The next scan lists the products whose tool the shell command names as a word.
    void hurryNamedIn(std::string_view command);
    // Whether the shell command names any product's tool as a word.
    static bool namesAnyTool(std::string_view command);

    const Environments::ScanSchedule& schedule() const { return schedule_; }

private:
    ToolRunner& tools_;
    Environments::EngineChecks engines_;
    Environments::ExecutablePath executablePath_;
    Environments::DockerProvider docker_;
    Environments::ScanSchedule schedule_;
    std::map<std::string, Environments::ProviderResult> last_; // by product
    std::map<std::string, std::set<int32_t>> runtimes_;        // each product's runtime processes at the last scan
};

namespace Environments {

// Runs every call at once, each on a thread of its own (the calling thread takes the first),
// and returns their results in the order of the calls.
std::vector<ProviderResult> gather(const std::vector<std::function<ProviderResult()>>& calls);

// The products a scan looks for on this system, in the scan's order, each with the
// command-line tool it looks for: what the screens name as checked and not found.
std::vector<std::pair<std::string, std::string>> checkedProducts();

// The scan made of the providers' results in order, then the machine processes whose pid no
// resource carries. Their rows follow; a hypervisor's row that a provider already gave (the
// same name) takes their count instead.
EnvironmentScan assemble(std::vector<ProviderResult> results, const ProcessTable& processes,
                         const ExecutablePath& executablePath = ProcessInfo::executablePath);

} // namespace Environments

#pragma once
// One complete picture of the virtual machines and containers: every product's provider at
// once, then the machine processes none of them accounted for. The scanner keeps what the
// providers remember between scans (Docker's engine CPU count, DevPod's workspaces); the
// activity monitor holds one for the run.

#include "Environments/DockerProvider.h"
#include "Environments/EnvironmentProviders.h"
#include "Environments/Environments.h"
#include "System/ProcessTable.h"
#include "System/ToolRunner.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class EnvironmentScanner {
public:
    explicit EnvironmentScanner(ToolRunner& tools, std::string dockerDesktopFolder = Environments::dockerDesktopFolder);

    // Runs the providers of the products that exist on Linux in parallel over `processes` and
    // blocks until all have returned; resources and rows keep the providers' fixed order
    // (Docker, Podman, VMware Workstation, VirtualBox, Lima, Colima, Multipass), then the
    // unclaimed machine processes. `withStats` and `previous` reach the
    // Docker provider only. Lasts about as long as the slowest provider; never throws.
    EnvironmentScan scan(const ProcessTable& processes, bool withStats, const std::optional<EnvironmentScan>& previous,
                         Instant now);

private:
    ToolRunner& tools_;
    Environments::DockerProvider docker_;
};

namespace Environments {

// Runs every call at once, each on a thread of its own (the calling thread takes the first),
// and returns their results in the order of the calls.
std::vector<ProviderResult> gather(const std::vector<std::function<ProviderResult()>>& calls);

// The scan made of the providers' results in order, then the machine processes whose pid no
// resource carries. Their rows follow; a hypervisor's row that a provider already gave (the
// same name) takes their count instead.
EnvironmentScan assemble(std::vector<ProviderResult> results, const ProcessTable& processes);

} // namespace Environments

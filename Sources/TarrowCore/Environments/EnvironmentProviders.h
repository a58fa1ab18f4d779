#pragma once
// The providers of the container and VM products besides Docker. Each asks its product's
// own command-line tool what runs and returns the running machines or containers with the
// product's status row: no row when the tool is not on the search path; installed, not
// running, count 0 when the tool fails, times out or prints what cannot be read. None of
// them throws or logs; all may run at the same time on different threads.

#include "Environments/Environments.h"
#include "System/ProcessTable.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Environments {

// What a provider found, and its product's row; no row when the product is not installed.
using ProviderResult = std::pair<std::vector<Resource>, std::optional<Provider>>;

// Linux machines: `limactl list --json`, `colima list --json`, `orbctl list --format json`.
ProviderResult lima(const ProcessTable& processes);
ProviderResult colima(const ProcessTable& processes);
ProviderResult orbstack(const ProcessTable& processes);

// Containers: `podman ps --format json`, `container list --format json`.
ProviderResult podman(const ProcessTable& processes);
ProviderResult appleContainer(const ProcessTable& processes);

// Desktop virtualisation products.
ProviderResult parallels(const ProcessTable& processes);
ProviderResult utm(const ProcessTable& processes);
ProviderResult vmware(const ProcessTable& processes);
ProviderResult virtualbox(const ProcessTable& processes);

// Command-line VM managers that print JSON.
ProviderResult multipass(const ProcessTable& processes);
ProviderResult tart(const ProcessTable& processes);

// The virtual-machine processes (QEMU, VirtualBox, VMware and the like) whose pid no
// provider's resource carries, each named after the product that most likely runs it,
// under the row "Apple Virtualization". `providers` are the rows of this scan so far.
ProviderResult unclaimedVMs(const ProcessTable& processes, const std::set<int32_t>& claimed,
                            const std::vector<Provider>& providers);
// The same with the engine CPU count taken from `engineCPUs` instead of `dockerCPUs()`.
ProviderResult unclaimedVMs(const ProcessTable& processes, const std::set<int32_t>& claimed,
                            const std::vector<Provider>& providers,
                            const std::function<std::optional<int>()>& engineCPUs);

} // namespace Environments

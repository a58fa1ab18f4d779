#pragma once
// One complete picture of the virtual machines and containers: every product's provider at
// once, then the machine processes none of them accounted for.

#include "Environments/Environments.h"
#include "System/ProcessTable.h"

#include <optional>

namespace Environments {

// Runs the twelve providers in parallel over `processes` and blocks until all have
// returned; resources and rows keep the providers' fixed order (Docker, Podman, Parallels
// Desktop, UTM, VMware Fusion, VirtualBox, Lima, Colima, Multipass, Tart, OrbStack, Apple
// container), then the unclaimed machine processes. `withStats` and `previous` reach the
// Docker provider only. Lasts about as long as the slowest provider; never throws.
EnvironmentScan scan(const ProcessTable& processes, bool withStats, const std::optional<EnvironmentScan>& previous);

} // namespace Environments

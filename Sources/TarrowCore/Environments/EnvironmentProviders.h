#pragma once
// The providers of the container and VM products besides Docker. Each product has one listing
// command and a pure reader of its output, `parse…(out, processes)`, which gives the running
// machines or containers with the product's status row (installed, not running, count 0 when
// the output cannot be read). The shared frame, `provide`, runs the command: no row when the
// tool is not on the search path, the failure row when it fails or times out. None of them
// throws or logs; all may run at the same time on different threads.

#include "Environments/Environments.h"
#include "Platform/ProcessInfo.h"
#include "System/ProcessTable.h"
#include "System/ToolRunner.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Environments {

// What a provider found, and its product's row; no row when the product is not installed.
using ProviderResult = std::pair<std::vector<Resource>, std::optional<Provider>>;

// A product's listing: its row's name, its tool, the arguments and the time-out in seconds.
struct ListingCommand {
    std::string product;
    std::string tool;
    std::vector<std::string> arguments;
    double timeout = 6;
};

// Runs the listing and hands its standard output to `parse`. Without the tool on the search
// path the result is empty with no row; when the tool fails or outlives its time-out, or
// `engineAnswers` is false (the tool is then not run), it is the failure row. Standard error
// is never read.
ProviderResult provide(ToolRunner& tools, const ListingCommand& command,
                       const std::function<ProviderResult(std::string_view out)>& parse, bool engineAnswers = true);

// Linux machines: `limactl list --json`, `colima list --json`, `orbctl list --format json`.
ProviderResult parseLima(std::string_view out, const ProcessTable& processes);
ProviderResult parseColima(std::string_view out, const ProcessTable& processes);
ProviderResult parseOrbstack(std::string_view out, const ProcessTable& processes);

// Containers: `podman ps --filter status=running --filter status=paused --format json`,
// `container list --format json`.
ProviderResult parsePodman(std::string_view out, const ProcessTable& processes);
ProviderResult parseAppleContainer(std::string_view out, const ProcessTable& processes);

// Desktop virtualisation products: `prlctl list -a -j`, `utmctl list`, `vmrun list`,
// `VBoxManage list runningvms`.
ProviderResult parseParallels(std::string_view out, const ProcessTable& processes);
ProviderResult parseUtm(std::string_view out, const ProcessTable& processes);
ProviderResult parseVmware(std::string_view out, const ProcessTable& processes);
ProviderResult parseVirtualbox(std::string_view out, const ProcessTable& processes);

// Command-line VM managers that print JSON: `multipass list --format json`, `tart list --format json`.
ProviderResult parseMultipass(std::string_view out, const ProcessTable& processes);
ProviderResult parseTart(std::string_view out, const ProcessTable& processes);

// One product: its listing and the reader of its output, and whether the product exists on
// Linux at all. Parallels Desktop, UTM, Tart, OrbStack and Apple's `container` run on macOS
// only: a program of one of their names here is something else, and is never run.
struct ListingProvider {
    ListingCommand command;
    ProviderResult (*parse)(std::string_view out, const ProcessTable& processes);
    bool onLinux = true;
};

// Every product but Docker, in the scan's order: Podman, Parallels Desktop, UTM, VMware
// Workstation, VirtualBox, Lima, Colima, Multipass, Tart, OrbStack, Apple container.
const std::vector<ListingProvider>& listingProviders();

// A process's executable path by pid; none when it cannot be read.
using ExecutablePath = std::function<std::optional<std::string>(int32_t pid)>;

// The virtual-machine processes (QEMU / KVM, VirtualBox, VMware, Firecracker, Cloud
// Hypervisor, crosvm) whose pid no provider's resource carries, each with a row per
// hypervisor that runs any, in that order. Their stop command signals the process. A
// process's name is its executable's file name (from `executablePath`), else its command's.
std::pair<std::vector<Resource>, std::vector<Provider>> unclaimedVMs(
    const ProcessTable& processes, const std::set<int32_t>& claimed,
    const ExecutablePath& executablePath = ProcessInfo::executablePath);

} // namespace Environments

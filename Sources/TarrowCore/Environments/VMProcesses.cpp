// Virtual machines that no provider accounted for, found in the process table by the names
// of the processes that run machines. On Linux these are QEMU (plain, libvirt, Lima),
// VirtualBox and VMware processes; the macOS names stay in the list and simply never occur.

#include "Environments/EnvironmentProviders.h"
#include "Environments/DockerProvider.h"
#include "Environments/ProviderSupport.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace Environments {

namespace {

constexpr std::string_view appleMachine = "com.apple.Virtualization.VirtualMachine";
constexpr std::array<std::string_view, 5> machineNames = {appleMachine, "prl_vm_app", "vmware-vmx", "VBoxHeadless",
                                                          "VirtualBoxVM"};
constexpr std::string_view qemuPrefix = "qemu-system";

struct Candidate {
    const ProcessEntry* entry;
    std::string name;
};

bool runsMachine(std::string_view name) {
    return name.starts_with(qemuPrefix) || std::find(machineNames.begin(), machineNames.end(), name) != machineNames.end();
}

Resource machineProcess(const Candidate& candidate, size_t position, const std::string& host) {
    Resource resource;
    const ProcessEntry& entry = *candidate.entry;
    resource.id = "vmproc:" + std::to_string(entry.pid);
    resource.kind = Resource::Kind::vm;
    if (host == "Docker Desktop") resource.name = "Docker Desktop VM";
    else if (host == "OrbStack") resource.name = "OrbStack VM";
    else if (host == "QEMU") resource.name = "QEMU VM";
    else resource.name = "Virtual machine " + std::to_string(position + 1);
    resource.detail = host == "Docker Desktop" ? "Linux · Docker’s containers" : "Apple Virtualization";
    resource.provider = host == "Virtual machine" ? "Apple Virtualization" : host;
    resource.state = "running";
    ProviderSupport::measure(resource, &entry);
    if (host == "QEMU") resource.keywords = {"qemu"};
    return resource;
}

} // namespace

ProviderResult unclaimedVMs(const ProcessTable& processes, const std::set<int32_t>& claimed,
                            const std::vector<Provider>& providers) {
    return unclaimedVMs(processes, claimed, providers, [] { return dockerCPUs(); });
}

ProviderResult unclaimedVMs(const ProcessTable& processes, const std::set<int32_t>& claimed,
                            const std::vector<Provider>& providers,
                            const std::function<std::optional<int>()>& engineCPUs) {
    const std::vector<ProcessEntry> entries = processes.all();

    // Every name is read once: each read costs a kernel call.
    std::unordered_set<std::string> running;
    std::vector<Candidate> candidates;
    for (const auto& entry : entries) {
        std::string name = entry.name();
        if (!claimed.contains(entry.pid) && runsMachine(name)) candidates.push_back({&entry, name});
        running.insert(std::move(name));
    }
    if (candidates.empty()) return {};

    std::vector<std::string> hosts;
    if (running.contains("com.docker.virtualization")) hosts.push_back("Docker Desktop");
    if (running.contains("OrbStack Helper") || running.contains("OrbStack")) hosts.push_back("OrbStack");
    if (running.contains("UTM")) hosts.push_back("UTM");

    // Apple machines take the host products by size, the largest the first host.
    std::vector<const ProcessEntry*> appleMachines;
    for (const auto& candidate : candidates)
        if (candidate.name == appleMachine) appleMachines.push_back(candidate.entry);
    std::stable_sort(appleMachines.begin(), appleMachines.end(),
                     [](const ProcessEntry* a, const ProcessEntry* b) { return a->memory > b->memory; });
    const bool hostsPair = hosts.size() == appleMachines.size() || hosts.size() == 1;

    const bool dockerRunning = std::any_of(providers.begin(), providers.end(), [](const Provider& row) {
        return row.name == "Docker" && row.isRunning;
    });

    std::vector<Resource> resources;
    for (size_t position = 0; position < candidates.size(); ++position) {
        const Candidate& candidate = candidates[position];
        std::string host = candidate.name.starts_with(qemuPrefix) ? "QEMU" : "Virtual machine";
        if (candidate.name == appleMachine) {
            size_t rank = static_cast<size_t>(
                std::find(appleMachines.begin(), appleMachines.end(), candidate.entry) - appleMachines.begin());
            if (rank < hosts.size() && hostsPair) host = hosts[rank];
        }
        Resource resource = machineProcess(candidate, position, host);
        if ((host == "Docker Desktop" || host == "OrbStack") && dockerRunning) resource.cores = engineCPUs();
        resources.push_back(std::move(resource));
    }
    return ProviderSupport::answered("Apple Virtualization", std::move(resources), ProviderSupport::Running::whenAnswered);
}

} // namespace Environments

// Virtual machines that no provider accounted for, found in the process table by the names of
// the programs that run machines on Linux, each shown as the hypervisor that runs it.

#include "Environments/EnvironmentProviders.h"
#include "Environments/ProviderSupport.h"

#include <array>
#include <string_view>

namespace Environments {

namespace {

struct Hypervisor {
    std::string_view label;   // row, provider and detail
    std::string_view machine; // the resource's name
    std::string_view keyword; // how a shell command names it
};

constexpr std::array<Hypervisor, 6> hypervisors = {{
    {"QEMU / KVM", "QEMU VM", "qemu"},
    {"VirtualBox", "VirtualBox VM", "virtualbox"},
    {"VMware", "VMware VM", "vmware"},
    {"Firecracker", "Firecracker VM", "firecracker"},
    {"Cloud Hypervisor", "Cloud Hypervisor VM", "cloud-hypervisor"},
    {"crosvm", "crosvm VM", "crosvm"},
}};

// The hypervisor whose program this process name is, as its index in `hypervisors`.
std::optional<size_t> hypervisorOf(std::string_view name) {
    // qemu-kvm is the name RHEL and Fedora give their libvirt QEMU.
    if (name.starts_with("qemu-system-") || name == "qemu-kvm") return 0;
    if (name == "VBoxHeadless" || name == "VirtualBoxVM") return 1;
    if (name == "vmware-vmx") return 2;
    if (name == "firecracker") return 3;
    if (name == "cloud-hypervisor") return 4;
    if (name == "crosvm") return 5;
    return std::nullopt;
}

} // namespace

std::pair<std::vector<Resource>, std::vector<Provider>> unclaimedVMs(const ProcessTable& processes,
                                                                     const std::set<int32_t>& claimed,
                                                                     const ExecutablePath& executablePath) {
    std::array<std::vector<Resource>, hypervisors.size()> found;
    for (const auto& entry : processes.all()) {
        if (claimed.contains(entry.pid)) continue;
        auto kind = hypervisorOf(ProcessEntry::nameFrom(executablePath(entry.pid), entry.command));
        if (!kind) continue;
        const Hypervisor& hypervisor = hypervisors[*kind];
        Resource resource;
        resource.id = "vmproc:" + std::to_string(entry.pid);
        resource.kind = Resource::Kind::vm;
        resource.name = hypervisor.machine;
        resource.detail = hypervisor.label;
        resource.provider = hypervisor.label;
        resource.state = "running";
        ProviderSupport::measure(resource, &entry);
        // No product command stops it: it is ended by a signal to its process.
        resource.stop = std::vector<std::string>{"kill", "-TERM", std::to_string(entry.pid)};
        resource.keywords = {std::string(hypervisor.keyword)};
        found[*kind].push_back(std::move(resource));
    }

    std::pair<std::vector<Resource>, std::vector<Provider>> result;
    for (size_t kind = 0; kind < hypervisors.size(); ++kind) {
        if (found[kind].empty()) continue;
        result.second.push_back(Provider{std::string(hypervisors[kind].label), true, true,
                                         static_cast<int>(found[kind].size()), std::nullopt});
        for (auto& resource : found[kind]) result.first.push_back(std::move(resource));
    }
    return result;
}

} // namespace Environments

#include "Environments/EnvironmentProviders.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

namespace {

// Synthetic pids above the kernel's limit: no live process can have them, so every name
// comes from the command line.
constexpr int32_t base = 4'194'400;

const std::string appleVM = "/System/Library/Frameworks/Virtualization.framework/XPCServices/"
                            "com.apple.Virtualization.VirtualMachine.xpc/Contents/MacOS/"
                            "com.apple.Virtualization.VirtualMachine";
const std::string dockerHost = "/Applications/Docker.app/Contents/MacOS/com.docker.virtualization --kernel x";
const std::string orbHost = "/Applications/OrbStack.app/Contents/MacOS/OrbStack";
const std::string utmHost = "/Applications/UTM.app/Contents/MacOS/UTM";

struct Scan {
    std::vector<Resource> resources;
    std::optional<Provider> row;
    int cpuQueries = 0;
};

Scan unclaimed(const std::vector<ProcessEntry>& entries, const std::set<int32_t>& claimed = {},
               const std::vector<Provider>& providers = {}) {
    Scan scan;
    auto [resources, row] = Environments::unclaimedVMs(fakeTable(entries), claimed, providers, [&] {
        ++scan.cpuQueries;
        return std::optional<int>(8);
    });
    scan.resources = std::move(resources);
    scan.row = std::move(row);
    return scan;
}

const Resource& byPid(const Scan& scan, int32_t pid) {
    for (const auto& resource : scan.resources)
        if (resource.pid == pid) return resource;
    throw std::runtime_error("no resource for pid " + std::to_string(pid));
}

// Where `resource` sits in the candidate order (the table's order is not defined).
std::string numbered(const Scan& scan, const Resource& resource) {
    return "Virtual machine " + std::to_string(&resource - scan.resources.data() + 1);
}

const Provider dockerRunning{"Docker", true, true, 0, std::nullopt};
const Provider dockerStopped{"Docker", true, false, 0, std::nullopt};

TEST(UnclaimedVMs, NoMachineProcessGivesNothing) {
    auto scan = unclaimed({fakeProcess(base + 1, "/usr/bin/qemu-img convert a b"),
                           fakeProcess(base + 2, "/usr/lib/virtualbox/VBoxSVC --auto-shutdown"),
                           fakeProcess(base + 3, "/usr/bin/bash")});
    EXPECT_TRUE(scan.resources.empty());
    EXPECT_FALSE(scan.row.has_value());
    EXPECT_TRUE(unclaimed({}).resources.empty());
}

TEST(UnclaimedVMs, LinuxMachineProcessesAreListedUnlessClaimed) {
    auto scan = unclaimed(
        {
            fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -name lima-default", 3 << 20, 25),
            fakeProcess(base + 2, "/usr/bin/qemu-system-aarch64 -name guest=win11", 2 << 20, 5),
            fakeProcess(base + 3, "/usr/lib/virtualbox/VBoxHeadless --startvm 1234"),
            fakeProcess(base + 4, "/usr/lib/virtualbox/VirtualBoxVM --startvm 5678"),
            fakeProcess(base + 5, "/usr/lib/vmware/bin/vmware-vmx -s a /vm/x.vmx"),
        },
        {base + 1});
    ASSERT_EQ(scan.resources.size(), 4u);
    EXPECT_EQ(scan.row, (Provider{"Apple Virtualization", true, true, 4, std::nullopt}));

    const Resource& qemu = byPid(scan, base + 2);
    EXPECT_EQ(qemu.id, "vmproc:" + std::to_string(base + 2));
    EXPECT_EQ(qemu.kind, Resource::Kind::vm);
    EXPECT_EQ(qemu.name, "QEMU VM");
    EXPECT_EQ(qemu.provider, "QEMU");
    EXPECT_EQ(qemu.detail, "Apple Virtualization");
    EXPECT_EQ(qemu.keywords, (std::vector<std::string>{"qemu"}));
    EXPECT_EQ(qemu.state, "running");
    EXPECT_EQ(qemu.memory, 2 << 20);
    EXPECT_EQ(qemu.cpu, 5);
    EXPECT_TRUE(qemu.started.has_value());
    EXPECT_FALSE(qemu.cores.has_value());

    for (int32_t pid : {base + 3, base + 4, base + 5}) {
        const Resource& machine = byPid(scan, pid);
        EXPECT_EQ(machine.name, numbered(scan, machine));
        EXPECT_EQ(machine.provider, "Apple Virtualization");
        EXPECT_EQ(machine.detail, "Apple Virtualization");
        EXPECT_TRUE(machine.keywords.empty());
    }
    for (const auto& resource : scan.resources) EXPECT_FALSE(resource.stop.has_value());
}

TEST(UnclaimedVMs, OneAppleMachineWithDockerDesktop) {
    auto scan = unclaimed({fakeProcess(base + 1, appleVM), fakeProcess(base + 2, dockerHost)}, {}, {dockerRunning});
    ASSERT_EQ(scan.resources.size(), 1u);
    const Resource& vm = scan.resources[0];
    EXPECT_EQ(vm.name, "Docker Desktop VM");
    EXPECT_EQ(vm.detail, "Linux · Docker’s containers");
    EXPECT_EQ(vm.provider, "Docker Desktop");
    EXPECT_EQ(vm.cores, 8);
    EXPECT_EQ(scan.cpuQueries, 1);

    // Without a running Docker row the engine is not asked.
    for (const auto& rows : {std::vector<Provider>{dockerStopped}, std::vector<Provider>{}}) {
        auto idle = unclaimed({fakeProcess(base + 1, appleVM), fakeProcess(base + 2, dockerHost)}, {}, rows);
        EXPECT_EQ(idle.resources[0].name, "Docker Desktop VM");
        EXPECT_FALSE(idle.resources[0].cores.has_value());
        EXPECT_EQ(idle.cpuQueries, 0);
    }
}

TEST(UnclaimedVMs, AppleMachinesTakeTheHostsBySize) {
    // Two machines, two hosts: the larger is Docker Desktop's, the other OrbStack's.
    auto both = unclaimed({fakeProcess(base + 1, appleVM, 1 << 20), fakeProcess(base + 2, appleVM, 4 << 20),
                           fakeProcess(base + 3, dockerHost), fakeProcess(base + 4, orbHost)},
                          {}, {dockerRunning});
    EXPECT_EQ(byPid(both, base + 2).name, "Docker Desktop VM");
    const Resource& orb = byPid(both, base + 1);
    EXPECT_EQ(orb.name, "OrbStack VM");
    EXPECT_EQ(orb.provider, "OrbStack");
    EXPECT_EQ(orb.detail, "Apple Virtualization");
    EXPECT_EQ(orb.cores, 8);

    // Two machines, one host: only the larger is named after it.
    auto one = unclaimed({fakeProcess(base + 1, appleVM, 1 << 20), fakeProcess(base + 2, appleVM, 4 << 20),
                          fakeProcess(base + 3, dockerHost)});
    EXPECT_EQ(byPid(one, base + 2).name, "Docker Desktop VM");
    const Resource& other = byPid(one, base + 1);
    EXPECT_EQ(other.name, numbered(one, other));
    EXPECT_EQ(other.provider, "Apple Virtualization");
    EXPECT_EQ(other.detail, "Apple Virtualization");

    // Equal sizes keep the candidates' order.
    auto equal = unclaimed({fakeProcess(base + 1, appleVM), fakeProcess(base + 2, appleVM),
                            fakeProcess(base + 3, dockerHost), fakeProcess(base + 4, orbHost)});
    ASSERT_EQ(equal.resources.size(), 2u);
    EXPECT_EQ(equal.resources[0].name, "Docker Desktop VM");
    EXPECT_EQ(equal.resources[1].name, "OrbStack VM");

    // Three machines, two hosts: none is named after a host.
    auto three = unclaimed({fakeProcess(base + 1, appleVM), fakeProcess(base + 2, appleVM, 2 << 20),
                            fakeProcess(base + 3, appleVM, 3 << 20), fakeProcess(base + 4, dockerHost),
                            fakeProcess(base + 5, orbHost)});
    ASSERT_EQ(three.resources.size(), 3u);
    for (const auto& vm : three.resources) {
        EXPECT_EQ(vm.name, numbered(three, vm));
        EXPECT_EQ(vm.provider, "Apple Virtualization");
    }
}

TEST(UnclaimedVMs, OneAppleMachineWithUtm) {
    auto scan = unclaimed({fakeProcess(base + 1, appleVM), fakeProcess(base + 2, utmHost)}, {}, {dockerRunning});
    ASSERT_EQ(scan.resources.size(), 1u);
    EXPECT_EQ(scan.resources[0].name, "Virtual machine 1");
    EXPECT_EQ(scan.resources[0].provider, "UTM");
    EXPECT_EQ(scan.resources[0].detail, "Apple Virtualization");
    EXPECT_FALSE(scan.resources[0].cores.has_value());
}

TEST(UnclaimedVMs, HostProductsDoNotNameQemuOrOtherMachines) {
    auto scan = unclaimed({fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -m 2048"),
                           fakeProcess(base + 2, "/opt/prl/prl_vm_app --openvm x"), fakeProcess(base + 3, dockerHost)},
                          {}, {dockerRunning});
    ASSERT_EQ(scan.resources.size(), 2u);
    EXPECT_EQ(byPid(scan, base + 1).name, "QEMU VM");
    const Resource& parallels = byPid(scan, base + 2);
    EXPECT_EQ(parallels.name, numbered(scan, parallels));
    EXPECT_EQ(parallels.provider, "Apple Virtualization");
    EXPECT_EQ(scan.cpuQueries, 0);
}

} // namespace

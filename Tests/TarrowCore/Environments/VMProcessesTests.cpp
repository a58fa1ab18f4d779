/*
 * Checks Environments::unclaimedVMs, which picks the hypervisor processes out of a process table,
 * leaves out the pids already claimed by a provider, and returns the machines together with one
 * row per hypervisor. Most tests use synthetic entries, so the result depends only on the command
 * lines given. The last one samples the live system, and therefore looks for its own process
 * instead of comparing whole lists.
 */
#include "Environments/EnvironmentProviders.h"

#include "System/ProcessSampler.h"
#include "TestSupport/ProcessChain.h"
#include "TestSupport/TempDir.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

namespace {

// Synthetic pids above the kernel's limit: no live process can have them, so every name
// comes from the command line.
constexpr int32_t base = 4'194'400;

// The pointer refers into the given vector, so it is valid only as long as that vector is left
// unchanged. It is null if no resource has the pid.
const Resource* byPid(const std::vector<Resource>& resources, int32_t pid) {
    for (const auto& resource : resources)
        if (resource.pid == pid) return &resource;
    return nullptr;
}

TEST(UnclaimedVMs, NoMachineProcessGivesNothing) {
    // The near misses matter here: qemu-img shares a prefix with the QEMU emulators, and VBoxSVC
    // shares a folder with VBoxHeadless, yet neither runs a machine.
    auto [resources, rows] = Environments::unclaimedVMs(
        fakeTable({fakeProcess(base + 1, "/usr/bin/qemu-img convert a b"),
                   fakeProcess(base + 2, "/usr/lib/virtualbox/VBoxSVC --auto-shutdown"),
                   fakeProcess(base + 3, "/usr/bin/bash"),
                   // The macOS machine processes do not occur on Linux and are not looked for.
                   fakeProcess(base + 4, "/System/Library/com.apple.Virtualization.VirtualMachine"),
                   fakeProcess(base + 5, "/opt/prl/prl_vm_app --openvm x")}),
        {});
    EXPECT_TRUE(resources.empty());
    EXPECT_TRUE(rows.empty());
}

TEST(UnclaimedVMs, LinuxMachineProcessesAreNamedAfterTheirHypervisor) {
    struct Case {
        std::string command;
        std::string name;
        std::string hypervisor;
        std::string keyword;
    };
    // The program's file name decides the match, and the machine's name is fixed per hypervisor:
    // guest=win11 in the arguments still gives "QEMU VM".
    const std::vector<Case> cases = {
        {"/usr/bin/qemu-system-x86_64 -name guest=win11", "QEMU VM", "QEMU / KVM", "qemu"},
        {"/usr/libexec/qemu-kvm -name guest=rhel9", "QEMU VM", "QEMU / KVM", "qemu"},
        {"/usr/lib/virtualbox/VBoxHeadless --startvm 1234", "VirtualBox VM", "VirtualBox", "virtualbox"},
        {"/usr/lib/virtualbox/VirtualBoxVM --startvm 5678", "VirtualBox VM", "VirtualBox", "virtualbox"},
        {"/usr/lib/vmware/bin/vmware-vmx -s a /vm/x.vmx", "VMware VM", "VMware", "vmware"},
        {"/usr/local/bin/firecracker --api-sock /tmp/fc.sock", "Firecracker VM", "Firecracker", "firecracker"},
        {"/usr/bin/cloud-hypervisor --kernel vmlinux", "Cloud Hypervisor VM", "Cloud Hypervisor", "cloud-hypervisor"},
        {"/usr/bin/crosvm run --disable-sandbox vmlinux", "crosvm VM", "crosvm", "crosvm"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The cases share the same assertions, so the trace tells which command failed.
        SCOPED_TRACE(c.command);
        int32_t pid = base + 10 + static_cast<int32_t>(i);
        // Memory of 3 MiB and a cpu of 25 differ from the defaults of fakeProcess (1 MiB and 1.5),
        // so the checks below prove that the values come from the process entry.
        auto [resources, rows] = Environments::unclaimedVMs(fakeTable({fakeProcess(pid, c.command, 3 << 20, 25)}), {});
        // Must stop the test here, since the next line takes the first element.
        ASSERT_EQ(resources.size(), 1u);
        const Resource& vm = resources[0];
        EXPECT_EQ(vm.id, "vmproc:" + std::to_string(pid));
        EXPECT_EQ(vm.kind, Resource::Kind::vm);
        EXPECT_EQ(vm.name, c.name);
        EXPECT_EQ(vm.detail, c.hypervisor);
        EXPECT_EQ(vm.provider, c.hypervisor);
        EXPECT_EQ(vm.state, "running");
        EXPECT_EQ(vm.memory, 3 << 20);
        EXPECT_EQ(vm.cpu, 25);
        EXPECT_EQ(vm.pid, pid);
        EXPECT_TRUE(vm.started.has_value());
        // A process entry does not tell how many cores the machine has, so the field stays empty.
        EXPECT_FALSE(vm.cores.has_value());
        EXPECT_EQ(vm.keywords, std::vector<std::string>{c.keyword});
        // Stopping it signals its process.
        EXPECT_EQ(vm.stop, (std::vector<std::string>{"kill", "-TERM", std::to_string(pid)}));
        EXPECT_EQ(rows, (std::vector<Provider>{{c.hypervisor, true, true, 1, std::nullopt}}));
    }
}

TEST(UnclaimedVMs, ClaimedProcessesStayOutAndRowsFollowTheHypervisorOrder) {
    auto [resources, rows] =
        Environments::unclaimedVMs(fakeTable({
                                       fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -name lima-default"),
                                       fakeProcess(base + 2, "/usr/bin/crosvm run a"),
                                       fakeProcess(base + 3, "/usr/bin/qemu-system-aarch64 -name b"),
                                       fakeProcess(base + 4, "/usr/bin/qemu-system-x86_64 -name c"),
                                       fakeProcess(base + 5, "/usr/lib/virtualbox/VBoxHeadless --startvm d"),
                                   }),
                                   {base + 1});
    // Five machine processes minus the claimed base + 1 leave four.
    EXPECT_EQ(resources.size(), 4u);
    EXPECT_EQ(byPid(resources, base + 1), nullptr);
    // The order is fixed by hypervisor, not by pid or table position: crosvm at base + 2 comes
    // after VirtualBox at base + 5. The aarch64 and x86_64 emulators share one row, which gives it
    // a count of 2.
    EXPECT_EQ(names(rows), (std::vector<std::string>{"QEMU / KVM", "VirtualBox", "crosvm"}));
    EXPECT_EQ(rows[0].count, 2);
    // Resources come grouped as their rows are.
    EXPECT_EQ(resources[0].provider, "QEMU / KVM");
    EXPECT_EQ(resources[1].provider, "QEMU / KVM");
    EXPECT_EQ(resources[2].provider, "VirtualBox");
    EXPECT_EQ(resources[3].provider, "crosvm");
}

TEST(UnclaimedVMs, RealProcessNamedQemuKvmIsListed) {
    // RHEL's libvirt runs /usr/libexec/qemu-kvm: a copy of sleep under that name stands in.
    TempDir dir;
    ProcessChain chain({"qemu-kvm"}, sleepCopy(dir / "qemu-kvm"));
    ASSERT_GT(chain.bottom(), 0);

    ProcessSampler sampler;
    auto [resources, rows] = Environments::unclaimedVMs(sampler.sample(Instant::now()), {});
    // The computer running the test may have machines of its own, so the lookup goes by the pid of
    // the started process.
    const Resource* vm = byPid(resources, chain.bottom());
    ASSERT_NE(vm, nullptr);
    EXPECT_EQ(vm->name, "QEMU VM");
    EXPECT_EQ(vm->provider, "QEMU / KVM");
    // A missing memory value becomes 0 and fails here too.
    EXPECT_GT(vm->memory.value_or(0), 0);
    auto rowNames = names(rows);
    // Other rows may be present, so only membership is checked.
    EXPECT_NE(std::find(rowNames.begin(), rowNames.end(), "QEMU / KVM"), rowNames.end());
}

} // namespace

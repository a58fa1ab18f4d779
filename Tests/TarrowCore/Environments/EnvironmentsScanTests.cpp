/*
 * Runs Environments::scan against made-up process tables and fake listing tools, then compares the
 * ids of the resources, the provider rows and the order of both. The ListingTools object is never
 * passed to scan; a test builds it first and registers the exact argument lists the tools will
 * answer, so a changed command line exits 64 and shows up as a failure row. Machine processes that
 * no product claims reach the result through the process table instead. The last test also
 * measures time, to show that the tools run side by side.
 */
#include "Environments/EnvironmentsScan.h"

#include "Environments/DockerProvider.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Lies 196 above the kernel's pid limit of 4,194,304, so base + 1 and base + 2 cannot belong to a
// live process whose real name would replace the fake command.
constexpr int32_t base = 4'194'500;

std::vector<std::string> names(const std::vector<Provider>& rows) {
    std::vector<std::string> result;
    for (const auto& row : rows) result.push_back(row.name);
    return result;
}

std::vector<std::string> ids(const std::vector<Resource>& resources) {
    std::vector<std::string> result;
    for (const auto& resource : resources) result.push_back(resource.id);
    return result;
}

TEST(EnvironmentsScan, NothingInstalledAndNoMachineGivesAnEmptyScan) {
    ListingTools tools;
    auto before = Instant::now();
    // The table holds only a shell, which is no machine process, and no tool is registered, so
    // neither source can contribute a row.
    auto scan = Environments::scan(fakeTable({fakeProcess(base + 1, "/usr/bin/bash")}), false, std::nullopt);
    EXPECT_TRUE(scan.resources.empty());
    EXPECT_TRUE(scan.providers.empty());
    EXPECT_GE(scan.date, before);
}

TEST(EnvironmentsScan, OnlyUnclaimedMachinesGiveTheOneRow) {
    ListingTools tools;
    auto scan = Environments::scan(fakeTable({fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -m 1024")}), false,
                                   std::nullopt);
    // The id is built from the pid, here vmproc:4194501.
    EXPECT_EQ(ids(scan.resources), (std::vector<std::string>{"vmproc:" + std::to_string(base + 1)}));
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Apple Virtualization"}));
}

TEST(EnvironmentsScan, MachinesWithAHostProcessClaimIt) {
    ListingTools tools;
    tools.add("limactl", {"list", "--json"}, "{\"name\":\"default\",\"status\":\"Running\"}\n");
    tools.add("colima", {"list", "--json"}, "{\"name\":\"default\",\"status\":\"Running\",\"runtime\":\"docker\"}\n");
    auto table = fakeTable({
        fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -name lima-default"),
        fakeProcess(base + 2, "/usr/bin/qemu-system-x86_64 -name colima"),
    });
    auto scan = Environments::scan(table, false, std::nullopt);
    // Lima found its QEMU process; Colima looks for none, so its process stays unclaimed.
    EXPECT_EQ(ids(scan.resources), (std::vector<std::string>{"lima:default", "colima:default",
                                                             "vmproc:" + std::to_string(base + 2)}));
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Lima", "Colima", "Apple Virtualization"}));
}

// The Docker caches outlive a single scan, so they are cleared at the start against answers left
// by other tests and at the end so that this test's answers do not leak out.
TEST(EnvironmentsScan, DockerComesFirstAndGetsNoStatisticsWithoutBeingAsked) {
    Environments::forgetDockerCaches();
    ListingTools tools;
    tools.add("docker", {"ps", "--no-trunc", "--format", "{{json .}}"},
              R"({"ID":"c1","Names":"web","Image":"nginx","Status":"Up 2 minutes"})" "\n");
    // Docker has answers for ps and info only; a call for statistics would exit 64.
    tools.add("docker", {"info", "--format", "{{.NCPU}}"}, "4\n");
    tools.add("podman", {"ps", "--format", "json"}, R"([{"Id":"p1","Names":["db"]}])");
    auto scan = Environments::scan(fakeTable({}), false, std::nullopt);
    EXPECT_EQ(ids(scan.resources), (std::vector<std::string>{"docker:c1", "podman:p1"}));
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Docker", "Podman"}));
    EXPECT_FALSE(scan.resources[0].cpu.has_value());
    EXPECT_FALSE(scan.resources[0].memory.has_value());
    Environments::forgetDockerCaches();
}

TEST(EnvironmentsScan, ProvidersRunAtOnceAndKeepSlotOrder) {
    ListingTools tools;
    // Earlier slots answer later; one tool never answers and is ended after its time-out.
    tools.add("podman", {"ps", "--format", "json"}, R"([{"Id":"p1","Names":["db"]}])", 0, 3);
    // The braces around the uuid stay in the Parallels id, giving parallels:{u}, whereas
    // VirtualBox's {b} below becomes vbox:b.
    tools.add("prlctl", {"list", "-a", "-j"}, R"([{"uuid":"{u}","status":"running","name":"Win"}])", 0, 3);
    tools.addHanging("utmctl");
    tools.add("vmrun", {"list"}, "Total running VMs: 1\n/vm/a.vmx\n", 0, 3);
    tools.add("VBoxManage", {"list", "runningvms"}, "\"Box\" {b}\n", 0, 2);
    tools.add("limactl", {"list", "--json"}, "{\"name\":\"l\",\"status\":\"Running\"}\n", 0, 2);
    tools.add("colima", {"list", "--json"}, "{\"name\":\"c\",\"status\":\"Running\"}\n", 0, 2);
    tools.add("multipass", {"list", "--format", "json"}, R"({"list":[{"name":"m","state":"Running"}]})", 0, 1);
    tools.add("tart", {"list", "--format", "json"}, R"([{"Name":"t","Running":true}])", 0, 1);
    tools.add("orbctl", {"list", "--format", "json"}, R"([{"name":"o","state":"running"}])", 0, 1);
    tools.add("container", {"list", "--format", "json"}, R"([{"id":"a"}])");

    auto start = std::chrono::steady_clock::now();
    // The empty table rules out vmproc entries, so each resource below comes from a tool.
    auto scan = Environments::scan(fakeTable({}), false, std::nullopt);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Order does not depend on who answers first: container replies at once yet comes last, while
    // podman needs 3 s and comes first.
    EXPECT_EQ(ids(scan.resources),
              (std::vector<std::string>{"podman:p1", "parallels:{u}", "vmware:/vm/a.vmx", "vbox:b", "lima:l",
                                        "colima:c", "multipass:m", "tart:t", "orb:o", "container:a"}));
    EXPECT_EQ(names(scan.providers),
              (std::vector<std::string>{"Podman", "Parallels Desktop", "UTM", "VMware Fusion", "VirtualBox", "Lima",
                                        "Colima", "Multipass", "Tart", "OrbStack", "Apple container"}));
    // The tool that timed out yields no resource but keeps its row in its slot, with a count of 0.
    EXPECT_EQ(scan.providers[2], (Provider{"UTM", true, false, 0, std::nullopt}));
    // One call each means that a slow tool is not asked again, nor is the one that timed out.
    for (const char* tool : {"podman", "prlctl", "utmctl", "vmrun", "VBoxManage", "limactl", "colima", "multipass",
                             "tart", "orbctl", "container"})
        EXPECT_EQ(tools.calls(tool).size(), 1u) << tool;
    // One after the other this would take the 6 s time-out plus 18 s of answers; at once it
    // takes about the time-out and its second of grace.
    EXPECT_GE(seconds, 6.0);
    // The delays add up to 3+3+3+2+2+2+1+1+1 = 18 s, so a serial run would need 24 s. The tighter
    // limit of 14 s leaves about 7 s of slack for a busy computer.
    EXPECT_LT(seconds, 6.0 + 18.0);
    EXPECT_LT(seconds, 14.0);
}

} // namespace

#include "Environments/EnvironmentScanner.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int32_t base = 4'194'500;

Environments::ProviderResult found(const std::string& product, std::vector<std::string> resourceIds,
                                   std::optional<int32_t> pid = std::nullopt) {
    std::vector<Resource> resources;
    for (auto& id : resourceIds) {
        Resource resource;
        resource.id = std::move(id);
        resource.pid = pid;
        resources.push_back(std::move(resource));
    }
    int count = static_cast<int>(resources.size());
    return {std::move(resources), Provider{product, true, true, count, std::nullopt}};
}

TEST(EnvironmentScanner, ProvidersRunAtOnceAndKeepTheirOrder) {
    // Earlier calls answer later; all wait for each other, so one after the other would never end.
    constexpr int calls = 12;
    std::atomic<int> started = 0;
    std::vector<std::function<Environments::ProviderResult()>> providers;
    for (int i = 0; i < calls; ++i) {
        providers.push_back([&, i] {
            ++started;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (started < calls && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (calls - i)));
            if (i == 4) return Environments::ProviderResult{}; // a product not installed
            return found("P" + std::to_string(i), {"r:" + std::to_string(i)});
        });
    }
    auto results = Environments::gather(providers);
    EXPECT_EQ(started, calls);
    ASSERT_EQ(results.size(), static_cast<size_t>(calls));
    auto scan = Environments::assemble(results, fakeTable({}));
    std::vector<std::string> expectedIds;
    std::vector<std::string> expectedRows;
    for (int i = 0; i < calls; ++i) {
        if (i == 4) continue;
        expectedIds.push_back("r:" + std::to_string(i));
        expectedRows.push_back("P" + std::to_string(i));
    }
    EXPECT_EQ(ids(scan.resources), expectedIds);
    EXPECT_EQ(names(scan.providers), expectedRows); // no gap for the missing product
}

TEST(EnvironmentScanner, MachinesWithAHostProcessClaimIt) {
    auto table = fakeTable({
        fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -name lima-default"),
        fakeProcess(base + 2, "/usr/bin/qemu-system-x86_64 -name colima"),
        fakeProcess(base + 3, "/usr/lib/virtualbox/VBoxHeadless --startvm x"),
    });
    auto scan = Environments::assemble({found("Lima", {"lima:default"}, base + 1),
                                        found("Colima", {"colima:default"}),
                                        {{}, Provider{"VirtualBox", true, false, 0, std::nullopt}}},
                                       table);
    // Lima found its QEMU process; Colima looks for none, so its process stays unclaimed.
    EXPECT_EQ(ids(scan.resources),
              (std::vector<std::string>{"lima:default", "colima:default", "vmproc:" + std::to_string(base + 2),
                                        "vmproc:" + std::to_string(base + 3)}));
    // The unclaimed VirtualBox machine counts in VirtualBox's own row.
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Lima", "Colima", "VirtualBox", "QEMU / KVM"}));
    EXPECT_EQ(scan.providers[2], (Provider{"VirtualBox", true, true, 1, std::nullopt}));
}

TEST(EnvironmentScanner, ScansEveryProductInItsSlot) {
    ListingTools tools;
    tools.add("docker", {"ps", "--no-trunc", "--format", "{{json .}}"},
              R"({"ID":"c1","Names":"web","Image":"nginx","Status":"Up 2 minutes"})"
              "\n");
    tools.add("docker", {"info", "--format", "{{.NCPU}}"}, "4\n");
    tools.add("docker", {"inspect", "--format", "{{json .}}", "c1"},
              R"({"Id":"c1","State":{"StartedAt":"2024-03-05T11:00:01Z"},"Config":{"Labels":null}})"
              "\n");
    tools.add("podman", {"ps", "--filter", "status=running", "--filter", "status=paused", "--format", "json"}, R"([{"Id":"p1","Names":["db"]}])");
    // A program named `container` here is not Apple's: it is never run.
    tools.add("container", {"list", "--format", "json"}, R"([{"id":"a"}])");
    tools.add("limactl", {"list", "--json"}, "{\"name\":\"l\",\"status\":\"Running\"}\n");
    EnvironmentScanner scanner(tools.runner(), "/nonexistent");

    auto before = Instant::now();
    auto scan = scanner.scan(fakeTable({fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -m 1024")}), false,
                             std::nullopt, before);
    EXPECT_EQ(ids(scan.resources),
              (std::vector<std::string>{"docker:c1", "podman:p1", "lima:l", "vmproc:" + std::to_string(base + 1)}));
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Docker", "Podman", "Lima", "QEMU / KVM"}));
    EXPECT_TRUE(tools.calls("container").empty());
    // Docker gets no statistics without being asked.
    EXPECT_FALSE(scan.resources[0].cpu.has_value());
    EXPECT_EQ(scan.resources[0].cores, 4);
    EXPECT_EQ(scan.resources[0].started, Environments::rfc3339("2024-03-05T11:00:01Z"));
    EXPECT_GE(scan.date, before);

    // With nothing installed and no machine process the scan is empty.
    ListingTools none;
    EnvironmentScanner empty(none.runner(), "/nonexistent");
    auto nothing = empty.scan(fakeTable({fakeProcess(base + 1, "/usr/bin/bash")}), false, std::nullopt, before);
    EXPECT_TRUE(nothing.resources.empty());
    EXPECT_TRUE(nothing.providers.empty());
}

} // namespace

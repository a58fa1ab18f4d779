#include "Environments/EnvironmentScanner.h"

#include "ListingTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Process ids are written as base plus a small number, and expected "vmproc:" ids are built from
// the same sum. The value lies above 4,194,304, the highest process id limit 64-bit Linux accepts.
constexpr int32_t base = 4'194'500;

// Makes the result of an installed, running product. A given pid is set on every resource, so pass
// one only together with a single id.
Environments::ProviderResult found(const std::string& product, std::vector<std::string> resourceIds,
                                   std::optional<int32_t> pid = std::nullopt) {
    std::vector<Resource> resources;
    for (auto& id : resourceIds) {
        Resource resource;
        resource.id = std::move(id);
        resource.pid = pid;
        resources.push_back(std::move(resource));
    }
    // Taken before the vector is moved in the return statement; after the move its size could no
    // longer be relied on.
    int count = static_cast<int>(resources.size());
    return {std::move(resources), Provider{product, true, true, count, std::nullopt}};
}

TEST(EnvironmentScanner, ProvidersRunAtOnceAndKeepTheirOrder) {
    // Earlier calls answer later; all wait for each other, so one after the other would never end.
    constexpr int calls = 12;
    // Atomic because the calls raise and read it from several threads at once.
    std::atomic<int> started = 0;
    std::vector<std::function<Environments::ProviderResult()>> providers;
    for (int i = 0; i < calls; ++i) {
        // `i` is captured by value because the loop variable changes before the call runs. The
        // rest is captured by reference and outlives `gather`.
        providers.push_back([&, i] {
            ++started;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // Each call waits until all 12 have started. The deadline keeps the test from hanging
            // if fewer than 12 can run at once.
            while (started < calls && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Call 0 sleeps 24 ms and call 11 only 2 ms, so they tend to finish in reverse.
            // Results stored in order of completion would fail the order checks below.
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * (calls - i)));
            if (i == 4) return Environments::ProviderResult{}; // a product not installed
            return found("P" + std::to_string(i), {"r:" + std::to_string(i)});
        });
    }
    auto results = Environments::gather(providers);
    EXPECT_EQ(started, calls);
    // The product that is not installed still has its slot here, so there are 12 results;
    // `assemble` then leaves it out and 11 rows remain.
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
    // Only Lima's machine brings a process id, base + 1, and thereby claims that process. The
    // other two processes are left over and become "vmproc:" resources after the listed machines.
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
    // The row went in as not running with a count of 0. The leftover VBoxHeadless process turns it
    // into running with 1, while the leftover QEMU process gets a row of its own at the end.
    EXPECT_EQ(scan.providers[2], (Provider{"VirtualBox", true, true, 1, std::nullopt}));
}

TEST(EnvironmentScanner, ScansEveryProductInItsSlot) {
    ListingTools tools;
    // Docker is asked in three steps: ps gives the containers, info the number of cores, and
    // inspect the start time of the container found.
    tools.add("docker", {"ps", "--no-trunc", "--format", "{{json .}}"},
              R"({"ID":"c1","Names":"web","Image":"nginx","Status":"Up 2 minutes"})"
              "\n");
    tools.add("docker", {"info", "--format", "{{.NCPU}}"}, "4\n");
    tools.add("docker", {"inspect", "--format", "{{json .}}", "c1"},
              R"({"Id":"c1","State":{"StartedAt":"2024-03-05T11:00:01Z"},"Config":{"Labels":null}})"
              "\n");
    tools.add("podman", {"ps", "--filter", "status=running", "--filter", "status=paused", "--format", "json"},
              R"([{"Id":"p1","Names":["db"]}])");
    // A program named `container` here is not Apple's: it is never run.
    tools.add("container", {"list", "--format", "json"}, R"([{"id":"a"}])");
    tools.add("limactl", {"list", "--json"}, "{\"name\":\"l\",\"status\":\"Running\"}\n");
    EnvironmentScanner scanner(tools.runner(), "/nonexistent", Environments::EngineChecks::none());

    // Taken before the scan and also passed in as its time, so the date of the scan can be checked
    // against it.
    auto before = Instant::now();
    auto scan = scanner.scan(fakeTable({fakeProcess(base + 1, "/usr/bin/qemu-system-x86_64 -m 1024")}), false,
                             std::nullopt, before);
    EXPECT_EQ(ids(scan.resources),
              (std::vector<std::string>{"docker:c1", "podman:p1", "lima:l", "vmproc:" + std::to_string(base + 1)}));
    // The rows follow the fixed order of the products, not the order in which the tools answered.
    EXPECT_EQ(names(scan.providers), (std::vector<std::string>{"Docker", "Podman", "Lima", "QEMU / KVM"}));
    EXPECT_TRUE(tools.calls("container").empty());
    // Docker gets no statistics without being asked.
    EXPECT_FALSE(scan.resources[0].cpu.has_value());
    EXPECT_EQ(scan.resources[0].cores, 4);
    EXPECT_EQ(scan.resources[0].started, Environments::rfc3339("2024-03-05T11:00:01Z"));
    EXPECT_GE(scan.date, before);

    // With nothing installed and no machine process the scan is empty.
    ListingTools none;
    EnvironmentScanner empty(none.runner(), "/nonexistent", Environments::EngineChecks::none());
    auto nothing = empty.scan(fakeTable({fakeProcess(base + 1, "/usr/bin/bash")}), false, std::nullopt, before);
    EXPECT_TRUE(nothing.resources.empty());
    EXPECT_TRUE(nothing.providers.empty());
}

// How often the products are listed

namespace {

const std::vector<std::string> dockerList = {"ps", "--no-trunc", "--format", "{{json .}}"};
const std::vector<std::string> podmanList = {"ps",       "--filter", "status=running", "--filter", "status=paused",
                                             "--format", "json"};

// Counts only calls whose arguments begin with "ps", because one docker scan may also run info and
// inspect, which would distort the number of listings.
size_t listings(const ListingTools& tools, const std::string& tool) {
    auto calls = tools.calls(tool);
    return std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("ps"); });
}

// Fixes what each engine check reports, whatever sockets or processes the machine running the test
// has.
Environments::EngineChecks engines(Environments::EngineReach docker, Environments::EngineReach podman) {
    return {[docker] { return docker; }, [podman](const ProcessTable&) { return podman; }};
}

} // namespace

TEST(EnvironmentScanner, UnchangedListingsWaitLongerUpToAMinute) {
    ListingTools tools;
    tools.add("docker", dockerList, "");
    EnvironmentScanner scanner(tools.runner(), "/nonexistent", Environments::EngineChecks::none());
    ProcessTable quiet = fakeTable({fakeProcess(base + 1, "/usr/bin/bash")});
    Instant noon{1.7e9};
    std::vector<int> listedAt;
    for (int at = 0; at <= 250; at += 10) {
        // Compared after the scan to see whether this scan ran the tool or reused the earlier
        // listing.
        size_t before = listings(tools, "docker");
        auto scan = scanner.scan(quiet, false, std::nullopt, noon + at);
        // The last listing stands in between.
        ASSERT_EQ(names(scan.providers), std::vector<std::string>{"Docker"});
        if (listings(tools, "docker") > before) listedAt.push_back(at);
    }
    // The gaps are 10, 20, 40, 60, 60 and 60 seconds. The wait doubles after each unchanged
    // listing, and the next step, 80, is cut to the longest wait of 60.
    EXPECT_EQ(listedAt, (std::vector<int>{0, 10, 30, 70, 130, 190, 250}));
    EXPECT_EQ(scanner.schedule().interval("Docker"), Environments::ScanSchedule::longest);
}

TEST(EnvironmentScanner, AChangedListingIsListedAgainSoon) {
    ListingTools tools;
    tools.add("docker", dockerList, "");
    EnvironmentScanner scanner(tools.runner(), "/nonexistent", Environments::EngineChecks::none());
    ProcessTable quiet = fakeTable({});
    Instant noon{1.7e9};
    for (int at = 0; at <= 70; at += 10) scanner.scan(quiet, false, std::nullopt, noon + at);
    // Listings ran at 0, 10, 30 and 70, so the next regular one would be due at 130.
    EXPECT_EQ(scanner.schedule().interval("Docker"), 60);
    tools.replace("docker", dockerList,
                  R"({"ID":"c1","Names":"web","Image":"nginx","Status":"Up 1 second"})"
                  "\n");
    // Without this the scan at 80 would still return the old, empty listing, and the change would
    // go unseen until 130.
    scanner.hurryAll();
    auto scan = scanner.scan(quiet, false, std::nullopt, noon + 80);
    ASSERT_EQ(scan.resources.size(), 1u);
    // A listing that differs from the last one sets the wait back to the shortest. Hurrying alone
    // is not what is tested here: the output has changed as well.
    EXPECT_EQ(scanner.schedule().interval("Docker"), Environments::ScanSchedule::shortest);
}

TEST(EnvironmentScanner, ListsAtOnceWhenACommandNamesTheToolOrARuntimeProcessAppears) {
    ListingTools tools;
    tools.add("docker", dockerList, "");
    tools.add("podman", podmanList, "[]");
    EnvironmentScanner scanner(tools.runner(), "/nonexistent", Environments::EngineChecks::none());
    ProcessTable quiet = fakeTable({fakeProcess(base + 1, "/usr/bin/bash")});
    Instant noon{1.7e9};
    // After these scans the waits have grown to a minute. Everything below happens between 80 and
    // 87 seconds, before Docker's next regular listing at 130, so an extra listing must come from
    // the command or the new process.
    for (int at = 0; at <= 70; at += 10) scanner.scan(quiet, false, std::nullopt, noon + at);
    size_t docker = listings(tools, "docker");
    size_t podman = listings(tools, "podman");

    struct Case {
        std::string command;
        bool docker;
        bool podman;
    };
    // The tool has to appear as a whole word. A path ending in it counts, as does a command after
    // "&&" or ";", but "docker-compose.yml", "dockerize.sh" and "podmanager" do not.
    const Case cases[] = {
        {"docker compose up -d", true, false},
        {"cd web && podman run --rm alpine", false, true},
        {"sudo /usr/bin/docker ps; podman ps", true, true},
        {"cat Dockerfile docker-compose.yml", false, false},
        {"./dockerize.sh && npm run podmanager", false, false},
    };
    int at = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        scanner.hurryNamedIn(c.command);
        scanner.scan(quiet, false, std::nullopt, noon + at);
        at += 1;
        EXPECT_EQ(listings(tools, "docker"), docker + (c.docker ? 1 : 0));
        EXPECT_EQ(listings(tools, "podman"), podman + (c.podman ? 1 : 0));
        // The counts are read again so that the next case measures only its own listings.
        docker = listings(tools, "docker");
        podman = listings(tools, "podman");
    }

    // A container shim appears: Docker is listed at once, Podman not; once known, not again.
    ProcessTable shim = fakeTable({fakeProcess(base + 1, "/usr/bin/bash"),
                                   fakeProcess(base + 2, "/usr/bin/containerd-shim-runc-v2 -namespace moby -id 4f")});
    scanner.scan(shim, false, std::nullopt, noon + at++);
    EXPECT_EQ(listings(tools, "docker"), docker + 1);
    EXPECT_EQ(listings(tools, "podman"), podman);
    // The shim is still running, but it was already seen in the scan before, so it no longer
    // triggers a listing.
    scanner.scan(shim, false, std::nullopt, noon + at++);
    EXPECT_EQ(listings(tools, "docker"), docker + 1);
    // Podman's container monitor.
    ProcessTable conmon = fakeTable({fakeProcess(base + 3, "/usr/bin/conmon --api-version 1 -c 4f2a")});
    scanner.scan(conmon, false, std::nullopt, noon + at++);
    EXPECT_EQ(listings(tools, "podman"), podman + 1);
}

// A product whose engine is down or denied keeps its row as installed but not running, and its
// listing command is not run. Only the denied case explains itself with a note.
TEST(EnvironmentScanner, EnginesThatCannotAnswerAreNotAsked) {
    ListingTools tools;
    tools.add("docker", dockerList, "");
    tools.add("podman", podmanList, "[]");
    using Environments::EngineReach;
    struct Case {
        EngineReach docker;
        EngineReach podman;
        Provider dockerRow;
        Provider podmanRow;
        size_t dockerRuns;
        size_t podmanRuns;
    };
    const Case cases[] = {
        {EngineReach::down,
         EngineReach::down,
         {"Docker", true, false, 0, std::nullopt},
         {"Podman", true, false, 0, std::nullopt},
         0,
         0},
        {EngineReach::denied,
         EngineReach::down,
         {"Docker", true, false, 0, "Docker is running but this account may not use it: add it to the docker group"},
         {"Podman", true, false, 0, std::nullopt},
         0,
         0},
        {EngineReach::answers,
         EngineReach::answers,
         {"Docker", true, true, 0, std::nullopt},
         {"Podman", true, true, 0, std::nullopt},
         1,
         1},
    };
    for (const auto& c : cases) {
        // The tools are shared by all cases and their call lists keep growing, so the runs of one
        // case are the difference between the counts before and after.
        size_t docker = listings(tools, "docker");
        size_t podman = listings(tools, "podman");
        // A new scanner for each case starts without earlier listings, so no result of the
        // previous case can be reused.
        EnvironmentScanner scanner(tools.runner(), "/nonexistent", engines(c.docker, c.podman));
        auto scan = scanner.scan(fakeTable({}), true, std::nullopt, Instant{1.7e9});
        ASSERT_EQ(scan.providers.size(), 2u);
        EXPECT_EQ(scan.providers[0], c.dockerRow);
        EXPECT_EQ(scan.providers[1], c.podmanRow);
        EXPECT_EQ(listings(tools, "docker") - docker, c.dockerRuns);
        EXPECT_EQ(listings(tools, "podman") - podman, c.podmanRuns);
    }
}

} // namespace

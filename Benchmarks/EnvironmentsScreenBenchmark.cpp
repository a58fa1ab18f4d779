// The "VMs & containers" page's view model over 300 resources: 100 containers in 20 compose
// projects, 20 virtual machines, 30 dev containers and 150 background processes, a tenth of
// them left running. One refresh builds the whole page; the baseline is the copy of the
// snapshot's resources that every published refresh makes anyway, timed in the same run.

#include "Screens/Environments/EnvironmentsViewModel.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

namespace {

// Builds one synthetic, repeatable machine and times two things over it on the same thread:
// copying its rows and building the page from them. machine() makes the rows, the benchmark picks
// the leftovers out of them and fills the view model's inputs once, and each iteration then takes
// both timings. The row times and the build share this one fixed instant, so ages do not drift
// from run to run.
const Instant now{1'800'000'000};

std::vector<TrackedResource> machine() {
    std::vector<TrackedResource> rows;
    // Returns a pointer to the new row so the caller can fill in what differs by kind. The next
    // push_back may move the rows, so the pointer is good only within the calling statement.
    auto add = [&](Resource::Kind kind, int i, const std::string& prefix) {
        TrackedResource row;
        row.resource.id = prefix + ":" + std::to_string(i);
        row.resource.kind = kind;
        row.resource.name = prefix + "-service-" + std::to_string(i);
        row.resource.detail = "registry.example.com/team/" + prefix + ":1." + std::to_string(i % 9);
        row.resource.provider = "Docker";
        row.resource.memory = 1'000'000LL * (1 + (i * 37) % 500);
        row.resource.cpu = (i % 13) * 1.5;
        row.resource.cores = 8;
        row.resource.started = now - 60.0 * (1 + i % 300);
        row.resource.stop = std::vector<std::string>{"docker", "stop", row.resource.id};
        // Two rows in three get a session link; i = 0, 3, 6 and so on stay without. As 12 is a
        // multiple of 3, session-0, 3, 6 and 9 never come up, which leaves eight sessions.
        if (i % 3)
            row.link = Attribution{"session-" + std::to_string(i % 12), Attribution::How::hook, true,
                                   "docker compose up -d " + std::to_string(i), now - 600};
        row.isLeftover = i % 10 == 0;
        rows.push_back(std::move(row));
        return &rows.back();
    };
    for (int i = 0; i < 100; ++i)
        add(Resource::Kind::container, i, "ct")->resource.group = "project-" + std::to_string(i % 20);
    for (int i = 0; i < 20; ++i) add(Resource::Kind::vm, i, "vm");
    for (int i = 0; i < 30; ++i)
        add(Resource::Kind::container, i, "dev")->resource.devContainer =
            DevContainer("Dev container", std::nullopt, "/home/dev/project-" + std::to_string(i));
    for (int i = 0; i < 150; ++i) add(Resource::Kind::process, i, "proc")->resource.pid = 10'000 + i;
    return rows;
}

// This thread's processor time in milliseconds: what the work costs, whatever else the machine runs.
double threadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_EnvironmentsViewModel(benchmark::State& state) {
    const std::vector<TrackedResource> resources = machine();
    std::vector<TrackedResource> leftovers;
    for (const auto& row : resources)
        if (row.isLeftover) leftovers.push_back(row);
    // 130 matches the 100 compose containers plus the 30 dev containers, and 20 the virtual
    // machines, so these follow the loops in machine().
    const std::vector<Provider> providers{{"Docker", true, true, 130, std::nullopt},
                                          {"QEMU / KVM", true, true, 20, std::nullopt}};
    EnvironmentsViewModel::Inputs in;
    in.resources = resources;
    in.leftovers = leftovers;
    in.providers = std::span<const Provider>(providers);
    in.lookup.codexEnabled = true;
    in.lookup.isCodex = [](const std::string& id) { return id.ends_with("7"); };
    in.lookup.sessionName = [](const std::string& id) -> std::optional<std::string> { return "Title of " + id; };
    in.lookup.dockerVMPID = 4242;
    in.lookup.activeCores = 8;
    in.collapsed = {"project-3", "project-11"};
    double copy = 0, page = 0;
    for (auto _ : state) {
        double start = threadMilliseconds();
        // The copy lives to the end of the iteration, so freeing it counts in neither sum. The
        // built page is a temporary that dies before the second reading, so freeing it counts as
        // page time.
        std::vector<TrackedResource> copied = resources;
        benchmark::DoNotOptimize(copied);
        copy += threadMilliseconds() - start;
        start = threadMilliseconds();
        benchmark::DoNotOptimize(EnvironmentsViewModel::build(in, now));
        page += threadMilliseconds() - start;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / n;
    state.counters["page_ms"] = page / n;
    state.counters["page_vs_copy"] = page / copy;
}
BENCHMARK(BM_EnvironmentsViewModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

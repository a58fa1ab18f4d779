#include "Environments/EnvironmentScanner.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

EnvironmentScanner::EnvironmentScanner(ToolRunner& tools, std::string dockerDesktopFolder)
    : tools_(tools), docker_(tools, std::move(dockerDesktopFolder)) {}

EnvironmentScan EnvironmentScanner::scan(const ProcessTable& processes, bool withStats,
                                         const std::optional<EnvironmentScan>& previous, Instant now) {
    std::vector<std::function<Environments::ProviderResult()>> calls;
    calls.push_back([&] { return docker_.list(withStats, previous, now); });
    for (const auto& provider : Environments::listingProviders()) {
        if (!provider.onLinux) continue;
        calls.push_back([&] {
            return Environments::provide(tools_, provider.command,
                                         [&](std::string_view out) { return provider.parse(out, processes); });
        });
    }
    return Environments::assemble(Environments::gather(calls), processes);
}

namespace Environments {

std::vector<ProviderResult> gather(const std::vector<std::function<ProviderResult()>>& calls) {
    std::vector<ProviderResult> slots(calls.size());
    std::mutex slotsLock;
    auto fill = [&](size_t slot) {
        ProviderResult result = calls[slot]();
        std::lock_guard guard(slotsLock);
        slots[slot] = std::move(result);
    };

    // Each tool blocks its thread until it answers or times out, so they all wait at once. A
    // thread that cannot be started runs its slot here.
    std::vector<std::thread> workers;
    workers.reserve(calls.size());
    for (size_t slot = 1; slot < calls.size(); ++slot) {
        try {
            workers.emplace_back(fill, slot);
        } catch (const std::system_error&) {
            fill(slot);
        }
    }
    if (!calls.empty()) fill(0);
    for (auto& worker : workers) worker.join();
    return slots;
}

EnvironmentScan assemble(std::vector<ProviderResult> results, const ProcessTable& processes) {
    EnvironmentScan scan;
    std::set<int32_t> claimed;
    for (auto& [resources, row] : results) {
        for (auto& resource : resources) {
            if (resource.pid) claimed.insert(*resource.pid);
            scan.resources.push_back(std::move(resource));
        }
        if (row) scan.providers.push_back(std::move(*row));
    }

    auto [machines, rows] = unclaimedVMs(processes, claimed);
    for (auto& machine : machines) scan.resources.push_back(std::move(machine));
    for (auto& row : rows) {
        auto same = std::find_if(scan.providers.begin(), scan.providers.end(),
                                 [&](const Provider& known) { return known.name == row.name; });
        if (same == scan.providers.end()) {
            scan.providers.push_back(std::move(row));
        } else {
            same->count += row.count;
            same->isRunning = true;
        }
    }
    scan.date = Instant::now();
    return scan;
}

} // namespace Environments

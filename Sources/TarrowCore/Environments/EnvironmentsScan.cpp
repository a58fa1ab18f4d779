/*
 * Runs every provider at once, waits for them all, then merges their results in slot order. The
 * pids met while merging are handed to `unclaimedVMs`, which adds what no provider accounted for.
 */
#include "Environments/EnvironmentsScan.h"

#include "Environments/EnvironmentProviders.h"
#include "Environments/DockerProvider.h"

#include <array>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace Environments {

EnvironmentScan scan(const ProcessTable& processes, bool withStats, const std::optional<EnvironmentScan>& previous) {
    using Call = std::function<ProviderResult()>;
    const std::array<Call, 12> providers = {
        [&] { return docker(processes, withStats, previous); },
        [&] { return podman(processes); },
        [&] { return parallels(processes); },
        [&] { return utm(processes); },
        [&] { return vmware(processes); },
        [&] { return virtualbox(processes); },
        [&] { return lima(processes); },
        [&] { return colima(processes); },
        [&] { return multipass(processes); },
        [&] { return tart(processes); },
        [&] { return orbstack(processes); },
        [&] { return appleContainer(processes); },
    };

    // Each call writes to the slot of its own index, so the order of the result does not depend on
    // which tool answers first.
    std::array<ProviderResult, 12> slots;
    std::mutex slotsLock;
    auto fill = [&](size_t slot) {
        // The provider runs before the lock is taken; holding the lock here would make the tools
        // wait for one another.
        ProviderResult result = providers[slot]();
        std::lock_guard guard(slotsLock);
        slots[slot] = std::move(result);
    };

    // Each tool blocks its thread until it answers or times out, so they all wait at once;
    // the calling thread takes the first slot. A thread that cannot be started runs its slot here.
    std::vector<std::thread> workers;
    // With the room reserved, `emplace_back` never has to reallocate while threads are already
    // running.
    workers.reserve(providers.size() - 1);
    for (size_t slot = 1; slot < providers.size(); ++slot) {
        try {
            workers.emplace_back(fill, slot);
        } catch (const std::system_error&) {
            fill(slot);
        }
    }
    fill(0);
    // The workers use this function's locals by reference, so they must all end before the slots
    // are read or the function returns.
    for (auto& worker : workers) worker.join();

    EnvironmentScan result;
    std::set<int32_t> claimed;
    for (auto& [resources, row] : slots) {
        for (auto& resource : resources) {
            if (resource.pid) claimed.insert(*resource.pid);
            result.resources.push_back(std::move(resource));
        }
        if (row) result.providers.push_back(std::move(*row));
    }

    // This must follow the merge, since `claimed` is complete only then.
    auto [machines, row] = unclaimedVMs(processes, claimed, result.providers);
    for (auto& machine : machines) result.resources.push_back(std::move(machine));
    if (row) result.providers.push_back(std::move(*row));
    result.date = Instant::now();
    return result;
}

} // namespace Environments

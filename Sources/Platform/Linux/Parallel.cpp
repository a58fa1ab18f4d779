/*
 * Calls a function for each index from 0 to count - 1 on several threads, the caller's among them,
 * which draw indexes from one atomic counter, and returns once the helpers are joined.
 */
#include "Platform/Parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Parallel {

size_t availableCores() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
    return std::max(1u, std::thread::hardware_concurrency());
}

void forEachIndex(size_t count, size_t threads, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next = 0;
    const auto take = [&] {
        for (size_t index = next++; index < count; index = next++) work(index);
    };
    // A count of 0 gives 0 here: no helper starts, and the caller's own take() ends at once.
    const size_t running = std::min({threads, count, availableCores()});
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < running; ++t) helpers.emplace_back(take);
    take();
    for (std::thread& helper : helpers) helper.join();
}

} // namespace Parallel

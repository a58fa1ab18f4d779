#pragma once
// Independent pieces of work shared out among threads: reading many files or many processes'
// /proc entries at once, where each piece waits on the kernel more than on the others.

#include <cstddef>
#include <functional>

namespace Parallel {

// The cores this process may run on: its affinity, which a container or `taskset` may narrow.
size_t availableCores();

// Calls `work` with every index below `count`, on at most `threads` threads at once (this one
// among them, and never more than `availableCores`), each taking the next index as it comes
// free; returns once every call has returned. Calls for different indexes run at the same time.
void forEachIndex(size_t count, size_t threads, const std::function<void(size_t)>& work);

} // namespace Parallel

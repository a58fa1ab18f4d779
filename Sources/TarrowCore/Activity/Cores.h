#pragma once
// Per-core load: how busy each processor core of the machine has been since the previous
// reading, and how busy the virtual processors of a virtual machine are, judged by the
// threads of the host process that runs it. Percentages from 0 to 100 per core.

#include "Platform/MachineStats.h"
#include "Platform/ProcessStats.h"
#include "Support/Instant.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace Cores {

// Not locked: its owner serialises the calls.
class Machine {
public:
    // One busy percentage per core, in core order, since the previous call; the first call
    // measures from boot. A core seen for the first time is measured from zero too.
    std::vector<double> read();
    std::vector<double> read(const std::vector<MachineStats::CoreTicks>& ticks);

private:
    std::map<int, MachineStats::CoreTicks> last_;
};

// The busiest virtual processors of VM processes, from each thread's processor time
// differenced between two readings of the same process.
class VirtualMachines {
public:
    // Up to `count` percentages, highest first: QEMU/KVM's vCPU threads ("CPU n/KVM") when
    // the process has them, else the threads with the most processor time so far. A thread
    // seen for the first time reads 0. None when the process cannot be read.
    std::optional<std::vector<double>> read(int32_t pid, int count, Instant now);
    std::optional<std::vector<double>> read(int32_t pid, int count, Instant now,
                                            const std::optional<std::vector<ProcessStats::ThreadTime>>& threads);

private:
    struct Reading {
        Instant at;
        std::map<int32_t, uint64_t> nanoseconds; // by thread id
    };
    std::mutex lock_;
    std::map<int32_t, Reading> last_; // by process
};

} // namespace Cores

#include "Model/CoreLoads.h"

#include "Activity/Cores.h"
#include "Support/Instant.h"

#include <chrono>
#include <memory>
#include <thread>

namespace CoreLoads {

CoreLoadReader reader(std::optional<int32_t> vmPID, int cores) {
    if (vmPID)
        return [vms = std::make_shared<Cores::VirtualMachines>(), pid = *vmPID, cores] {
            return vms->read(pid, cores, Instant::now());
        };
    // A first reading stores the baseline, then each cycle measures the 0.4 s after its start.
    return [machine = std::make_shared<Cores::Machine>(), started = false]() mutable {
        if (!started) machine->read();
        started = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return std::optional(machine->read());
    };
}

} // namespace CoreLoads

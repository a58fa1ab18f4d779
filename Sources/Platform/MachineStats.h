#pragma once
// Whole-machine readings: memory, swap, pressure, load, per-core processor ticks and the
// byte counters of network interfaces and disks. Readers return none or empty when their
// source is missing; nothing here keeps state.

#include <cstdint>

namespace MachineStats {

// Installed physical memory in bytes; 0 when unknown.
uint64_t physicalMemory();

} // namespace MachineStats

#pragma once
// Whole-machine readings from the kernel: memory, swap, memory pressure, load, per-core
// processor ticks, the byte counters of physical network interfaces and whole disks, and
// the GPU's busy share. Each reader gives none or an empty list when its source is
// missing; nothing here keeps state. The parsers take the files' text, for tests.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MachineStats {

// Installed physical memory in bytes; 0 when unknown.
uint64_t physicalMemory();
// Processors online; at least 1.
int processorCount();

// Processor ticks of one core since boot: busy = user + nice + system + irq + softirq +
// steal, idle = idle + iowait.
struct CoreTicks {
    int core = 0;
    uint64_t busy = 0;
    uint64_t idle = 0;
    bool operator==(const CoreTicks&) const = default;
};
std::vector<CoreTicks> coreTicks();
std::vector<CoreTicks> parseCoreTicks(std::string_view procStat);

struct Memory {
    int64_t total = 0;
    int64_t available = 0;
    int64_t swapTotal = 0;
    int64_t swapFree = 0;
};
std::optional<Memory> memory();
std::optional<Memory> parseMeminfo(std::string_view text);

// 4 when "full avg10" ≥ 10, 2 when "some avg10" ≥ 10, else 1; 1 without the file.
int pressureLevel();
int parsePressure(std::string_view text);

// One-minute load average; none when unreadable.
std::optional<double> loadAverage();

// Byte counters of one device since it appeared: received and sent for an interface,
// read and written for a disk.
struct DeviceCounters {
    std::string name;
    uint64_t in = 0;
    uint64_t out = 0;
    bool operator==(const DeviceCounters&) const = default;
};
// Interfaces backed by a device (physical ones: no loopback, bridge, tunnel or veth).
std::vector<DeviceCounters> networkCounters();
// Whole disks backed by a device (no partitions, loop, zram or device-mapper devices).
std::vector<DeviceCounters> diskCounters();
// /proc/diskstats text to byte counters (sectors × 512) of the disks `isDisk` accepts.
std::vector<DeviceCounters> parseDiskstats(std::string_view text, const std::function<bool(std::string_view)>& isDisk);

// The highest busy percentage of the GPUs that report one; none when none does.
std::optional<double> gpuBusyPercent();

} // namespace MachineStats

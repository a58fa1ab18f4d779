/*
 * Reads memory, processor, load, network, disk and GPU figures from sysconf, getloadavg, /proc and
 * /sys. For /proc/stat, meminfo, memory pressure and diskstats, one function fetches the text and
 * hands it to a parser that works on text alone, so the parser can be run on a sample. Ticks and
 * byte counts are running totals, so a rate needs two readings and the time between them. No state
 * is kept between calls.
 */
#include "Platform/MachineStats.h"

#include "Platform/Linux/ProcText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace MachineStats {

using ProcText::forEachLine;
using ProcText::parse;

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The blank-separated fields of one line.
std::vector<std::string_view> fields(std::string_view line) {
    // The fields are views into the line and last only as long as the text behind it. Runs of
    // blanks count as one separator.
    std::vector<std::string_view> out;
    size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

std::vector<std::string> folderEntries(const char* folder) {
    std::vector<std::string> names;
    ProcText::forEachEntry(folder, [&](std::string_view name, int) { names.emplace_back(name); });
    return names;
}

std::optional<uint64_t> counterFile(const std::string& path) {
    auto text = ProcText::read(path);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    uint64_t value = 0;
    if (!parse(std::string_view(*text), value)) return std::nullopt;
    return value;
}

} // namespace

uint64_t physicalMemory() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for what it cannot tell; 0 then stands for an unknown size.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int processorCount() {
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Falls back to 1, so callers can divide by the count.
    return count > 0 ? static_cast<int>(count) : 1;
}

std::vector<CoreTicks> coreTicks() { return parseCoreTicks(ProcText::read("/proc/stat").value_or("")); }

std::vector<CoreTicks> parseCoreTicks(std::string_view procStat) {
    std::vector<CoreTicks> cores;
    forEachLine(procStat, [&](std::string_view line) {
        // The first line, "cpu" followed by a blank, sums up the cores and is skipped; a digit
        // must follow directly, as in "cpu3".
        if (!line.starts_with("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9') return;
        auto parts = fields(line);
        CoreTicks ticks;
        // user nice system idle iowait irq softirq steal (guest time is inside user already)
        uint64_t values[8] = {};
        // Nine fields are the name and the eight values. A line that is shorter or does not parse
        // is left out, so a core is told by its number, not by its place in the result.
        if (parts.size() < 9 || !parse(parts[0].substr(3), ticks.core)) return;
        for (size_t i = 0; i < 8; ++i)
            if (!parse(parts[i + 1], values[i])) return;
        // Waiting for the disk counts as idle: "cpu3 100 0 50 800 20 0 5 0" gives core 3 with 155
        // busy and 820 idle.
        ticks.busy = values[0] + values[1] + values[2] + values[5] + values[6] + values[7];
        ticks.idle = values[3] + values[4];
        cores.push_back(ticks);
    });
    return cores;
}

std::optional<Memory> memory() {
    auto text = ProcText::read("/proc/meminfo");
    return text ? parseMeminfo(*text) : std::nullopt;
}

std::optional<Memory> parseMeminfo(std::string_view text) {
    Memory memory;
    bool total = false;
    bool available = false;
    forEachLine(text, [&](std::string_view line) {
        auto parts = fields(line);
        int64_t kilobytes = 0;
        if (parts.size() < 2 || !parse(parts[1], kilobytes)) return;
        // The file counts in units of 1024 bytes: "MemTotal: 16384 kB" becomes 16777216.
        int64_t bytes = kilobytes * 1024;
        if (parts[0] == "MemTotal:") memory.total = bytes, total = true;
        else if (parts[0] == "MemAvailable:") memory.available = bytes, available = true;
        else if (parts[0] == "SwapTotal:") memory.swapTotal = bytes;
        else if (parts[0] == "SwapFree:") memory.swapFree = bytes;
    });
    // Both memory figures are required; missing swap lines leave those fields as Memory sets them
    // up.
    if (!total || !available) return std::nullopt;
    return memory;
}

int pressureLevel() {
    auto text = ProcText::read("/proc/pressure/memory");
    // A kernel without pressure figures has no such file, which gives the same level as no
    // pressure.
    return text ? parsePressure(*text) : 1;
}

int parsePressure(std::string_view text) {
    double some = 0;
    double full = 0;
    forEachLine(text, [&](std::string_view line) {
        auto parts = fields(line);
        if (parts.size() < 2 || !parts[1].starts_with("avg10=")) return;
        // strtod needs a terminated string, which a view into the line is not. The prefix "avg10="
        // is six characters, so "avg10=12.50" leaves "12.50".
        std::string value(parts[1].substr(6));
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        if (end == value.c_str()) return;
        if (parts[0] == "some") some = number;
        if (parts[0] == "full") full = number;
    });
    // The full share is tested first because it outranks some: some at 30 and full at 12 give 4,
    // some at 12.5 and full at 3 give 2. Missing lines count as 0.
    if (full >= 10) return 4;
    if (some >= 10) return 2;
    return 1;
}

std::optional<double> loadAverage() {
    double values[1];
    if (::getloadavg(values, 1) < 1) return std::nullopt;
    return values[0];
}

std::vector<DeviceCounters> networkCounters() {
    std::vector<DeviceCounters> counters;
    for (const auto& name : folderEntries("/sys/class/net")) {
        std::string folder = "/sys/class/net/" + name;
        // Interfaces without a device behind them, such as loopback, have no such entry and are
        // left out, so traffic passing through a virtual interface is not counted twice.
        if (!exists(folder + "/device")) continue;
        auto received = counterFile(folder + "/statistics/rx_bytes");
        auto sent = counterFile(folder + "/statistics/tx_bytes");
        // An interface can vanish between the listing and the reads; it is then dropped rather
        // than shown with half its figures.
        if (received && sent) counters.push_back({name, *received, *sent});
    }
    return counters;
}

std::vector<DeviceCounters> diskCounters() {
    auto text = ProcText::read("/proc/diskstats");
    if (!text) return {};
    return parseDiskstats(*text,
                          [](std::string_view name) { return exists("/sys/block/" + std::string(name) + "/device"); });
}

// isDisk decides by name which lines count. diskCounters passes a test that partitions fail, as
// they have no folder directly under /sys/block; their traffic is already in the disk's own line.
std::vector<DeviceCounters> parseDiskstats(std::string_view text, const std::function<bool(std::string_view)>& isDisk) {
    std::vector<DeviceCounters> counters;
    forEachLine(text, [&](std::string_view line) {
        // major minor name reads merged sectors-read ms writes merged sectors-written …
        auto parts = fields(line);
        uint64_t read = 0;
        uint64_t written = 0;
        if (parts.size() < 10 || !parse(parts[5], read) || !parse(parts[9], written)) return;
        if (!isDisk(parts[2])) return;
        // The kernel counts sectors of 512 bytes here whatever the disk's real sector size: 2048
        // sectors are 1048576 bytes.
        counters.push_back({std::string(parts[2]), read * 512, written * 512});
    });
    return counters;
}

std::optional<double> gpuBusyPercent() {
    std::optional<double> busiest;
    for (const auto& name : folderEntries("/sys/class/drm")) {
        // Names with a dash, such as card0-HDMI-A-1, are a card's connectors, not cards.
        if (!name.starts_with("card") || name.find('-') != std::string::npos) continue;
        auto value = counterFile("/sys/class/drm/" + name + "/device/gpu_busy_percent");
        // The highest figure of the cards wins. A card whose driver offers no such file is passed
        // over, and with none left the result is empty, not 0.
        if (value && (!busiest || static_cast<double>(*value) > *busiest)) busiest = static_cast<double>(*value);
    }
    return busiest;
}

} // namespace MachineStats

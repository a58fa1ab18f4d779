/*
 * Reads the machine's counters through `sources_` and turns them into one reading per call.
 * Processor, network and disk figures come from the difference to the previous call, whose time
 * and totals are kept under `lock_`; memory, pressure and load are taken as they stand. The first
 * call has nothing to compare with, so its network and disk rates are 0. `top` is independent of
 * this state and ranks a given process table.
 */
#include "Activity/SystemSampler.h"

#include <algorithm>
#include <numeric>

SystemReading SystemSampler::sample(std::optional<double> gpu, Instant now) {
    auto ticks = sources_.cores();
    auto memory = sources_.memory();
    int pressure = sources_.pressure();
    Totals network = totals(sources_.network());
    Totals disks = totals(sources_.disks());
    double load = sources_.load().value_or(0);

    SystemReading reading;
    SystemSample& sample = reading.sample;
    sample.t = now;
    sample.pressure = pressure;
    sample.load = load;
    sample.gpu = gpu;
    // If memory can't be read, its three figures stay 0.
    if (memory) {
        sample.memTotal = memory->total;
        // Keeps the result within 0 and the total: with a total of 16 and 20 available it gives 0,
        // not -4.
        sample.memUsed = std::clamp<int64_t>(memory->total - memory->available, 0, memory->total);
        sample.swapUsed = std::max<int64_t>(memory->swapTotal - memory->swapFree, 0);
    }

    // The sources are read before this point, so a slow one doesn't hold up another caller.
    std::lock_guard guard(lock_);
    reading.perCore = cores_.read(ticks);
    // With no per-core loads, `cpu` stays 0 instead of being divided by zero. Loads of 50 and 100
    // give 75.
    if (!reading.perCore.empty())
        sample.cpu = std::accumulate(reading.perCore.begin(), reading.perCore.end(), 0.0) /
                     static_cast<double>(reading.perCore.size());
    double interval = lastAt_ ? now - *lastAt_ : 0;
    // The first call, a clock that went back and calls 0.2 s apart or less leave the rates at 0.
    // The baseline below moves on regardless, so the next call measures from this one.
    if (interval > 0.2) {
        std::tie(sample.netIn, sample.netOut) = rates(network, lastNetwork_, interval);
        std::tie(sample.diskRead, sample.diskWrite) = rates(disks, lastDisks_, interval);
    }
    lastAt_ = now;
    lastNetwork_ = std::move(network);
    lastDisks_ = std::move(disks);
    return reading;
}

SystemSampler::Totals SystemSampler::totals(const std::vector<MachineStats::DeviceCounters>& devices) {
    Totals out;
    for (const auto& device : devices) out[device.name] = {device.in, device.out};
    return out;
}

// A counter going from 1000 to 3000 in 2 s gives 1000 per second. A device without an earlier
// total is skipped, and a counter that fell adds nothing; otherwise the unsigned subtraction would
// wrap to a huge number. The two directions are tested separately.
std::pair<double, double> SystemSampler::rates(const Totals& now, const Totals& before, double interval) {
    uint64_t in = 0;
    uint64_t out = 0;
    for (const auto& [name, counters] : now) {
        auto previous = before.find(name);
        if (previous == before.end()) continue;
        if (counters.first >= previous->second.first) in += counters.first - previous->second.first;
        if (counters.second >= previous->second.second) out += counters.second - previous->second.second;
    }
    return {static_cast<double>(in) / interval, static_cast<double>(out) / interval};
}

SystemSampler::Top SystemSampler::top(const ProcessTable& table, size_t count) {
    // Sorted by reference: only the few that lead are copied.
    std::vector<const ProcessEntry*> entries;
    entries.reserve(table.byPID.size());
    for (const auto& [pid, entry] : table.byPID) entries.push_back(&entry);
    auto firstOf = [&](auto more) {
        std::vector<const ProcessEntry*> sorted = entries;
        // A count beyond the table's size would put the sort's middle past the end.
        size_t n = std::min(count, sorted.size());
        std::partial_sort(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(n), sorted.end(),
                          [&](const ProcessEntry* a, const ProcessEntry* b) { return more(*a, *b); });
        std::vector<ProcessEntry> first;
        first.reserve(n);
        // The entries are copied out, so the result doesn't depend on the table's lifetime.
        for (size_t i = 0; i < n; ++i) first.push_back(*sorted[i]);
        return first;
    };
    Top top;
    top.cpu = firstOf([](const ProcessEntry& a, const ProcessEntry& b) { return a.cpu > b.cpu; });
    top.memory = firstOf([](const ProcessEntry& a, const ProcessEntry& b) { return a.memory > b.memory; });
    return top;
}

/*
 * Turns ever-growing processor time counters into percentages by subtracting the previous reading,
 * which each object keeps in its `last_`. In both classes the shorter `read` fetches the counters
 * and hands them to the longer one, which does the arithmetic and stores the new reading as the
 * next baseline. Results therefore depend on how far apart the calls are.
 */
#include "Activity/Cores.h"

#include <algorithm>

namespace Cores {

namespace {

// A counter that went backwards counts as no growth; the unsigned subtraction would wrap to a huge
// number.
uint64_t growth(uint64_t now, uint64_t before) { return now >= before ? now - before : 0; }

bool isVirtualProcessor(const std::string& name) { return name.starts_with("CPU ") && name.ends_with("/KVM"); }

} // namespace

std::vector<double> Machine::read() { return read(MachineStats::coreTicks()); }

std::vector<double> Machine::read(const std::vector<MachineStats::CoreTicks>& ticks) {
    std::vector<double> loads;
    std::map<int, MachineStats::CoreTicks> next;
    for (const auto& core : ticks) {
        MachineStats::CoreTicks before{core.core, 0, 0};
        if (auto found = last_.find(core.core); found != last_.end()) before = found->second;
        double busy = static_cast<double>(growth(core.busy, before.busy));
        double total = busy + static_cast<double>(growth(core.idle, before.idle));
        // Busy 300 to 350 and idle 700 to 850 give 50 / 200 * 100 = 25. Counters that did not move
        // give 0 instead of a division by zero.
        loads.push_back(total > 0 ? busy / total * 100 : 0);
        next[core.core] = core;
    }
    last_ = std::move(next);
    return loads;
}

std::optional<std::vector<double>> VirtualMachines::read(int32_t pid, int count, Instant now) {
    return read(pid, count, now, ProcessStats::threadTimes(pid));
}

std::optional<std::vector<double>> VirtualMachines::read(
    int32_t pid, int count, Instant now, const std::optional<std::vector<ProcessStats::ThreadTime>>& threads) {
    std::lock_guard guard(lock_);
    // Processes not read for a minute have ended or are no longer shown.
    std::erase_if(last_, [&](const auto& entry) { return now - entry.second.at > 60; });
    if (!threads || threads->empty()) {
        // Without its old baseline, the process reads 0 on its next successful reading.
        last_.erase(pid);
        return std::nullopt;
    }
    bool hasVirtualProcessors =
        std::any_of(threads->begin(), threads->end(), [](const auto& t) { return isVirtualProcessor(t.name); });
    std::vector<const ProcessStats::ThreadTime*> chosen;
    for (const auto& thread : *threads)
        if (!hasVirtualProcessors || isVirtualProcessor(thread.name)) chosen.push_back(&thread);
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto* a, const auto* b) { return a->nanoseconds > b->nanoseconds; });
    chosen.resize(std::min(chosen.size(), static_cast<size_t>(std::max(count, 0))));

    Reading reading{now, {}};
    // Every thread is recorded, not just the chosen ones, so one that is chosen later already has
    // a baseline.
    for (const auto& thread : *threads) reading.nanoseconds[thread.tid] = thread.nanoseconds;
    const Reading* before = nullptr;
    if (auto found = last_.find(pid); found != last_.end()) before = &found->second;
    double interval = before ? now - before->at : 0;

    std::vector<double> loads;
    for (const auto* thread : chosen) {
        double load = 0;
        // 1.5e9 ns gained over 2 s is a load of 75.
        if (before && interval > 0) {
            if (auto previous = before->nanoseconds.find(thread->tid); previous != before->nanoseconds.end())
                load = static_cast<double>(growth(thread->nanoseconds, previous->second)) / 1e9 / interval * 100;
        }
        loads.push_back(std::min(load, 100.0));
    }
    // The threads were chosen by total time, which says nothing about the order of their recent
    // loads.
    std::sort(loads.begin(), loads.end(), std::greater<>());
    last_[pid] = std::move(reading);
    return loads;
}

} // namespace Cores

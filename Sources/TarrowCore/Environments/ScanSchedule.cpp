/*
 * Keeps each product's last listing time, current wait and hurry mark; `due` reads them and
 * `listed` resets them, so a hurry lasts until the product is listed.
 */
#include "Environments/ScanSchedule.h"

#include <algorithm>

namespace Environments {

// A scan that comes a little early (timers drift) still counts as on time.
constexpr double slack = 1;

bool ScanSchedule::due(const std::string& product, Instant now) const {
    auto found = products_.find(product);
    if (found == products_.end() || found->second.hurried) return true;
    double waited = now - found->second.last;
    // A negative wait means the clock went back, so the product is listed at once. A 10 s interval
    // is due from 9 s on.
    return waited < 0 || waited + slack >= found->second.interval;
}

void ScanSchedule::listed(const std::string& product, bool changed, Instant now) {
    auto [found, first] = products_.try_emplace(product);
    Next& next = found->second;
    // Unchanged listings give waits of 10, 20, 40, then 60.
    next.interval = first || changed ? shortest : std::min(next.interval * 2, longest);
    next.last = now;
    next.hurried = false;
}

void ScanSchedule::hurry(const std::string& product) {
    // An unknown product is already due and needs no mark.
    if (auto found = products_.find(product); found != products_.end()) found->second.hurried = true;
}

void ScanSchedule::hurryAll() {
    for (auto& [product, next] : products_) next.hurried = true;
}

double ScanSchedule::interval(const std::string& product) const {
    auto found = products_.find(product);
    return found == products_.end() ? shortest : found->second.interval;
}

} // namespace Environments

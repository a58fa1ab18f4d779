/*
 * Buffers samples in memory and writes one averaged row per kind to the index store, from which
 * the two readers decode them again. The machine samples alone set the pace: assistant samples
 * wait in their buffer until a machine sample is old enough.
 */
#include "Activity/KeptReadings.h"

#include "Store/ReadingTables.h"

#include <string>

namespace {

// These names key the stored rows for writing and reading alike, so rows kept under a changed name
// would no longer be found.
constexpr const char* systemKind = "system";
constexpr const char* claudeKind = "claude";

template <typename Sample>
std::vector<Sample> decodeReadings(const std::vector<std::string>& blobs) {
    std::vector<Sample> out;
    out.reserve(blobs.size());
    // A row that does not parse is skipped, so the result can be shorter than the input.
    for (const auto& blob : blobs)
        if (auto sample = Sample::fromJsonText(blob)) out.push_back(std::move(*sample));
    return out;
}

} // namespace

void KeptReadings::keep(const std::optional<SystemSample>& system, const std::optional<MetricsSample>& claude,
                        Instant now) {
    if (!store_) return;
    std::vector<SystemSample> systems;
    std::vector<MetricsSample> claudes;
    {
        std::lock_guard guard(lock_);
        if (system) pendingSystem_.push_back(*system);
        if (claude) pendingClaude_.push_back(*claude);
        // Written once the oldest machine sample is old enough; the assistant's go with them.
        if (pendingSystem_.empty() || !(now - pendingSystem_.front().t >= readingEvery)) return;
        // Swapping empties the buffers under the lock, so averaging and writing can run after it
        // is released.
        systems.swap(pendingSystem_);
        claudes.swap(pendingClaude_);
    }
    Instant keepFrom = now - keepDays * 86400.0;
    if (auto average = SystemSample::average(systems))
        ReadingTables::addReading(*store_, systemKind, average->t, average->json(), keepFrom);
    if (auto average = MetricsSample::average(claudes))
        ReadingTables::addReading(*store_, claudeKind, average->t, average->json(), keepFrom);
}

std::vector<SystemSample> KeptReadings::systemReadings(Instant since) const {
    if (!store_) return {};
    return decodeReadings<SystemSample>(ReadingTables::readings(*store_, systemKind, since));
}

std::vector<MetricsSample> KeptReadings::claudeReadings(Instant since) const {
    if (!store_) return {};
    return decodeReadings<MetricsSample>(ReadingTables::readings(*store_, claudeKind, since));
}

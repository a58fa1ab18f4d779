#pragma once
// The machine and assistant readings kept in the index store across runs: each cycle's samples
// are buffered, averaged and written once the oldest buffered machine sample is `readingEvery`
// seconds old, and rows older than `keepDays` go as each kind is written. Without an index store
// nothing is kept.

#include "Activity/Samples.h"
#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KeptReadings {
public:
    // Rows of each kind older than this are deleted when that kind is written.
    static constexpr int keepDays = 7;
    // The buffers are averaged and written once the oldest machine sample is this many seconds old.
    static constexpr double readingEvery = 10;

    explicit KeptReadings(std::shared_ptr<IndexStore> store) : store_(std::move(store)) {}

    // Buffers one cycle's samples, writing the averages when it is time.
    void keep(const std::optional<SystemSample>& system, const std::optional<MetricsSample>& claude, Instant now);

    // The kept averaged readings from `since` on, oldest first; empty without an index store.
    std::vector<SystemSample> systemReadings(Instant since) const;
    std::vector<MetricsSample> claudeReadings(Instant since) const;

private:
    const std::shared_ptr<IndexStore> store_;
    std::mutex lock_; // guards the buffers; never held while the store is written
    std::vector<SystemSample> pendingSystem_;
    std::vector<MetricsSample> pendingClaude_;
};

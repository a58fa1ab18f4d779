#pragma once
// Readings kept over time by kind in the index store's "history" table: the activity
// monitor's averaged readings and the Codex rate-limit readings, each encoded by its owner.

#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <string>
#include <vector>

namespace ReadingTables {

// The readings of a kind from `since` on, oldest first, as their owners encoded them.
std::vector<std::string> readings(IndexStore& store, const std::string& kind, Instant since);
// Keeps one reading and drops the kind's readings older than `keepFrom`.
bool addReading(IndexStore& store, const std::string& kind, Instant t, const std::string& data, Instant keepFrom);

} // namespace ReadingTables

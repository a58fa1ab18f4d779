#pragma once
// What the activity monitor keeps in the index store: averaged readings by kind (the
// "history" table) and when each Docker volume was last seen in use.

#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ActivityTables {

// The readings of a kind from `since` on, oldest first, as their owners encoded them.
std::vector<std::string> readings(IndexStore& store, const std::string& kind, Instant since);
// Keeps one reading and drops the kind's readings older than `keepFrom`.
bool addReading(IndexStore& store, const std::string& kind, Instant t, const std::string& data, Instant keepFrom);

std::map<std::string, Instant> volumesSeen(IndexStore& store);
// Marks the volumes in use as seen at `at`, and forgets every volume not in `keep`.
bool saveVolumesSeen(IndexStore& store, const std::vector<std::string>& inUse, Instant at,
                     const std::set<std::string>& keep);

}  // namespace ActivityTables

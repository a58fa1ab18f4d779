#pragma once
// What the activity monitor keeps in the index store beside its readings (ReadingTables):
// when each Docker volume was last seen in use.

#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ActivityTables {

std::map<std::string, Instant> volumesSeen(IndexStore& store);
// Marks the volumes in use as seen at `at`, and forgets every volume not in `keep`.
bool saveVolumesSeen(IndexStore& store, const std::vector<std::string>& inUse, Instant at,
                     const std::set<std::string>& keep);

} // namespace ActivityTables

#pragma once
// The past Claude sessions the session history keeps in the index store.

#include "Claude/HistorySession.h"
#include "Store/IndexStore.h"

#include <string>
#include <vector>

namespace HistoryTables {

std::vector<HistorySession> historySessions(IndexStore& store);
// Writes the changed past sessions and deletes the forgotten ones.
bool saveHistorySessions(IndexStore& store, const std::vector<HistorySession>& sessions,
                         const std::vector<std::string>& forget);

} // namespace HistoryTables

#pragma once
// The tool events the command index and the Codex index keep in the index store, by origin.

#include "Hooks/ToolEvent.h"
#include "Store/IndexStore.h"
#include "Support/Instant.h"

#include <map>
#include <string>
#include <vector>

namespace ToolEventTables {

// The events of one origin ("history", "codex") that started at `since` or later.
std::vector<ToolEvent> toolEvents(IndexStore& store, const std::string& origin, Instant since);
// Replaces every event and file offset of one origin.
bool saveToolEvents(IndexStore& store, const std::string& origin, const std::vector<ToolEvent>& events,
                    const std::map<std::string, uint64_t>& offsets);

}  // namespace ToolEventTables

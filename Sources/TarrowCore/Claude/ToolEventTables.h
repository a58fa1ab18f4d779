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

// What changed in one origin's events and file offsets since they were last saved.
struct ToolEventChanges {
    std::vector<ToolEvent> events;             // new or changed
    Instant droppedUpTo;                       // events that started at or before it are gone
    std::map<std::string, uint64_t> offsets;   // new or moved
    std::vector<std::string> forgottenOffsets; // paths no longer read
};
// Writes only what changed, in one transaction: afterwards the origin's rows are what
// `saveToolEvents` of the whole state would leave, at the cost of the changes alone.
bool saveToolEventChanges(IndexStore& store, const std::string& origin, const ToolEventChanges& changes);

} // namespace ToolEventTables

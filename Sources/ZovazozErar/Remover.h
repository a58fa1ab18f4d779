#pragma once
// Carries out a removal plan: each planned path goes to the Trash or is deleted for good,
// unless an open session owns it, it is protected, or its real place (the planned path with
// its parent folder's links resolved) is not strictly inside one of the plan's roots. A link
// is always removed as a link, never followed. Puts trashed items back on request.

#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/RemovalPlan.h"

#include <optional>
#include <string>
#include <vector>

namespace ZovazozErar::Remover {

struct Result {
    std::vector<std::string> removed;        // gone: removed, trashed, or already missing from its held folder
    std::vector<std::string> failed;         // still there after a failed attempt
    std::vector<std::string> held;           // not touched: owned by an open session, protected or outside the roots
    std::vector<CleanupRecord::Moved> moved; // where the Trash put each trashed path
    int64_t bytes = 0;                       // what the removed paths took on disk, measured just before
};

// `configDir` and `codexHome` are the roots of the locations built for this clean-up; `live`
// has its Codex ids set; `allowOpenFiles` is what the plan was built with.
Result remove(const RemovalPlan& plan, RemovalAction action, const LiveSessions& live, const std::string& configDir,
              const std::optional<std::string>& codexHome, bool allowOpenFiles);

// Puts trashed entries back where they were, but only into real folders strictly inside one of
// `roots` (no link on the way from the root; missing folders are made); an entry whose Trash
// copy is gone, whose original place is taken again or no longer such a folder is left alone.
// Returns how many were put back.
int restore(const std::vector<CleanupRecord::Moved>& moved, const std::vector<std::string>& roots);

// How many entries still have their copy in the Trash.
int stillInTrash(const std::vector<CleanupRecord::Moved>& moved);

} // namespace ZovazozErar::Remover

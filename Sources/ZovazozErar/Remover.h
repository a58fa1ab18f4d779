#pragma once
// Carries out a removal plan: each planned path goes to the Trash or is deleted for good,
// unless an open session owns it, it is protected, or its real place (the planned path with
// its parent folder's links resolved) is not strictly inside one of the plan's roots. A link
// is always removed as a link, never followed. A folder an open session keeps its chats in is
// held too, and so is a path any running process of the account holds a file open under or
// works in (a task still writing into a closed session's temp folder), and a temp folder any
// Claude Code process of the account uses, whatever its config folder or program name. What a
// process that hides its open files may use is held too: its project's. Right before each
// path the open sessions are looked at again: the config folder's session files whenever one
// of them or its sessions folder changed, the account's processes whenever one started or
// ended or its session file changed, and before each temp item (a project's temp folder, a
// loose entry) every process of the account as it is now, what it holds open and where it
// works, so a session that starts or resumes a chat while a long clean-up runs keeps its
// folders, a task that opens a file in one (or reopens one under the same descriptor, or a
// shell that moves into one) keeps it, and whatever appears in a folder while it is deleted
// for good stays in it. A folder planned as an empty
// project folder goes only while it is still empty, and chats (a chat resumed since the scan too), a project's memories
// or temp files only while they are as the user saw them. Puts trashed items back on request.

#include "ZovazozErar/CleanupRecord.h"
#include "ZovazozErar/LiveSessions.h"
#include "ZovazozErar/Locations.h"
#include "ZovazozErar/RemovalPlan.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ZovazozErar::Remover {

// Why a path was held back.
enum class Held {
    inUse,         // an open session owns it, works in it or keeps its chats in it
    changed,       // no longer what was planned: outside the roots, no longer empty, or not what the scan saw
    protectedPath, // the cleaner never removes it
    mayBeInUse     // a process of the account that hides its open files works in its project
};

struct Result {
    std::vector<std::string> removed;        // gone: removed, trashed, or already missing from its held folder
    std::vector<std::string> alreadyGone;    // those of `removed` that were missing when their turn came
    std::vector<std::string> failed;         // still there after a failed attempt
    std::vector<std::string> held;           // not touched: owned by an open session, protected or outside the roots
    std::vector<Held> heldWhy;               // why, one per entry of `held`
    std::vector<CleanupRecord::Moved> moved; // where the Trash put each trashed path
    // Folders deleted for good all but what appeared in them meanwhile (a session's new chat):
    // what they held went, the folder stays with only the new.
    std::vector<std::string> emptied;
    int64_t bytes = 0; // what the removed and emptied paths took on disk, measured just before
};

// Told of each entry the moment the Trash took it, so a record can follow a clean-up as it goes.
using MovedObserver = std::function<void(const CleanupRecord::Moved&)>;
// Told of each planned path the moment this clean-up has trashed or deleted it for good, with
// the space it took, so a record of a clean-up cut short still counts what went; a path already
// missing (another copy took it) is not told.
using RemovedObserver = std::function<void(const std::string& path, int64_t bytes)>;
// Told of each folder being deleted for good once what it held is gone, just before it goes
// itself: whatever appears in it from then on keeps it.
using EmptiedObserver = std::function<void(const std::string& folder)>;
// Told of each planned path that is there and about to be deleted for good, with the space it
// takes, just before the deletion starts: a record of a clean-up killed right after a deletion
// (before `RemovedObserver` heard of it) counts the path once it is missing.
using GoingObserver = std::function<void(const std::string& path, int64_t bytes)>;

// `configDir` and `codexHome` are the roots of the locations built for this clean-up; `live`
// has its Codex ids set; `allowOpenFiles` is what the plan was built with.
Result remove(const RemovalPlan& plan, RemovalAction action, const LiveSessions& live, const std::string& configDir,
              const std::optional<std::string>& codexHome, bool allowOpenFiles, const MovedObserver& onMoved = {},
              const RemovedObserver& onRemoved = {}, const EmptiedObserver& onEmptied = {},
              const GoingObserver& onGoing = {});

// What the app does when the user confirms a clean-up: reads the open sessions again (a scan
// can be hours old), adds the open Codex sessions, and removes (which reads the account's
// processes, those of its other config folders too).
Result removeNow(const RemovalPlan& plan, RemovalAction action, const Locations& locations, bool isAppRunning,
                 const std::set<std::string>& setAside, const std::set<std::string>& codexOpen, bool allowOpenFiles,
                 const MovedObserver& onMoved = {}, const RemovedObserver& onRemoved = {},
                 const GoingObserver& onGoing = {});

// Puts trashed entries back where they were, but only into real folders strictly inside one of
// `roots` (no link on the way from the root; missing folders are made); an entry whose Trash
// copy is gone, whose original place is taken again or no longer such a folder is left alone,
// and so is one the Trash no longer holds as the item trashed from that place (emptied, and the
// name taken by a later item). Returns how many were put back.
int restore(const std::vector<CleanupRecord::Moved>& moved, const std::vector<std::string>& roots);

// Whether the Trash still holds the very item trashed from `entry.original`: its copy is there
// and its info file names that place (as planned, or with the planned folder's links
// resolved). An emptied Trash frees its names for later items, so the copy alone proves nothing.
bool isInTrash(const CleanupRecord::Moved& entry);

// How many entries the Trash still holds (`isInTrash`).
int stillInTrash(const std::vector<CleanupRecord::Moved>& moved);

// The space a path's regular files take on disk (allocated blocks, as a scan counts them),
// links never followed; what cannot be read counts nothing.
int64_t sizeOnDisk(const std::string& path);

} // namespace ZovazozErar::Remover

#pragma once
// The desktop's Trash (the freedesktop.org Trash specification): what Tarrow moves there
// shows in the file manager's Trash with its original place, and can be put back.

#include "Platform/Removal.h"

#include <optional>
#include <string>

namespace Trash {

struct Outcome {
    std::optional<std::string> inTrash; // where the item now lies, on success
    int error = 0;                      // errno of the failure, 0 on success
};

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string homeTrash();

// Moves the entry `name` of `folder`, whose full path is `original`, into the Trash of its
// filesystem: the home trash when it lies on the same filesystem, else that filesystem's
// $topdir/.Trash/<uid> (only when .Trash is a sticky folder, not a link) or
// $topdir/.Trash-<uid>. The info file is created first (never replacing one), then the item
// is renamed in without replacing anything; a name too long for its info file's name is cut
// short inside the Trash (the info file keeps the original path). A folder's size is added to
// the trash's directorysizes cache. A link is moved as a link.
Outcome put(const Removal::Folder& folder, const std::string& name, const std::string& original);

// Puts a trashed item back as the entry `name` of `folder`, a folder held open (so a link
// swapped in for it since cannot redirect the item), without replacing anything there (a
// dangling link included), and deletes its info file. Returns 0 or errno (EEXIST when the
// place is taken, ENOENT when the item is no longer in the Trash).
int restore(const std::string& inTrash, const Removal::Folder& folder, const std::string& name);

} // namespace Trash

#pragma once
// The desktop's Trash (the freedesktop.org Trash specification): what Tarrow moves there
// shows in the file manager's Trash with its original place, and can be put back.

#include "Platform/Removal.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Trash {

struct Outcome {
    std::optional<std::string> inTrash; // where the item now lies, on success
    int error = 0;                      // errno of the failure, 0 on success
};

// The home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string homeTrash();

// Whether `name` is what a filesystem's trash folder is called at its top: ".Trash" (shared,
// one folder per user inside) or ".Trash-<uid>", whoever's.
bool isTrashFolderName(std::string_view name);

// Moves the entry `name` of `folder`, whose full path is `original`, into the Trash of its
// mount: the home trash when it lies on the same mount, else that mount's
// $topdir/.Trash/<uid> (only when .Trash is a sticky folder, not a link) or
// $topdir/.Trash-<uid>, as for another filesystem (a folder of the home's filesystem bind
// mounted elsewhere can't be renamed into the home trash). The trash is chosen before
// anything is written; the info file is created first (never replacing one), then the item
// is renamed in without replacing anything; a name too long for its info file's name is cut
// short inside the Trash (the info file keeps the original path). A folder's size is added to
// the trash's directorysizes cache. A link is moved as a link.
Outcome put(const Removal::Folder& folder, const std::string& name, const std::string& original);

// The trash folder `put` moves an entry at `path` into, as its parent folder's mount tells
// now (the entry may be in a trash already); nothing is made. None when there is no such
// folder of ours.
std::optional<std::string> folderFor(const std::string& path);

// Puts a trashed item back as the entry `name` of `folder`, a folder held open (so a link
// swapped in for it since cannot redirect the item), without replacing anything there (a
// dangling link included), and deletes its info file. Returns 0 or errno (EEXIST when the
// place is taken, ENOENT when the item is no longer in the Trash).
int restore(const std::string& inTrash, const Removal::Folder& folder, const std::string& name);

// The original path the Trash's info file of the trashed item `inTrash` (a path in a trash's
// files/ folder) names, made absolute for a trash on another filesystem; none when the info
// file is gone or names no path. Once the Trash is emptied a later item may take the same
// name, so only this tells whether `inTrash` is still the item trashed from a given place.
std::optional<std::string> originalOf(const std::string& inTrash);

// Deletes the info files of the trash folder `trashFolder` whose item never arrived in its
// files/ folder (a kill between the two steps of `put`) and whose original place `ours`
// claims, or which are still empty (a kill before `put` wrote it) and named as `put` names an
// entry of one of `names`; every other info file is left alone. Decided by the place alone:
// the deletion date is local time in whatever zone the trashing ran, so it tells nothing.
// Returns how many went.
int dropInfoWithoutItem(const std::string& trashFolder, const std::function<bool(const std::string&)>& ours,
                        const std::vector<std::string>& names = {});

struct Trashed {
    std::string inTrash;  // the item's path in the trash's files/ folder
    std::string original; // where it came from, absolute
    std::time_t trashed;  // when its info file was written (UTC seconds); 0 when unknown
};

// Every item of the trash folder `trashFolder` (one holding files/ and info/) that is there
// and whose info file names its original place.
std::vector<Trashed> contents(const std::string& trashFolder);

// The names in the trash folder's files/ folder that have their info file: what a listing of
// each of the two folders shows, with no file read. Empty when the trash cannot be listed.
std::vector<std::string> listedNames(const std::string& trashFolder);

} // namespace Trash

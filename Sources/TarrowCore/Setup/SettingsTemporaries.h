#pragma once
// The files that edits of a settings file leave beside it while they run, by the app and by
// the companion plug-in's status-line script, and what tidies them once the run that made one
// was killed. Each side knows the other's names:
//   <file>.tarrow-<pid>-<n>.tmp     the app's new file, before it is swapped in
//   <file>.tarrow-<pid>.tmp         the script's new file
//   <file>.tarrow-<pid>.taken.json  the user's file, which the script took aside to remove it
//                                   (<file>.tarrow-<pid>-taken.tmp before)
//   <file>.tarrow-<pid>-<n>.taken.json  the file the app's edit number `n` took aside for the
//                                   instant its swap leaves the name without one (a disk that
//                                   can't swap two files in one step); only the app tidies it
//   <file>.tarrow-<pid>.kept[-<n>].json  a taken file that a newer one replaced, kept for good
// In the connector folder the plug-in's scripts keep .<what>.<pid>.tmp files.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace SettingsTemporaries {

// Where the app's edit number `n` of `target` writes the new file.
std::string forEdit(const std::string& target, unsigned n);

// Where the app's edit number `n` of `target` takes the file at `target` aside, for the instant
// a swap in steps leaves the name without one.
std::string takenAside(const std::string& target, unsigned n);

// Moves `file`, beside `target`, to <target>.tarrow-<pid>.kept[-<n>].json, the names the script
// keeps such files under too: nothing puts them back or removes them. The new path; none when
// it couldn't move.
std::optional<std::string> keepAside(const std::string& file, const std::string& target, pid_t pid);

// Beside `target`: new files of runs that have ended go, whatever their date; a file the script
// or the app took aside goes back to `target` once its run has ended and no settings file is there, is
// kept under a .kept name when a newer one is there, and is never removed. Returns the paths
// of the files kept so.
std::vector<std::string> tidyBeside(const std::string& target);

// The plug-in scripts' temporaries in the connector folder whose run has ended.
void tidyConnectorFolder(const std::string& folder);

} // namespace SettingsTemporaries

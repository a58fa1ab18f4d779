#pragma once
// The files that edits of a settings file leave beside it while they run, by the app and by
// the companion plug-in's status-line script, and what tidies them once the run that made one
// was killed. Each side knows the other's names:
//   <file>.tarrow-<pid>-<n>.tmp     the app's new file, before it is swapped in
//   <file>.tarrow-<pid>.tmp         the script's new file
//   <file>.tarrow-<pid>.taken.json  the user's file, which the script took aside to remove it
//                                   (<file>.tarrow-<pid>-taken.tmp before)
// In the connector folder the plug-in's scripts keep .<what>.<pid>.tmp files.

#include <string>

namespace SettingsTemporaries {

// Where the app's edit number `n` of `target` writes the new file.
std::string forEdit(const std::string& target, unsigned n);

// Beside `target`: new files of runs that have ended (or are long past any run) go; a file the
// script took aside goes back to `target` once its run has ended and no settings file is
// there, and otherwise stays where it is: it is never removed.
void tidyBeside(const std::string& target);

// The plug-in scripts' temporaries in the connector folder whose run has ended.
void tidyConnectorFolder(const std::string& folder);

} // namespace SettingsTemporaries

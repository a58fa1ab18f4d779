#pragma once
// Whether the Claude desktop app runs now, for the storage scan and clean-up: while it runs,
// its own folders count as in use.

namespace DesktopApp {

// True when one of this user's processes runs the desktop app's executable. Reads every
// process's owner and the executable path of this user's: call it off the GUI thread.
bool isRunning();

} // namespace DesktopApp

#pragma once
// What the model's actions reach on this computer besides the monitor: stop commands and
// signals, the file manager, other apps, the autostart entry. Handed in so that tests stop,
// open and launch nothing real.

#include "Model/StopWork.h"

#include <functional>
#include <optional>
#include <string>

namespace ClaudeDesktopApp {
// The desktop entry (its file name) of the Claude desktop app; none when it is not installed.
std::optional<std::string> find();
// Starts the app of a desktop entry, without waiting for it.
void launch(const std::string& entry);
} // namespace ClaudeDesktopApp

struct DesktopServices {
    StopWork::Tools stop = StopWork::Tools::system();
    // Shows the file or folder selected in the file manager; false when it is not there to
    // show. None: nothing is shown.
    std::function<bool(const std::string& path)> reveal;
    // Opens the file in its default application; false when it is not there. None: nothing opens.
    std::function<bool(const std::string& path)> open;
    std::function<std::optional<std::string>()> findClaudeApp = ClaudeDesktopApp::find;
    std::function<void(const std::string& entry)> launch = ClaudeDesktopApp::launch;
    // The autostart entry, and the program it starts; empty: the standard file, this program.
    std::string autostartFile;
    std::string executable;
};

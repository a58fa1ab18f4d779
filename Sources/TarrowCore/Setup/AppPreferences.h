#pragma once
// Tarrow's own preferences file: the app keeps its settings there, and the uninstall (from
// the app or `tarrow-hook --uninstall`) deletes it.

#include <string>

namespace AppPreferences {

// home + "/.config/Tarrow/settings.json".
std::string standardFile(const std::string& home);
// Deletes the file, and its folder when that is left empty. True when no file is left.
bool erase(const std::string& file);

} // namespace AppPreferences

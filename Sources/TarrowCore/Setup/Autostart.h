#pragma once
// Opening the app at login: an XDG autostart entry, tarrow.desktop in the autostart folder of
// the user's configuration folder. Present means on; the entry is written whole and
// atomically, and removed to turn it off.

#include <optional>
#include <string>

namespace Autostart {

// $XDG_CONFIG_HOME/autostart/tarrow.desktop; home + "/.config" when the variable is unset,
// empty or not an absolute path.
std::string standardFile(const std::string& home);

// The entry that starts `executable` at login.
std::string entry(const std::string& executable);

// Writes the entry (on) or removes it (off). False when that could not be done, or when the
// executable's path cannot be written in an entry (a line break in it).
bool set(const std::string& file, bool on, const std::string& executable);

bool isEnabled(const std::string& file);

// Takes the entry out: the file, or a link standing in its place (never what it points to).
// Nothing there counts as done; a folder of that name is no entry of ours and stays. The
// error (strerror form) when it could not be removed.
std::optional<std::string> remove(const std::string& file);

} // namespace Autostart

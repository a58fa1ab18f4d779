#include "Setup/AppPreferences.h"

#include "Platform/Files.h"

#include <unistd.h>

namespace AppPreferences {

std::string standardFile(const std::string& home) { return home + "/.config/Tarrow/settings.json"; }

bool erase(const std::string& file) {
    if (!Files::removeAll(file)) return false;
    // The folder is Tarrow's own; it goes too once nothing else is in it.
    ::rmdir(Files::parent(file).c_str());
    return true;
}

} // namespace AppPreferences

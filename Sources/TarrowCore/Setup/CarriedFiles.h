#pragma once
// Where the app finds the copies it carries of the hook program and the companion plug-in:
// beside its own program in the build tree, else in the installed layout around it
// (<prefix>/bin/tarrow, <prefix>/libexec/tarrow/tarrow-hook, <prefix>/share/tarrow/connector).

#include <optional>
#include <string>

namespace CarriedFiles {

// `appDir` is the folder of the running app's program.
std::optional<std::string> hookProgram(const std::string& appDir);
// The plug-in's marketplace folder; from the build tree, `sourceResources` (the source
// tree's Resources folder) holds it.
std::optional<std::string> connectorFolder(const std::string& appDir, const std::string& sourceResources);

} // namespace CarriedFiles

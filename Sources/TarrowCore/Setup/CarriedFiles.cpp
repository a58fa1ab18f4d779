/*
 * Looks for the carried copies at fixed places relative to the program's folder and returns the
 * first that exists, or none; the caller must handle none.
 */
#include "Setup/CarriedFiles.h"

#include "Platform/Files.h"

namespace CarriedFiles {

namespace {

bool isFile(const std::string& path) {
    std::optional<Files::Info> found = Files::info(path);
    return found && found->isRegular;
}

} // namespace

std::optional<std::string> hookProgram(const std::string& appDir) {
    for (const std::string& path : {appDir + "/tarrow-hook", appDir + "/../libexec/tarrow/tarrow-hook"})
        if (isFile(path)) return path;
    return std::nullopt;
}

std::optional<std::string> connectorFolder(const std::string& appDir, const std::string& sourceResources) {
    const std::string installed = appDir + "/../share/tarrow/connector";
    if (Files::isDirectory(installed)) return installed;
    // Without the check for empty, the path tried would be "/connector" at the root of the file
    // system.
    if (!sourceResources.empty() && Files::isDirectory(sourceResources + "/connector"))
        return sourceResources + "/connector";
    return std::nullopt;
}

} // namespace CarriedFiles

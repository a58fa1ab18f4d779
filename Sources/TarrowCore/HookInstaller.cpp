/*
 * Builds the installer's errors: each factory pairs a kind and the path concerned with a finished
 * sentence, which the private constructor hands to std::runtime_error so that what() returns it as
 * it stands.
 */
#include "TarrowCore/HookInstaller.h"

#include <utility>

namespace HookInstaller {

Failure::Failure(Kind kind, std::string path, const std::string& description)
    : std::runtime_error(description), kind_(kind), path_(std::move(path)) {}

Failure Failure::unreadable(const std::string& path) {
    return Failure(Kind::unreadable, path, "Couldn’t read " + path + ". It may not be valid JSON; nothing was changed.");
}

Failure Failure::unwritable(const std::string& path) {
    return Failure(Kind::unwritable, path, "Couldn’t save " + path + ".");
}

Failure Failure::noBinary() { return Failure(Kind::noBinary, "", "The hook program is missing from the app."); }

} // namespace HookInstaller

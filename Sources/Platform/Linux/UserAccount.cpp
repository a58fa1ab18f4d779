/*
 * Wraps getenv in steps, each stricter than the last: unset gives none, then empty does too, and
 * for HOME so does a path that is not absolute.
 */
#include "Platform/UserAccount.h"

#include "Platform/Files.h"

#include <cstdlib>

namespace UserAccount {

std::optional<std::string> homeFromEnvironment() {
    auto home = nonEmptyEnvironment("HOME");
    if (!home || !home->starts_with('/')) return std::nullopt;
    return Files::tidied(*home);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // A copy, because a later setenv may invalidate the pointer.
    return std::string(value);
}

std::optional<std::string> nonEmptyEnvironment(const char* name) {
    auto value = environment(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

} // namespace UserAccount

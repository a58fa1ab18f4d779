#pragma once
// The logged-in user as the operating system records it.

#include <optional>
#include <string>

namespace UserAccount {

// The home folder from the account record (not the HOME variable); empty when unknown.
std::string homeDirectory();

// The value of an environment variable, or none when it is unset.
std::optional<std::string> environment(const char* name);

// An environment variable that is set and not empty.
std::optional<std::string> nonEmptyEnvironment(const char* name);

} // namespace UserAccount

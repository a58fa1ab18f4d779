#pragma once
// The logged-in user as the operating system records it.

#include <optional>
#include <string>

namespace UserAccount {

// The home folder from the account record (not the HOME variable), tidied as HOME is (see
// `homeFromEnvironment`); empty when unknown.
// An account lookup: for an account /etc/passwd does not list, a statically linked program
// loads the system's NSS modules for it, which can crash it. tarrow-hook never calls it (its
// own file keeps the hook from linking it).
std::string homeDirectory();

// The user's home folder: HOME when it is set to an absolute path, else the account record's
// when that is one; none when neither is (HOME unset and an account /etc/passwd doesn't list,
// as a container's arbitrary user id): a folder made from nothing would lie below wherever
// the program runs. Tidied as both are. An account lookup, as `homeDirectory`.
std::optional<std::string> home();

// HOME when it is set to an absolute path, tidied (Files::tidied: "/home/me/" and "//home/me"
// are "/home/me"), so that every path made from it, and every command written with it, is the
// same however HOME was written. One that is not absolute counts as unset: it would put the
// user's folders below the current folder, which for the hook is Claude Code's project.
std::optional<std::string> homeFromEnvironment();

// The value of an environment variable, or none when it is unset.
std::optional<std::string> environment(const char* name);

// An environment variable that is set and not empty.
std::optional<std::string> nonEmptyEnvironment(const char* name);

} // namespace UserAccount

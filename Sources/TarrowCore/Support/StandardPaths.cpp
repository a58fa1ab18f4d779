// The app's paths, which fall back on the account's home folder. Apart from ClaudePaths.cpp
// so that tarrow-hook, which never looks the account up, does not link the lookup.

#include "Support/ClaudePaths.h"

#include "Platform/UserAccount.h"
#include "Support/UserError.h"

#include <unistd.h>

#include <utility>

ClaudePaths ClaudePaths::standard() {
    if (std::optional<std::string> home = UserAccount::home()) return forHome(std::move(*home));
    throw UserError("No home folder: HOME isn\u2019t set to a full path, and user " + std::to_string(::getuid()) +
                    " has no home folder on record.");
}

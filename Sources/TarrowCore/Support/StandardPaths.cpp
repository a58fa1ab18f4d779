// The app's paths, which fall back on the account's home folder. Apart from ClaudePaths.cpp
// so that tarrow-hook, which never looks the account up, does not link the lookup.

#include "Support/ClaudePaths.h"

#include "Platform/UserAccount.h"

#include <utility>

ClaudePaths ClaudePaths::standard() {
    if (auto paths = fromEnvironment()) return std::move(*paths);
    return forHome(UserAccount::homeDirectory());
}

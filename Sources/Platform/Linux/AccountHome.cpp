// The account lookup alone, apart from the rest of UserAccount: a program that never asks
// for it, tarrow-hook, links none of NSS.

#include "Platform/UserAccount.h"

#include "Platform/Files.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace UserAccount {

std::string homeDirectory() {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd record{};
    passwd* found = nullptr;
    while (true) {
        int rc = getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return {};
        return Files::tidied(found->pw_dir);
    }
}

std::optional<std::string> home() {
    if (std::optional<std::string> set = homeFromEnvironment()) return set;
    std::string recorded = homeDirectory();
    if (!recorded.starts_with('/')) return std::nullopt;
    return recorded;
}

} // namespace UserAccount

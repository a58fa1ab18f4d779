// Which Codex sessions running Codex processes hold open. Codex has no hook that says so;
// a Codex process holds the lock file "<session id>.lock" below its thread-writer-locks
// folder open while a session is open in it, and the kernel lists the open files.

#include "Codex/CodexIndex.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Support/Text.h"

std::map<std::string, pid_t> CodexIndex::openSessions(const std::vector<pid_t>& pids, const CodexPaths& paths) {
    std::map<std::string, pid_t> open;
    if (pids.empty()) return open;
    // The kernel reports open files by their resolved path: resolve the folder the same way.
    std::string folder = paths.locksDir();
    std::string prefix = Files::realPath(folder).value_or(folder) + "/";
    constexpr std::string_view ending = ".lock";
    for (pid_t pid : pids) {
        for (const auto& path : ProcessInfo::openFiles(pid).value_or(std::vector<std::string>{})) {
            if (!path.starts_with(prefix) || !path.ends_with(ending)) continue;
            std::string_view name(path);
            name.remove_prefix(name.rfind('/') + 1);
            name.remove_suffix(ending.size());
            if (Text::characterCount(name) != 36) continue;
            open[std::string(name)] = pid;
        }
    }
    return open;
}

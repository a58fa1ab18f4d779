#include "Hooks/HookLog.h"

#include "Platform/Files.h"
#include "Platform/ProcessInfo.h"
#include "Support/PathNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace HookLog {

std::string file(const ClaudePaths& paths, Instant day) {
    return paths.hookDir() + "/events-" + day.localDate() + ".jsonl";
}

void append(const HookRecord& record, const ClaudePaths& paths) {
    std::string line = record.json();
    line += '\n';
    std::string path = file(paths, Instant::now());
    // Never through a link (it would put the line, or a new file, outside the hook folder)
    // and never waiting: a FIFO opens at once or not at all, and is then refused below.
    constexpr int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT) {
        // First event ever (or the folder was removed): create the folder, then retry.
        Files::makeDirectories(paths.hookDir());
        fd = ::open(path.c_str(), flags, 0600);
    }
    if (fd < 0) return;
    struct stat item {};
    if (::fstat(fd, &item) == 0 && S_ISREG(item.st_mode)) {
        // One write keeps concurrent lines whole; a short or failed write is not retried,
        // since a second write could interleave with another process's line.
        (void)!::write(fd, line.data(), line.size());
    }
    ::close(fd);
}

bool isClaudeProcess(pid_t pid, std::string_view commandName) {
    // Claude Code shows as command name "claude"; an npm install runs ".../bin/claude.exe"
    // and a native one a versioned file started through a "claude" link.
    if (commandName == "claude") return true;
    auto executable = ProcessInfo::executablePath(pid);
    if (!executable) return false; // another user's process, or gone: passed over
    std::string_view name = PathNames::baseName(*executable);
    return name == "claude" || name == "claude.exe";
}

std::optional<int32_t> claudeAncestor(pid_t start) {
    pid_t p = start;
    for (int examined = 0; examined < 6; ++examined) {
        if (p < 2) return std::nullopt;
        auto process = ProcessInfo::nameAndParent(p);
        if (isClaudeProcess(p, process ? std::string_view(process->commandName) : std::string_view()))
            return static_cast<int32_t>(p);
        if (!process) return std::nullopt;
        p = process->parentProcessId;
    }
    return std::nullopt;
}

} // namespace HookLog

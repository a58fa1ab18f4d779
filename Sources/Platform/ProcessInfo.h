#pragma once
// Facts about one process, read from the operating system one process at a time. Every
// function gives none when the process is gone or cannot be inspected.

#include <sys/types.h>

#include <optional>
#include <string>

namespace ProcessInfo {

// The parent's process id.
std::optional<pid_t> parentProcessId(pid_t pid);

// The kernel's short command name (at most 15 bytes, as the process set it).
std::optional<std::string> commandName(pid_t pid);

// The path of the running executable; a file replaced or removed since the start is
// still given by its old path.
std::optional<std::string> executablePath(pid_t pid);

} // namespace ProcessInfo

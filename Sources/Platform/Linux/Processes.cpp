#include "Platform/Processes.h"

#include <cerrno>
#include <csignal>

namespace Processes {

bool isAlive(pid_t pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

} // namespace Processes

#pragma once
// Process liveness, shared by every reader that asks whether a recorded process still runs.

#include <sys/types.h>

namespace Processes {

// True when the process exists: kill(pid, 0) succeeds or fails with EPERM.
bool isAlive(pid_t pid);

} // namespace Processes

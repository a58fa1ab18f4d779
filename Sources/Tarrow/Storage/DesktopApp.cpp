#include "Storage/DesktopApp.h"

#include "Activity/SnapshotBuilder.h"
#include "Platform/ProcessInfo.h"

#include <unistd.h>

namespace DesktopApp {

bool isRunning() {
    const uid_t me = ::getuid();
    // Only the owner and the executable count: no process's other files are read.
    for (pid_t pid : ProcessInfo::processIds()) {
        if (ProcessInfo::owner(pid) != me) continue;
        auto executable = ProcessInfo::executablePath(pid);
        if (executable && Activity::isDesktopApp(*executable)) return true;
    }
    return false;
}

} // namespace DesktopApp

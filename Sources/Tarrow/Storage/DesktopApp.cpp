#include "Storage/DesktopApp.h"

#include "Activity/SnapshotBuilder.h"
#include "Platform/ProcessInfo.h"

#include <unistd.h>

namespace DesktopApp {

bool isRunning() {
    const uid_t me = ::getuid();
    for (const auto& process : ProcessInfo::all()) {
        if (process.uid != me) continue;
        auto executable = ProcessInfo::executablePath(process.pid);
        if (executable && Activity::isDesktopApp(*executable)) return true;
    }
    return false;
}

} // namespace DesktopApp

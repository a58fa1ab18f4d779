#include "Model/MachineFacts.h"

#include "Codex/CodexPaths.h"
#include "Platform/MachineStats.h"
#include "Support/ClaudePaths.h"

MachineFacts MachineFacts::current() {
    // The home the app's own folders hang from: HOME, else the account's.
    return {MachineStats::processorCount(), ClaudePaths::standard().home, CodexPaths::standard().home};
}

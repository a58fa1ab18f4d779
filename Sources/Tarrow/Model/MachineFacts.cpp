#include "Model/MachineFacts.h"

#include "Platform/MachineStats.h"
#include "Platform/UserAccount.h"
#include "Codex/CodexPaths.h"

MachineFacts MachineFacts::current() {
    return {MachineStats::processorCount(), UserAccount::homeDirectory(), CodexPaths::standard().home};
}

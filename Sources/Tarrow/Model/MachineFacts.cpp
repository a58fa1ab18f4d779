#include "Model/MachineFacts.h"

#include "Platform/MachineStats.h"
#include "Platform/UserAccount.h"

MachineFacts MachineFacts::current() { return {MachineStats::processorCount(), UserAccount::homeDirectory()}; }

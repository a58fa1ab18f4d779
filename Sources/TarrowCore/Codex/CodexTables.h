#pragma once
// The Codex index's tables in the index store: its sessions and token buckets. Its tool
// events are kept with the others (ToolEventTables, origin "codex").

#include "Codex/CodexSession.h"
#include "Store/IndexStore.h"
#include "Usage/UsageTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CodexTables {

std::vector<CodexSession> codexSessions(IndexStore& store);
UsageTables::Buckets codexBuckets(IndexStore& store, int64_t since);
// Writes the changed sessions and buckets, deletes the forgotten sessions and the buckets
// older than `oldest`, in one transaction.
bool saveCodex(IndexStore& store, const std::vector<CodexSession>& sessions, const std::vector<std::string>& forget,
               const UsageTables::Buckets& buckets, int64_t oldest);

}  // namespace CodexTables

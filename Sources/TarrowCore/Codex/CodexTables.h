#pragma once
// The Codex index's tables in the index store: its sessions and token buckets. Its tool
// events are kept with the others (ToolEventTables, origin "codex"), its rate-limit
// readings with the other kept readings (ReadingTables, kind "codexLimits").

#include "Codex/CodexSession.h"
#include "Store/IndexStore.h"
#include "Usage/UsageTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CodexTables {

std::vector<CodexSession> codexSessions(IndexStore& store);
UsageTables::Buckets codexBuckets(IndexStore& store, int64_t since);
// In one transaction: writes the changed sessions, deletes the forgotten ones, deletes
// every bucket of the sessions in `recount` (read again from their start, so counted
// anew), writes the buckets and deletes the buckets older than `oldest`.
bool saveCodex(IndexStore& store, const std::vector<CodexSession>& sessions, const std::vector<std::string>& forget,
               const std::vector<std::string>& recount, const UsageTables::Buckets& buckets, int64_t oldest);

} // namespace CodexTables

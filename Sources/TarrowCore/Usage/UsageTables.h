#pragma once
// The usage scanner's tables in the index store (token buckets, project names, file offsets
// with message ids) and the kept plan readings.

#include "Claude/FileOffsetTables.h"
#include "Store/IndexStore.h"
#include "Usage/PlanReading.h"
#include "Usage/TokenBucket.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace UsageTables {

// The key of one token bucket and its five counts (Usage/TokenBucket.h).
using Bucket = UsageKey;
using Counts = TokenCounts;
using Buckets = std::unordered_map<UsageKey, TokenCounts, UsageKey::Hash>;

Buckets usageBuckets(IndexStore& store, int64_t since);
std::map<std::string, std::string> projectNames(IndexStore& store);
std::vector<PlanReading> planReadings(IndexStore& store); // oldest first

// Writes `writeUsage`'s rows in a transaction of its own.
bool saveUsage(IndexStore& store, const std::map<std::string, FileOffsetTables::FileOffset>& files,
               const Buckets& buckets, const std::map<std::string, std::string>& names,
               const std::vector<std::string>& forgetFiles, int64_t oldest);
// Inside a transaction: the files' offsets and the buckets replace the stored ones, the names
// are added, the forgotten files' offsets and the buckets older than `oldest` go.
void writeUsage(IndexStore::Writer& w, const std::map<std::string, FileOffsetTables::FileOffset>& files,
                const Buckets& buckets, const std::map<std::string, std::string>& names,
                const std::vector<std::string>& forgetFiles, int64_t oldest);
// Replaces the whole list.
bool savePlanReadings(IndexStore& store, const std::vector<PlanReading>& readings);

// Bucket tables all have one shape (t, sid, cwd, model, entry and the five counts): the
// Codex tables read and write theirs with these.
Buckets readBuckets(IndexStore& store, const char* sql, int64_t since);
std::vector<IndexStore::Value> bucketValues(const Bucket& key, const Counts& counts);

} // namespace UsageTables

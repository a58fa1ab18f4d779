#pragma once
// The clean-up history file: one compact JSON array of clean-up records, newest first, read
// once at start and replaced whole after every change.

#include "ZovazozErar/CleanupRecord.h"

#include <string>
#include <vector>

namespace CleanupHistory {

// The most records a clean-up leaves in the history.
inline constexpr size_t maxRecords = 100;

// supportDir + "/cleanup-history.json".
std::string file(const std::string& supportDir);

// Every record of the file. A missing or unreadable file, or one any record of which does not
// decode in full (a key missing or mistyped, a date not in whole-second UTC form), gives none.
// No cap is applied.
std::vector<ZovazozErar::CleanupRecord> load(const std::string& path);

// Replaces the file atomically with the records, making its folder when missing. False when
// it could not be written.
bool save(const std::string& path, const std::vector<ZovazozErar::CleanupRecord>& records);

} // namespace CleanupHistory

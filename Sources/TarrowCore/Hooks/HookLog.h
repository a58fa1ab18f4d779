#pragma once
// The hook log: one file per local day in the hook folder, to which every tarrow-hook run
// appends one line, and its upkeep.

#include "Support/ClaudePaths.h"
#include "Hooks/HookRecord.h"
#include "Support/Instant.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace HookLog {

// supportDir/hook/events-<local yyyy-MM-dd of `day`>.jsonl
std::string file(const ClaudePaths& paths, Instant day);

// Appends the record as one line to today's log (the date at the moment of writing
// decides the file), creating the hook folder when missing and the file with mode 0600.
// One write call, so lines from concurrent hook processes stay whole. Only a regular file
// is written, never through a link and never waiting on a FIFO. Failures are silent.
void append(const HookRecord& record, const ClaudePaths& paths);

// Whether the process runs Claude Code: its command name (as the process table gives it) is
// "claude", or its executable is named "claude" or "claude.exe".
bool isClaudeProcess(pid_t pid, std::string_view commandName);

// Claude Code's process: `start` or one of its nearest five ancestors that `isClaudeProcess`.
std::optional<int32_t> claudeAncestor(pid_t start);

// Upkeep, run by the app on its background queues.

// Deletes every "events-*" item of the hook folder last changed more than 7 days before
// `now`, then compacts.
void prune(const ClaudePaths& paths, Instant now);

// Rewrites each past day's log without the lines of background tools, each file at most
// once per process; today's log is never touched.
void compact(const ClaudePaths& paths, Instant now);

// Once per process and log: when a dev-container log is larger than `overBytes`, keeps
// only its lines that are JSON objects with a numeric "t" not older than `keepDays`, from
// its last `overBytes` (only those are read). The log is read only when it is a regular
// file owned by this user or root, and replaced through a temporary file with its own mode.
void trimContainerLog(const std::string& path, double keepDays, uint64_t overBytes, Instant now);

} // namespace HookLog

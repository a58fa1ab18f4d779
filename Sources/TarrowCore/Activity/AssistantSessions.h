#pragma once
// Session rows for the sessions Claude Code's own session files never list: Codex sessions
// held open by a running Codex process, and Claude Code sessions inside dev containers,
// seen only through the container hook's log. Each row carries a made-up `LiveSession`.

#include "Activity/ActivityModel.h"
#include "Claude/HookLogReader.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Activity {

struct CodexRows {
    std::vector<SessionInfo> sessions; // working, waiting, idle; then by title
    std::unordered_set<int32_t> pids;  // Codex processes, what runs below them, what they started
};

CodexRows codexSessions(const CodexActivity& codex, const ProcessTable& table, Instant now,
                        const std::vector<TrackedResource>& resources);

// The Claude Code sessions of the dev containers whose hook is installed, not yet ended
// and not among `known`. `hook` may be null.
std::vector<SessionInfo> containerSessions(Instant now, const std::optional<EnvironmentScan>& environments,
                                           const HookLogReader::Read* hook,
                                           const std::unordered_map<std::string, ToolEvent>& lastEvents,
                                           const std::unordered_set<std::string>& known);

} // namespace Activity

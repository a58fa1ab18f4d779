#pragma once
// The demo's Codex threads: three made-up threads written as Codex rollout files with
// Codex's session index, into a folder of the demo's own, and read back by the real Codex
// reader into a private index store there.

#include "Activity/ActivityModel.h"
#include "Codex/CodexSession.h"
#include "Hooks/ToolEvent.h"
#include "Support/Instant.h"
#include "Usage/LocalCalendar.h"
#include "Usage/Plan.h"
#include "Usage/PlanReading.h"
#include "Usage/UsageSummary.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace DemoData {

// The thread the Codex screen opens on: still open, a turn under way.
inline constexpr const char* selectedCodexThread = "019a7c10-2b4e-7f31-9a55-0c1d2e3f4a01";

struct Codex {
    std::vector<CodexSession> sessions;
    std::map<std::string, std::string> titles;
    std::optional<Plan> plan; // the weekly limit; none when no reading was read
    std::vector<PlanReading> snapshots;
    Aggregate agg;
    std::vector<ToolEvent> commands;
    // What the activity builder is given: the two open threads held by `openPIDs`.
    CodexActivity activity;
};

// Replaces `folder` with the rollouts and the session index, as of `now`.
void writeRollouts(const std::string& folder, Instant now, const LocalCalendar& calendar);

// Writes the threads into `folder` and reads them back; the first two `openPIDs` hold the
// two open threads. None without a folder or when its index store cannot be opened.
std::optional<Codex> codex(const std::string& folder, Instant now, const LocalCalendar& calendar,
                           const std::vector<int32_t>& openPIDs);

} // namespace DemoData

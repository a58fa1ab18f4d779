#pragma once
// Codex token use per session in groups by how each session was run ("Codex app", "IDE",
// "Terminal (CLI)"), with the rows of sessions not given (sub-agents, sessions no longer
// known) summed per project in "Helpers and older sessions", always last.

#include "Codex/CodexSession.h"
#include "Usage/UsageGroups.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace PlanMath {

inline constexpr std::string_view codexHelpers = "Helpers and older sessions";

// `titles` maps session ids to titles. Empty without rows that used tokens in the last 14 days.
std::vector<UsageGroup> groupCodexUsage(const Aggregate& usage, const std::vector<CodexSession>& sessions,
                                        const std::map<std::string, std::string>& titles);

} // namespace PlanMath

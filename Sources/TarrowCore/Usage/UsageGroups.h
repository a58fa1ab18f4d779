#pragma once
// Token use per session in groups, as the usage screens list it: Claude sessions the way the
// desktop app's sidebar groups them (or by where they ran), Codex sessions by how they were
// run, and the rows of sessions without a record summed per project in a catch-all group.

#include "Claude/DesktopSessions.h"
#include "Usage/DesktopSidebar.h"
#include "Usage/TokenBucket.h"
#include "Usage/UsageSummary.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PlanMath {

// The token use of one session, or of the record-less sessions of one project.
struct SessionUsage {
    std::string
        key; // the session's id (Claude: its desktop id when it has one); catch-all rows "cli-"/"codex-" + project
    std::string title;
    std::string project;
    bool isArchived = false;
    TokenBucket session, today, yesterday, week, fourteenDays;
    std::map<std::string, int64_t> byModel; // token totals per model, week window

    const std::string& id() const { return key; }
    // Adds the row's five windows and its per-model totals.
    void add(const RankedRow& row);

    bool operator==(const SessionUsage&) const = default;
};

struct UsageGroup {
    std::string name;
    std::vector<SessionUsage> rows;                               // most used this week first
    int64_t today = 0, yesterday = 0, week = 0, fourteenDays = 0; // token totals of the rows

    const std::string& id() const { return name; }

    bool operator==(const UsageGroup&) const = default;
};

inline constexpr std::string_view ungrouped = "Ungrouped";
inline constexpr std::string_view noSession = "Scripts and older sessions";

// Claude's session rows in the desktop app's groups: the sidebar groups in `groupOrder`,
// other sidebar groups, "Ungrouped", one group per entry point of sessions run outside the
// desktop app, and "Scripts and older sessions" last. Empty without rows that used tokens in
// the last 14 days.
std::vector<UsageGroup> groupSessionUsage(const Aggregate& usage, const std::vector<SessionRecord>& records,
                                          const std::vector<SidebarSession>& sidebar,
                                          const std::vector<std::string>& groupOrder);

// Shared by both assistants' groupings.
namespace Grouping {

// A row and the name of the group it goes into, in the order the groups are gathered.
using Grouped = std::vector<std::pair<SessionUsage, std::string>>;

// The catch-all row of a project, made on first use.
SessionUsage& catchAll(std::map<std::string, SessionUsage>& rows, std::string_view prefix, const std::string& project);
// The groups in order of first appearance, each with its totals and its rows ordered by week
// tokens, then 14-day tokens, largest first (stable).
std::vector<UsageGroup> gather(Grouped grouped);

} // namespace Grouping

} // namespace PlanMath

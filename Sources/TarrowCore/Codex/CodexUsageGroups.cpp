/*
 * Sorts the rows of Codex token use into groups by how their session was run. A row whose name
 * matches a given session becomes an entry of its own; the others are summed per project and join
 * under the helpers' name. Grouping::gather then builds the groups, which are sorted last.
 */
#include "Codex/CodexUsageGroups.h"

#include "Support/PathNames.h"
#include "Support/ClaudePaths.h"

#include <algorithm>
#include <unordered_map>

namespace PlanMath {

std::vector<UsageGroup> groupCodexUsage(const Aggregate& usage, const std::vector<CodexSession>& sessions,
                                        const std::map<std::string, std::string>& titles) {
    std::unordered_map<std::string, const CodexSession*> known;
    // The map points into `sessions` and is used only during this call. If an id is given twice,
    // the first session stays.
    for (const CodexSession& session : sessions) known.try_emplace(session.id, &session);

    Grouping::Grouped grouped;
    std::map<std::string, SessionUsage> catchAlls;
    for (const RankedRow& row : usage.sessions) {
        if (row.fourteenDays.total() <= 0) continue;
        const std::string project = row.project.value_or("unknown");
        auto session = known.find(row.name);
        if (session == known.end()) {
            Grouping::catchAll(catchAlls, "codex-", project).add(row);
            continue;
        }
        auto title = titles.find(row.name);
        SessionUsage entry;
        entry.key = row.name;
        // The title falls back to the last part of the session's folder, or of the project when no
        // folder is known.
        entry.title = title != titles.end() ? title->second
                                            : std::string(PathNames::baseName(session->second->cwd.value_or(project)));
        entry.project = project;
        entry.add(row);
        grouped.emplace_back(std::move(entry), session->second->howRun());
    }
    for (auto& [project, row] : catchAlls) grouped.emplace_back(std::move(row), std::string(codexHelpers));

    std::vector<UsageGroup> groups = Grouping::gather(std::move(grouped));
    std::stable_sort(groups.begin(), groups.end(), [](const UsageGroup& a, const UsageGroup& b) {
        bool helpersA = a.name == codexHelpers, helpersB = b.name == codexHelpers;
        // When just one side is the helpers' group, the other goes first whatever its use.
        // Otherwise the larger week leads, and equal weeks keep gather's order.
        if (helpersA != helpersB) return helpersB;
        return a.week > b.week;
    });
    return groups;
}

} // namespace PlanMath

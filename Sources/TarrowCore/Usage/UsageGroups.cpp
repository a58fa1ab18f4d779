/*
 * Turns flat usage rows into grouped tables. groupSessionUsage looks up the row of every session
 * record by id and pairs the resulting SessionUsage with a group name; rows that no record claims
 * are summed per project through Grouping::catchAll. The pairs go to Grouping::gather, which
 * totals them and sorts the rows inside a group. The groups are ordered last, since that needs
 * their week totals.
 */
#include "Usage/UsageGroups.h"

#include "Support/PathNames.h"
#include "Support/ClaudePaths.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace PlanMath {

// Adds to what is already there, so several rows can be summed into one entry, and a row passed
// twice counts twice.
void SessionUsage::add(const RankedRow& row) {
    session = session + row.session;
    today = today + row.today;
    yesterday = yesterday + row.yesterday;
    week = week + row.week;
    fourteenDays = fourteenDays + row.fourteenDays;
    for (const auto& [model, tokens] : row.byModel) {
        int64_t& sum = byModel[model];
        sum = addTokens(sum, tokens);
    }
}

namespace Grouping {

// The map is keyed by project alone, so one map serves one prefix: a second prefix would get the
// row made for the first. The reference stays valid while more projects are added, as std::map
// does not move its elements.
SessionUsage& catchAll(std::map<std::string, SessionUsage>& rows, std::string_view prefix, const std::string& project) {
    auto [found, added] = rows.try_emplace(project);
    if (added) {
        found->second.key = std::string(prefix) + project;
        found->second.title = project;
        found->second.project = project;
    }
    return found->second;
}

std::vector<UsageGroup> gather(Grouped grouped) {
    std::vector<UsageGroup> groups;
    std::unordered_map<std::string, size_t> place;
    for (auto& [usage, name] : grouped) {
        // Holds an index and not a pointer, because the vector moves its elements when it grows.
        // Names A, B, A get places 0, 1, 0.
        auto [found, added] = place.try_emplace(name, groups.size());
        if (added) groups.emplace_back().name = name;
        UsageGroup& group = groups[found->second];
        group.today = addTokens(group.today, usage.today.total());
        group.yesterday = addTokens(group.yesterday, usage.yesterday.total());
        group.week = addTokens(group.week, usage.week.total());
        group.fourteenDays = addTokens(group.fourteenDays, usage.fourteenDays.total());
        group.rows.push_back(std::move(usage));
    }
    for (UsageGroup& group : groups) {
        std::stable_sort(group.rows.begin(), group.rows.end(), [](const SessionUsage& a, const SessionUsage& b) {
            if (a.week.total() != b.week.total()) return a.week.total() > b.week.total();
            return a.fourteenDays.total() > b.fourteenDays.total();
        });
    }
    return groups;
}

} // namespace Grouping

namespace {

// Where groups of these kinds go after the desktop app's own groups.
constexpr int64_t unlistedGroupPlace = 100'000;
// Groups in groupOrder take their index there, counted from 0, so they stay ahead of these as long
// as that list is shorter. Entry point groups share one place and are ordered by week tokens.
constexpr int64_t ungroupedPlace = 1'000'000;
constexpr int64_t entryPointPlace = 1'000'001;
constexpr int64_t noSessionPlace = 1'000'002;

} // namespace

std::vector<UsageGroup> groupSessionUsage(const Aggregate& usage, const std::vector<SessionRecord>& records,
                                          const std::vector<SidebarSession>& sidebar,
                                          const std::vector<std::string>& groupOrder) {
    std::unordered_map<std::string, const RankedRow*> rows;
    // Points into usage.sessions, which must stay unchanged during the call; if a name occurs
    // twice, the first row is used.
    for (const RankedRow& row : usage.sessions) rows.try_emplace(row.name, &row);
    std::unordered_map<std::string, std::string> sidebarGroups;
    for (const SidebarSession& entry : sidebar)
        sidebarGroups.try_emplace(entry.sessionId, entry.group.value_or(std::string(ungrouped)));

    Grouping::Grouped grouped;
    std::set<std::string> matched, entryPointGroups;
    for (const SessionRecord& record : records) {
        auto row = rows.find(record.id);
        if (row == rows.end()) continue;
        // Marks the row as taken, so that the catch-all pass below does not count its tokens
        // again.
        matched.insert(record.id);
        SessionUsage session;
        session.key = record.desktopId.value_or(record.id);
        session.title = record.title;
        session.project = row->second->project.value_or(std::string(PathNames::baseName(record.cwd)));
        session.isArchived = record.isArchived;
        session.add(*row->second);
        std::string group;
        if (record.desktopId) {
            auto listed = sidebarGroups.find(*record.desktopId);
            group = listed != sidebarGroups.end() ? listed->second : std::string(ungrouped);
        } else {
            group = prettyEntry(record.entrypoint.value_or("cli"));
            entryPointGroups.insert(group);
        }
        if (session.fourteenDays.total() > 0) grouped.emplace_back(std::move(session), std::move(group));
    }

    std::map<std::string, SessionUsage> catchAlls;
    for (const RankedRow& row : usage.sessions) {
        if (matched.contains(row.name) || row.fourteenDays.total() <= 0) continue;
        Grouping::catchAll(catchAlls, "cli-", row.project.value_or("unknown")).add(row);
    }
    for (auto& [project, session] : catchAlls) grouped.emplace_back(std::move(session), std::string(noSession));

    std::vector<UsageGroup> groups = Grouping::gather(std::move(grouped));
    // The order of the tests matters: a name that is also an entry point's goes with the entry
    // points even when groupOrder lists it. With groupOrder A, B, group B gets 1 and an unlisted
    // sidebar group 100,000.
    auto place = [&](const std::string& name) -> int64_t {
        if (name == noSession) return noSessionPlace;
        if (entryPointGroups.contains(name)) return entryPointPlace;
        if (name == ungrouped) return ungroupedPlace;
        auto listed = std::find(groupOrder.begin(), groupOrder.end(), name);
        if (listed != groupOrder.end()) return listed - groupOrder.begin();
        return unlistedGroupPlace;
    };
    std::stable_sort(groups.begin(), groups.end(), [&](const UsageGroup& a, const UsageGroup& b) {
        int64_t placeA = place(a.name), placeB = place(b.name);
        if (placeA != placeB) return placeA < placeB;
        return a.week > b.week;
    });
    return groups;
}

} // namespace PlanMath

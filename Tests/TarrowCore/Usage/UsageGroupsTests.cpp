/*
 * Checks how groupSessionUsage joins usage rows, session records, sidebar entries and a group
 * order into the groups shown. A usage row meets its record by session id, and the record meets
 * its sidebar entry by desktop id. That entry names the group; without one the session falls under
 * "Ungrouped" or, lacking a desktop id, under its entry point. Rows with no record are merged per
 * project into a catch-all group. The helpers build small inputs and reduce the results to names
 * and keys, so that order can be compared directly.
 */
#include "Usage/UsageGroups.h"

#include <gtest/gtest.h>

namespace {

using PlanMath::UsageGroup;

// Puts the whole amount into input, so total() equals the first argument; the message count stays
// apart from it.
TokenBucket tokens(int64_t total, int64_t messages = 1) { return TokenBucket{total, 0, 0, 0, messages}; }

// A session row with `week` tokens this week and `fourteen` over 14 days (today = week).
RankedRow row(std::string sid, int64_t week, int64_t fourteen, std::optional<std::string> project = "app") {
    RankedRow r;
    r.name = std::move(sid);
    r.session = tokens(week);
    // Seven messages, unlike the other windows' one, so a total that wrongly counted messages
    // would show.
    r.today = tokens(week, 7);
    r.yesterday = tokens(1);
    r.week = tokens(week);
    r.fourteenDays = tokens(fourteen);
    r.byModel = {{"claude-opus", week}};
    r.project = std::move(project);
    return r;
}

SessionRecord record(std::string id, std::optional<std::string> desktopId = std::nullopt,
                     std::optional<std::string> entrypoint = std::nullopt, std::string cwd = "/home/dev/app") {
    SessionRecord r;
    r.id = std::move(id);
    r.desktopId = std::move(desktopId);
    r.title = "Title " + r.id;
    r.cwd = std::move(cwd);
    r.entrypoint = std::move(entrypoint);
    return r;
}

// Only the id, which is a desktop id and not a session id, and the group matter to these tests;
// the rest is filler.
SidebarSession entry(std::string id, std::optional<std::string> group) {
    return SidebarSession{std::move(id), "t", "", false, false, std::nullopt, false, std::move(group)};
}

Aggregate usage(std::vector<RankedRow> rows) {
    Aggregate a;
    a.sessions = std::move(rows);
    return a;
}

std::vector<std::string> names(const std::vector<UsageGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups) out.push_back(group.name);
    return out;
}

std::vector<std::string> keys(const UsageGroup& group) {
    std::vector<std::string> out;
    for (const auto& row : group.rows) out.push_back(row.key);
    return out;
}

TEST(UsageGroups, NothingWithoutFourteenDayTokens) {
    EXPECT_TRUE(PlanMath::groupSessionUsage(Aggregate{}, {record("a")}, {}, {}).empty());
    // Rows that exist but used nothing in 14 days are dropped, and a group left without rows is
    // not returned.
    EXPECT_TRUE(PlanMath::groupSessionUsage(usage({row("a", 0, 0), row("b", 0, 0)}), {record("a")}, {}, {}).empty());
}

TEST(UsageGroups, GroupsInTheirOrder) {
    // The order names "A" twice and the sidebar lists "d-a" twice: the group must still appear
    // once, and the first entry's "A" wins over "Ignored".
    auto groups = PlanMath::groupSessionUsage(
        usage({row("s-b", 10, 10), row("s-a", 1, 1), row("s-x", 50, 50), row("s-loose", 500, 500),
               row("s-term", 30, 30), row("s-ide", 40, 40), row("s-un", 5, 5), row("s-nobar", 6, 6)}),
        {record("s-b", "d-b"), record("s-a", "d-a"), record("s-x", "d-x"), record("s-term"),
         record("s-ide", std::nullopt, "claude-vscode"), record("s-un", "d-un"), record("s-nobar", "d-nobar")},
        {entry("d-a", "A"), entry("d-b", "B"), entry("d-x", "Extra"), entry("d-un", std::nullopt),
         entry("d-a", "Ignored")},
        {"A", "B", "A"});
    // Listed groups by the order whatever their tokens, then the unlisted, "Ungrouped", the
    // entry points by week, and the record-less rows last though they used the most.
    EXPECT_EQ(names(groups), (std::vector<std::string>{"A", "B", "Extra", "Ungrouped", "VS Code", "Terminal (CLI)",
                                                       "Scripts and older sessions"}));
    EXPECT_EQ(keys(groups[0]), std::vector<std::string>{"d-a"});
    // "d-un" has a sidebar entry without a group and "d-nobar" has no entry at all; both land
    // here, 6 tokens before 5.
    EXPECT_EQ(keys(groups[3]), (std::vector<std::string>{"d-nobar", "d-un"}));
    // Without a desktop id the row's key is the session id itself.
    EXPECT_EQ(keys(groups[5]), std::vector<std::string>{"s-term"});
    EXPECT_EQ(groups[5].rows[0].title, "Title s-term");
    EXPECT_EQ(keys(groups[6]), std::vector<std::string>{"cli-app"});
}

TEST(UsageGroups, EveryDesktopSessionUngroupedWithoutSidebar) {
    auto groups = PlanMath::groupSessionUsage(usage({row("s1", 1, 1), row("s2", 2, 2)}),
                                              {record("s1", "d1"), record("s2", "d2")}, {}, {});
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, PlanMath::ungrouped);
    // Keys are desktop ids, and "d2" leads with 2 tokens this week against 1.
    EXPECT_EQ(keys(groups[0]), (std::vector<std::string>{"d2", "d1"}));
}

TEST(UsageGroups, CatchAllRowsPerProject) {
    auto groups = PlanMath::groupSessionUsage(
        usage({row("o1", 3, 4, "app"), row("o2", 5, 6, "app"), row("o3", 1, 1, std::nullopt), row("o4", 0, 0, "app"),
               row("z", 0, 0), row("z", 9, 9)}),
        {record("z")}, {}, {});
    // "z" is matched by its first row, which used no tokens: no row, and none in a catch-all.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, PlanMath::noSession);
    ASSERT_EQ(groups[0].rows.size(), 2u);
    const auto& app = groups[0].rows[0];
    EXPECT_EQ(app.key, "cli-app");
    EXPECT_EQ(app.title, "app");
    EXPECT_EQ(app.project, "app");
    EXPECT_FALSE(app.isArchived);
    // o1 and o2 give 3 + 5 = 8 tokens and one message each. The unused o4 is left out: it would
    // have made the messages 3.
    EXPECT_EQ(app.week, (TokenBucket{8, 0, 0, 0, 2}));
    EXPECT_EQ(app.fourteenDays.total(), 10);
    EXPECT_EQ(app.byModel, (std::map<std::string, int64_t>{{"claude-opus", 8}}));
    // A row without a project is collected under "unknown", after "app" because it used 1 token
    // this week against 8.
    EXPECT_EQ(groups[0].rows[1].key, "cli-unknown");
    EXPECT_EQ(groups[0].rows[1].project, "unknown");
}

TEST(UsageGroups, MatchedRowFields) {
    // The usage row carries no project, so the name has to come from the record's folder, whose
    // trailing slash must not yield an empty name.
    SessionRecord archived = record("s1", "d1", std::nullopt, "/home/dev/tool/");
    archived.isArchived = true;
    auto groups = PlanMath::groupSessionUsage(usage({row("s1", 2, 3, std::nullopt)}), {archived}, {}, {});
    ASSERT_EQ(groups.size(), 1u);
    const auto& usageRow = groups[0].rows.at(0);
    EXPECT_EQ(usageRow.key, "d1");
    EXPECT_EQ(usageRow.title, "Title s1");
    EXPECT_EQ(usageRow.project, "tool");
    EXPECT_TRUE(usageRow.isArchived);
}

TEST(UsageGroups, RowOrderAndTotals) {
    // Equal week totals go by 14-day totals; equal in both, by the records' order; a record
    // listed twice gives two rows.
    auto groups =
        PlanMath::groupSessionUsage(usage({row("a", 5, 5), row("b", 5, 9), row("c", 5, 5), row("d", 7, 7)}),
                                    {record("c"), record("a"), record("b"), record("d"), record("a")}, {}, {});
    ASSERT_EQ(groups.size(), 1u);
    // "d" leads with 7 this week; "b" follows, as its 9 over 14 days beats the others' 5; "c"
    // precedes "a" because its record comes first.
    EXPECT_EQ(keys(groups[0]), (std::vector<std::string>{"d", "b", "c", "a", "a"}));
    // Today's totals are tokens only: each row counted 7 messages today.
    EXPECT_EQ(groups[0].today, 27);
    EXPECT_EQ(groups[0].yesterday, 5);
    EXPECT_EQ(groups[0].week, 27);
    // 7 + 9 + 5 + 5 + 5, again with "a" twice.
    EXPECT_EQ(groups[0].fourteenDays, 31);
}

} // namespace

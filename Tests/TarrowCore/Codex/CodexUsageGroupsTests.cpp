/*
 * Checks how session usage is arranged in groups for display. Usage rows are matched by id with
 * the known sessions; a match is grouped by how the session was run, and rows without one go to
 * the helpers, summed by project. The tests then look at the order of groups and rows, the sums,
 * and where a row's title comes from.
 */
#include "Codex/CodexUsageGroups.h"

#include <gtest/gtest.h>

namespace {

// The whole amount goes into the first figure, so the total equals the argument. The 3 is the
// message count, which the total leaves out.
TokenBucket tokens(int64_t total) { return TokenBucket{total, 0, 0, 0, 3}; }

// The name holds the session id, by which the row is matched. Today and the week get the same
// amount.
RankedRow row(std::string sid, int64_t week, int64_t fourteen, std::optional<std::string> project = "app") {
    RankedRow r;
    r.name = std::move(sid);
    r.today = tokens(week);
    r.week = tokens(week);
    r.fourteenDays = tokens(fourteen);
    r.byModel = {{"gpt-5", week}};
    r.project = std::move(project);
    return r;
}

CodexSession session(std::string id, std::optional<std::string> originator, std::optional<std::string> cwd = "/w/app") {
    CodexSession s;
    s.id = std::move(id);
    s.originator = std::move(originator);
    s.cwd = std::move(cwd);
    return s;
}

Aggregate usage(std::vector<RankedRow> rows) {
    Aggregate a;
    a.sessions = std::move(rows);
    return a;
}

TEST(CodexUsageGroups, GroupsByHowRunWithHelpersLast) {
    EXPECT_TRUE(PlanMath::groupCodexUsage(Aggregate{}, {}, {}).empty());
    // A known session without any usage makes no group.
    EXPECT_TRUE(PlanMath::groupCodexUsage(usage({row("a", 0, 0)}), {session("a", "codex_cli_rs")}, {}).empty());

    // The rows sub1, sub2 and old have no session in the list, which makes them helpers. Their 506
    // for the week exceeds the IDE's 20 and the terminal's 10, but they still come last.
    auto groups = PlanMath::groupCodexUsage(
        usage({row("cli", 10, 10), row("sub1", 500, 500), row("ide", 20, 20), row("sub2", 5, 7),
               row("old", 1, 1, std::nullopt)}),
        {session("cli", "codex_cli_rs"), session("ide", "codex_vscode"), session("cli", "codex_vscode", "/w/other")},
        {{"cli", "Fix tests"}});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].name, session("", "codex_vscode").howRun());
    EXPECT_EQ(groups[1].name, session("", "codex_cli_rs").howRun());
    EXPECT_EQ(groups[2].name, PlanMath::codexHelpers);

    // The first of a session listed twice counts.
    ASSERT_EQ(groups[1].rows.size(), 1u);
    EXPECT_EQ(groups[1].rows[0].key, "cli");
    EXPECT_EQ(groups[1].rows[0].title, "Fix tests");
    EXPECT_EQ(groups[0].rows[0].title, "app"); // no title: the folder's name

    // Sub-agent rows of one project summed into one row, their models merged.
    ASSERT_EQ(groups[2].rows.size(), 2u);
    const auto& helpers = groups[2].rows[0];
    EXPECT_EQ(helpers.key, "codex-app");
    EXPECT_EQ(helpers.title, "app");
    // For the week 500 + 5 = 505, with 3 + 3 = 6 messages; for fourteen days 500 + 7 = 507. The
    // row without a project stays apart as codex-unknown, and its 1 brings the group's sum for
    // today to 506.
    EXPECT_EQ(helpers.week.total(), 505);
    EXPECT_EQ(helpers.week.messages, 6);
    EXPECT_EQ(helpers.fourteenDays.total(), 507);
    EXPECT_EQ(helpers.byModel, (std::map<std::string, int64_t>{{"gpt-5", 505}}));
    EXPECT_EQ(groups[2].rows[1].key, "codex-unknown");
    EXPECT_EQ(groups[2].today, 506);
}

TEST(CodexUsageGroups, Titles) {
    auto titleOf = [](CodexSession known, std::map<std::string, std::string> titles,
                      std::optional<std::string> project = "proj") {
        known.id = "s";
        auto groups = PlanMath::groupCodexUsage(usage({row("s", 1, 1, project)}), {known}, titles);
        return groups.at(0).rows.at(0).title;
    };
    // A title from the map wins, even an empty one. Next comes the last folder of the session's
    // path, ignoring a slash at the end, then the row's project, then "unknown".
    EXPECT_EQ(titleOf(session("s", "x", "/w/trailing/"), {}), "trailing");
    EXPECT_EQ(titleOf(session("s", "x", std::nullopt), {}), "proj");
    EXPECT_EQ(titleOf(session("s", "x", std::nullopt), {}, std::nullopt), "unknown");
    EXPECT_EQ(titleOf(session("s", "x"), {{"s", ""}}), "");
}

TEST(CodexUsageGroups, RowOrderFollowsRanking) {
    auto groups =
        PlanMath::groupCodexUsage(usage({row("a", 5, 5), row("b", 5, 9), row("c", 5, 5), row("d", 8, 8)}),
                                  {session("c", "o"), session("b", "o"), session("a", "o"), session("d", "o")}, {});
    ASSERT_EQ(groups.size(), 1u);
    std::vector<std::string> order;
    for (const auto& r : groups[0].rows) order.push_back(r.key);
    // The week decides first, so d with 8 leads. The others tie at 5, where b's 9 over fourteen
    // days puts it ahead. Rows a and c are equal in both and come out in that order, although the
    // session list names c first.
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "a", "c"}));
    EXPECT_FALSE(groups[0].rows[0].isArchived);
}

} // namespace

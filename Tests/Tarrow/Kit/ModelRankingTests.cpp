/*
 * Checks the order in which models are ranked, by their tokens of the last fourteen days, and the
 * colours that follow from it. The helpers build summaries that hold just the figures a case
 * needs. The ranking turns them into display names, and the theme picks a colour from a name's
 * place in that list, so a change in the order can change colours as well.
 */
#include "Kit/ModelRanking.h"

#include "Kit/Theme.h"
#include "Usage/UsageText.h"

#include <gtest/gtest.h>

namespace {

// Puts each total into the input tokens alone, so the number passed is the whole count that the
// ranking sees.
RankedRow model(const std::string& name, int64_t week, int64_t fourteenDays) {
    RankedRow row;
    row.name = name;
    row.week.input = week;
    row.fourteenDays.input = fourteenDays;
    return row;
}

Aggregate withModels(std::vector<RankedRow> models) {
    Aggregate agg;
    agg.models = std::move(models);
    return agg;
}

TEST(ModelRanking, OrdersByFourteenDayTokensAndKeepsTiesInTheirOrder) {
    struct Case {
        const char* what;
        std::vector<RankedRow> models; // as the summary lists them: by this week's tokens
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"most fourteen-day tokens first",
         {model("a", 50, 60), model("b", 40, 400), model("c", 1, 200)},
         {"b", "c", "a"}},
        {"a tie keeps the one used more this week first", {model("a", 90, 100), model("b", 10, 100)}, {"a", "b"}},
        {"a model not used this week still has a place", {model("a", 10, 10), model("old", 0, 500)}, {"old", "a"}},
        {"messages are not tokens",
         {model("a", 0, 5),
          [] {
              // Counting messages would give b 4 + 9 = 13 against 5 for a and turn the order
              // round. The lambda is there because the helper takes no messages.
              RankedRow r = model("b", 0, 4);
              r.fourteenDays.messages = 9;
              return r;
          }()},
         {"a", "b"}},
        {"no models", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rankedModels(withModels(c.models)), c.expected) << c.what;
}

TEST(ModelRanking, SortsRowsInPlaceStably) {
    std::vector<RankedRow> rows = {model("x", 0, 1), model("y", 0, 3), model("z", 0, 1)};
    // x and z tie at 1 token, so they must keep their order behind y; a sort that is not stable
    // could swap them.
    sortByFourteenDayTokens(rows);
    EXPECT_EQ(rows[0].name, "y");
    EXPECT_EQ(rows[1].name, "x");
    EXPECT_EQ(rows[2].name, "z");
}

TEST(ModelRanking, ShowsDisplayNamesAndKeepsTwoIdsOfOneName) {
    const std::string first = "claude-opus-4-5-20251001";
    const std::string second = "claude-opus-4-5";
    // The rest of the test depends on two different ids sharing one display name, so it stops here
    // if they do not.
    ASSERT_EQ(PlanMath::prettyModel(first), PlanMath::prettyModel(second));
    const QStringList names =
        rankedModels(withModels({model(first, 0, 30), model("gpt-5.5-codex", 0, 20), model(second, 0, 10)}));
    const QString opus = QString::fromStdString(PlanMath::prettyModel(first));
    EXPECT_EQ(names, (QStringList{opus, "GPT-5.5 Codex", opus}));
    // The colour is that of the name's first place.
    EXPECT_EQ(Theme::model(opus, names), Theme::series()[0]);
}

TEST(ModelRanking, ColoursStayWhenAModelJoinsBelowAndCycleAfterSeven) {
    const Aggregate before = withModels({model("a", 10, 300), model("b", 10, 200)});
    // The newcomer is listed second but has only 5 tokens, so it ranks third and leaves a and b in
    // the places that decide their colours.
    const Aggregate after = withModels({model("a", 10, 300), model("new", 5, 5), model("b", 10, 200)});
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")})
        EXPECT_EQ(Theme::model(name, rankedModels(before)), Theme::model(name, rankedModels(after)))
            << name.toStdString();

    std::vector<RankedRow> eight;
    // The totals fall from 100 to 93, so m0 to m7 rank in that order. The eighth place wraps round
    // to the first colour, while the seventh still differs from it.
    for (int i = 0; i < 8; ++i) eight.push_back(model("m" + std::to_string(i), 0, 100 - i));
    const QStringList names = rankedModels(withModels(eight));
    EXPECT_EQ(Theme::model("m7", names), Theme::model("m0", names));
    EXPECT_NE(Theme::model("m6", names), Theme::model("m0", names));
}

} // namespace

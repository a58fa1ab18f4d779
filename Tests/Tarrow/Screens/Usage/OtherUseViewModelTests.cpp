/*
 * Checks how a week's percentage is split into the part this computer used and the part used
 * elsewhere, and how both are worded. Most cases call the build overload that takes plain numbers:
 * assistant, weekly percent used, percent used elsewhere, and histories skipped. The last test
 * goes through the overload that takes a UsageSource, which works out those numbers from plan,
 * readings and summary and returns nothing when one it needs is absent.
 */
#include "Screens/Usage/OtherUseViewModel.h"

#include "Tarrow/Screens/Usage/UsageFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace UsageFixtures;

const QString claudeStart = QStringLiteral(
    "Other use is what your weekly limit went up by while Claude Code on this computer was idle: chats in the Claude "
    "app "
    "or on the web, other Claude products, or Claude Code on another computer.");
// Begins with a space because it is joined straight onto the first sentence; the tails below do
// the same.
const QString minimum =
    QStringLiteral(" It’s a minimum: use at the same moment as this computer’s counts as this computer’s.");

// Own use is the weekly figure less other use, so 40 and 10 give 30% and a bar fraction of 0.3.
// The cap applies to the fraction and not to the text: 130 less 20 reads "about 110%" while its
// fraction stops at 1. When other use is not a number, own use falls to 0 as well instead of
// taking the full 40.
TEST(OtherUse, SplitsTheWeeksUseBetweenThisComputerAndOtherUse) {
    struct Case {
        const char* what;
        double used, other;
        double own, otherPart;
        QString ownFigure, otherFigure;
    };
    const std::vector<Case> cases = {
        {"some of each", 40, 10, 0.3, 0.1, "about 30%", "at least 10%"},
        {"all of it elsewhere", 40, 40, 0, 0.4, "about 0%", "at least 40%"},
        {"none elsewhere", 7.5, 0, 0.075, 0, "about 7.5%", "at least 0%"},
        {"other use larger than own use", 50, 45, 0.05, 0.45, "about 5%", "at least 45%"},
        {"above the whole limit, each part capped", 130, 20, 1, 0.2, "about 110%", "at least 20%"},
        {"not a number counts as nothing here", 40, std::nan(""), 0, 0, "about 0%", "at least –"},
    };
    for (const Case& c : cases) {
        const auto vm = OtherUseViewModel::build(Assistant::claude, c.used, c.other, 0);
        EXPECT_DOUBLE_EQ(vm.ownFraction, c.own) << c.what;
        EXPECT_DOUBLE_EQ(vm.otherFraction, c.otherPart) << c.what;
        EXPECT_EQ(vm.ownFigure, c.ownFigure) << c.what;
        EXPECT_EQ(vm.otherFigure, c.otherFigure) << c.what;
        EXPECT_EQ(vm.ownName, QStringLiteral("Claude Code on this computer")) << c.what;
    }
}

// The count picks between no sentence, the singular and the plural, and 1234 is written without a
// thousands separator.
TEST(OtherUse, TheExplanationCountsTheHistoriesTooLargeToRead) {
    struct Case {
        int64_t skipped;
        QString tail;
    };
    const std::vector<Case> cases = {
        {0, ""},
        {1, " 1 chat history is too large to read, so some of this computer’s use may show as other use."},
        {2, " 2 chat histories are too large to read, so some of this computer’s use may show as other use."},
        {1234, " 1234 chat histories are too large to read, so some of this computer’s use may show as other use."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OtherUseViewModel::build(Assistant::claude, 10, 2, c.skipped).explanation,
                  claudeStart + minimum + c.tail)
            << c.skipped;
}

// Both explanations end in the same minimum sentence, and equal input must give equal figures
// whichever assistant is asked for.
TEST(OtherUse, CodexDiffersInItsNameAndFirstSentenceOnly) {
    const auto codex = OtherUseViewModel::build(Assistant::codex, 10, 2, 0);
    const auto claude = OtherUseViewModel::build(Assistant::claude, 10, 2, 0);
    EXPECT_EQ(codex.ownName, QStringLiteral("Codex on this computer"));
    EXPECT_EQ(
        codex.explanation,
        QStringLiteral("Other use is what your weekly limit went up by while Codex on this computer was idle: Codex "
                       "cloud tasks, ChatGPT Work and other agentic features, or Codex on another computer.") +
            minimum);
    EXPECT_EQ(codex.ownFigure, claude.ownFigure);
    EXPECT_EQ(codex.otherFigure, claude.otherFigure);
}

// The steps build on one source, so their order matters: each expectation sees what the lines
// before it left in place.
TEST(OtherUse, IsLeftOutWithoutSummaryWindowOrUse) {
    const Instant reset = monday + 7 * day;
    UsageSource source;
    source.plan = plan(reset, 30);
    EXPECT_FALSE(OtherUseViewModel::build(source)) << "no summary";
    source.agg = Aggregate{};
    source.agg->skippedFiles = 3;
    // A rise between two readings while this computer was idle.
    source.snapshots = {reading(monday + 600, 10, reset), reading(monday + 3000, 16, reset)};
    // The readings climb from 10 to 16 and the summary holds no activity, so the 6 points count as
    // other use. The plan says 30, which leaves 24 for this computer.
    const auto shown = OtherUseViewModel::build(source);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->otherFigure, QStringLiteral("at least 6%"));
    EXPECT_EQ(shown->ownFigure, QStringLiteral("about 24%"));
    EXPECT_TRUE(
        shown->explanation.endsWith(QStringLiteral("3 chat histories are too large to read, so some of this "
                                                   "computer’s use may show as other use.")));

    // Summary and readings are still set here, so the absent reset time alone is enough to drop
    // the section.
    source.plan = plan(std::nullopt, 30);
    EXPECT_FALSE(OtherUseViewModel::build(source)) << "no reset";
    source.plan = plan(reset, 0);
    // The old readings reach 16%, so they go too, leaving the plan's 0% as the sole weekly figure.
    source.snapshots.clear();
    EXPECT_FALSE(OtherUseViewModel::build(source)) << "nothing used";
}

} // namespace

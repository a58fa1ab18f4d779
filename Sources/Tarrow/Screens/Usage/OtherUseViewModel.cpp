/*
 * Splits this week's use into this computer's part and other use, and words both. The first
 * `build` gets the split from `PlanMath` and gives nothing without an aggregate, without a split
 * or when nothing was used. The second needs only plain numbers and turns them into fractions and
 * texts.
 */
#include "Screens/Usage/OtherUseViewModel.h"

#include "Usage/PlanBudget.h"
#include "Usage/UsageText.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t slotSeconds = 600;

QString pct(double value) { return QString::fromStdString(PlanMath::pct(value)); }

} // namespace

std::optional<OtherUseViewModel> OtherUseViewModel::build(const UsageSource& source) {
    if (!source.agg) return std::nullopt;
    const auto split = PlanMath::otherUse(source.snapshots, source.plan, source.agg->activeSlots, slotSeconds);
    // The negated comparison also turns away NaN, which `used <= 0` would let through.
    if (!split || !(split->used > 0)) return std::nullopt;
    return build(source.assistant, split->used, split->other, source.agg->skippedFiles);
}

OtherUseViewModel OtherUseViewModel::build(Assistant assistant, double used, double other, int64_t skipped) {
    const bool codex = assistant == Assistant::codex;
    double own = used - other;
    // Other use above the total, or a NaN, counts as no own use: 30 used with 34 other gives 0,
    // not -4.
    if (!(own > 0)) own = 0;
    OtherUseViewModel vm;
    // Both parts are shares of the weekly limit, not of the use: 30 used with 10 other gives 0.2
    // and 0.1, and the rest of the bar stays empty.
    vm.ownFraction = std::min(own / 100, 1.0);
    // `std::clamp` would pass a NaN on and turn infinity into a full bar, so values that aren't
    // finite become 0 first.
    vm.otherFraction = std::isfinite(other) ? std::clamp(other / 100, 0.0, 1.0) : 0;
    vm.ownName =
        (codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code")) + QStringLiteral(" on this computer");
    vm.ownFigure = QStringLiteral("about ") + pct(own);
    vm.otherFigure = QStringLiteral("at least ") + pct(other);
    vm.explanation = codex
                         ? QStringLiteral(
                               "Other use is what your weekly limit went up by while Codex on this computer was idle: "
                               "Codex cloud tasks, ChatGPT Work and other agentic features, or Codex on another "
                               "computer.")
                         : QStringLiteral(
                               "Other use is what your weekly limit went up by while Claude Code on this computer was "
                               "idle: chats in the Claude app or on the web, other Claude products, or Claude Code on "
                               "another computer.");
    vm.explanation +=
        QStringLiteral(" It’s a minimum: use at the same moment as this computer’s counts as this computer’s.");
    // One skipped file reads "1 chat history is", three read "3 chat histories are".
    if (skipped > 0)
        vm.explanation += QStringLiteral(" ") + QString::number(skipped) + QStringLiteral(" chat histor") +
                          (skipped == 1 ? QStringLiteral("y is") : QStringLiteral("ies are")) +
                          QStringLiteral(" too large to read, so some of this computer’s use may show as other use.");
    return vm;
}

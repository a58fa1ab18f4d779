#pragma once
// Where this week's use of the weekly limit came from: the part the assistant used on this
// computer and the part that grew while it was idle here (the web, the desktop app, other
// products of the plan, another computer), as a split bar, a legend and an explanation.

#include "Model/UsageSource.h"

#include <QString>

#include <optional>

struct OtherUseViewModel {
    double ownFraction = 0;   // of the bar, at most 1
    double otherFraction = 0; // of the bar, at most 1, after the own part
    QString ownName;          // "Claude Code on this computer"
    QString ownFigure;        // "about 12%"
    QString otherFigure;      // "at least 3.5%"
    QString explanation;

    // None when there is nothing to split: no summary, no weekly window with a reset, or
    // nothing used.
    static std::optional<OtherUseViewModel> build(const UsageSource& source);
    static OtherUseViewModel build(Assistant assistant, double used, double other, int64_t skipped);
    bool operator==(const OtherUseViewModel&) const = default;
};

#pragma once
// The one order of models that fixes each model's chart colour: most tokens over the last 14
// days first. Every view that colours a model (the usage charts and lists, a session's token
// panel) takes its colour from its place in this order.

#include "Usage/UsageSummary.h"

#include <QStringList>

#include <vector>

// Most 14-day tokens first; rows with equal figures keep their order (for `Aggregate.models`,
// listed by this week's tokens, the one used more this week stays first).
void sortByFourteenDayTokens(std::vector<RankedRow>& rows);
// The display names of the summary's models in that order; ids that share a display name give
// it once for each.
QStringList rankedModels(const Aggregate& agg);

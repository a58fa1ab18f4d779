/*
 * Ranks models by their 14-day token total and gives their display names in that order.
 */
#include "Kit/ModelRanking.h"

#include "Usage/UsageText.h"

#include <algorithm>

void sortByFourteenDayTokens(std::vector<RankedRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const RankedRow& a, const RankedRow& b) {
        return a.fourteenDays.total() > b.fourteenDays.total();
    });
}

QStringList rankedModels(const Aggregate& agg) {
    // A copy is sorted, so the summary keeps its own order, which also settles ties.
    std::vector<RankedRow> models = agg.models;
    sortByFourteenDayTokens(models);
    QStringList names;
    names.reserve(static_cast<qsizetype>(models.size()));
    for (const RankedRow& model : models) names << QString::fromStdString(PlanMath::prettyModel(model.name));
    return names;
}

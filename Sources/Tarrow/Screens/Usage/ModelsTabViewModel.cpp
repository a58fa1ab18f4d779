/*
 * Works out the Models tab from a usage source: the limits from the plan, the lists and the daily
 * mix from the token aggregate. The two are independent, so without an aggregate the limits still
 * stand and the other three sections stay unset. `RankListViewModel::build` serves both the models
 * and the places the assistant ran in.
 */
#include "Screens/Usage/ModelsTabViewModel.h"

#include "Kit/ModelRanking.h"
#include "Screens/Usage/UsageOverviewViewModel.h"
#include "Usage/UsageText.h"

#include <algorithm>

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

} // namespace

RankListViewModel RankListViewModel::build(QString title, QString note, const std::vector<Item>& items,
                                           const std::map<QString, QString>& details) {
    RankListViewModel list;
    list.title = std::move(title);
    list.note = std::move(note);
    int64_t largest = 0;
    int64_t sum = 0;
    // A pass of its own, since each row needs the largest item for its bar and the sum for its
    // share. Tokens of 60, 30 and 10 give bars of 1, 0.5 and about 0.17, and shares of 60, 30 and
    // 10%.
    for (const Item& item : items) {
        largest = std::max(largest, item.tokens);
        sum = addTokens(sum, item.tokens);
    }
    const double scale = items.empty() ? 1 : static_cast<double>(largest);
    const double divisor = sum < 1 ? 1 : static_cast<double>(sum);
    // Nothing is sorted here: the rows keep the order of `items`, so the ranking is the caller's.
    for (const Item& item : items) {
        if (item.tokens <= 0) continue;
        auto detail = details.find(item.name);
        list.rows.push_back({item.name, detail == details.end() ? std::nullopt : std::optional(detail->second),
                             scale > 0 ? static_cast<double>(item.tokens) / scale : 0, item.color,
                             fromStd(PlanMath::count(item.tokens)),
                             fromStd(PlanMath::pct(static_cast<double>(item.tokens) / divisor * 100))});
    }
    // Tests the rows and not the items, as items without tokens were skipped above.
    if (list.rows.empty()) list.emptyNote = QStringLiteral("Nothing this week yet.");
    return list;
}

ModelsTabViewModel ModelsTabViewModel::build(const UsageSource& source, const UsageSettings& settings, Instant now,
                                             const QTimeZone& zone, const QLocale& locale) {
    ModelsTabViewModel vm;
    vm.modelLimits = LimitRows::modelRows(source.plan, settings, now, zone, locale, QString());
    if (!source.agg) return vm;
    const Aggregate& agg = *source.agg;
    // Worked out once, so that every model's colour is chosen from the same ranking.
    const QStringList ranked = rankedModels(agg);

    std::vector<RankListViewModel::Item> models;
    std::map<QString, QString> details;
    for (const RankedRow& row : agg.models) {
        const QString name = fromStd(PlanMath::prettyModel(row.name));
        models.push_back({name, row.week.total(), Theme::model(name, ranked)});
        // Keyed by the display name, because the list builder looks details up by the item's name.
        // The first entry under a name stays.
        details.try_emplace(name, inOut(row.week));
    }
    vm.models =
        RankListViewModel::build(QStringLiteral("Models this week"),
                                 QStringLiteral("Tokens since the weekly reset, on this computer"), models, details);
    vm.mix = StackedBarsViewModel::daily(agg, true, zone, locale);

    std::vector<RankListViewModel::Item> entries;
    for (const RankedRow& row : agg.entrypoints)
        entries.push_back({fromStd(PlanMath::prettyEntry(row.name)), row.week.total(), Theme::Token::container});
    // The empty map leaves these rows without a detail.
    vm.entrypoints =
        RankListViewModel::build(source.assistant == Assistant::codex ? QStringLiteral("Where Codex ran")
                                                                      : QStringLiteral("Where Claude Code ran"),
                                 QStringLiteral("Tokens since the weekly reset"), entries, {});
    return vm;
}

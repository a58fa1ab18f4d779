#pragma once
// The Models tab: the plan's weekly limit per model, the models of this week with their
// shares, each day's mix of models, and where the assistant ran.

#include "Screens/Usage/LimitRowViewModel.h"
#include "Screens/Usage/TokensTabViewModel.h"

#include <map>
#include <optional>
#include <vector>

// A heading over ranked items with a bar against the largest and a share of the whole.
struct RankListViewModel {
    struct Row {
        QString name;
        std::optional<QString> detail;
        double fraction = 0;
        Theme::Paint color = Theme::Token::container;
        QString value;
        QString share;
        bool operator==(const Row&) const = default;
    };
    QString title;
    QString note;
    std::optional<QString> emptyNote; // "Nothing this week yet."
    std::vector<Row> rows;            // only items with tokens

    struct Item {
        QString name;
        int64_t tokens = 0;
        Theme::Paint color = Theme::Token::container;
    };
    static RankListViewModel build(QString title, QString note, const std::vector<Item>& items,
                                   const std::map<QString, QString>& details);
    bool operator==(const RankListViewModel&) const = default;
};

struct ModelsTabViewModel {
    std::vector<LimitRowViewModel> modelLimits; // empty: no "Model limits" section
    std::optional<RankListViewModel> models;
    std::optional<StackedBarsViewModel> mix;
    std::optional<RankListViewModel> entrypoints;

    static ModelsTabViewModel build(const UsageSource& source, const UsageSettings& settings, Instant now,
                                    const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                    const QLocale& locale = QLocale());
    bool operator==(const ModelsTabViewModel&) const = default;
};

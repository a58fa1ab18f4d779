#pragma once
// The Overview tab: how far each plan limit is used, where this week's use came from, the
// daily budget, and this computer's token totals with the hourly chart.

#include "Screens/Usage/DailyBudgetViewModel.h"
#include "Screens/Usage/LimitRowViewModel.h"
#include "Screens/Usage/OtherUseViewModel.h"
#include "Screens/Usage/UsageBannerViewModel.h"
#include "Screens/Usage/WeekChartsViewModel.h"

#include <optional>
#include <vector>

struct TokenCardViewModel {
    QString label;
    QString value;
    QString note;
    std::optional<QString> split; // "12k in · 3.4k out · 1.2M cache"
    bool operator==(const TokenCardViewModel&) const = default;
};

struct UsageOverviewViewModel {
    static const QString footnote;

    QString limitsNote;
    std::vector<LimitRowViewModel> limits;
    std::optional<OtherUseViewModel> otherUse;
    DailyBudgetViewModel budget;
    WeekAllowanceChartViewModel allowance;
    // This computer: present with a summary.
    struct ThisComputer {
        QString note; // "Claude Code tokens on this computer"
        std::vector<TokenCardViewModel> cards;
        QString explanation;
        std::optional<UsageBannerViewModel> banner; // instead of the cards without a weekly reset
        bool operator==(const ThisComputer&) const = default;
    };
    std::optional<ThisComputer> thisComputer;

    struct Inputs {
        const UsageSource* source = nullptr;
        UsageSettings settings;
        bool connectorInstalled = false;
    };
    static UsageOverviewViewModel build(const Inputs& in, Instant now,
                                        const QTimeZone& zone = QTimeZone::systemTimeZone(),
                                        const QLocale& locale = QLocale());
    bool operator==(const UsageOverviewViewModel&) const = default;
};

// "12k in · 3.4k out · 1.2M cache"
QString inOut(const TokenBucket& tokens);

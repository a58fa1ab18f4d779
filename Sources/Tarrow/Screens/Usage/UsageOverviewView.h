#pragma once
// The Overview tab: the plan limits, the other-use split, the daily budget, this computer's
// token cards with the hourly chart, and the estimate footnote.

#include "Screens/Usage/TokensTabViewModel.h"
#include "Screens/Usage/UsageOverviewViewModel.h"

#include <QWidget>

#include <functional>
#include <vector>

class DailyBudgetSection;
class InfoCard;
class OtherUseSection;
class QLabel;
class QVBoxLayout;
class StackedBarChart;
class SubHeader;
class UsageLines;

class UsageOverviewView : public QWidget {
public:
    explicit UsageOverviewView(std::function<void()> setUp, QWidget* parent = nullptr);
    void apply(const UsageOverviewViewModel& vm, const StackedBarsViewModel& hourly);
    const UsageOverviewViewModel& model() const { return vm_; }

private:
    void applyThisComputer(const UsageOverviewViewModel::ThisComputer& section);

    std::function<void()> setUp_;
    SubHeader* limitsHeader_;
    UsageLines* limits_;
    OtherUseSection* otherUse_;
    DailyBudgetSection* budget_;
    QWidget* thisComputer_;
    SubHeader* thisComputerHeader_;
    QWidget* cardsRow_;
    QLabel* explanation_;
    QWidget* banner_ = nullptr;
    std::optional<UsageBannerViewModel> shownBanner_;
    QVBoxLayout* thisComputerColumn_;
    StackedBarChart* hourly_;
    std::vector<std::pair<InfoCard*, QLabel*>> cards_;
    QStringList cardLabels_;
    UsageOverviewViewModel vm_;
};

// A banner of the usage screens, with its button when it has one.
QWidget* usageBanner(const UsageBannerViewModel& banner, const std::function<void()>& act, QWidget* parent);

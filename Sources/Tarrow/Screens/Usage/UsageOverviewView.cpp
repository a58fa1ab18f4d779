/*
 * Builds the Overview's widgets once and then refills them from a view model on each apply. The
 * limits, other-use and budget sections take their parts of the model directly, while
 * applyThisComputer decides between a banner and the token cards. Banner and cards are recreated
 * only when their content or labels change, so the view remembers what it last showed in
 * shownBanner_ and cardLabels_. These must be updated together with the widgets they describe.
 */
#include "Screens/Usage/UsageOverviewView.h"

#include "Kit/Typography.h"
#include "Kit/Widgets/Cards.h"
#include "Kit/Widgets/Texts.h"
#include "Screens/Usage/DailyBudgetView.h"
#include "Screens/Usage/OtherUseView.h"
#include "Screens/Usage/TokenChartsView.h"
#include "Screens/Usage/UsageLines.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

// Both kinds of button run the same act; only the caption depends on the action, so the caller
// must pass the callback that fits the banner.
QWidget* usageBanner(const UsageBannerViewModel& banner, const std::function<void()>& act, QWidget* parent) {
    QPushButton* button = nullptr;
    if (banner.action != UsageBannerViewModel::Action::none) {
        button = new QPushButton(banner.action == UsageBannerViewModel::Action::setUp ? QStringLiteral("Set up…")
                                                                                      : QStringLiteral("Hide"));
        // The callback is copied into the connection, as the caller's reference may be gone by the
        // time of a click. With the button as context, the connection ends when the button is
        // destroyed.
        QObject::connect(button, &QPushButton::clicked, button, [act] {
            if (act) act();
        });
    }
    return new Banner(banner.color, banner.title, banner.detail, banner.info, button, parent);
}

UsageOverviewView::UsageOverviewView(std::function<void()> setUp, QWidget* parent)
    : QWidget(parent), setUp_(std::move(setUp)) {
    setObjectName(QStringLiteral("usageOverview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* limitsSection = new QWidget(this);
    auto* limitsColumn = new QVBoxLayout(limitsSection);
    limitsColumn->setContentsMargins(0, 0, 0, 0);
    limitsColumn->setSpacing(4);
    limitsHeader_ = new SubHeader(QStringLiteral("Plan usage limits"), QString(), limitsSection);
    limits_ = new UsageLines(limitsSection);
    limitsColumn->addWidget(limitsHeader_);
    limitsColumn->addWidget(limits_);
    column->addWidget(limitsSection);

    otherUse_ = new OtherUseSection(this);
    column->addWidget(otherUse_);
    budget_ = new DailyBudgetSection(this);
    column->addWidget(budget_);

    thisComputer_ = new QWidget(this);
    thisComputerColumn_ = new QVBoxLayout(thisComputer_);
    thisComputerColumn_->setContentsMargins(0, 0, 0, 0);
    thisComputerColumn_->setSpacing(10);
    thisComputerHeader_ = new SubHeader(QStringLiteral("This computer"), QString(), thisComputer_);
    // The header must stay first in this column: applyThisComputer inserts the banner at index 1,
    // right below it.
    thisComputerColumn_->addWidget(thisComputerHeader_);
    cardsRow_ = new QWidget(thisComputer_);
    auto* cards = new QHBoxLayout(cardsRow_);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);
    thisComputerColumn_->addWidget(cardsRow_);
    explanation_ = new SecondaryLabel(QString(), Typography::caption(), thisComputer_);
    explanation_->setWordWrap(true);
    thisComputerColumn_->addWidget(explanation_);
    hourly_ = new StackedBarChart(150, thisComputer_);
    thisComputerColumn_->addWidget(hourly_);
    column->addWidget(thisComputer_);

    auto* footnote = new SecondaryLabel(UsageOverviewViewModel::footnote, Typography::caption(), this);
    footnote->setWordWrap(true);
    column->addWidget(footnote);
}

void UsageOverviewView::apply(const UsageOverviewViewModel& vm, const StackedBarsViewModel& hourly) {
    vm_ = vm;
    limitsHeader_->setNote(vm.limitsNote);
    std::vector<UsageLine> lines;
    for (const LimitRowViewModel& row : vm.limits) lines.push_back(limitLine(row));
    limits_->setLines(std::move(lines));
    // Sections without data are hidden and not cleared, so they keep their old content until the
    // next apply that brings some.
    otherUse_->setVisible(vm.otherUse.has_value());
    if (vm.otherUse) otherUse_->apply(*vm.otherUse);
    budget_->apply(vm.budget, vm.allowance);
    thisComputer_->setVisible(vm.thisComputer.has_value());
    if (vm.thisComputer) {
        applyThisComputer(*vm.thisComputer);
        hourly_->apply(hourly);
    }
}

void UsageOverviewView::applyThisComputer(const UsageOverviewViewModel::ThisComputer& section) {
    thisComputerHeader_->setNote(section.note);
    // shownBanner_ and banner_ both start empty, so a first model without a banner changes nothing
    // here. An equal banner keeps its widget and button across refreshes.
    if (section.banner != shownBanner_) {
        delete banner_;
        banner_ = nullptr;
        if (section.banner) {
            banner_ = usageBanner(*section.banner, setUp_, thisComputer_);
            thisComputerColumn_->insertWidget(1, banner_);
        }
        shownBanner_ = section.banner;
    }
    // The banner replaces the cards and the explanation; the hourly chart isn't touched here and
    // stays visible below it.
    cardsRow_->setVisible(!section.banner);
    explanation_->setVisible(!section.banner);
    explanation_->setText(section.explanation);

    QStringList labels;
    for (const TokenCardViewModel& card : section.cards) labels << card.label;
    // Cards are rebuilt only when the labels or their order change, for example when "Current
    // session" drops out and four cards become three. New figures under the same labels go through
    // the loop at the end. A section with a banner brings no cards, so the old ones are deleted
    // and cardLabels_ becomes empty.
    if (labels != cardLabels_) {
        for (auto& [card, extra] : cards_) delete card;
        cards_.clear();
        for (const TokenCardViewModel& card : section.cards) {
            auto* extra = new SecondaryLabel(QString(), Typography::caption(), nullptr);
            // "12.4M in · 380K out · 96M cache" wraps rather than widening four cards past the pane.
            extra->setWordWrap(true);
            auto* widget = new InfoCard(card.label, card.value, card.note, std::nullopt, extra, cardsRow_);
            cardsRow_->layout()->addWidget(widget);
            cards_.emplace_back(widget, extra);
        }
        cardLabels_ = labels;
    }
    // Equal labels mean equal count and order, so index i names the same card in cards_ and
    // section.cards.
    for (size_t i = 0; i < cards_.size(); ++i) {
        const TokenCardViewModel& card = section.cards[i];
        cards_[i].first->setTexts(card.value, card.note);
        cards_[i].second->setText(card.split.value_or(QString()));
        // Hidden when there is no split, as on the card that still needs a 5-hour reading.
        cards_[i].second->setVisible(card.split.has_value());
    }
}

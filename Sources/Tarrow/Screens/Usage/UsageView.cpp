/*
 * Builds the whole page once, with the four tab widgets stacked in one column and hidden, and
 * afterwards changes it through apply. Each apply sets the subtitle and the picker, rebuilds the
 * banners if they differ, shows the tab at the given index and passes it the figures held in the
 * variant. Clicks leave through the stored callbacks, and a new period leaves through
 * onStateChanged.
 */
#include "Screens/Usage/UsageView.h"

#include "Kit/Widgets/ScrollingPage.h"
#include "Kit/Widgets/SectionHeader.h"
#include "Kit/Widgets/SegmentedPicker.h"
#include "Screens/Usage/ModelsTabView.h"
#include "Screens/Usage/ProjectsTabView.h"
#include "Screens/Usage/TokensTabView.h"
#include "Screens/Usage/UsageOverviewView.h"

#include <QBoxLayout>
#include <QScrollArea>

#include <array>

namespace {

constexpr int pickerWidth = 340;

} // namespace

UsageView::UsageView(Assistant assistant, Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    const bool codex = assistant == Assistant::codex;
    setObjectName(codex ? QStringLiteral("codexUsage") : QStringLiteral("claudeUsage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(this);
    // A bar that is always there keeps the column's width the same when a short tab replaces a
    // long one.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(area);
    QVBoxLayout* column = scrollingPage(area, 20);

    auto* headerRow = new QHBoxLayout;
    header_ = new SectionHeader(codex ? QStringLiteral("Codex usage") : QStringLiteral("Usage"), codex, QString());
    headerRow->addWidget(header_, 1, Qt::AlignTop);
    picker_ = new SegmentedPicker(UsageViewModel::tabTitles, pickerWidth);
    picker_->setAccessibleName(QStringLiteral("Show"));
    headerRow->addWidget(picker_, 0, Qt::AlignTop);
    column->addLayout(headerRow);
    // The segment's index is cast straight to UsageTab, so the enum's values must follow the order
    // of tabTitles.
    connect(picker_, &SegmentedPicker::chosen, this, [this](int index) {
        if (actions_.chooseTab) actions_.chooseTab(static_cast<UsageTab>(index));
    });

    banners_ = new QWidget;
    bannerColumn_ = new QVBoxLayout(banners_);
    bannerColumn_->setContentsMargins(0, 0, 0, 0);
    bannerColumn_->setSpacing(10);
    column->addWidget(banners_);

    // The actions parameter was moved from in the initializer list, so callbacks have to be read
    // from the member.
    overview_ = new UsageOverviewView(actions_.setUp);
    tokens_ = new TokensTabView;
    // The lambda looks up onStateChanged when the period changes, not now, because usageScreen
    // assigns it only after this constructor has returned.
    projects_ = new ProjectsTabView({[this](ProjectsPeriod::Period) {
                                         if (onStateChanged) onStateChanged();
                                     },
                                     actions_.toggleGroup});
    models_ = new ModelsTabView;
    for (QWidget* tab : {static_cast<QWidget*>(overview_), static_cast<QWidget*>(tokens_),
                         static_cast<QWidget*>(projects_), static_cast<QWidget*>(models_)}) {
        tab->setVisible(false);
        column->addWidget(tab);
    }
    column->addStretch();
}

void UsageView::apply(const UsageViewModel& vm) {
    vm_ = vm;
    header_->setSubtitle(vm.subtitle);
    picker_->setIndex(vm.tab);
    // Unchanged banners keep their widgets. An unset optional differs from even an empty list, so
    // the first apply always passes this test.
    if (shownBanners_ != vm.banners) {
        // Deleting a layout item does not delete the widget it manages, so both are deleted here.
        while (QLayoutItem* item = bannerColumn_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const UsageBannerViewModel& banner : vm.banners) {
            const auto act =
                banner.action == UsageBannerViewModel::Action::hide ? actions_.hideDesktopOnlyNote : actions_.setUp;
            bannerColumn_->addWidget(usageBanner(banner, act, banners_));
        }
        shownBanners_ = vm.banners;
    }
    banners_->setVisible(!vm.banners.empty());
    // The order must match UsageTab, since the position is compared with the tab index.
    const std::array<QWidget*, 4> tabs{overview_, tokens_, projects_, models_};
    for (size_t i = 0; i < tabs.size(); ++i) tabs[i]->setVisible(static_cast<int>(i) == vm.tab);
    // Only the tab whose figures the variant holds is updated; the hidden ones keep what they were
    // last given until they are chosen again.
    if (const auto* overview = std::get_if<UsageOverviewTabViewModel>(&vm.shown))
        overview_->apply(overview->overview, overview->hourly);
    else if (const auto* tokens = std::get_if<TokensTabViewModel>(&vm.shown)) tokens_->apply(*tokens);
    else if (const auto* projects = std::get_if<ProjectsTabViewModel>(&vm.shown)) projects_->apply(*projects);
    else if (const auto* models = std::get_if<ModelsTabViewModel>(&vm.shown)) models_->apply(*models);
}

ProjectsPeriod::Period UsageView::period() const { return projects_->period(); }
